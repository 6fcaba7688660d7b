// What AFIP knows of a buyer: its taxpayer register (getPersona_v2) and
// whether it must receive MiPyME credit invoices (FCE). Each service has
// its ticket of its own, got with the component's Cowsaa and kept by it as
// WSFEv1's is; the questions go through Cowsfev1.
#ifndef VANDREL_COMMANDS_AFIP_RUNS_BUYER_REGISTER_H_
#define VANDREL_COMMANDS_AFIP_RUNS_BUYER_REGISTER_H_

#include <cstdint>
#include <functional>
#include <map>
#include <string>

#include "com/com.h"
#include "component/api/iwsaa.h"
#include "component/proxy/wsfev1_proxy.h"
#include "run/settings.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

// The register's answer about one CUIT. A value it does not give is
// empty; `error` holds AFIP's text where the register cannot tell (a
// refusal, or its errorConstancia, errorMonotributo and
// errorRegimenGeneral blocks), the rest of the answer still given.
struct RegisterFacts {
  std::string name;       // business name, or surname and names
  std::string address;    // street, locality, postcode, province
  std::string state;      // estadoClave
  int32_t condition = 0;  // RG 5616; 0 when the register cannot tell
  std::string category;   // a "Monotributo" taxpayer's category
  std::string error;
};

// The FCE service's answer; `error` its refusal.
struct FceFacts {
  std::string obliged;  // S or N
  std::string from;     // the amount from which it applies
  std::string error;
};

// The buyer's VAT condition (RG 5616) from the register's values, by path
// (`field` gives "" for an absent one), as integrators tell it: a
// "Monotributo" block is 6, IVA (tax 30) active 1, IVA exento (32) 4,
// anything else 5. 0 when an error block leaves it untold.
int32_t ConditionFromRegister(const std::function<std::string(const std::string&)>& field);

// "Responsable Monotributo": AFIP's name of a condition; "" for 0.
std::string ConditionName(int32_t condition);

// The refusal, in Spanish, of a CUIT that is not 11 digits with its check
// digit; "" for a valid one.
std::string CuitRefusal(const std::string& cuit);

class BuyerRegister {
 public:
  // `wsfe` asks, for the issuer of `settings`; the logins are made at the
  // first question to each service.
  BuyerRegister(const RunSettings& settings, Wsfev1Proxy& wsfe);

  // Raise Exception when the service cannot be asked (login refused, no
  // usable answer); a refusal of AFIP's about the person is `error`.
  RegisterFacts Person(double cuit);
  FceFacts Fce(double cuit, const std::string& date);

 private:
  struct Ticket {
    std::string token;
    std::string sign;
  };
  const Ticket& TicketFor(const std::string& service);

  const RunSettings& settings_;
  Wsfev1Proxy& wsfe_;
  ComPtr<Iwsaa> wsaa_;
  std::map<std::string, Ticket> tickets_;
};

}  // namespace vandrel::afip_runs

#endif  // VANDREL_COMMANDS_AFIP_RUNS_BUYER_REGISTER_H_
