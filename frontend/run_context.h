// The one process-wide record of a vandrel run: the settings read from the
// command line, the program's folder, the endpoints, the connection and the
// component. The runs keep the voucher at hand current in it, so that a
// failure without a voucher key is reported against the right voucher.
#ifndef VANDREL_FRONTEND_RUN_CONTEXT_H_
#define VANDREL_FRONTEND_RUN_CONTEXT_H_

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "component/iwsfev1.h"
#include "platform/com.h"
#include "platform/db.h"

struct VoucherKey {
  int32_t tipo = 0;
  int32_t pos = 0;
  int32_t nro = 0;
  bool operator<(const VoucherKey& o) const {
    return std::tie(tipo, pos, nro) < std::tie(o.tipo, o.pos, o.nro);
  }
};

struct RunContext {
  std::string command;
  std::string output_file;   // salida
  double cuit = 0;           // the issuer's tax id
  int32_t tipo = 0;          // voucher type at hand
  int32_t pos = 0;           // point of sale at hand (-1: every voucher)
  int32_t desde = 0;         // first voucher number of the range
  int32_t hasta = 0;         // last voucher number of the range
  int32_t modo = 0;          // 0: testing endpoints, else production
  int32_t debug = 0;         // exactly 1 turns the exchange dumps on
  int32_t stop = 0;          // > 0: pause before ending
  std::string app_dir;       // the program's folder, trailing separator
  std::string command_line;
  std::string auth_endpoint;

  // The number of the voucher at hand: the first of the range until a run
  // moves on to a selected voucher.
  int32_t nro = 0;
  // Vouchers whose CAE this run has recorded: a later failure never
  // overwrites them in fact_e.
  std::set<VoucherKey> recorded;

  std::unique_ptr<TConnection> connection;
  ComPtr<Iwsfev1> component;
};

RunContext& Run();

// The four endpoints: hosts from the environment (AFIP's by default), fixed
// paths.
std::string WsfeEndpoint(int32_t modo);
std::string WsaaEndpoint(int32_t modo);

#endif  // VANDREL_FRONTEND_RUN_CONTEXT_H_
