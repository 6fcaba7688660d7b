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
// Tributos/Tributo[1]/Importe, CondicionIVAReceptorId, ...), other texts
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
#include "platform/com_object.h"
#include "tests/testcomponent/script.h"

namespace testcomponent {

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
    out += c == '\r' ? std::string("\\r")
                     : c == '\n' ? std::string("\\n") : std::string(1, c);
  }
  return out + "\"";
}

template <class... Args>
inline std::string Call(const char* op, const Args&... args) {
  std::string list;
  ((list += (list.empty() ? "" : ", ") + Arg(args)), ...);
  return std::string(op) + "(" + list + ")";
}

class Cowsfev1 : public ComObject<Wsfev1Native> {
 public:
  Cowsfev1() : ComObject<Wsfev1Native>(IID_Iwsfev1) {}
  std::string Load() { return script_.Load(); }

  HRESULT AddInvoice(int32_t concept, int32_t doc_type, double doc_number,
                     double first_number, double last_number,
                     const std::string& date, double total, double non_taxed,
                     double net, double exempt, int32_t service_from,
                     int32_t service_to, int32_t payment_due,
                     const std::string& currency,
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
    vat_items_ = tax_items_ = 0;
    return Void("AddInvoice",
                Call("AddInvoice", concept, doc_type, doc_number, first_number,
                     last_number, date, total, non_taxed, net, exempt,
                     service_from, service_to, payment_due, currency,
                     currency_rate));
  }
  HRESULT Login(const std::string& certificate_file,
                const std::string& key_file, const std::string& auth_url,
                VARIANT_BOOL* ok) override {
    return Flag("Login", Call("Login", certificate_file, key_file, auth_url),
                ok);
  }
  HRESULT Authorize(int32_t point_of_sale, int32_t voucher_type,
                    VARIANT_BOOL* ok) override {
    return Flag("Authorize", Call("Authorize", point_of_sale, voucher_type),
                ok);
  }
  HRESULT ErrorCode(int32_t* code) override {
    std::string text;
    HRESULT hr = Answer("ErrorCode", Call("ErrorCode"), &text);
    if (Succeeded(hr)) *code = static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
    return hr;
  }
  HRESULT ErrorDescription(std::string* text) override {
    return Answer("ErrorDescription", Call("ErrorDescription"), text);
  }
  HRESULT ResetInvoice() override {
    return Void("ResetInvoice", Call("ResetInvoice"));
  }
  HRESULT ServiceUrl(const std::string& url) override {
    return Void("ServiceUrl", Call("ServiceUrl", url));
  }
  HRESULT Cuit(double issuer_cuit) override {
    return Void("Cuit", Call("Cuit", issuer_cuit));
  }
  HRESULT ObservationText(int32_t item, std::string* text) override {
    return Answer("ObservationText", Call("ObservationText", item), text);
  }
  HRESULT AddTax(int32_t tax_id, const std::string& description, double base,
                 double rate, double amount) override {
    std::string item = "Tributos/Tributo[" + std::to_string(++tax_items_) + "]/";
    invoice_[item + "Id"] = Arg(tax_id);
    invoice_[item + "Importe"] = Fixed(amount, 2);
    return Void("AddTax", Call("AddTax", tax_id, description, base, rate, amount));
  }
  HRESULT AddVat(int32_t vat_id, double base, double amount) override {
    std::string item = "Iva/AlicIva[" + std::to_string(++vat_items_) + "]/";
    invoice_[item + "Id"] = Arg(vat_id);
    invoice_[item + "BaseImp"] = Fixed(base, 2);
    invoice_[item + "Importe"] = Fixed(amount, 2);
    return Void("AddVat", Call("AddVat", vat_id, base, amount));
  }
  HRESULT AddAssociatedVoucher(int32_t voucher_type, int32_t point_of_sale,
                               double number) override {
    return Void("AddAssociatedVoucher",
                Call("AddAssociatedVoucher", voucher_type, point_of_sale, number));
  }
  HRESULT RequestXml(std::string* xml) override {
    return Answer("RequestXml", Call("RequestXml"), xml);
  }
  HRESULT ResponseXml(std::string* xml) override {
    return Answer("ResponseXml", Call("ResponseXml"), xml);
  }
  HRESULT LastAuthorized(int32_t point_of_sale, int32_t voucher_type,
                         VARIANT_BOOL* ok) override {
    return Flag("LastAuthorized",
                Call("LastAuthorized", point_of_sale, voucher_type), ok);
  }
  HRESULT LastAuthorizedNumber(double* number) override {
    std::string text;
    HRESULT hr = Answer("LastAuthorizedNumber", Call("LastAuthorizedNumber"), &text);
    if (Succeeded(hr)) *number = std::strtod(text.c_str(), nullptr);
    return hr;
  }
  HRESULT ItemCae(int32_t item, std::string* cae) override {
    return Answer("ItemCae", Call("ItemCae", item), cae);
  }
  HRESULT ItemCaeDue(int32_t item, std::string* due) override {
    return Answer("ItemCaeDue", Call("ItemCaeDue", item), due);
  }
  HRESULT ItemResult(int32_t item, std::string* result) override {
    return Answer("ItemResult", Call("ItemResult", item), result);
  }
  HRESULT QueryVoucher(int32_t voucher_type, int32_t point_of_sale,
                       double number, VARIANT_BOOL* found) override {
    return Flag("QueryVoucher",
                Call("QueryVoucher", voucher_type, point_of_sale, number), found);
  }
  HRESULT QueriedCae(std::string* cae) override {
    return Answer("QueriedCae", Call("QueriedCae"), cae);
  }
  HRESULT QueriedCaeDue(std::string* due) override {
    return Answer("QueriedCaeDue", Call("QueriedCaeDue"), due);
  }
  HRESULT ObservationCode(int32_t item, std::string* code) override {
    return Answer("ObservationCode", Call("ObservationCode", item), code);
  }
  // Unscripted, AFIP's record is the voucher last added, as a look-up of a
  // voucher AFIP granted returns it.
  HRESULT QueriedField(const std::string& name, std::string* value) override {
    std::string call = Call("QueriedField", name);
    if (script_.Scripted("QueriedField")) return Answer("QueriedField", call, value);
    LogCall(call);
    auto set = script_.RecordFields().find(name);
    auto found = invoice_.find(name);
    *value = set != script_.RecordFields().end() ? set->second
             : found != invoice_.end()          ? found->second
                                                : std::string();
    return Ok();
  }
  HRESULT ReceptorCondition(int32_t condition) override {
    invoice_["CondicionIVAReceptorId"] = Arg(condition);
    return Void("ReceptorCondition", Call("ReceptorCondition", condition));
  }
  HRESULT LoginWarning(std::string* text) override {
    return Answer("LoginWarning", Call("LoginWarning"), text);
  }
  HRESULT AddAssociatedVoucherDetail(int32_t voucher_type,
                                     int32_t point_of_sale, double number,
                                     double cuit,
                                     const std::string& date) override {
    return Void("AddAssociatedVoucherDetail",
                Call("AddAssociatedVoucherDetail", voucher_type, point_of_sale,
                     number, cuit, date));
  }

