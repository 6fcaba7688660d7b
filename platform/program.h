// The running program as the system sees it: where its file is, what it
// was started with, and its console.
#ifndef VANDREL_PLATFORM_PROGRAM_H_
#define VANDREL_PLATFORM_PROGRAM_H_

#include <string>
#include <vector>

namespace platform {

// The folder of the running program's own file, with a trailing separator.
std::string ProgramFolder();

// The arguments after the program's name. POSIX passes bytes as they were
// given; Windows passes its wide command line, read here as UTF-8.
std::vector<std::string> ProgramArguments(int argc, char** argv);

// One line to standard output: UTF-8 and LF on POSIX. On Windows, Unicode
// (WriteConsoleW) when standard output is a console, else `ansi_code_page`
// and CR LF, as a console program there writes to a file or a pipe.
void ConsoleWriteLine(const std::string& text, const std::string& ansi_code_page);

}  // namespace platform

#endif  // VANDREL_PLATFORM_PROGRAM_H_
