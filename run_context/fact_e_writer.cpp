/*
 * Runs the statements that look up and update a voucher's rows in fact_e: its CAE, error text and
 * QR image name. Key numbers are printed into the SQL, while texts travel as parameters. OtherCae,
 * WriteCae and WriteError use tables_ without testing it, so it must be set before they are
 * called.
 */
#include "run_context/fact_e_writer.h"

#include <cstdio>

#include "run_context/qr_column.h"

namespace {

std::string KeyClause(const VoucherKey& v) {
  char buf[128];
  // The closing space matters: OtherCae appends "and ..." directly after it.
  std::snprintf(buf, sizeof buf, " where tipo_comp=%d and pos=%d and nro=%d ", v.tipo,
                v.pos, v.nro);
  return buf;
}

std::string WithoutApostrophes(const std::string& text) {
  std::string out;
  for (char c : text)
    if (c != '\'') out += c;
  return out;
}

}  // namespace

bool FactEWriter::Open() const { return tables_ != nullptr && tables_->Connected(); }

std::string FactEWriter::OtherCae(const VoucherKey& v, const std::string& cae) {
  DbQuery query(*tables_);
  query.SetSQL("select cae from fact_e" + KeyClause(v) + "and cae <> '' and cae <> :CAE");
  query.ParamByName("CAE").AsString(cae);
  query.Open();
  // Empty means that no row of the voucher holds a different CAE; blank ones are not counted.
  return query.RecordCount() != 0 ? query.Fields(0).AsString() : std::string();
}

void FactEWriter::WriteCae(const VoucherKey& v, const std::string& cae,
                           const std::string& due) {
  DbQuery query(*tables_);
  query.SetSQL("update fact_e set cae=:CAE, vto=:VTO, error=''" + KeyClause(v));
  query.ParamByName("CAE").AsString(cae);
  query.ParamByName("VTO").AsString(due);
  query.ExecSQL();
}

void FactEWriter::WriteError(const VoucherKey& v, const std::string& message) {
  // Apostrophes are dropped, as the table always held them.
  DbQuery query(*tables_);
  // A row that already has a CAE keeps its due date; in the others it is blanked.
  query.SetSQL("update fact_e set error=:ERROR, vto=case when cae <> '' then vto else '' end" +
               KeyClause(v));
  query.ParamByName("ERROR").AsString(WithoutApostrophes(message));
  query.ExecSQL();
}

// An empty range reaches every row without a CAE, and `except` takes one voucher out. For 1, 3, 41
// the SQL gains " and not (tipo_comp=1 and pos=3 and nro=41)".
void FactEWriter::WriteErrorWithoutCae(const std::string& range, const VoucherKey* except,
                                       const std::string& message) {
  if (tables_ == nullptr) return;
  char other[128] = "";
  if (except != nullptr)
    std::snprintf(other, sizeof other, " and not (tipo_comp=%d and pos=%d and nro=%d)",
                  except->tipo, except->pos, except->nro);
  DbQuery query(*tables_);
  // A blank cae reads as NULL.
  query.SetSQL("update fact_e set error=:ERROR, vto='' where coalesce(cae, '') = ''" +
               (range.empty() ? std::string() : " and " + range) + other);
  query.ParamByName("ERROR").AsString(WithoutApostrophes(message));
  query.ExecSQL();
}

void FactEWriter::WriteQrImageName(const VoucherKey& v, const std::string& image_name) {
  // Open comes first because QrColumnTakes is handed the dereferenced tables_.
  if (!Open() || !QrColumnTakes(*tables_, image_name)) return;
  DbQuery query(*tables_);
  query.SetSQL("update fact_e set qr=:QR" + KeyClause(v));
  query.ParamByName("QR").AsString(image_name);
  query.ExecSQL();
}
