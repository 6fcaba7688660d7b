/*
 * Asks two AFIP services about a buyer, the taxpayer register and the credit invoice service, and
 * turns the register's answer into a VAT condition. Each question first gets its service's ticket,
 * sets the issuer's CUIT on the shared proxy, sends the request and then reads the answer field by
 * field through LookupField. Those fields belong to the latest look-up, so they are copied into
 * the returned facts before another question is asked. The functions that interpret the answer see
 * only a path-to-text function, so they need no proxy.
 */
#include "commands/afip_runs/buyer_register.h"

#include <cstdio>
#include <vector>

#include "component/proxy/wsaa_proxy.h"
#include "run/endpoints.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

namespace {

const char kRegisterService[] = "ws_sr_constancia_inscripcion";
const char kFceService[] = "wsfecred";

std::string Joined(const std::vector<std::string>& parts) {
  std::string text;
  for (const std::string& p : parts)
    if (!p.empty()) text += (text.empty() ? "" : ", ") + p;
  return text;
}

// The k-th (from 1) item of a group's list, "datosRegimenGeneral/impuesto[k]/".
std::string Item(const std::string& list, int k) { return list + "[" + std::to_string(k) + "]/"; }

// Walks the list from item 1 until an item has no idImpuesto, which marks its end. A tax listed
// without a state counts as active; one with a state other than AC does not, but the walk goes on,
// since a later item may carry the same id.
bool HasActiveTax(const std::function<std::string(const std::string&)>& field, const char* id) {
  for (int k = 1;; ++k) {
    const std::string item = Item("datosRegimenGeneral/impuesto", k);
    const std::string tax = field(item + "idImpuesto");
    if (tax.empty()) return false;
    const std::string state = field(item + "estadoImpuesto");
    if (tax == id && (state.empty() || state == "AC")) return true;
  }
}

// Every error of the register's error blocks, joined.
std::string RegisterErrors(const std::function<std::string(const std::string&)>& field) {
  std::vector<std::string> errors;
  // Each block is numbered from 1 on its own, so an empty first error ends that block only and the
  // next is still read.
  for (const char* block : {"errorConstancia", "errorMonotributo", "errorRegimenGeneral"})
    for (int k = 1;; ++k) {
      const std::string e = field(std::string(block) + "/error[" + std::to_string(k) + "]");
      if (e.empty()) break;
      errors.push_back(e);
    }
  std::string text;
  for (const std::string& e : errors) text += (text.empty() ? "" : " | ") + e;
  return text;
}

// A business name wins outright; otherwise surname and given names are joined, with a space only
// when both are there.
std::string Name(const std::function<std::string(const std::string&)>& field) {
  const std::string business = field("datosGenerales/razonSocial");
  if (!business.empty()) return business;
  std::string name = field("datosGenerales/apellido");
  const std::string given = field("datosGenerales/nombre");
  if (!given.empty()) name += (name.empty() ? "" : " ") + given;
  return name;
}

std::string Address(const std::function<std::string(const std::string&)>& field) {
  const std::string at = "datosGenerales/domicilioFiscal[1]/";
  return Joined({field(at + "direccion"), field(at + "localidad"), field(at + "codPostal"),
                 field(at + "descripcionProvincia")});
}

}  // namespace

// The order decides. A "Monotributo" block gives 6 even if tax 30 is also listed, and 30 is tried
// before 32. Errors are looked at only after these, so an error in one block does not hide a
// condition that another block already shows.
int32_t ConditionFromRegister(const std::function<std::string(const std::string&)>& field) {
  if (!field("datosMonotributo/categoriaMonotributo[1]/idCategoria").empty() ||
      !field("datosMonotributo/impuesto[1]/idImpuesto").empty())
    return 6;
  if (HasActiveTax(field, "30")) return 1;
  if (HasActiveTax(field, "32")) return 4;
  // Without its blocks the register has not told: "final consumer" would
  // be a guess.
  if (!RegisterErrors(field).empty()) return 0;
  return 5;
}

std::string ConditionName(int32_t condition) {
  switch (condition) {
    case 1: return "IVA Responsable Inscripto";
    case 4: return "IVA Sujeto Exento";
    case 5: return "Consumidor Final";
    case 6: return "Responsable Monotributo";
    default: return "";
  }
}

