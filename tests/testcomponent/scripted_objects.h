// A scripted invoicing component for tests. It serves Cowsfev1 (Iwsfev1)
// and, trivially, Cowsaa (Iwsaa), answers every Iwsfev1 operation from a
// script, and logs every call with its arguments, so that a test can assert
// exactly what a run asked, with which values and in which order.
//
// Script: the file named by TESTCOMP_SCRIPT, one answer per line:
//
//   OPERATION ANSWER
//
// OPERATION is the name of an Iwsfev1 operation (Authorize, ItemResult,
// ErrorCode, ...). The answers of one operation are used in the order they
// are written, one per call. ANSWER is
//   - "fail TEXT": the call returns a failing status and TEXT becomes the
//     error text the caller reads (a lost answer is "Authorize fail ...");
//   - otherwise the value the call hands back: "true"/"false" for flags
//     (Login, Authorize, LastAuthorized, QueryVoucher), a number for
//     ErrorCode and LastAuthorizedNumber, the rest of the line for texts
//     (may be empty; \r, \n and \\ stand for CR, LF and a backslash), and
//     "ok" for the operations that hand nothing back.
// Once an operation's answers are used up, its last value answer repeats
// (a failure never does); an operation never scripted gives its default:
// Login true, Authorize true, ItemResult "A", ItemCae "12345678901234",
// ItemCaeDue "20261225", QueryVoucher true, QueriedCae "12345678901234",
// QueriedCaeDue "20261225", LastAuthorized true, LastAuthorizedNumber 0,
// ErrorCode 0, RequestXml "<request/>", ResponseXml "<response/>",
// QueriedField the named value of the voucher last added, as AFIP's record
// holds it (CbteFch, ImpTotal, ImpNeto, DocNro, MonId, Iva/AlicIva[1]/Id,
// Tributos/Tributo[1]/Importe, CondicionIVAReceptorId, ...), CurrencyQuote
// true with QuotedRate 1180.5 and QuotedDate "20261214", other texts
// empty, other operations succeed. "Record NAME VALUE" sets one field of
// that record instead (an empty VALUE: AFIP gives none), for every look-up
// of the run. Blank lines and lines starting with "#" are ignored; an
// unknown operation makes creation fail.
//
// Log: the file named by TESTCOMP_LOG gets one line per call, appended at
// once, e.g.
//   AddVat(5, 100, 21)
//   Login("certificado.crt", "clave.key", "https://wsaa/ws/services/LoginCms")
//   ItemResult(0)
// Integers in decimal, doubles with %.15g (181.004 stays 181.004, 100.00
// prints 100), texts in double quotes with \ " CR LF escaped; out-parameters
// are not shown.
#ifndef VANDREL_TESTS_TESTCOMPONENT_SCRIPTED_OBJECTS_H_
#define VANDREL_TESTS_TESTCOMPONENT_SCRIPTED_OBJECTS_H_

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "component/api/iwsaa.h"
#include "component/api/iwsfev1.h"
#include "com/com_object.h"
#include "tests/testcomponent/script.h"

namespace testcomponent {

using namespace ::com;

inline std::string Arg(int32_t v) { return std::to_string(v); }

inline std::string Arg(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.15g", v);
  return text;
}

inline std::string Arg(const std::string& v) {
  std::string out = "\"";
  for (char c : v) {
    if (c == '"' || c == '\\') out += '\\';
    out += c == '\r' ? std::string("\\r") : c == '\n' ? std::string("\\n") : std::string(1, c);
  }
  return out + "\"";
}

// An out-parameter is not shown in the log.
template <class T>
inline std::string Arg(T*) {
  return "";
}

template <class... Args>
inline std::string Call(const char* op, const Args&... args) {
  std::string list;
  for (const std::string& arg : {std::string(), Arg(args)...})
    if (!arg.empty()) list += (list.empty() ? "" : ", ") + arg;
  return std::string(op) + "(" + list + ")";
}

// The answer's value into the out-parameter of its kind.
inline void Give(const std::string&, int32_t) {}
inline void Give(const std::string&, double) {}
inline void Give(const std::string&, const std::string&) {}
inline void Give(const std::string& text, std::string* out) { *out = text; }
inline void Give(const std::string& text, VARIANT_BOOL* flag) {
  *flag = text == "true" ? VARIANT_TRUE : VARIANT_FALSE;
}
inline void Give(const std::string& text, int32_t* number) {
  *number = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}
inline void Give(const std::string& text, double* number) {
  *number = std::strtod(text.c_str(), nullptr);
}
template <class T>
inline bool Missing(const T&) {
  return false;
}
inline bool Missing(std::string* out) { return out == nullptr; }
inline bool Missing(VARIANT_BOOL* out) { return out == nullptr; }
inline bool Missing(int32_t* out) { return out == nullptr; }
inline bool Missing(double* out) { return out == nullptr; }

// Every operation of component/api/wsfev1_operations.def: logs the call,
// then answers from the script.
class ScriptedWsfev1 : public ComObject<Wsfev1Native> {
 public:
  ScriptedWsfev1() : ComObject<Wsfev1Native>(IID_Iwsfev1) {}
  std::string Load() { return script_.Load(); }

 protected:
  // Scripted(op)(its arguments) logs the call, then gives the script's
  // answer: its value into the out-parameter, or its failure.
  auto Scripted(const char* op) {
    return [this, op](const auto&... args) -> HRESULT {
      LogCall(Call(op, args...));
      ScriptAnswer a = script_.Next(op);
      if (a.fail) return Fail(a.text);
      if ((Missing(args) || ...)) return E_POINTER;
      (Give(a.text, args), ...);
      return Ok();
    };
  }

