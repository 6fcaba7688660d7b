/*
 * Checks export vouchers against their own AFIP service, through a component separate from the one
 * the other vouchers use. CheckExports goes from service to login to points of sale to numbering.
 * A failure of either of the first two ends the sequence after one skipped line, while a bad point
 * of sale still lets the numbering lines run. The CUIT, service URL and ticket are set on one
 * component that the later queries share, so setting them has to precede those queries.
 */
#include "commands/diagnosis/export_checks.h"

#include <set>
#include <string>

#include "afip/facts.h"
#include "com/com.h"
#include "component/api/iwsaa.h"
#include "component/api/iwsfex.h"
#include "component/proxy/wsaa_proxy.h"
#include "component/proxy/wsfex_proxy.h"
#include "run/endpoints.h"
#include "commands/diagnosis/layer.h"

namespace vandrel::diagnosis {

namespace {

const char kService[] = "Servidores de AFIP para exportacion";
const char kLogin[] = "Ingreso a AFIP para exportacion";
const char kPoints[] = "Puntos de venta de exportacion";

const char kEnableIt[] =
    "Habilitelo en AFIP como punto de venta de exportacion para web services (\"Factura "
    "Electronica de Exportacion - Web Services\") o use uno de los habilitados.";

std::string SeriesName(const TableSeries& s) {
  return "Numeracion tipo " + std::to_string(s.tipo) + ", punto de venta " + std::to_string(s.pos);
}

// Logs in for "wsfex" and hands the ticket to `fex`.
CheckLine LogIn(const RunSettings& settings, WsfexProxy& fex) {
  std::string other_folder;
  ComPtr<Iwsaa> made = CreateComInstancePreferring<Iwsaa>(settings.app_dir, CLSID_Cowsaa, IID_Iwsaa,
                                                          settings.class_registry, &other_folder);
  WsaaProxy wsaa(made.Get());
  // The ticket is asked for \"wsfex\", apart from the main login, so this can fail for a
  // certificate with which the main login worked.
  if (!wsaa.Login("certificado.crt", "clave.key", "wsfex",
                  WsaaEndpoint(settings.hosts, settings.modo)))
    return CheckLine::Problem("Error de login: " + wsaa.ErrorDescription() +
                              ". Asocie el certificado al servicio de exportacion (wsfex) en el "
                              "administrador de relaciones de AFIP.");
  // CheckPoints and CheckNumbering query through this same fex, so the ticket has to be in place
  // before they run.
  fex.Ticket(wsaa.Token(), wsaa.Sign());
  return CheckLine::Ok();
}

// What keeps the export point of sale `pos` from being used; "" when
// nothing.
std::string Unusable(WsfexProxy& fex, int32_t pos) {
  const std::string nro = std::to_string(pos);
  // Walks the rows loaded by the Parameters call in CheckPoints, so it has meaning only after that
  // call succeeds. The first row with this number decides.
  for (int32_t i = 0; i < fex.ParameterCount(); ++i) {
    if (fex.ParameterField(i, "Pve_Nro") != nro) continue;
    const std::string closed = fex.ParameterField(i, "Pve_FchBaja");
    if (fex.ParameterField(i, "Pve_Bloqueado") == "S")
      return "El punto de venta " + nro + " esta bloqueado en AFIP.";
    // The closing date may be empty or the text \"NULL\"; both are taken as a point that is still
    // open.
    if (!closed.empty() && closed != "NULL")
      return "El punto de venta " + nro + " fue dado de baja en AFIP (" + closed + ").";
    return "";
  }
  return "El punto de venta " + nro + " de FACT_E no esta habilitado para exportacion.";
}

CheckLine CheckPoints(const RunSettings& settings, WsfexProxy& fex,
                      const std::vector<TableSeries>& series) {
  // A false return is either a real error or AFIP having nothing to list. An empty list passes in
  // homologation (modo 0) and is a problem in production.
  if (!fex.Parameters("PtoVenta")) {
    if (fex.ErrorCode() != afip::kNoneFound) return CheckLine::Problem(fex.ErrorDescription());
    if (settings.modo == 0)
      return CheckLine::Ok("AFIP no informa ninguno; en homologacion acepta cualquiera");
    return CheckLine::Problem("AFIP no tiene puntos de venta de exportacion habilitados. " +
                              std::string(kEnableIt));
  }
  // Types 19 and 21 both on point 5 give one entry here, so point 5 is judged and named once.
  std::set<int32_t> points;
  for (const TableSeries& s : series) points.insert(s.pos);
  std::string problems, good;
  for (int32_t pos : points) {
    std::string why = Unusable(fex, pos);
    if (why.empty()) good += (good.empty() ? "" : ", ") + std::to_string(pos);
    else problems += why + " ";
  }
  if (problems.empty()) return CheckLine::Ok("habilitados: " + good);
  return CheckLine::Problem(problems + kEnableIt);
}

CheckLine CheckNumbering(WsfexProxy& fex, const TableSeries& s) {
  if (!fex.LastNumber(s.pos, s.tipo)) return CheckLine::Problem(fex.ErrorDescription());
  return NumberingAgainst(s, fex.LastNumberValue());
}

// Each check's failure is its own line; a component call that fails is
// said as the problem of the check it belongs to.
template <class Check>
CheckLine Guarded(Check check) {
  // One failing query becomes a problem line, and CheckExports can go on to the next series.
  try {
    return check();
  } catch (const std::exception& e) {
    return CheckLine::Problem(e.what());
  }
}

}  // namespace

void CheckExports(const RunSettings& settings, const std::vector<TableSeries>& series,
                  CheckReport& report) {
  // Declared outside the lambda because the login, points and numbering steps reuse it; declared
  // inside, it would be gone once the service check returned.
  ComPtr<Iwsfex> component;
  CheckLine service = Guarded([&] {
    std::string other_folder;
    component = CreateComInstancePreferring<Iwsfex>(settings.app_dir, CLSID_Cowsfex, IID_Iwsfex,
                                                    settings.class_registry, &other_folder);
    WsfexProxy fex(component.Get());
    fex.Cuit(settings.cuit);
    fex.ServiceUrl(WsfexEndpoint(settings.hosts, settings.modo));
    if (fex.ServiceStatus()) return CheckLine::Ok();
    return CheckLine::Problem(fex.ErrorDescription() +
                              ". AFIP tiene el servicio con problemas: pruebe mas tarde.");
  });
  report.Print(kService, service);
  if (!service.ok) {
    report.Skip(kLogin, "porque AFIP no responde");
    return;
  }
  // Reached only when the service check passed, so component has been created and already given
  // its CUIT and URL.
  WsfexProxy fex(component.Get());
  CheckLine login = Guarded([&] { return LogIn(settings, fex); });
  report.Print(kLogin, login);
  if (!login.ok) {
    report.Skip(kPoints, "porque no se pudo ingresar a AFIP");
    return;
  }
  report.Print(kPoints, Guarded([&] { return CheckPoints(settings, fex, series); }));
  for (const TableSeries& s : series)
    report.Print(SeriesName(s), Guarded([&] { return CheckNumbering(fex, s); }));
}

}  // namespace vandrel::diagnosis
