// An export voucher (types 19, 20 and 21, which AFIP takes through
// WSFEXv1) as the shop's tables give it: its row in fact_e, its items in
// fact_it, its shipping permits in fact_pe and, for a note, the vouchers
// it adjusts in fact_ca.
#ifndef VANDREL_COMMANDS_AFIP_RUNS_EXPORT_VOUCHER_H_
#define VANDREL_COMMANDS_AFIP_RUNS_EXPORT_VOUCHER_H_

#include <cstdint>
#include <string>
#include <vector>

#include "commands/afip_runs/voucher_columns.h"
#include "dbase/db.h"
#include "sale/sale_record.h"
#include "sale/voucher_key.h"
#include "commands/afip_runs/layer.h"

namespace vandrel::afip_runs {

struct ExportItem {
  std::string code;         // Pro_codigo
  std::string description;  // Pro_ds
  double quantity = 0;      // Pro_qty
  int32_t unit = 0;         // Pro_umed
  double price = 0;         // Pro_precio_uni
  double discount = 0;      // Pro_bonificacion
  double total = 0;         // Pro_total_item
};

struct ExportPermit {
  std::string id;           // Id_permiso
  int32_t destination = 0;  // Dst_merc
};

struct ExportAssociated {
  int32_t tipo = 0;
  int32_t pos = 0;
  int32_t nro = 0;
  double cuit = 0;  // the issuer's CUIT of that voucher
};

// fact_e's columns of an export voucher. Blank texts and 0 numbers are
// "not given"; `missing` names the required columns the table lacks or
// the row leaves blank, as FACT_E.COLUMNA.
struct ExportHeader {
  std::string date;  // yyyymmdd; required
  double total = 0;  // Imp_total: total, else the sum of parcial
  double country_cuit = 0;
  int32_t destination = 0;  // dst_pais
  std::string client;
  int32_t export_type = 0;  // tipo_expo
  int32_t language = 0;     // idioma
  std::string address, tax_id, incoterms, incoterms_text, permit_exists;
  std::string payment_date;  // yyyymmdd; "" not sent
  std::string payment_form, commercial_remarks, remarks;
  std::string currency = "PES";
  double rate = 1;
  bool rate_given = false;  // cotiz of the rows' own
  std::string same_currency;
  std::vector<std::string> missing;
};

struct ExportVoucher {
  VoucherKey key;
  ExportHeader header;
  std::vector<ExportItem> items;
  std::vector<ExportPermit> permits;
  std::vector<ExportAssociated> associated;
};

// Reads the voucher from the tables; a table the voucher needs that is not
// there (fact_it; fact_pe and fact_ca when it has none, they are not
// needed) is an EAfipError naming it. `issuer_cuit` stands for an
// associated voucher's CUIT that fact_ca does not give. Checks nothing
// else (export_checks.h).
ExportVoucher ReadExportVoucher(DbConnection& tables, RequestColumns& columns, DbQuery& work,
                                const VoucherKey& voucher, double issuer_cuit);

// The sale as the journal, the rows' match and the QR code know it: date,
// the buyer's CUIT (the country's when it has no Argentine one), Imp_total,
// the items' sum as its net amount, currency, quote, Tipo_expo as its
// concept and CanMisMonExt.
SaleRecord ExportSale(const ExportVoucher& voucher);

// Every value the request carries, as one text: two requests are the same
// exactly when their texts are.
std::string ExportRequestText(const ExportVoucher& voucher);

}  // namespace vandrel::afip_runs

#endif  // VANDREL_COMMANDS_AFIP_RUNS_EXPORT_VOUCHER_H_
