/*
 * Builds an outcome as name=value lines in a fixed order and hands them to WriteAnsiLines in one
 * call. Neither method asks Wanted(), so callers must do so first.
 */
#include "run/result_file.h"

#include <vector>

#include "run/ansi_file.h"
#include "run/layer.h"

namespace vandrel::run {

namespace {

void AddLine(std::vector<std::string>* lines, const char* name, const std::string& value) {
  // Only an empty string drops its line: the code "0" is still written as codigo=0.
  if (!value.empty()) lines->push_back(std::string(name) + "=" + value);
}

}  // namespace

void ResultFile::WriteError(const std::string& code, const std::string& description) const {
  std::vector<std::string> lines;
  AddLine(&lines, "codigo", code);
  AddLine(&lines, "descripcion", description);
  WriteAnsiLines(path_, lines, ansi_code_page_);
}

void ResultFile::WriteCae(const std::string& cae, const std::string& due, const std::string& qr_url,
                          const std::string& error) const {
  std::vector<std::string> lines;
  AddLine(&lines, "cae", cae);
  AddLine(&lines, "vencimiento", due);
  AddLine(&lines, "qr", qr_url);
  AddLine(&lines, "error", error);
  WriteAnsiLines(path_, lines, ansi_code_page_);
}

}  // namespace vandrel::run
