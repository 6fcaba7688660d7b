#include "run/reporter.h"

#include <chrono>
#include <exception>

#include "component/proxy/wsfev1_proxy.h"
#include "run/afip_error.h"
#include "run/exchange_dump.h"
#include "run/qr_image.h"
#include "platform/program.h"
#include "run/layer.h"

namespace vandrel::run {

namespace {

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

std::string VoucherText(const VoucherKey& v) {
  return "tipo " + std::to_string(v.tipo) + ", punto de venta " + std::to_string(v.pos) + ", nro " +
         std::to_string(v.nro);
}

// Statements wait for another program's lock up to `seconds` from now,
// until this goes out of scope.
class LockWait {
 public:
  LockWait(FactEWriter& rows, int32_t seconds) : rows_(rows) {
    rows_.WaitForLocksUntil(std::chrono::steady_clock::now() + std::chrono::seconds(seconds));
  }
  ~LockWait() { rows_.WaitForLocksUntil(std::nullopt); }
  LockWait(const LockWait&) = delete;
  LockWait& operator=(const LockWait&) = delete;

 private:
  FactEWriter& rows_;
};

// yyyymmddhhmmss as yyyy-mm-dd hh:mm:ss.
std::string TimeText(const std::string& t) {
  return t.substr(0, 4) + "-" + t.substr(4, 2) + "-" + t.substr(6, 2) + " " + t.substr(8, 2) + ":" +
         t.substr(10, 2) + ":" + t.substr(12, 2);
}

}  // namespace

void OutcomeReporter::ReportError(int32_t tipo, int32_t pos, int32_t nro,
                                  const std::string& message, int32_t afip_code) {
  Report(VoucherKey{tipo, pos, nro}, true, message, afip_code);
}

void OutcomeReporter::ReportFailure(const std::string& message) {
  Report(VoucherAtHand(), at_hand_.has_value(), message, 0);
}

void OutcomeReporter::ReportOwnError(const VoucherKey& voucher, const std::string& message) {
  ConsoleWriteLine(message, settings_.ansi_code_page);
  Try(settings_.ansi_code_page, [&] {
    if (rows_.Open()) rows_.WriteError(voucher, message);
  });
  told_.insert(voucher);
}

// The code is the failure's own, never the component's last: that one may
// be of an earlier answer (AFIP's "none found" of a look-up) when the failure is vandrel's.
void OutcomeReporter::Report(const VoucherKey& voucher, bool of_voucher, const std::string& message,
                             int32_t afip_code) {
  ConsoleWriteLine(message, settings_.ansi_code_page);
  if (result_file_.Wanted())
    Try(settings_.ansi_code_page,
        [&] { result_file_.WriteError(std::to_string(afip_code), message); });
  if (settings_.reports_in_rows)
    Try(settings_.ansi_code_page, [&] { RecordErrorInRows(voucher, of_voucher, message); });
}

// The failure's voucher gets the message beside any CAE it holds, unless
// this run recorded that CAE. Every other selected voucher that holds no
// CAE gets it too, from the moment the selection is known (the component's
// creation included), so that the calling application never takes a
// voucher of a failed run for one not processed yet; when the failure
// belongs to a voucher, their rows say which, since its message (a number
// to correct, say) is not about them.
void OutcomeReporter::RecordErrorInRows(const VoucherKey& voucher, bool of_voucher,
                                        const std::string& message) {
  if (rows_.Open() && recorded_.count(voucher) == 0) rows_.WriteError(voucher, message);
  if (!settings_.selection_read) return;
  std::set<VoucherKey> apart = told_;
  if (!of_voucher) return rows_.WriteErrorWithoutCae(settings_.RangeCondition(), apart, message);
  apart.insert(voucher);
  rows_.WriteErrorWithoutCae(settings_.RangeCondition(), apart,
                             "La ejecucion termino con un error en el comprobante " +
                                 VoucherText(voucher) + ": " + message);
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
// An image from the journal that stands as drawing would leave it is kept.
std::string OutcomeReporter::RecordQr(const AfipQr& qr, bool name_in_rows, Source source) {
  QrImage image(settings_.app_dir, qr);
  std::string url;
  try {
    url = AfipQrUrl(qr);
    if (source != Source::kJournal || !drawn_qr_.Stands(image, url))
      drawn_qr_.Drew(image, url, image.Write(url));
    if (name_in_rows) rows_.WriteQrImageName(qr.voucher, image.Name());
  } catch (const std::exception& e) {
    ConsoleWriteLine("Advertencia: no se pudo escribir el codigo QR " + image.Path() +
                         " (el CAE queda registrado). " + e.what(),
                     settings_.ansi_code_page);
  }
  return url;
}

// A CAE the journal cannot take is still recorded everywhere else: the
// journal is the last line of defence, never a reason to lose the others.
// True when the line is on the disk.
bool OutcomeReporter::JournalCae(const VoucherKey& voucher, const std::string& cae,
                                 const std::string& due, const SaleRecord& sale, const char* kind) {
  JournalEntry entry;
  entry.time = JournalTime();
  entry.environment = Environment();
  entry.issuer_cuit = settings_.cuit;
  entry.voucher = voucher;
  entry.kind = kind;
  entry.code = cae;
  entry.due = due;
  entry.sale = sale;
  try {
    journal_.Append(entry);
    return true;
  } catch (const std::exception& e) {
    ConsoleWriteLine("Advertencia: el CAE " + cae + " del comprobante " + VoucherText(voucher) +
                         " no se pudo anotar en " + journal_.Path() + ". " + e.what(),
                     settings_.ansi_code_page);
    return false;
  }
}

void OutcomeReporter::ReportCae(int32_t tipo, int32_t pos, int32_t nro, const std::string& cae,
                                const std::string& due, const SaleRecord& sale) {
  const VoucherKey voucher{tipo, pos, nro};
  bool journaled = JournalCae(voucher, cae, due, sale);
  RecordCae(voucher, cae, due, sale, journaled);
}

void OutcomeReporter::ReportCaea(const VoucherKey& voucher, const std::string& caea,
                                 const std::string& valid_to, const SaleRecord& sale) {
  bool journaled = JournalCae(voucher, caea, valid_to, sale, "CAEA");
  RecordCae(voucher, caea, valid_to, sale, journaled, true);
}

std::optional<JournalEntry> OutcomeReporter::FindInJournal(const VoucherKey& voucher,
                                                           const SaleRecord& sale) {
  try {
    return journal_.Find(Environment(), settings_.cuit, voucher, sale);
  } catch (const std::exception& e) {
    ConsoleWriteLine("Advertencia: no se pudo leer " + journal_.Path() + ". " + e.what(),
                     settings_.ansi_code_page);
  }
  return std::nullopt;
}

std::optional<JournalEntry> OutcomeReporter::OtherSaleInJournal(const VoucherKey& voucher,
                                                                const SaleRecord& sale) {
  try {
    std::optional<JournalEntry> last = journal_.FindLast(Environment(), settings_.cuit, voucher);
    if (last && last->kind == "CAE" && !journal_.Find(Environment(), settings_.cuit, voucher, sale))
      return last;
  } catch (const std::exception&) {
    // Unreadable: FindInJournal tells it when the voucher is looked up.
  }
  return std::nullopt;
}

bool OutcomeReporter::InJournal(const VoucherKey& voucher, const SaleRecord& sale) {
  return FindInJournal(voucher, sale).has_value();
}

bool OutcomeReporter::ConfirmFromJournal(const VoucherKey& voucher, const SaleRecord& sale,
                                         const std::string& recorded_cae) {
  std::optional<JournalEntry> entry = FindInJournal(voucher, sale);
  if (!entry || entry->code != recorded_cae || entry->kind != "CAE") return false;
  RecordCae(voucher, entry->code, entry->due, AsGranted(sale, entry->sale), true, false,
            Source::kJournal);
  return true;
}

void OutcomeReporter::ReportCaes(const std::vector<Grant>& grants) {
  if (grants.empty()) return;
  std::vector<JournalEntry> entries;
  for (const Grant& g : grants) {
    JournalEntry entry;
    entry.time = JournalTime();
    entry.environment = Environment();
    entry.issuer_cuit = settings_.cuit;
    entry.voucher = g.voucher;
    entry.code = g.cae;
    entry.due = g.due;
    entry.sale = g.sale;
    entries.push_back(entry);
  }
  bool journaled = true;
  try {
    journal_.Append(entries);
  } catch (const std::exception& e) {
    journaled = false;
    for (const Grant& g : grants)
      ConsoleWriteLine("Advertencia: el CAE " + g.cae + " del comprobante " +
                           VoucherText(g.voucher) + " no se pudo anotar en " + journal_.Path() +
                           ". " + e.what(),
                       settings_.ansi_code_page);
  }
  // A grant whose rows, image or result line cannot be written never keeps
  // the grants after it from theirs: the first failure is raised after all.
  std::exception_ptr first_failure;
  for (const Grant& g : grants) {
    try {
      RecordCae(g.voucher, g.cae, g.due, g.sale, journaled);
    } catch (...) {
      if (!first_failure) first_failure = std::current_exception();
    }
  }
  if (first_failure) std::rethrow_exception(first_failure);
}

bool OutcomeReporter::CompleteFromJournal(const VoucherKey& voucher, const SaleRecord& sale) {
  std::optional<JournalEntry> entry = FindInJournal(voucher, sale);
  if (!entry) return false;
  if (entry->kind == "CAEA") {
    // Issued under a CAEA on an earlier run: nothing to ask anyone.
    RecordCae(voucher, entry->code, entry->due, sale, true, true, Source::kJournal);
    return true;
  }
  ConsoleWriteLine("El CAE del comprobante " + VoucherText(voucher) + " se toma de " +
                       journal_.Path() + ", donde quedo anotado cuando la AFIP lo otorgo (" +
                       TimeText(entry->time) + "); no se pide de nuevo.",
                   settings_.ansi_code_page);
  RecordCae(voucher, entry->code, entry->due, AsGranted(sale, entry->sale), true, false,
            Source::kJournal);
  return true;
}

void OutcomeReporter::RecordCae(const VoucherKey& voucher, const std::string& cae,
                                const std::string& due, const AuthorizedSale& sale, bool journaled,
                                bool anticipated, Source source) {
  const AfipQr qr{settings_.cuit, voucher, sale, cae, anticipated};
  bool rows_hold = rows_.Open() && StoreCae(qr, due, journaled, source);
  if (anticipated)
    ConsoleWriteLine(
        "Contingencia: CAEA " + cae + " VTO: " + due + " (pendiente de informar a AFIP)",
        settings_.ansi_code_page);
  else ConsoleWriteLine("Felicitaciones: CAE " + cae + " VTO: " + due, settings_.ansi_code_page);
  std::string qr_url = RecordQr(qr, !rows_hold, source);
  if (result_file_.Wanted()) result_file_.WriteCae(cae, due, qr_url);
}

// Another program's lock right after a grant is waited out up to
// VANDREL_ESPERA seconds. Rows that still cannot take the CAE (a lock held
// longer, a table the engine cannot write) never cost it: it is told on
// every other channel, and the run ends there. Rows of a CAE from the
// journal that already hold it, its image's name included, are left as
// they are; returns true then.
bool OutcomeReporter::StoreCae(const AfipQr& qr, const std::string& due, bool journaled,
                               Source source) {
  try {
    LockWait wait(rows_, settings_.lock_wait_seconds);
    if (source == Source::kJournal && RowsHold(qr, due)) {
      recorded_.insert(qr.voucher);
      return true;
    }
    RefuseOtherCae(qr.voucher, qr.cae);
    rows_.WriteCae(qr.voucher, qr.cae, due);
  } catch (const EAfipError&) {
    throw;
  } catch (const std::exception& e) {
    TellCaeNotStored(qr, due, journaled, e.what());
  }
  recorded_.insert(qr.voucher);
  return false;
}

// Rows that cannot be read are written as any others, which then decides.
bool OutcomeReporter::RowsHold(const AfipQr& qr, const std::string& due) {
  try {
    return rows_.Holds(qr.voucher, qr.cae, due, QrImage(settings_.app_dir, qr).Name());
  } catch (const std::exception&) {
    return false;
  }
}

void OutcomeReporter::TellCaeNotStored(const AfipQr& qr, const std::string& due, bool journaled,
                                       const std::string& reason) {
  const std::string error = "El CAE se obtuvo pero no se pudo guardar en FACT_E: " + reason;
  ConsoleWriteLine("La AFIP otorgo el CAE " + qr.cae + " VTO: " + due + " al comprobante " +
                       VoucherText(qr.voucher) + ".",
                   settings_.ansi_code_page);
  ConsoleWriteLine(error, settings_.ansi_code_page);
  if (journaled)
    ConsoleWriteLine("El CAE quedo anotado en " + journal_.Path() +
                         ". Cuando FACT_E se pueda escribir, ejecute de nuevo el mismo comando "
                         "para completar las filas; aut lo toma de ese registro sin pedirlo otra "
                         "vez a la AFIP.",
                     settings_.ansi_code_page);
  std::string qr_url = RecordQr(qr, false);
  if (result_file_.Wanted())
    Try(settings_.ansi_code_page, [&] { result_file_.WriteCae(qr.cae, due, qr_url, error); });
  throw ECaeNotStored(qr.voucher.tipo, qr.voucher.pos, qr.voucher.nro, error);
}

void OutcomeReporter::DumpExchangeWhenDebugging() {
  if (settings_.debug == 1) DumpExchange(component_, settings_.ansi_code_page);
}

}  // namespace vandrel::run
