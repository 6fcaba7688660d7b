/*
 * Compares what fact_e holds with what AFIP reports: which points of sale may be used, and whether
 * the next number to authorise continues AFIP's sequence. ReadTableSeries reduces the table to one
 * entry per type and point of sale for the checks to work on. The two point-of-sale checks each
 * load AFIP's list and then walk it by index, so neither depends on the other. NumberingAgainst
 * makes no service call, which lets the export checks use it with a number from another service.
 * The checks that call AFIP turn exceptions into problem lines; ReadTableSeries lets them reach
 * its caller.
 */
#include "commands/diagnosis/table_checks.h"

#include <cmath>
#include <set>
#include <string>

#include "afip/facts.h"
#include "commands/diagnosis/layer.h"

namespace vandrel::diagnosis {

namespace {

// min ignores the nulls that the case yields for rows with a CAE, so pendiente is the lowest
// number without one. Numbers 1 to 5 with a CAE on 1 to 3 give pendiente 4 and mayor 5; with a CAE
// on all five, pendiente is null.
const char kSeries[] =
    "select tipo_comp, pos, min(case when trim(coalesce(cae, '')) = '' then nro end) "
    "as pendiente, max(nro) as mayor from fact_e group by tipo_comp, pos "
    "order by tipo_comp, pos";

const char kEnableIt[] =
    "Habilitelo en AFIP como punto de venta para web services (seccion 4.4 de la guia) o "
    "use uno de los habilitados.";

// std::to_string on a double would print 42.000000; the cast to an integer gives 42.
std::string Number(double n) { return std::to_string(static_cast<long long>(std::trunc(n))); }

// What keeps a listed point of sale from CAE vouchers; "" when nothing.
std::string Unusable(Wsfev1Proxy& wsfe, int32_t index) {
  const std::string nro = wsfe.PointOfSaleField(index, "Nro");
  const std::string closed = wsfe.PointOfSaleField(index, "FchBaja");
  if (wsfe.PointOfSaleField(index, "Bloqueado") == "S")
    return "El punto de venta " + nro + " esta bloqueado en AFIP.";
  if (!closed.empty() && closed != "NULL")
    return "El punto de venta " + nro + " fue dado de baja en AFIP (" + closed + ").";
  // rfind at position 0 is a prefix test: a kind that starts with \"CAEA\" matches, a plain
  // \"CAE\" does not.
  if (wsfe.PointOfSaleField(index, "EmisionTipo").rfind("CAEA", 0) == 0)
    return "El punto de venta " + nro + " es para CAEA, no para CAE.";
  return "";
}

}  // namespace

std::vector<TableSeries> ReadTableSeries(DbConnection& tables) {
  DbQuery query(tables);
  query.SetSQL(kSeries);
  query.Open();
  std::vector<TableSeries> series;
  for (query.First(); !query.Eof(); query.Next()) {
    TableSeries s;
    s.tipo = query.FieldByName("tipo_comp").AsInteger();
    s.pos = query.FieldByName("pos").AsInteger();
    // NumberingAgainst reads 0 here as no voucher waiting for a CAE.
    s.first_pending = query.FieldByName("pendiente").AsInteger();
    s.highest = query.FieldByName("mayor").AsInteger();
    series.push_back(s);
  }
  return series;
}

CheckLine CheckPointsOfSale(Wsfev1Proxy& wsfe, const RunSettings& settings,
                            const std::vector<TableSeries>& series) {
  try {
    if (!wsfe.PointsOfSale()) {
      if (wsfe.ErrorCode() != afip::kNoneFound) return CheckLine::Problem(wsfe.ErrorDescription());
      if (settings.modo == 0)
        return CheckLine::Ok("AFIP no informa ninguno; en homologacion acepta cualquiera");
      return CheckLine::Problem(
          "AFIP no tiene puntos de venta habilitados para web services de la CUIT " +
          Number(settings.cuit) + ". " + kEnableIt);
    }
    // Kept as text, so the printed list is in text order, with 10 before 2. A point listed more
    // than once is usable if one of its rows is.
    std::set<std::string> usable;
    std::string problems;
    for (int32_t i = 0; i < wsfe.PointOfSaleCount(); ++i) {
      const std::string nro = wsfe.PointOfSaleField(i, "Nro");
      const std::string why = Unusable(wsfe, i);
      if (why.empty()) usable.insert(nro);
    }
    std::string enabled;
    for (const std::string& nro : usable) enabled += (enabled.empty() ? "" : ", ") + nro;
    // Contingency points are left to CheckContingencyPoints; here a CAEA kind would be refused.
    // The set also keeps a point shared by several types from being reported more than once.
    std::set<int32_t> table_points;
    for (const TableSeries& s : series)
      if (!settings.IsCaeaPoint(s.pos)) table_points.insert(s.pos);
    for (int32_t pos : table_points) {
      const std::string nro = std::to_string(pos);
      // The match is on text, so the table's 3 finds a Nro of \"3\" but not \"0003\".
      if (usable.count(nro)) continue;
      std::string why;
      // For a point with no usable row, the first row with its number gives the reason. If there
      // is no such row, AFIP does not list the point at all.
      for (int32_t i = 0; i < wsfe.PointOfSaleCount() && why.empty(); ++i)
        if (wsfe.PointOfSaleField(i, "Nro") == nro) why = Unusable(wsfe, i);
      if (why.empty())
        why = "El punto de venta " + nro + " de FACT_E no esta habilitado para web services.";
      problems += why + " ";
    }
    // The enabled points are named on failure too, since the advice is to use one of them.
    const std::string list = enabled.empty() ? "ninguno" : enabled;
    if (problems.empty()) return CheckLine::Ok("habilitados para CAE: " + list);
    return CheckLine::Problem(problems + "Habilitados para CAE: " + list + ". " + kEnableIt);
  } catch (const std::exception& e) {
    return CheckLine::Problem(e.what());
  }
}

namespace {

const char kEnableCaea[] =
    "Habilite en AFIP un punto de venta para CAEA (seccion \"Cuando AFIP no responde: CAEA\" "
    "de la guia) y pongalo en VANDREL_PTOVTA_CAEA.";

// What keeps contingency point of sale `pos` from CAEA vouchers, as
// AFIP lists it; "" when nothing.
std::string NotForCaea(Wsfev1Proxy& wsfe, int32_t pos) {
  const std::string nro = std::to_string(pos);
  std::string listed_as;
  for (int32_t i = 0; i < wsfe.PointOfSaleCount(); ++i) {
    if (wsfe.PointOfSaleField(i, "Nro") != nro) continue;
    const std::string kind = wsfe.PointOfSaleField(i, "EmisionTipo");
    // A row of another kind does not settle it, as the same number may be listed for CAEA further
    // on. Its kind is kept for the message, and the first CAEA row found decides.
    if (kind.rfind("CAEA", 0) != 0) {
      listed_as = kind;
      continue;
    }
    const std::string closed = wsfe.PointOfSaleField(i, "FchBaja");
    if (wsfe.PointOfSaleField(i, "Bloqueado") == "S")
      return "El punto de venta de contingencia " + nro + " esta bloqueado en AFIP.";
    if (!closed.empty() && closed != "NULL")
      return "El punto de venta de contingencia " + nro + " fue dado de baja en AFIP (" + closed +
             ").";
    return "";
  }
  if (!listed_as.empty())
    return "El punto de venta " + nro + " de VANDREL_PTOVTA_CAEA es para CAE en AFIP (" +
           listed_as + "), no para CAEA: la AFIP rechazaria sus comprobantes al informarlos.";
  return "El punto de venta " + nro +
         " de VANDREL_PTOVTA_CAEA no figura en AFIP como punto de venta para CAEA.";
}

}  // namespace

CheckLine CheckContingencyPoints(Wsfev1Proxy& wsfe, const RunSettings& settings) {
  try {
    if (!wsfe.PointsOfSale()) {
      if (wsfe.ErrorCode() != afip::kNoneFound) return CheckLine::Problem(wsfe.ErrorDescription());
      if (settings.modo == 0)
        return CheckLine::Ok("AFIP no informa ninguno; en homologacion acepta cualquiera");
      return CheckLine::Problem(
          "AFIP no tiene puntos de venta habilitados para web services de "
          "la CUIT " +
          Number(settings.cuit) + ". " + kEnableCaea);
    }
    std::string problems, good;
    for (int32_t pos : settings.caea_points) {
      const std::string why = NotForCaea(wsfe, pos);
      if (why.empty()) good += (good.empty() ? "" : ", ") + std::to_string(pos);
      else problems += why + " ";
    }
    if (problems.empty()) return CheckLine::Ok("habilitados para CAEA: " + good);
    return CheckLine::Problem(problems + kEnableCaea);
  } catch (const std::exception& e) {
    return CheckLine::Problem(e.what());
  }
}

CheckLine CheckNumbering(Wsfev1Proxy& wsfe, const TableSeries& s) {
  try {
    if (!wsfe.LastAuthorized(s.pos, s.tipo)) return CheckLine::Problem(wsfe.ErrorDescription());
    return NumberingAgainst(s, wsfe.LastAuthorizedNumber());
  } catch (const std::exception& e) {
    return CheckLine::Problem(e.what());
  }
}

CheckLine NumberingAgainst(const TableSeries& s, double last) {
  // The number that continues AFIP's sequence: 42 when the last is 41, and 1 when the last is 0.
  const std::string expected = Number(last + 1);
  if (s.first_pending == 0) {
    // Nothing waits for a CAE, so the table should not be ahead of AFIP. With last 41, a highest
    // of 41 or 38 passes, while 50 means the table has a CAE for a number beyond AFIP's last.
    if (s.highest <= last)
      return CheckLine::Ok("todos los de FACT_E tienen CAE; ultimo autorizado en AFIP: " +
                           Number(last));
    return CheckLine::Problem("Todos los comprobantes de FACT_E tienen CAE, hasta el " +
                              Number(s.highest) + ", pero AFIP informa como ultimo autorizado el " +
                              Number(last) +
                              ": revise -cuit y -modo (los CAE pueden ser de otro entorno).");
  }
  const std::string pending = Number(s.first_pending);
  if (s.first_pending == last + 1)
    return CheckLine::Ok("ultimo autorizado en AFIP: " + Number(last) +
                         "; proximo en FACT_E: " + pending);
  // With last 41 and first pending 40, AFIP has already used number 40. The table alone cannot
  // tell a lost answer from a repeated number, so the message covers both.
  if (s.first_pending <= last)
    return CheckLine::Problem("AFIP ya autorizo hasta el " + Number(last) +
                              " y el primer comprobante sin CAE de "
                              "FACT_E es el " +
                              pending +
                              ": si ya se enviaron y su CAE no llego a la tabla, "
                              "vandrel aut lo recupera; si no, renumerelos desde el " +
                              expected + ".");
  // What remains is a gap: with last 41 and first pending 45, AFIP expects 42, so the vouchers
  // have to move back to start there.
  return CheckLine::Problem("AFIP espera el " + expected +
                            " y el primer comprobante sin CAE de FACT_E es el " + pending +
                            ": renumere los comprobantes desde el " + expected + ".");
}

}  // namespace vandrel::diagnosis
