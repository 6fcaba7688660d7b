/*
 * Builds the Spanish messages for login trouble by joining small pieces: local dates, the
 * certificate's file and validity span, and AFIP's own code and text. The two certificate checks
 * compare its dates with a given time and return an empty string when there is nothing to tell.
 * The other two public explanations turn a refusal that AFIP has already sent into advice. No
 * state is kept and the clock is not read here: the caller's `now` sets the times shown.
 */
#include "qorbix/wsaa/login_diagnosis.h"

#include <cstdio>
#include <ctime>
#include <string>

#include "afip/facts.h"
#include "qorbix/local_time.h"

namespace qorbix {
namespace {

constexpr std::time_t kDay = 24 * 3600;
constexpr std::time_t kWarnAhead = 30 * kDay;
// How long WSAA keeps a ticket it granted.
constexpr std::time_t kTicketLife = 12 * 3600;

// strftime returns 0 when the text does not fit, and the buffer's contents are then unspecified,
// so that case gives an empty string.
std::string Format(std::time_t when, const char* format) {
  const std::tm tm = LocalTm(when);
  char text[64];
  return std::strftime(text, sizeof text, format, &tm) ? text : "";
}

// "15/12/2026 09:50:00 (UTC-03:00)": the zone shows a wrong time zone even
// when the clock looks right. Computed, not strftime's %z, which some C
// libraries write as the zone's name.
std::string LocalDateWithZone(std::time_t when) {
  // The sign is taken before the split into hours and minutes, because an offset of -30 minutes
  // has 0 hours and would lose it. For example, -10800 seconds is -180 minutes and prints as
  // UTC-03:00; 19800 prints as UTC+05:30.
  long minutes = UtcOffsetSeconds(when) / 60;
  const char sign = minutes < 0 ? '-' : '+';
  if (minutes < 0) minutes = -minutes;
  char zone[48];
  std::snprintf(zone, sizeof zone, "UTC%c%02ld:%02ld", sign, minutes / 60, minutes % 60);
  return Format(when, "%d/%m/%Y %H:%M:%S") + " (" + zone + ")";
}

std::string Certificate(const CertificateInfo& cert) { return "certificado \"" + cert.file + "\""; }

std::string Named(const CertificateInfo& cert) { return "El " + Certificate(cert); }

std::string ValidSpan(const CertificateInfo& cert) {
  return "valido del " + LocalDate(cert.not_before) + " al " + LocalDate(cert.not_after);
}

// The colon appears only when both parts are there; with one of them empty, the other stands
// alone.
std::string Afip(const std::string& code, const std::string& text) {
  std::string both = code.empty() ? text : text.empty() ? code : code + ": " + text;
  return " (AFIP: " + both + ")";
}

// Cuts after the last colon: "ns1:coe.alreadyAuthenticated" becomes "coe.alreadyAuthenticated". A
// code without a colon comes back whole.
std::string WithoutPrefix(const std::string& code) {
  size_t colon = code.rfind(':');
  return colon == std::string::npos ? code : code.substr(colon + 1);
}

// compare stops at the end of `s`, so a string shorter than the prefix simply does not match.
bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, std::char_traits<char>::length(prefix), prefix) == 0;
}

// What to do comes first: a table column may keep only the beginning.
std::string ClockRefusal(std::time_t now) {
  return "AFIP rechazo el ingreso por la hora de esta computadora: revise la "
         "fecha, la hora y la zona horaria (Argentina: UTC-03:00); ahora "
         "indica " +
         LocalDateWithZone(now) +
         ". El pedido de acceso lleva "
         "la fecha y hora de la computadora y AFIP las encontro fuera del "
         "margen que acepta.";
}

// The date shown is an upper limit. The ticket was granted before `now`, so it ends no later than
// `now` plus 12 hours: a refusal at 09:50 names 21:50, though the ticket may end sooner.
std::string AlreadyAuthenticated(std::time_t now) {
  return "AFIP no da un nuevo ingreso hasta que venza el ticket de acceso que "
         "ya entrego a este certificado, a mas tardar el " +
         LocalDate(now + kTicketLife) +
         " (AFIP lo mantiene valido hasta 12 "
         "horas desde que lo entrego). Esta computadora no lo tiene guardado: "
         "se borro la carpeta de tickets, cambio QORBIX_TA_CACHE, o el mismo "
         "certificado se usa en otra computadora o programa; cada computadora "
         "debe usar su propio certificado.";
}

