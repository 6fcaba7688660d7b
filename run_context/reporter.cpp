#include "run_context/reporter.h"

#include <cstdio>

#include "component/proxy/wsfev1_proxy.h"
#include "run_context/afip_error.h"
#include "run_context/ansi_file.h"
#include "run_context/qr_column.h"
#include "platform/whole_file.h"
#include "qr/qr_png.h"

namespace {

// Result-file lines whose value is empty are left out.
void AddLine(std::vector<std::string>* lines, const char* name, const std::string& value) {
  if (!value.empty()) lines->push_back(std::string(name) + "=" + value);
}

std::string KeyClause(int32_t tipo, int32_t pos, int32_t nro) {
  char buf[128];
  std::snprintf(buf, sizeof buf, " where tipo_comp=%d and pos=%d and nro=%d ", tipo, pos,
                nro);
  return buf;
}

std::string WithoutApostrophes(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\'') out += c;
  return out;
}

// Runs one channel of a failure report; a channel that fails is told on
// the console and the others still run, so a failure always leaves a
// record somewhere.
template <class Channel>
void Try(const std::string& ansi_code_page, Channel channel) {
  try {
    channel();
  } catch (const std::exception& e) {
    ConsoleWriteLine(e.what(), ansi_code_page);
  }
}

}  // namespace

bool OutcomeReporter::TablesOpen() const {
  return connection_ != nullptr && connection_->Connected();
}

void OutcomeReporter::WriteErrorResultFile(const std::string& code,
                                           const std::string& description) {
  std::vector<std::string> lines;
  AddLine(&lines, "codigo", code);
  AddLine(&lines, "descripcion", description);
  WriteAnsiLines(settings_.output_file, lines, settings_.ansi_code_page);
}

void OutcomeReporter::WriteCaeResultFile(const std::string& cae, const std::string& due,
                                         const std::string& qr_url) {
  std::vector<std::string> lines;
  AddLine(&lines, "cae", cae);
  AddLine(&lines, "vencimiento", due);
  AddLine(&lines, "qr", qr_url);
  WriteAnsiLines(settings_.output_file, lines, settings_.ansi_code_page);
}

// 0, the code of every failure that did not come from AFIP, when there is
// no component yet or it cannot tell (its engine missing, say).
int32_t OutcomeReporter::ComponentErrorCode() {
  if (component_ == nullptr) return 0;
  try {
    return Wsfev1Proxy(component_).ErrorCode();
  } catch (const std::exception&) {
    return 0;
  }
}

// The message goes into error. A CAE already in the rows stays, whatever
// failed: it is AFIP's record of a sale, and emptying it invites sending
// the sale again. A voucher whose CAE this run recorded keeps its rows as
// they are.
void OutcomeReporter::RecordErrorInTable(int32_t tipo, int32_t pos, int32_t nro,
                                         const std::string& message) {
  if (!TablesOpen() || recorded_.count(VoucherKey{tipo, pos, nro}) != 0) return;
  // The message is bound, not formatted in, so no text can change the
  // statement; apostrophes are still dropped, as the table always held them.
  DbQuery query(*connection_);
  query.SetSQL("update fact_e set error=:ERROR, vto=case when cae <> '' then vto else '' end" +
               KeyClause(tipo, pos, nro));
  query.ParamByName("ERROR").AsString(WithoutApostrophes(message));
  query.ExecSQL();
}

void OutcomeReporter::ReportError(int32_t tipo, int32_t pos, int32_t nro,
                                  const std::string& message) {
  ConsoleWriteLine(message, settings_.ansi_code_page);
  if (!settings_.output_file.empty())
    Try(settings_.ansi_code_page,
        [&] { WriteErrorResultFile(std::to_string(ComponentErrorCode()), message); });
  Try(settings_.ansi_code_page, [&] { RecordErrorInTable(tipo, pos, nro, message); });
}

// A CAE in the rows is never replaced: a different one from AFIP means two
// sales under one number, which a person must sort out.
void OutcomeReporter::RefuseOtherCae(int32_t tipo, int32_t pos, int32_t nro,
                                     const std::string& cae) {
  DbQuery query(*connection_);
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

void OutcomeReporter::RecordQrImageName(const VoucherKey& v, const std::string& image_name) {
  if (!TablesOpen() || !QrColumnTakes(*connection_, image_name)) return;
  DbQuery query(*connection_);
  query.SetSQL("update fact_e set qr=:QR" + KeyClause(v.tipo, v.pos, v.nro));
  query.ParamByName("QR").AsString(image_name);
  query.ExecSQL();
}

// The image under the program's folder, then its name in the rows; returns
// the URL, empty when it cannot be built. Never raises: the CAE is recorded
// and stays, so a QR code that cannot be made is a warning naming the
// image, and the rows name an image only once it exists.
std::string OutcomeReporter::RecordQr(const AfipQr& qr) {
  const std::string name = AfipQrImageName(qr.issuer_cuit, qr.voucher);
  std::string url;
  try {
    url = AfipQrUrl(qr);
    MakeFolder(settings_.app_dir + "qr");
    WriteWholeFile(settings_.app_dir + name, QrPng(url));
    RecordQrImageName(qr.voucher, name);
  } catch (const std::exception& e) {
    ConsoleWriteLine("Advertencia: no se pudo escribir el codigo QR " + settings_.app_dir +
                         name + " (el CAE queda registrado). " + e.what(),
                     settings_.ansi_code_page);
  }
  return url;
}

void OutcomeReporter::ReportCae(int32_t tipo, int32_t pos, int32_t nro,
                                const std::string& cae, const std::string& due,
                                const AuthorizedSale& sale) {
  if (TablesOpen()) {
    RefuseOtherCae(tipo, pos, nro, cae);
    DbQuery query(*connection_);
    query.SetSQL("update fact_e set cae=:CAE, vto=:VTO, error=''" + KeyClause(tipo, pos, nro));
    query.ParamByName("CAE").AsString(cae);
    query.ParamByName("VTO").AsString(due);
    query.ExecSQL();
    recorded_.insert(VoucherKey{tipo, pos, nro});
  }
  ConsoleWriteLine("Felicitaciones: CAE " + cae + " VTO: " + due, settings_.ansi_code_page);
  std::string qr_url = RecordQr(AfipQr{settings_.cuit, VoucherKey{tipo, pos, nro}, sale, cae});
  if (!settings_.output_file.empty()) WriteCaeResultFile(cae, due, qr_url);
}

void OutcomeReporter::DumpExchangeWhenDebugging() {
  if (settings_.debug != 1) return;
  Wsfev1Proxy component(component_);
  WriteXmlDump("request.xml", component.RequestXml(), settings_.ansi_code_page);
  WriteXmlDump("response.xml", component.ResponseXml(), settings_.ansi_code_page);
}
