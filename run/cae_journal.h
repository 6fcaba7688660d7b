// The CAE journal, vandrel-cae.log in the program's folder: the last line
// of defence for a granted CAE. Every CAE AFIP grants, or a look-up
// confirms, is appended to it and on the disk before the rows, the
// console, the result file or the QR code hear of it, so that a CAE a
// crash, a locked table or a table the engine cannot write keeps from
// fact_e is still on record, and a later run can complete the rows.
//
// One line per CAE, CR LF, CP1252, ';' between fields, only ever
// appended: time yyyymmddhhmmss; H (testing) or P (production); the
// issuer's CUIT; type; point of sale; number; CAE or CAEA; the code; its
// due date yyyymmdd; the sale as sent (SaleRecordFields: two more fields
// for a note that names a period, which older runs pass over, as they
// could never have sent one); and a check, the CRC-32 of the line up to it
// in eight hex digits. A line whose check does
// not match (the last one, cut short by a crash) is not read.
#ifndef VANDREL_RUN_CAE_JOURNAL_H_
#define VANDREL_RUN_CAE_JOURNAL_H_

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sale/sale_record.h"
#include "sale/voucher_key.h"
#include "run/layer.h"

namespace vandrel::run {

struct JournalEntry {
  std::string time;        // yyyymmddhhmmss, local time
  char environment = 'H';  // H testing, P production
  double issuer_cuit = 0;
  VoucherKey voucher;
  std::string kind = "CAE";  // or CAEA
  std::string code;
  std::string due;  // yyyymmdd
  SaleRecord sale;
};

// The line as it is written, CR LF included, in UTF-8.
std::string JournalLineText(const JournalEntry& entry);
// A line as read (without its line end); false when it is not a whole
// journal line, which is then passed over.
bool ParseJournalLine(const std::string& line, JournalEntry* entry);

// The journal's file name in the program's folder.
constexpr const char kJournalName[] = "vandrel-cae.log";

// The current local time as yyyymmddhhmmss.
std::string JournalTime();

class CaeJournal {
 public:
  // `folder` (the program's, with its separator) is read at each use: it
  // is known only after the reporter exists.
  explicit CaeJournal(const std::string& folder) : folder_(folder) {}

  std::string Path() const { return folder_ + kJournalName; }

  // Appended and on the disk, or EInOutError.
  void Append(const JournalEntry& entry);
  // The same for several lines at once: one write, one flush to the disk.
  void Append(const std::vector<JournalEntry>& entries);

  // The last entry of `environment` and `issuer_cuit` for `voucher` whose
  // sale is `sale` in every field. The file is read once, at the first
  // call, keeping the lines of that environment and issuer; EInOutError
  // when it cannot be read, at that call only.
  std::optional<JournalEntry> Find(char environment, double issuer_cuit, const VoucherKey& voucher,
                                   const SaleRecord& sale);
  // The last entry of `environment` and `issuer_cuit` for `voucher`,
  // whatever its sale; read as Find reads.
  std::optional<JournalEntry> FindLast(char environment, double issuer_cuit,
                                       const VoucherKey& voucher);

 private:
  using Owner = std::pair<char, std::string>;  // environment, issuer's CUIT
  void Load(const Owner& owner);

  const std::string& folder_;
  std::optional<Owner> loaded_for_;
  std::multimap<VoucherKey, JournalEntry> entries_;  // in file order per key
};

}  // namespace vandrel::run

#endif  // VANDREL_RUN_CAE_JOURNAL_H_