std::string ExpiredAtAfip(const CertificateInfo& cert, std::time_t now) {
  return "AFIP rechazo el " + Certificate(cert) +
         " por vencido o todavia no "
         "valido: es " +
         ValidSpan(cert) + " y esta computadora indica " + LocalDateWithZone(now) +
         ". Si vencio, tramite uno nuevo en AFIP; si "
         "no, revise la fecha, la hora y la zona horaria de la computadora.";
}

}  // namespace

std::string LocalDate(std::time_t when) { return Format(when, "%d/%m/%Y %H:%M"); }

// Both ends of the span count as valid: at exactly `not_before` or `not_after` the result is still
// empty.
std::string CertificateValidityProblem(const CertificateInfo& cert, std::time_t now) {
  if (now > cert.not_after)
    return Named(cert) + " vencio el " + LocalDate(cert.not_after) + " (era " + ValidSpan(cert) +
           "; esta computadora indica " + LocalDateWithZone(now) +
           "). Tramite un certificado nuevo en AFIP "
           "(Administracion de Certificados Digitales), autoricelo para wsfe "
           "y reemplace \"" +
           cert.file + "\".";
  if (now < cert.not_before)
    return Named(cert) + " recien es valido desde el " + LocalDate(cert.not_before) + " (" +
           ValidSpan(cert) + ") y esta computadora indica " + LocalDateWithZone(now) +
           ". Si la fecha de la computadora es correcta, espere hasta "
           "entonces; si no, corrija la fecha, la hora y la zona horaria.";
  return "";
}

std::string CertificateExpiryWarning(const CertificateInfo& cert, std::time_t now) {
  // An expired certificate gets no warning, since CertificateValidityProblem reports it. One with
  // exactly 30 days left does get it.
  if (now > cert.not_after || cert.not_after - now > kWarnAhead) return "";
  // The division drops the part day: 36 hours left give 1, "falta 1 dia", and anything under 24
  // hours gives 0, "vence hoy".
  const long days = static_cast<long>((cert.not_after - now) / kDay);
  std::string left = days == 0   ? "vence hoy"
                     : days == 1 ? "falta 1 dia"
                                 : "faltan " + std::to_string(days) + " dias";
  return Named(cert) + " vence el " + LocalDate(cert.not_after) + " (" + left +
         "). Tramite uno nuevo en AFIP antes de esa fecha: sin certificado "
         "valido no se pueden autorizar comprobantes.";
}

std::string ExplainLoginRefusal(const std::string& fault_code, const std::string& fault_string,
                                const CertificateInfo& cert, std::time_t now) {
  const std::string code = WithoutPrefix(fault_code);
  const std::string afip = Afip(code, fault_string);
  // Both faults point to the computer's clock, because BuildTra computes the generation and
  // expiration times from it.
  if (code == "xml.generationTime.invalid" || StartsWith(code, "xml.expirationTime."))
    return ClockRefusal(now) + afip;
  if (code == "coe.alreadyAuthenticated") return AlreadyAuthenticated(now) + afip;
  if (code == "cms.cert.expired") return ExpiredAtAfip(cert, now) + afip;
  // A code without advice gives AFIP's text alone, without the "(AFIP: ...)" ending that would
  // only repeat it. The code stands in when there is no text, so the shop gets something to quote.
  return fault_string.empty() ? code : fault_string;
}

std::string ExplainCuitRefusal(const std::string& afip_message, const CertificateInfo& cert,
                               const std::string& cuit) {
  // A certificate may name no CUIT; the message then says so instead of showing a blank number.
  std::string owner = cert.cuit.empty() ? "no indica CUIT" : "es de la CUIT " + cert.cuit;
  return "AFIP no acepta el certificado para facturar con la CUIT " + cuit + ": el " +
         Certificate(cert) + " " + owner + " (" + ValidSpan(cert) +
         "). Use el certificado de la CUIT que factura, o autorice en AFIP "
         "(Administrador de Relaciones) el servicio wsfe de la CUIT " +
         cuit + " para este certificado." + Afip(std::to_string(afip::kWrongCuit), afip_message);
}

}  // namespace qorbix
