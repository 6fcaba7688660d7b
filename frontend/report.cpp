#include "frontend/report.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "component/wsfev1_proxy.h"
#include "frontend/afip_error.h"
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
  // A value that holds a bare LF or CR (an AFIP text, say) still ends every
  // line of the file in CR LF.
  for (const auto& line : lines) {
    std::vector<std::string> parts = SplitLines(line);
    if (parts.empty()) parts.push_back("");  // an empty line stays a line
    for (const auto& part : parts) bytes += FromUtf8(part, codepage) + "\r\n";
  }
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

namespace {

// The component's code of its last failure; 0, the code of every failure
// that did not come from AFIP, when there is no component yet or it cannot
// tell (its engine missing, say).
int32_t ComponentErrorCode() {
  RunContext& run = Run();
  if (!run.component) return 0;
  try {
    return Wsfev1Proxy(run.component.Get()).ErrorCode();
  } catch (const std::exception&) {
    return 0;
  }
}

// The message goes into error. A CAE already in the rows stays, whatever
// failed: it is AFIP's record of a sale, and emptying it invites sending
// the sale again. A voucher whose CAE this run recorded keeps its rows as
// they are.
void RecordErrorInTable(int32_t tipo, int32_t pos, int32_t nro,
                        const std::string& message) {
  RunContext& run = Run();
  if (!TablesOpen() || run.recorded.count(VoucherKey{tipo, pos, nro}) != 0) return;
  // The message is bound, not formatted in, so no text can change the
  // statement; apostrophes are still dropped, as the table always held them.
  TQuery query(*run.connection);
  query.SetSQL(
      "update fact_e set error=:ERROR, vto=case when cae <> '' then vto else '' end" +
      KeyClause(tipo, pos, nro));
  query.ParamByName("ERROR").AsString(WithoutApostrophes(message));
  query.ExecSQL();
}

// Runs one channel of a failure report; a channel that fails is told on
// the console and the others still run, so a failure always leaves a
// record somewhere.
template <class Channel>
void Try(Channel channel) {
  try {
    channel();
  } catch (const std::exception& e) {
    ConsoleWriteLine(e.what());
  }
}

}  // namespace

void ReportError(int32_t tipo, int32_t pos, int32_t nro, const std::string& message) {
  RunContext& run = Run();
  ConsoleWriteLine(message);
  if (!run.output_file.empty())
    Try([&] { WriteErrorResultFile(std::to_string(ComponentErrorCode()), message); });
  Try([&] { RecordErrorInTable(tipo, pos, nro, message); });
}

namespace {

// A CAE in the rows is never replaced: a different one from AFIP means two
// sales under one number, which a person must sort out.
void RefuseOtherCae(int32_t tipo, int32_t pos, int32_t nro, const std::string& cae) {
  TQuery query(*Run().connection);
  query.SetSQL("select cae from fact_e" + KeyClause(tipo, pos, nro) +
               "and cae <> '' and cae <> :CAE");
  query.ParamByName("CAE").AsString(cae);
  query.Open();
  if (query.RecordCount() == 0) return;
  throw EAfipError(tipo, pos, nro,
                   "El comprobante ya tiene el CAE " + query.Fields(0).AsString() +
                       " en FACT_E, pero la AFIP informa el CAE " + cae +
                       ". Verifique el comprobante antes de seguir facturando.");
}

}  // namespace

void ReportCae(int32_t tipo, int32_t pos, int32_t nro, const std::string& cae,
               const std::string& due) {
  RunContext& run = Run();
  if (TablesOpen()) {
    RefuseOtherCae(tipo, pos, nro, cae);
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

namespace {

// The name an XML reader knows the code page by.
std::string XmlEncodingName(const std::string& codepage) {
  std::string upper;
  for (char c : codepage) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  bool numbered = upper.size() > 2 && upper.compare(0, 2, "CP") == 0 &&
                  upper.find_first_not_of("0123456789", 2) == std::string::npos;
  if (!numbered) return codepage;
  std::string number = upper.substr(2);
  return (number.size() == 4 && number.compare(0, 3, "125") == 0 ? "windows-" : "IBM") + number;
}

// The dumps are written in the ANSI code page, so their declaration must
// name it: a reader told "utf-8" would misread every accent.
std::string DeclaringEncoding(const std::string& xml, const std::string& encoding) {
  const std::string attribute = "encoding=\"" + encoding + "\"";
  if (xml.empty()) return xml;
  if (xml.compare(0, 5, "<?xml") != 0)
    return "<?xml version=\"1.0\" " + attribute + "?>\r\n" + xml;
  size_t end = xml.find("?>");
  if (end == std::string::npos) return xml;
  std::string declaration = xml.substr(0, end);
  size_t at = declaration.find("encoding=");
  if (at == std::string::npos) {
    declaration += " " + attribute;
  } else if (at + 9 < declaration.size()) {
    char quote = declaration[at + 9];
    size_t close = declaration.find(quote, at + 10);
    if (close == std::string::npos) return xml;
    declaration.replace(at, close + 1 - at, attribute);
  }
  return declaration + xml.substr(end);
}

void Dump(const std::string& path, const std::string& xml) {
  WriteAnsiLines(path, SplitLines(DeclaringEncoding(xml, XmlEncodingName(AnsiCodePage()))));
}

}  // namespace

void DumpExchange() {
  Wsfev1Proxy component(Run().component.Get());
  Dump("request.xml", component.RequestXml());
  Dump("response.xml", component.ResponseXml());
}
