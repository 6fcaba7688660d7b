/*
 * Turns each of diag's component checks into a CheckLine, with exceptions caught and reported as
 * problems. CheckComponent comes first, since the other checks need a proxy over a working
 * component. Those take the WSAA address from the same hosts and mode in the settings, so the
 * clock is compared with the server that the login uses.
 */
#include "commands/diagnosis/afip_checks.h"

#include <cmath>
#include <string>
#include <utility>

#include "run/endpoints.h"
#include "commands/diagnosis/layer.h"

namespace vandrel::diagnosis {

namespace {

// The login request is valid from five minutes before the computer's time
// to five minutes after it: a clock further off than that from AFIP's is
// refused.
const double kToleranceSeconds = 5 * 60;

// "2 h 0 min", "7 min 3 s", "45 s".
std::string Span(long long seconds) {
  // From one hour up the seconds are dropped: 7384 gives "2 h 3 min", as 7384 / 60 is 123 and 123
  // % 60 is 3.
  if (seconds >= 3600)
    return std::to_string(seconds / 3600) + " h " + std::to_string(seconds / 60 % 60) + " min";
  if (seconds >= 60)
    return std::to_string(seconds / 60) + " min " + std::to_string(seconds % 60) + " s";
  return std::to_string(seconds) + " s";
}

}  // namespace

CheckLine CheckComponent(const ComponentFactory& create, const RunSettings& settings,
                         ComPtr<Iwsfev1>* component) {
  // Held locally until the calls below succeed, so a failure leaves the caller's pointer as it
  // was.
  ComPtr<Iwsfev1> made;
  try {
    made = create();
  } catch (const std::exception& e) {
    return CheckLine::Problem(e.what());
  }
  // Kept apart from the creation above because the advice differs: here the component was made, so
  // the shop is told to copy the folder and register again.
  try {
    Wsfev1Proxy wsfe(made.Get());
    wsfe.Cuit(settings.cuit);
    wsfe.ServiceUrl(WsfeEndpoint(settings.hosts, settings.modo));
  } catch (const std::exception& e) {
    return CheckLine::Problem(
        std::string("El componente esta registrado, pero no funciona: ") + e.what() +
        ". Copie de nuevo la carpeta completa de vandrel y registre el componente otra vez.");
  }
  *component = std::move(made);
  return CheckLine::Ok();
}

CheckLine CheckClock(Wsfev1Proxy& wsfe, const RunSettings& settings) {
  double offset = 0;
  try {
    offset = wsfe.ClockOffset(WsaaEndpoint(settings.hosts, settings.modo));
  } catch (const std::exception& e) {
    return CheckLine::Problem(std::string("No se pudo consultar la hora de AFIP: ") + e.what());
  }
  const long long off = std::llround(std::fabs(offset));
  // The exact offset is compared and the rounded one only shown: 300.4 seconds is a problem,
  // though it reads "5 min 0 s".
  if (std::fabs(offset) <= kToleranceSeconds)
    return CheckLine::Ok("diferencia con AFIP: " + Span(off));
  return CheckLine::Problem(
      std::string("El reloj de esta computadora esta ") +
      (offset > 0 ? "atrasado " : "adelantado ") + Span(off) +
      " respecto del de AFIP, que no acepta mas de 5 minutos de diferencia: corrija la "
      "fecha, la hora y la zona horaria (mejor, sincronice el reloj por NTP).");
}

CheckLine CheckService(Wsfev1Proxy& wsfe) {
  try {
    // A false answer and an exception are different cases: only the first adds the advice to try
    // later.
    if (wsfe.ServiceStatus()) return CheckLine::Ok();
    return CheckLine::Problem(wsfe.ErrorDescription() +
                              ". AFIP tiene el servicio con problemas: pruebe mas tarde.");
  } catch (const std::exception& e) {
    return CheckLine::Problem(e.what());
  }
}

CheckLine CheckLogin(Wsfev1Proxy& wsfe, const RunSettings& settings) {
  try {
    if (!wsfe.Login("certificado.crt", "clave.key", WsaaEndpoint(settings.hosts, settings.modo)))
      return CheckLine::Problem("Error de login: " + wsfe.ErrorDescription());
    const std::string warning = wsfe.LoginWarning();
    // A login that worked with a warning still counts as good; the warning goes along as the
    // line's text.
    return CheckLine::Ok(warning);
  } catch (const std::exception& e) {
    return CheckLine::Problem(e.what());
  }
}

}  // namespace vandrel::diagnosis
