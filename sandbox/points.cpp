/*
 * Judges whether a point of sale may issue a voucher, and lists the points as XML. Export entries
 * are skipped throughout.
 */
#include "sandbox/points.h"

#include "sandbox/clock.h"
#include "sandbox/xml.h"

namespace sbx {
namespace {

const char* emision(bool caea) { return caea ? "CAEA - Ws" : "CAE - Ws"; }

}  // namespace

bool Points::configured() const {
  for (const PointOfSale& p : list_)
    if (!p.fex) return true;
  return false;
}

std::string Points::refusal(long long number, bool caea, long long today) const {
  // A list of export points alone counts as unconfigured, so every number passes.
  if (!configured()) return "";
  const std::string n = std::to_string(number);
  for (const PointOfSale& p : list_) {
    // The emission type is part of the match, so a number listed for both CAE and CAEA is judged
    // by the entry asked for.
    if (p.fex || p.number != number || p.caea != caea) continue;
    if (p.blocked) return "El punto de venta " + n + " se encuentra bloqueado.";
    long long baja;
    // The closing day itself already refuses; a date that does not parse counts as not closed.
    if (parse_yyyymmdd(p.fch_baja, &baja) && baja <= today)
      return "El punto de venta " + n + " fue dado de baja el " + p.fch_baja + ".";
    return "";
  }
  return "El punto de venta " + n +
         " no se encuentra habilitado para emitir "
         "comprobantes del tipo de emision " +
         emision(caea) + ". Consultar metodo FEParamGetPtosVenta.";
}

std::string Points::xml() const {
  std::string out;
  for (const PointOfSale& p : list_)
    if (!p.fex)
      out += "<PtoVenta>" + element("Nro", std::to_string(p.number)) +
             element("EmisionTipo", emision(p.caea)) + element("Bloqueado", p.blocked ? "S" : "N") +
             element("FchBaja", p.fch_baja.empty() ? "NULL" : p.fch_baja) + "</PtoVenta>";
  return out;
}

}  // namespace sbx
