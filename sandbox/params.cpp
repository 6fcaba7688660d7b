/*
 * Answers the parameter queries from the options, the configured points of sale and the clock,
 * changing no state. Each function first lets a caller with an error code build its own refusal,
 * then sets outcome and wraps either the content or an Err in the operation's result.
 */
#include "sandbox/params.h"

#include "sandbox/clock.h"
#include "sandbox/fields.h"
#include "sandbox/xml.h"

namespace sbx {
namespace {

// The last Monday-to-Friday before `day` (1970-01-01 was a Thursday).
long long previous_business_day(long long day) {
  // Starting a day back keeps day itself out: from a Monday it passes Sunday and Saturday and
  // returns Friday.
  long long d = day - 1;
  for (;;) {
    // Day 0 gives 4, Thursday. The extra + 7 keeps days before 1970 in range: day -5 gives 6, a
    // Saturday.
    const long long weekday = ((d + 4) % 7 + 7) % 7;  // 0 Sunday
    if (weekday != 0 && weekday != 6) return d;
    --d;
  }
}

}  // namespace

Reply most_per_request(const Options& opts, const Caller& caller, std::string* outcome) {
  if (caller.error_code) return caller.refusal("FECompTotXRequest", "", outcome);
  *outcome = "RegXReq " + std::to_string(opts.reg_x_req);
  return result("FECompTotXRequest", element("RegXReq", std::to_string(opts.reg_x_req)));
}

Reply quote(pugi::xml_node op, const Options& opts, const Caller& caller, std::string* outcome) {
  if (caller.error_code) return caller.refusal("FEParamGetCotizacion", "", outcome);
  FieldReader f(op);
  const std::string mon_id = f.text("MonId");
  // The peso is worth 1 unless a --quote names PES.
  std::string value = mon_id == "PES" ? "1" : "";
  bool refused_600 = false;
  for (const Quote& q : opts.quotes)
    if (q.mon_id == mon_id) {
      // A later entry for the same currency replaces both value and flag of an earlier one.
      value = q.value;
      refused_600 = q.refused_600;
    }
  // AFIP has answered a quote it lacks with 600, the code of a bad ticket,
  // though nothing was wrong with the ticket.
  if (refused_600) {
    *outcome = "Err 600: no quote for " + mon_id;
    return result("FEParamGetCotizacion",
                  errors(600, "No existe cotizacion para la moneda " + mon_id + " en la fecha."));
  }
  // Reached by a currency not listed and by one listed with an empty value.
  if (value.empty()) {
    *outcome = "Err 602: no quote for " + mon_id;
    return result("FEParamGetCotizacion", errors(602, kNotFound));
  }
  *outcome = mon_id + " " + value;
  return result("FEParamGetCotizacion",
                "<ResultGet>" + element("MonId", mon_id) + element("MonCotiz", value) +
                    element("FchCotiz", yyyymmdd(previous_business_day(ar_day(now_unix())))) +
                    "</ResultGet>");
}

Reply points_of_sale(const Points& points, const Caller& caller, std::string* outcome) {
  if (caller.error_code) return caller.refusal("FEParamGetPtosVenta", "", outcome);
  if (!points.configured()) {
    *outcome = "Err 602: no points of sale configured";
    return result("FEParamGetPtosVenta", errors(602, kNotFound));
  }
  *outcome = "listed";
  return result("FEParamGetPtosVenta", "<ResultGet>" + points.xml() + "</ResultGet>");
}

}  // namespace sbx
