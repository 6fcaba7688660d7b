// The request Ids of export vouchers, vandrel-fex.log in the program's
// folder. WSFEXv1 answers a request Id it has seen with the result it
// stored for it, so an Id kept with its voucher before the request leaves
// settles a lost answer (a crash, a kill, a dropped connection): the same
// request sent again with the same Id gets AFIP's stored answer, never a
// second authorisation.
//
// One line per event, CR LF, ';' between fields, only ever appended and on
// the disk before the call returns, as the CAE journal is: H or P; the
// issuer's CUIT; type; point of sale; number; the Id; its state (E: about
// to be sent, R: AFIP refused the request, the Id is spent); the request's
// fingerprint (CRC-32 of its values); and the line's own CRC-32. A line a
// crash cut short is not read.
#ifndef VANDREL_RUN_EXPORT_IDS_H_
#define VANDREL_RUN_EXPORT_IDS_H_

#include <map>
#include <optional>
#include <string>

#include "sale/voucher_key.h"
#include "run/layer.h"

namespace vandrel::run {

struct KeptExportId {
  double id = 0;
  bool spent = false;       // AFIP refused the request sent with it
  std::string fingerprint;  // of the request sent with it
};

constexpr const char kExportIdsName[] = "vandrel-fex.log";

// The fingerprint of a request's values (ExportRequestText).
std::string RequestFingerprint(const std::string& request_text);

class ExportIds {
 public:
  // `folder` is the program's, with its separator.
  ExportIds(const std::string& folder, char environment, double issuer_cuit);

  // The last line of the voucher; empty when it has none. The file is read
  // at the first call; EInOutError when it cannot be.
  std::optional<KeptExportId> Find(const VoucherKey& voucher);
  // The highest Id kept for any voucher; 0 when none. A new Id goes past
  // it, so that no voucher's kept Id is ever another's.
  double Highest();
  // Appended and on the disk, or EInOutError.
  void Keep(const VoucherKey& voucher, const KeptExportId& kept);

 private:
  void Load();
  std::string Line(const VoucherKey& voucher, const KeptExportId& kept) const;

  std::string path_;
  char environment_;
  std::string cuit_;
  bool loaded_ = false;
  std::map<VoucherKey, KeptExportId> last_;
  double highest_ = 0;
};

}  // namespace vandrel::run

#endif  // VANDREL_RUN_EXPORT_IDS_H_