 private:
  // Logs the call, then gives the script's answer for it.
  HRESULT Answer(const char* op, const std::string& call, std::string* value) {
    LogCall(call);
    ScriptAnswer a = script_.Next(op);
    if (a.fail) return Fail(a.text);
    if (value == nullptr) return E_POINTER;
    *value = a.text;
    return Ok();
  }
  HRESULT Flag(const char* op, const std::string& call, VARIANT_BOOL* flag) {
    std::string text;
    HRESULT hr = Answer(op, call, &text);
    if (Succeeded(hr)) *flag = text == "true" ? VARIANT_TRUE : VARIANT_FALSE;
    return hr;
  }
  HRESULT Void(const char* op, const std::string& call) {
    std::string ignored;
    return Answer(op, call, &ignored);
  }

  static std::string Fixed(double v, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
  }

  Script script_;
  std::map<std::string, std::string> invoice_;
  int vat_items_ = 0, tax_items_ = 0;
};

class Cowsaa : public ComObject<WsaaNative> {
 public:
  Cowsaa() : ComObject<WsaaNative>(IID_Iwsaa) {}
  HRESULT Login(const std::string&, const std::string&, const std::string&,
                const std::string&, VARIANT_BOOL* ok) override {
    *ok = VARIANT_TRUE;
    return Ok();
  }
  HRESULT Token(std::string* token) override { return Empty(token); }
  HRESULT Sign(std::string* sign) override { return Empty(sign); }
  HRESULT ExpirationTime(std::string* when) override { return Empty(when); }
  HRESULT ErrorDescription(std::string* text) override { return Empty(text); }

 private:
  HRESULT Empty(std::string* out) {
    out->clear();
    return Ok();
  }
};

}  // namespace testcomponent

#endif  // VANDREL_TESTS_TESTCOMPONENT_SCRIPTED_OBJECTS_H_