// The first ten digits are weighted and summed, and the check digit is 11 minus the remainder by
// 11. For 20123456786 the sum is 148, the remainder 5 and the check digit 6, which matches. A
// remainder of 0 gives 11, written as 0; a remainder of 1 gives 10, which no single digit can
// state, so such a number is refused whatever its last digit.
std::string CuitRefusal(const std::string& cuit) {
  const bool digits = !cuit.empty() && cuit.find_first_not_of("0123456789") == std::string::npos;
  if (!digits || cuit.size() != 11)
    return "La CUIT \"" + cuit + "\" no es valida: debe tener 11 digitos, sin guiones.";
  static const int weights[] = {5, 4, 3, 2, 7, 6, 5, 4, 3, 2};
  int sum = 0;
  for (int i = 0; i < 10; ++i) sum += (cuit[i] - '0') * weights[i];
  int check = 11 - sum % 11;
  if (check == 11) check = 0;
  if (check == 10 || check != cuit[10] - '0')
    return "La CUIT " + cuit + " no es valida: su digito verificador no corresponde.";
  return "";
}

BuyerRegister::BuyerRegister(const RunSettings& settings, Wsfev1Proxy& wsfe)
    : settings_(settings), wsfe_(wsfe) {}

// Logs in once per service and keeps the ticket for this object's life. The returned reference
// stays good when another service's ticket is added, as a std::map does not move its elements. A
// refused login stores nothing, so the next question tries again.
const BuyerRegister::Ticket& BuyerRegister::TicketFor(const std::string& service) {
  auto kept = tickets_.find(service);
  if (kept != tickets_.end()) return kept->second;
  // One Cowsaa serves both services; it is created only when a first ticket is needed.
  if (!wsaa_) {
    std::string other_folder;
    try {
      wsaa_ = CreateComInstancePreferring<Iwsaa>(settings_.app_dir, CLSID_Cowsaa, IID_Iwsaa,
                                                 settings_.class_registry, &other_folder);
    } catch (...) {
      throw Exception(
          "No se pudo crear la instancia de Cowsaa de QORBIX. Por favor, registre el componente "
          "otra vez.");
    }
  }
  WsaaProxy wsaa(wsaa_.Get());
  if (!wsaa.Login("certificado.crt", "clave.key", service,
                  WsaaEndpoint(settings_.hosts, settings_.modo)))
    throw Exception("Error de login para el servicio " + service + ": " + wsaa.ErrorDescription());
  return tickets_[service] = Ticket{wsaa.Token(), wsaa.Sign()};
}

// `cuit` is the person asked about, while the proxy's own Cuit is the issuer on whose behalf the
// question goes. When AFIP refuses, only `error` is filled and the condition stays 0.
RegisterFacts BuyerRegister::Person(double cuit) {
  const Ticket& t = TicketFor(kRegisterService);
  wsfe_.Cuit(settings_.cuit);
  RegisterFacts facts;
  if (!wsfe_.PersonLookup(PadronEndpoint(settings_.hosts, settings_.modo), t.token, t.sign, cuit)) {
    facts.error = wsfe_.ErrorDescription();
    return facts;
  }
  auto field = [this](const std::string& name) { return wsfe_.LookupField(name); };
  facts.name = Name(field);
  facts.address = Address(field);
  facts.state = field("datosGenerales/estadoClave");
  facts.condition = ConditionFromRegister(field);
  facts.category = field("datosMonotributo/categoriaMonotributo[1]/descripcionCategoria");
  // Errors are kept even when a condition was found, so a caller can meet both in the same answer.
  facts.error = RegisterErrors(field);
  return facts;
}

// Works as Person does but with its own service's ticket, since a ticket is kept per service. The
// values are passed on as AFIP's text, not interpreted.
FceFacts BuyerRegister::Fce(double cuit, const std::string& date) {
  const Ticket& t = TicketFor(kFceService);
  wsfe_.Cuit(settings_.cuit);
  FceFacts facts;
  if (!wsfe_.FceObligation(FcredEndpoint(settings_.hosts, settings_.modo), t.token, t.sign, cuit,
                           date)) {
    facts.error = wsfe_.ErrorDescription();
    return facts;
  }
  facts.obliged = wsfe_.LookupField("obligado");
  facts.from = wsfe_.LookupField("montoDesde");
  return facts;
}

}  // namespace vandrel::afip_runs
