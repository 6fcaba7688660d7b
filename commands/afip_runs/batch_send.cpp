// Sending a batch and settling each of its vouchers.
#include <exception>
#include <optional>
#include <string>

#include "afip/facts.h"
#include "run/afip_error.h"
#include "commands/afip_runs/afip_record.h"
#include "commands/afip_runs/batch.h"
#include "commands/afip_runs/in_flight.h"
#include "commands/afip_runs/rejection.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

namespace {

using Batch = std::vector<BatchVoucher>;

// One voucher, sent as it always was: a failure with no answer (the
// request still in flight) is settled by asking AFIP; a failure after the
// answer arrived goes up unchanged, since asking again could only hide it.
void SendVoucher(Wsfev1Proxy& wsfe, const BatchVoucher& voucher, OutcomeReporter& reporter) {
  const VoucherKey& v = voucher.key;
  const SaleRecord& sale = voucher.rows.sale;
  reporter.SetVoucherAtHand(v);
  AddToRequest(wsfe, v, voucher.rows, false);
  bool in_flight = false;
  try {
    in_flight = true;
    bool answered = wsfe.Authorize(v.pos, v.tipo);
    in_flight = false;
    reporter.DumpExchangeWhenDebugging();
    if (answered && wsfe.ItemResult(0) == "A") {
      std::string cae = wsfe.ItemCae(0);
      std::string due = wsfe.ItemCaeDue(0);
      reporter.ReportCae(v.tipo, v.pos, v.nro, cae, due, sale);
      return;
    }
    if (!answered) return RejectRefused(wsfe, v, sale, reporter);
    return RejectObserved(wsfe, v, sale, reporter);
  } catch (const EAfipError&) {
    throw;
  } catch (const Exception&) {
    if (!in_flight) throw;
  }
  RecoverInFlight(wsfe, v, sale, reporter);
}

struct Item {
  std::string result;
  std::string cae;
  std::string due;
  std::string code;  // the first observation's, when not approved
  std::string text;
};

// Every item is read before any is settled: a settlement's look-ups clear
// the component's answer.
std::vector<Item> ReadItems(Wsfev1Proxy& wsfe, size_t count) {
  std::vector<Item> items(count);
  for (size_t i = 0; i < count; ++i) {
    int32_t n = static_cast<int32_t>(i);
    items[i].result = wsfe.ItemResult(n);
    items[i].cae = wsfe.ItemCae(n);
    items[i].due = wsfe.ItemCaeDue(n);
    if (items[i].result == "A") continue;
    items[i].code = wsfe.ObservationCode(n);
    items[i].text = wsfe.ObservationText(n);
  }
  return items;
}

// The debug dump of an exchange whose answer must still be read: a dump
// that cannot be written (response.xml, say) is raised after the answer's
// CAEs are recorded, never before.
std::exception_ptr DumpDeferred(OutcomeReporter& reporter) {
  try {
    reporter.DumpExchangeWhenDebugging();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

class BatchSender {
 public:
  BatchSender(Wsfev1Proxy& wsfe, const Batch& batch, OutcomeReporter& reporter)
      : wsfe_(wsfe), batch_(batch), reporter_(reporter) {}

  // Sends vouchers [start, end) in as many requests as they take.
  void SendAll(size_t start, size_t end);

 private:
  // Vouchers [start, end) go in one request; returns where the vouchers
  // still to send begin (end when none).
  size_t Send(size_t start, size_t end);
  void Feed(size_t start, size_t end);
  size_t Answered(size_t start, size_t end);
  double LastBefore(size_t start, const std::vector<Item>& items);
  size_t SettleLost(size_t start, size_t end);

  Wsfev1Proxy& wsfe_;
  const Batch& batch_;
  OutcomeReporter& reporter_;
  int fruitless_ = 0;  // lost answers in a row that AFIP never reached
};

void BatchSender::SendAll(size_t start, size_t end) {
  while (start < end) start = Send(start, end);
}

// A voucher the component refuses to take (a buyer's condition out of its
// range, say) fails as it would alone: after the vouchers before it went.
void BatchSender::Feed(size_t start, size_t end) {
  size_t i = start;
  try {
    for (; i < end; ++i) AddToRequest(wsfe_, batch_[i].key, batch_[i].rows, i != start);
  } catch (const Exception&) {
    if (i == start) throw;
    std::exception_ptr failure = std::current_exception();
    SendAll(start, i);
    reporter_.SetVoucherAtHand(batch_[i].key);
    std::rethrow_exception(failure);
  }
}

size_t BatchSender::Send(size_t start, size_t end) {
  if (end - start == 1) {
    SendVoucher(wsfe_, batch_[start], reporter_);
    return end;
  }
  const VoucherKey& head = batch_[start].key;
  reporter_.SetVoucherAtHand(head);
  Feed(start, end);
  bool answered = false;
  try {
    answered = wsfe_.Authorize(head.pos, head.tipo);
  } catch (const EAfipError&) {
    throw;
  } catch (const Exception&) {
    return SettleLost(start, end);
  }
  std::exception_ptr dump_failure = DumpDeferred(reporter_);
  size_t next = start + 1;
  if (!answered) {
    // Refused as a whole: said of its first voucher, as of a voucher alone.
    RejectRefused(wsfe_, head, batch_[start].rows.sale, reporter_);
  } else {
    next = Answered(start, end);
  }
  if (dump_failure) std::rethrow_exception(dump_failure);
  return next;
}

// Every CAE of the answer goes on record before anything else happens:
// the journal takes them all in one write, then each one's rows, console
// line and QR code. Only then are the refused details told, in order,
// each against the numbers AFIP held when it judged it. A refused detail
// whose number AFIP holds as this very sale (a batch cut short before)
// is settled by its look-up; the first that is not ends the batch.
size_t BatchSender::Answered(size_t start, size_t end) {
  std::vector<Item> items = ReadItems(wsfe_, end - start);
  std::vector<OutcomeReporter::Grant> granted;
  std::vector<size_t> refused;
  for (size_t i = start; i < end; ++i) {
    const Item& item = items[i - start];
    if (item.result == "A")
      granted.push_back({batch_[i].key, item.cae, item.due, batch_[i].rows.sale});
    else refused.push_back(i);
  }
  reporter_.ReportCaes(granted);
  std::optional<double> last;  // asked for only when a number is in question
  size_t grants_before = 0;
  size_t next = start;
  for (size_t i : refused) {
    while (next < i) grants_before += items[next++ - start].result == "A";
    const BatchVoucher& v = batch_[i];
    reporter_.SetVoucherAtHand(v.key);
    const Item& item = items[i - start];
    if (!last && item.code == std::to_string(afip::kNumberOrDate)) last = LastBefore(start, items);
    RejectDetail({item.code, item.text, last.value_or(0) + static_cast<double>(grants_before)},
                 wsfe_, v.key, v.rows.sale, reporter_);
  }
  return end;
}

// The last number AFIP held before the batch: the one before its first
// grant (AFIP grants a series' numbers only in order, from the one after
// its last), or, when it granted none, AFIP's last now.
double BatchSender::LastBefore(size_t start, const std::vector<Item>& items) {
  for (size_t i = start; i < start + items.size(); ++i)
    if (items[i - start].result == "A") return static_cast<double>(batch_[i].key.nro) - 1;
  const VoucherKey& head = batch_[start].key;
  if (!wsfe_.LastAuthorized(head.pos, head.tipo)) RaiseRefusal(wsfe_, head);
  return wsfe_.LastAuthorizedNumber();
}

// The answer was lost: AFIP's last number tells how far it got. Those it
// reached are looked up and matched; the rest go again, in this run.
size_t BatchSender::SettleLost(size_t start, size_t end) {
  const VoucherKey& head = batch_[start].key;
  double last = LastReached(wsfe_, head);
  size_t i = start;
  for (; i < end && batch_[i].key.nro <= last; ++i) {
    reporter_.SetVoucherAtHand(batch_[i].key);
    RecoverReached(wsfe_, batch_[i].key, batch_[i].rows.sale, reporter_);
  }
  if (i > start) {
    fruitless_ = 0;
  } else if (++fruitless_ >= 2) {
    NotReached(head);
  }
  return i;
}

}  // namespace

void SendBatch(Wsfev1Proxy& wsfe, const Batch& batch, OutcomeReporter& reporter) {
  BatchSender(wsfe, batch, reporter).SendAll(0, batch.size());
}

}  // namespace vandrel::afip_runs
