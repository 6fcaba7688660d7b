#include "run_context/reporter.h"

#include "component/proxy/wsfev1_proxy.h"
#include "run_context/afip_error.h"
#include "run_context/exchange_dump.h"
#include "run_context/qr_image.h"
#include "platform/program.h"

namespace {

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

void OutcomeReporter::ReportError(int32_t tipo, int32_t pos, int32_t nro,
                                  const std::string& message) {
  ConsoleWriteLine(message);
  if (result_file_.Wanted())
    Try([&] { result_file_.WriteError(std::to_string(ComponentErrorCode()), message); });
  // A voucher whose CAE this run recorded keeps its rows as they are.
  const VoucherKey voucher{tipo, pos, nro};
  if (rows_.Open() && recorded_.count(voucher) == 0)
    Try([&] { rows_.WriteError(voucher, message); });
}

// A CAE in the rows is never replaced: a different one from AFIP means two
// sales under one number, which a person must sort out.
void OutcomeReporter::RefuseOtherCae(const VoucherKey& v, const std::string& cae) {
  std::string held = rows_.OtherCae(v, cae);
  if (held.empty()) return;
  throw EAfipError(v.tipo, v.pos, v.nro,
                   "El comprobante ya tiene el CAE " + held +
                       " en FACT_E, pero la AFIP informa el CAE " + cae +
                       ". Verifique el comprobante antes de seguir facturando.");
}

// The image under the program's folder, then its name in the rows; returns
// the URL, empty when it cannot be built. Never raises: the CAE is recorded
// and stays, so a QR code that cannot be made is a warning naming the
// image, and the rows name an image only once it exists.
std::string OutcomeReporter::RecordQr(const AfipQr& qr) {
  QrImage image(settings_.app_dir, qr);
  std::string url;
  try {
    url = AfipQrUrl(qr);
    image.Write(url);
    rows_.WriteQrImageName(qr.voucher, image.Name());
  } catch (const std::exception& e) {
    ConsoleWriteLine("Advertencia: no se pudo escribir el codigo QR " + image.Path() +
                     " (el CAE queda registrado). " + e.what());
  }
  return url;
}

void OutcomeReporter::ReportCae(int32_t tipo, int32_t pos, int32_t nro,
                                const std::string& cae, const std::string& due,
                                const AuthorizedSale& sale) {
  const VoucherKey voucher{tipo, pos, nro};
  if (rows_.Open()) {
    RefuseOtherCae(voucher, cae);
    rows_.WriteCae(voucher, cae, due);
    recorded_.insert(voucher);
  }
  ConsoleWriteLine("Felicitaciones: CAE " + cae + " VTO: " + due);
  std::string qr_url = RecordQr(AfipQr{settings_.cuit, voucher, sale, cae});
  if (result_file_.Wanted()) result_file_.WriteCae(cae, due, qr_url);
}

void OutcomeReporter::DumpExchangeWhenDebugging() {
  if (settings_.debug == 1) DumpExchange(component_);
}
