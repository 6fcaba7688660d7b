/*
 * Reads and updates a voucher's rows in fact_e with bound parameters. Most statements share
 * kKeyClause, whose values BindVoucher supplies, so the two go together. The qr column may be
 * absent or too narrow, and both Holds and WriteQrImageName ask QrColumnTakes, so that they agree
 * on whether a name belongs there.
 */
#include "run/fact_e_writer.h"

#include <cstdio>

#include "sale/qr_column.h"
#include "sale/voucher_statement.h"
#include "run/layer.h"

namespace vandrel::run {

namespace {

// The voucher's rows, bound by BindVoucher.
const std::string kKeyClause = " where " VANDREL_VOUCHER_CONDITION " ";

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
  // A NULL cae fails both comparisons, so blank rows are passed over. The space that ends
  // kKeyClause keeps the "and" apart from the condition.
  query.SetSQL("select cae from fact_e" + kKeyClause + "and cae <> '' and cae <> :CAE");
  BindVoucher(query, v);
  query.ParamByName("CAE").AsString(cae);
  query.Open();
  return query.RecordCount() != 0 ? query.Fields(0).AsString() : std::string();
}

// A blank column reads as NULL.
bool FactEWriter::Holds(const VoucherKey& v, const std::string& cae, const std::string& due,
                        const std::string& image_name) {
  // When the column cannot take the name, qr is left out of the comparison; otherwise the rows
  // could never match and would be written on every run.
  const bool named = QrColumnTakes(QrColumn(), image_name);
  DbQuery query(*tables_);
  query.SetSQL(std::string("select count(*), sum(case when coalesce(cae, '') = :CAE and "
                           "coalesce(vto, '') = :VTO and coalesce(error, '') = ''") +
               (named ? " and coalesce(qr, '') = :QR" : "") + " then 1 else 0 end) from fact_e" +
               kKeyClause);
  BindVoucher(query, v);
  query.ParamByName("CAE").AsString(cae);
  query.ParamByName("VTO").AsString(due);
  if (named) query.ParamByName("QR").AsString(image_name);
  query.Open();
  int rows = query.Fields(0).AsInteger();
  // A voucher can have several rows and all must match: 3 rows with 2 matching gives false. With
  // no rows the sum is NULL, so the count is tested first.
  return rows > 0 && query.Fields(1).AsInteger() == rows;
}

void FactEWriter::WriteCae(const VoucherKey& v, const std::string& cae, const std::string& due) {
  DbQuery query(*tables_);
  query.SetSQL("update fact_e set cae=:CAE, vto=:VTO, error=''" + kKeyClause);
  BindVoucher(query, v);
  query.ParamByName("CAE").AsString(cae);
  query.ParamByName("VTO").AsString(due);
  query.ExecSQL();
}

void FactEWriter::WriteError(const VoucherKey& v, const std::string& message) {
  // Apostrophes are dropped, as the table always held them.
  DbQuery query(*tables_);
  // For a NULL cae the comparison is not true, so the else branch empties vto, just as for an
  // empty cae.
  query.SetSQL("update fact_e set error=:ERROR, vto=case when cae <> '' then vto else '' end" +
               kKeyClause);
  BindVoucher(query, v);
  query.ParamByName("ERROR").AsString(WithoutApostrophes(message));
  query.ExecSQL();
}

void FactEWriter::WriteErrorWithoutCae(const std::string& range, const std::set<VoucherKey>& except,
                                       const std::string& message) {
  if (tables_ == nullptr) return;
  std::string other;
  // Each exception adds a condition such as " and not (tipo_comp=19 and pos=3 and nro=42)". The
  // values are integers, so formatting them into the text cannot alter the statement.
  for (const VoucherKey& v : except) {
    char apart[128];
    std::snprintf(apart, sizeof apart, " and not (tipo_comp=%d and pos=%d and nro=%d)", v.tipo,
                  v.pos, v.nro);
    other += apart;
  }
  DbQuery query(*tables_);
  // A blank cae reads as NULL.
  query.SetSQL("update fact_e set error=:ERROR, vto='' where coalesce(cae, '') = ''" +
               (range.empty() ? std::string() : " and " + range) + other);
  query.ParamByName("ERROR").AsString(WithoutApostrophes(message));
  query.ExecSQL();
}

void FactEWriter::WriteQrImageName(const VoucherKey& v, const std::string& image_name) {
  // Returns quietly when the tables are not open or the column will not take the name; the image
  // name is then simply not recorded.
  if (!Open() || !QrColumnTakes(QrColumn(), image_name)) return;
  DbQuery query(*tables_);
  query.SetSQL("update fact_e set qr=:QR" + kKeyClause);
  BindVoucher(query, v);
  query.ParamByName("QR").AsString(image_name);
  query.ExecSQL();
}

// The outer optional says whether the lookup was done, the inner one whether the column exists. A
// missing column is thus remembered too, and is not searched for again with each voucher. The
// pointer returned is into this object, and null means no column.
const DbConnection::Column* FactEWriter::QrColumn() {
  if (!qr_column_) {
    DbConnection::Column column;
    const bool found = tables_->FindColumn("fact_e", "qr", &column);  // raises: asked again
    qr_column_.emplace(found ? std::optional<DbConnection::Column>(column) : std::nullopt);
  }
  return *qr_column_ ? &**qr_column_ : nullptr;
}

}  // namespace vandrel::run
