// What vandrel keeps of CAEA, the contingency code, beside the program:
//
// - vandrel-caea.csv: the codes AFIP granted, one line each, CR LF, ';'
//   between fields: H (testing) or P (production); the issuer's CUIT; the
//   period yyyymm; its order (1: days 1 to 15, 2: the rest); the CAEA; valid
//   from and to (yyyymmdd); the deadline to inform its vouchers
//   (FchTopeInf).
// - vandrel-caea/: one file per voucher issued under a CAEA, with the
//   whole detail AFIP will be informed of, until AFIP accepted it; and
//   ultimos.csv, AFIP's last number per contingency point of sale and type
//   as `vandrel caea` last read it.
//
// Every file is written whole (a temporary name, flushed, renamed), so a
// run killed at any moment leaves the earlier file or the new one.
#ifndef VANDREL_RUN_CAEA_FILES_H_
#define VANDREL_RUN_CAEA_FILES_H_

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sale/sale_record.h"
#include "sale/voucher_key.h"
#include "run/layer.h"

namespace vandrel::run {

// A half-month period: yyyymm and its order.
struct CaeaPeriod {
  int32_t period = 0;
  int32_t order = 0;
  bool operator==(const CaeaPeriod& o) const { return period == o.period && order == o.order; }
};
// The period a date (yyyymmdd) falls in.
CaeaPeriod PeriodOfDate(const std::string& date);
CaeaPeriod NextPeriod(const CaeaPeriod& p);
// Today, local time, yyyymmdd.
std::string TodayDate();
// "dd/mm/yyyy" of a yyyymmdd.
std::string DateText(const std::string& yyyymmdd);
// The date `days` days after (before, when negative) a yyyymmdd.
std::string AddDays(const std::string& yyyymmdd, int days);

struct CaeaCode {
  char environment = 'H';
  std::string cuit;  // 11 digits
  CaeaPeriod period;
  std::string caea;
  std::string valid_from, valid_to, deadline;  // yyyymmdd
};

class CaeaFiles {
 public:
  // `folder` is the program's, with its separator.
  CaeaFiles(const std::string& folder, char environment, double cuit);

  std::vector<CaeaCode> Codes() const;  // of this environment and issuer
  std::optional<CaeaCode> CodeFor(const CaeaPeriod& period) const;
  // Adds or replaces the code of its period; the file is rewritten whole.
  void Keep(const CaeaCode& code);

  // AFIP's last number as `vandrel caea` noted it; -1 when never noted.
  double NotedLast(int32_t pos, int32_t tipo) const;
  void NoteLast(int32_t pos, int32_t tipo, double number);

  // Points of sale reported to AFIP without activity under a CAEA.
  bool NoActivityReported(const std::string& caea, int32_t pos) const;
  void NoteNoActivity(const std::string& caea, int32_t pos);

  const std::string& Cuit() const { return cuit_; }
  char Environment() const { return environment_; }
  std::string CodesPath() const;
  std::string VoucherFolder() const;

 private:
  std::string folder_;
  char environment_;
  std::string cuit_;
};

// A voucher issued under a CAEA, as its file keeps it.
struct CaeaVoucher {
  VoucherKey voucher;
  // pendiente, enviando (sent, its answer not yet read), informado,
  // vencido
  std::string state;
  std::string caea;
  std::string valid_to;  // the CAEA's
  std::string deadline;  // FchTopeInf
  std::string reason;    // AFIP's last refusal; empty when none
  SaleRecord sale;
  std::string detail;  // the FECAEADetRequest
};

class CaeaVoucherStore {
 public:
  explicit CaeaVoucherStore(const CaeaFiles& files) : files_(files) {}
  std::optional<CaeaVoucher> Find(const VoucherKey& voucher) const;
  // Every voucher of this environment and issuer, ordered by type, point of
  // sale and number.
  std::vector<CaeaVoucher> All() const;
  // Written whole and on the disk before it returns (EInOutError if not).
  void Save(const CaeaVoucher& v) const;
  // The highest number issued under a CAEA on the point of sale and type;
  // 0 when none.
  int32_t Highest(int32_t pos, int32_t tipo) const;

 private:
  std::string PathOf(const VoucherKey& v) const;
  const CaeaFiles& files_;
};

// The highest number the CAE journal holds for the point of sale and type,
// of this environment and issuer; 0 when none.
int32_t JournalHighest(const std::string& folder, char environment, double cuit, int32_t pos,
                       int32_t tipo);

}  // namespace vandrel::run

#endif  // VANDREL_RUN_CAEA_FILES_H_
