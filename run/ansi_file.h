// The text the calling application reads: console lines, and files in the
// system's ANSI code page with CR LF after every line, each replaced whole
// so that a reader never sees half of one.
#ifndef VANDREL_RUN_ANSI_FILE_H_
#define VANDREL_RUN_ANSI_FILE_H_

#include <string>
#include <vector>

#include "platform/program.h"  // ConsoleWriteLine
#include "run/layer.h"

namespace vandrel::run {

// Cuts a text into lines at CR LF, CR or LF, as a string list does: a line
// break at the very end adds no empty line.
std::vector<std::string> SplitLines(const std::string& text);

// Writes `lines` (UTF-8; a line holding a line break becomes several) to
// `path` in the ANSI code page, each followed by CR LF, replacing the whole
// file. Raises EInOutError on failure.
void WriteAnsiLines(const std::string& path, const std::vector<std::string>& lines,
                    const std::string& ansi_code_page);

// An XML document written line by line in the ANSI code page, its
// declaration naming that code page so that XML tools read its accents.
void WriteXmlDump(const std::string& path, const std::string& xml,
                  const std::string& ansi_code_page);

}  // namespace vandrel::run

#endif  // VANDREL_RUN_ANSI_FILE_H_
