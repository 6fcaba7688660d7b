// The voucher's rows in fact_e as a run writes them: its CAE and due date,
// the error beside them, and the name of its QR image. Every statement
// binds its values, so no text can change it.
#ifndef VANDREL_RUN_FACT_E_WRITER_H_
#define VANDREL_RUN_FACT_E_WRITER_H_

#include <chrono>
#include <optional>
#include <set>
#include <string>

#include "dbase/db.h"
#include "sale/voucher_key.h"
#include "run/layer.h"

namespace vandrel::run {

class FactEWriter {
 public:
  // `tables` may be null or not yet connected: there are no rows to write
  // before the tables are open.
  explicit FactEWriter(DbConnection* tables) : tables_(tables) {}

  bool Open() const;

  // Until cleared (nullopt), a statement waits for another program's lock
  // until `deadline` rather than the engine's usual time.
  void WaitForLocksUntil(std::optional<std::chrono::steady_clock::time_point> deadline) {
    if (tables_ != nullptr) tables_->SetLockDeadline(deadline);
  }

  // The CAE the rows hold other than `cae`; empty when they hold none or
  // that very one.
  std::string OtherCae(const VoucherKey& voucher, const std::string& cae);
  // Whether every row of the voucher already holds `cae`, `due` and no
  // error, and `image_name` in qr where WriteQrImageName would write it:
  // what WriteCae and WriteQrImageName would leave.
  bool Holds(const VoucherKey& voucher, const std::string& cae, const std::string& due,
             const std::string& image_name);
  // cae and vto, and error emptied.
  void WriteCae(const VoucherKey& voucher, const std::string& cae, const std::string& due);
  // The message goes into error; a CAE in the rows stays, with its due
  // date, since it is AFIP's record of a sale and emptying it invites
  // sending the sale again.
  void WriteError(const VoucherKey& voucher, const std::string& message);
  // The message into error of every voucher but those of `except` that
  // holds no CAE among those `range` selects (a
  // RunSettings::RangeCondition; empty: all of them).
  void WriteErrorWithoutCae(const std::string& range, const std::set<VoucherKey>& except,
                            const std::string& message);
  // Only where fact_e has a qr column wide enough for the name.
  void WriteQrImageName(const VoucherKey& voucher, const std::string& image_name);

 private:
  // fact_e's qr column, looked up at the first use in a run: its
  // declaration is read from the file, and a run writes a name a voucher.
  const DbConnection::Column* QrColumn();

  DbConnection* tables_;
  std::optional<std::optional<DbConnection::Column>> qr_column_;
};

}  // namespace vandrel::run

#endif  // VANDREL_RUN_FACT_E_WRITER_H_
