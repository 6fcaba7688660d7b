// diag's checks of fact_e against AFIP: that its points of sale are
// enabled for the web services, and that the numbers it is about to send
// follow on from the last ones AFIP authorised. Only reads the table.
#ifndef VANDREL_COMMANDS_DIAGNOSIS_TABLE_CHECKS_H_
#define VANDREL_COMMANDS_DIAGNOSIS_TABLE_CHECKS_H_

#include <cstdint>
#include <vector>

#include "commands/diagnosis/check_line.h"
#include "component/proxy/wsfev1_proxy.h"
#include "dbase/db.h"
#include "run/settings.h"
#include "commands/diagnosis/layer.h"

namespace vandrel::diagnosis {

// The vouchers of one type and point of sale in fact_e.
struct TableSeries {
  int32_t tipo = 0;
  int32_t pos = 0;
  int32_t first_pending = 0;  // the lowest number without a CAE; 0: none
  int32_t highest = 0;        // the highest number
};

// Every type and point of sale of fact_e, in order. Raises the table's
// error (a missing table, say).
std::vector<TableSeries> ReadTableSeries(DbConnection& tables);

// FEParamGetPtosVenta against the points of sale of `series`; the
// contingency ones (VANDREL_PTOVTA_CAEA) are left to the next check.
CheckLine CheckPointsOfSale(Wsfev1Proxy& wsfe, const RunSettings& settings,
                            const std::vector<TableSeries>& series);

// FEParamGetPtosVenta against VANDREL_PTOVTA_CAEA: each must be listed for
// CAEA, neither blocked nor closed. A CAE point of sale would issue
// vouchers AFIP refuses when they are informed, days later.
CheckLine CheckContingencyPoints(Wsfev1Proxy& wsfe, const RunSettings& settings);

// FECompUltimoAutorizado against the series' next number.
CheckLine CheckNumbering(Wsfev1Proxy& wsfe, const TableSeries& series);

// The series' next number against `last`, the last number AFIP authorised.
CheckLine NumberingAgainst(const TableSeries& series, double last);

}  // namespace vandrel::diagnosis

#endif  // VANDREL_COMMANDS_DIAGNOSIS_TABLE_CHECKS_H_