 public:
#define OPERATION(name, params, args) \
  HRESULT name params override { return Scripted(#name) args; }
#include "component/api/wsfev1_operations.def"

 protected:
  Script script_;
};

// Cowsfev1 as the tests see it: unscripted, AFIP's record is the voucher
// last added, as a look-up of a voucher AFIP granted returns it.
class Cowsfev1 : public ScriptedWsfev1 {
 public:
  HRESULT AddInvoice(int32_t concept, int32_t doc_type, double doc_number, double first_number,
                     double last_number, const std::string& date, double total, double non_taxed,
                     double net, double exempt, int32_t service_from, int32_t service_to,
                     int32_t payment_due, const std::string& currency,
                     double currency_rate) override {
    invoice_ = {{"Concepto", Arg(concept)},
                {"DocTipo", Arg(doc_type)},
                {"DocNro", Fixed(doc_number, 0)},
                {"CbteDesde", Fixed(first_number, 0)},
                {"CbteFch", date},
                {"ImpTotal", Fixed(total, 2)},
                {"ImpTotConc", Fixed(non_taxed, 2)},
                {"ImpNeto", Fixed(net, 2)},
                {"ImpOpEx", Fixed(exempt, 2)},
                {"MonId", currency},
                {"MonCotiz", Fixed(currency_rate, 6)}};
    if (service_from != 0) invoice_["FchServDesde"] = Arg(service_from);
    if (service_to != 0) invoice_["FchServHasta"] = Arg(service_to);
    vat_items_ = tax_items_ = optional_items_ = 0;
    return ScriptedWsfev1::AddInvoice(concept, doc_type, doc_number, first_number, last_number,
                                      date, total, non_taxed, net, exempt, service_from, service_to,
                                      payment_due, currency, currency_rate);
  }
  HRESULT QueriedField(const std::string& name, std::string* value) override {
    if (script_.Scripted("QueriedField")) return ScriptedWsfev1::QueriedField(name, value);
    LogCall(Call("QueriedField", name));
    auto set = script_.RecordFields().find(name);
    auto found = invoice_.find(name);
    *value = set != script_.RecordFields().end() ? set->second
             : found != invoice_.end()           ? found->second
                                                 : std::string();
    return Ok();
  }
  HRESULT AddVat(int32_t vat_id, double base, double amount) override {
    std::string item = "Iva/AlicIva[" + std::to_string(++vat_items_) + "]/";
    invoice_[item + "Id"] = Arg(vat_id);
    invoice_[item + "BaseImp"] = Fixed(base, 2);
    invoice_[item + "Importe"] = Fixed(amount, 2);
    return ScriptedWsfev1::AddVat(vat_id, base, amount);
  }
  HRESULT AddTax(int32_t tax_id, const std::string& description, double base, double rate,
                 double amount) override {
    std::string item = "Tributos/Tributo[" + std::to_string(++tax_items_) + "]/";
    invoice_[item + "Id"] = Arg(tax_id);
    invoice_[item + "Importe"] = Fixed(amount, 2);
    return ScriptedWsfev1::AddTax(tax_id, description, base, rate, amount);
  }
  HRESULT ReceptorCondition(int32_t condition) override {
    invoice_["CondicionIVAReceptorId"] = Arg(condition);
    return ScriptedWsfev1::ReceptorCondition(condition);
  }
  HRESULT SameCurrencyPayment(const std::string& answer) override {
    invoice_["CanMisMonExt"] = answer;
    return ScriptedWsfev1::SameCurrencyPayment(answer);
  }
  HRESULT AddOptional(const std::string& id, const std::string& value) override {
    std::string item = "Opcionales/Opcional[" + std::to_string(++optional_items_) + "]/";
    invoice_[item + "Id"] = id;
    invoice_[item + "Valor"] = value;
    return ScriptedWsfev1::AddOptional(id, value);
  }
  HRESULT AssociatedPeriod(int32_t period_from, int32_t period_to) override {
    invoice_["PeriodoAsoc/FchDesde"] = Arg(period_from);
    invoice_["PeriodoAsoc/FchHasta"] = Arg(period_to);
    return ScriptedWsfev1::AssociatedPeriod(period_from, period_to);
  }

 private:
  static std::string Fixed(double v, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
  }

  std::map<std::string, std::string> invoice_;
  int vat_items_ = 0, tax_items_ = 0, optional_items_ = 0;
};

// Cowsaa: every login succeeds, every text is empty.
class Cowsaa : public ComObject<WsaaNative> {
 public:
  Cowsaa() : ComObject<WsaaNative>(IID_Iwsaa) {}

 private:
  auto Trivial() {
    return [this](const auto&... args) -> HRESULT {
      (Answer(args), ...);
      return Ok();
    };
  }

 public:
#define OPERATION(name, params, args) \
  HRESULT name params override { return Trivial() args; }
#include "component/api/wsaa_operations.def"

 private:
  static void Answer(const std::string&) {}
  static void Answer(VARIANT_BOOL* ok) { *ok = VARIANT_TRUE; }
  static void Answer(std::string* text) { text->clear(); }
};

}  // namespace testcomponent

#endif  // VANDREL_TESTS_TESTCOMPONENT_SCRIPTED_OBJECTS_H_
