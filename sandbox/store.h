// The sandbox's memory, in DIR/sandbox.db (SQLite): the access tickets it
// granted and the vouchers it authorised. Every authorisation is committed
// before its answer is written, so an answer that never arrives still leaves
// the voucher on record, as at AFIP. One process per DIR (DIR/lock).
#ifndef VANDREL_SANDBOX_STORE_H_
#define VANDREL_SANDBOX_STORE_H_

#include <sqlite3.h>

#include <string>
#include <vector>

namespace sbx {

struct Ticket {
  std::string token, sign, cuit, service, cert_id;
  long long generated = 0, expires = 0;  // unix seconds
};

// A voucher authorised with a CAE, or informed under a CAEA (then `cae`
// holds the CAEA and `cae_vto` the end of its period).
struct VoucherRecord {
  std::string cuit;
  int pto_vta = 0, cbte_tipo = 0;
  long long desde = 0, hasta = 0;
  std::string cbte_fch, cae, cae_vto, fch_proceso;
  std::string detail_xml;            // the voucher as sent, for FECompConsultar
  std::string emision_tipo = "CAE";  // or "CAEA"
};

// A CAEA granted to an issuer for a half-month period.
struct CaeaRecord {
  std::string cuit, caea;
  long long periodo = 0, orden = 0;
  std::string vig_desde, vig_hasta, tope_inf, fch_proceso;  // yyyymmdd, stamp
};

// A CAEA point of sale reported as having issued nothing.
struct NoActivity {
  std::string caea, fch_proceso;
  long long pto_vta = 0;
};

// An export voucher authorised through WSFEXv1.
struct FexRecord {
  std::string cuit;
  int pto_vta = 0, cbte_tipo = 0;
  long long nro = 0;
  std::string cbte_fch, cae, cae_vto, fch_proceso;
  std::string cmp_xml;  // the voucher as sent, for FEXGetCMP
};

struct LastVoucher {
  long long number = 0;  // 0 when none
  std::string date;      // yyyymmdd of that voucher
};

// Not safe to call from several threads by itself: the connection threads
// reach it only through Sandbox::handle, under Sandbox's state mutex.
class Store {
 public:
  Store() = default;
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  bool open(const std::string& dir, std::string* error);

  // Each returns false when the database fails; the reason is logged.
  bool has_valid_ticket(const std::string& cert_id, const std::string& service, long long now,
                        bool* found);
  bool add_ticket(const Ticket& t);
  bool find_ticket(const std::string& token, Ticket* out, bool* found);

  bool begin();
  bool commit();
  void rollback();
  bool last_voucher(const std::string& cuit, int pto_vta, int cbte_tipo, LastVoucher* out);
  // A CAE or CAEA already given out.
  bool cae_taken(const std::string& cae, bool* taken);
  bool add_voucher(const VoucherRecord& v);  // CAE or CAEA, by emision_tipo
  bool find_voucher(const std::string& cuit, int pto_vta, int cbte_tipo, long long number,
                    VoucherRecord* out, bool* found);

  bool add_caea(const CaeaRecord& c);
  bool find_caea(const std::string& cuit, long long periodo, long long orden, CaeaRecord* out,
                 bool* found);
  bool find_caea_code(const std::string& cuit, const std::string& caea, CaeaRecord* out,
                      bool* found);
  // Vouchers informed under `caea` on a point of sale.
  bool count_informed(const std::string& cuit, const std::string& caea, long long pto_vta,
                      long long* n);
  bool add_no_activity(const std::string& cuit, const NoActivity& r);
  // Those of `caea`, of one point of sale or (0) all.
  bool no_activity(const std::string& cuit, const std::string& caea, long long pto_vta,
                   std::vector<NoActivity>* out);

  // WSFEXv1's vouchers, numbered apart from WSFEv1's, and the answer given
  // to each request Id, which a repeated Id gets again.
  bool fex_last(const std::string& cuit, int pto_vta, int cbte_tipo, LastVoucher* out);
  bool fex_add_voucher(const FexRecord& v);
  bool fex_find_voucher(const std::string& cuit, int pto_vta, int cbte_tipo, long long nro,
                        FexRecord* out, bool* found);
  bool fex_last_id(const std::string& cuit, long long* id);  // 0 when none
  bool fex_find_request(const std::string& cuit, long long id, std::string* answer_xml,
                        bool* found);
  bool fex_add_request(const std::string& cuit, long long id, const std::string& answer_xml);

 private:
  bool exec(const char* sql);

  sqlite3* db_ = nullptr;
  int lock_fd_ = -1;
};

}  // namespace sbx

#endif  // VANDREL_SANDBOX_STORE_H_
