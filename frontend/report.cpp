#include "frontend/report.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "component/wsfev1_proxy.h"
#include "frontend/run_context.h"
#include "platform/codepage.h"
#include "platform/db.h"

namespace {

void WriteAll(int fd, const std::string& bytes, const std::string& path) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EInOutError("Cannot write file \"" + path + "\". " + std::strerror(errno));
    done += static_cast<size_t>(n);
  }
}

// The whole file is replaced at once: written beside it, then renamed over
// it, so a reader never sees half an outcome.
void ReplaceFile(const std::string& path, const std::string& bytes) {
  std::string tmp = path + ".tmp" + std::to_string(getpid());
  int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0)
    throw EInOutError("Cannot create file \"" + path + "\". " + std::strerror(errno));
  try {
    WriteAll(fd, bytes, path);
  } catch (...) {
    close(fd);
    unlink(tmp.c_str());
    throw;
  }
  if (close(fd) != 0 || std::rename(tmp.c_str(), path.c_str()) != 0) {
    std::string why = std::strerror(errno);
    unlink(tmp.c_str());
    throw EInOutError("Cannot create file \"" + path + "\". " + why);
  }
}

// Cuts a document into lines at CR LF, CR or LF, as a string list does: a
// line break at the very end adds no empty line.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// Result-file lines whose value is empty are left out.
void AddLine(std::vector<std::string>* lines, const char* name,
             const std::string& value) {
  if (!value.empty()) lines->push_back(std::string(name) + "=" + value);
}

bool TablesOpen() {
  RunContext& run = Run();
  return run.connection != nullptr && run.connection->Connected();
}

std::string KeyClause(int32_t tipo, int32_t pos, int32_t nro) {
  char buf[128];
  std::snprintf(buf, sizeof buf, " where tipo_comp=%d and pos=%d and nro=%d ",
                tipo, pos, nro);
  return buf;
}

std::string WithoutApostrophes(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\'') out += c;
  return out;
}

}  // namespace

void ConsoleWriteLine(const std::string& text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void WriteAnsiLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string bytes;
  const std::string codepage = AnsiCodePage();
  for (const auto& line : lines) bytes += FromUtf8(line, codepage) + "\r\n";
  ReplaceFile(path, bytes);
}

void WriteErrorResultFile(const std::string& code, const std::string& description) {
  std::vector<std::string> lines;
  AddLine(&lines, "codigo", code);
  AddLine(&lines, "descripcion", description);
  WriteAnsiLines(Run().output_file, lines);
}

void WriteCaeResultFile(const std::string& cae, const std::string& due) {
  std::vector<std::string> lines;
  AddLine(&lines, "cae", cae);
  AddLine(&lines, "vencimiento", due);
  WriteAnsiLines(Run().output_file, lines);
}

void ReportError(int32_t tipo, int32_t pos, int32_t nro, const std::string& message) {
  RunContext& run = Run();
  ConsoleWriteLine(message);
  if (!run.output_file.empty()) {
    // Before the component exists there is no error code to read; 0 is
    // what the calling application already gets for every failure that
    // did not come from AFIP.
    int32_t code = run.component ? Wsfev1Proxy(run.component.Get()).ErrorCode() : 0;
    WriteErrorResultFile(std::to_string(code), message);
  }
  // A voucher whose CAE this run recorded keeps it: a later failure never
  // clears a CAE that AFIP granted.
  if (!TablesOpen() || run.recorded.count(VoucherKey{tipo, pos, nro}) != 0) return;
  // The message is bound, not formatted in, so no text can change the
  // statement; apostrophes are still dropped, as the table always held them.
  TQuery query(*run.connection);
  query.SetSQL("update fact_e set error=:ERROR, cae='', vto=''" + KeyClause(tipo, pos, nro));
  query.ParamByName("ERROR").AsString(WithoutApostrophes(message));
  query.ExecSQL();
}

void ReportCae(int32_t tipo, int32_t pos, int32_t nro, const std::string& cae,
               const std::string& due) {
  RunContext& run = Run();
  if (TablesOpen()) {
    TQuery query(*run.connection);
    query.SetSQL("update fact_e set cae=:CAE, vto=:VTO, error=''" + KeyClause(tipo, pos, nro));
    query.ParamByName("CAE").AsString(cae);
    query.ParamByName("VTO").AsString(due);
    query.ExecSQL();
    run.recorded.insert(VoucherKey{tipo, pos, nro});
  }
  ConsoleWriteLine("Felicitaciones: CAE " + cae + " VTO: " + due);
  if (!run.output_file.empty()) WriteCaeResultFile(cae, due);
}

void DumpExchange() {
  Wsfev1Proxy component(Run().component.Get());
  WriteAnsiLines("request.xml", SplitLines(component.RequestXml()));
  WriteAnsiLines("response.xml", SplitLines(component.ResponseXml()));
}
