// WSFEv1's parameter operations: FECompTotXRequest, FEParamGetCotizacion
// and FEParamGetPtosVenta.
#ifndef VANDREL_SANDBOX_PARAMS_H_
#define VANDREL_SANDBOX_PARAMS_H_

#include <pugixml.hpp>

#include <string>

#include "sandbox/http.h"
#include "sandbox/options.h"
#include "sandbox/points.h"
#include "sandbox/wsfe_answer.h"

namespace sbx {

// RegXReq: the most details one request may carry (--reg-x-req).
Reply most_per_request(const Options& opts, const Caller& caller, std::string* outcome);

// The quote of MonId (--quote), dated the previous business day; 602 when
// there is none.
Reply quote(pugi::xml_node op, const Options& opts, const Caller& caller, std::string* outcome);

// The points of sale of --pto-vta; 602 when none is configured.
Reply points_of_sale(const Points& points, const Caller& caller, std::string* outcome);

}  // namespace sbx

#endif  // VANDREL_SANDBOX_PARAMS_H_
