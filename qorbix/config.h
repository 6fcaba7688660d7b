// The component's settings, read from the environment once, when one of
// its objects is made, and handed from there to what needs them. This is
// the one place the component reads its environment.
#ifndef QORBIX_CONFIG_H_
#define QORBIX_CONFIG_H_

#include <string>
#include <vector>

#include "com/class_registry_paths.h"

#include "qorbix/layer.h"

namespace qorbix {

struct Config {
  // A PEM file of extra CA certificates; "" for none (QORBIX_CA_FILE).
  std::string ca_file;
  // Where tickets are kept: QORBIX_TA_CACHE, else the user's cache folder
  // (${XDG_CACHE_HOME:-$HOME/.cache}/qorbix, %LOCALAPPDATA%\qorbix); ""
  // when the session names no home at all.
  std::string ticket_folder;
  // Seconds for connecting and answering, per request (QORBIX_TIMEOUT; 60
  // when unset or not a positive whole number).
  long timeout_seconds = 60;
  // The buyer's VAT condition for vouchers that carry none
  // (QORBIX_CONDICION_IVA_RECEPTOR): 0 when unset; `receptor_valid` false
  // when set to anything but a code, which refuses every voucher.
  int receptor_condition = 0;
  bool receptor_valid = true;
  // OpenSSL cipher string (QORBIX_TLS_CIPHERS; Linux only).
  std::string tls_ciphers;
  // The libcurl file loaded at the first request (QORBIX_CURL_LIBRARY;
  // Linux only; the first object's choice holds for the process).
  std::string curl_library;
};

Config ReadConfig();

// The class registry the library registers itself in: the stand-in for
// the system's registry that regsvr's DllRegisterServer writes (Linux).
ClassRegistryPaths ReadRegistryPaths();

// A variable the configuration reads. `documented`: a setting of vandrel's
// README table; the others are for diagnosis or belong to the session.
struct ConfigVariable {
  const char* name;
  bool documented;
};
const std::vector<ConfigVariable>& ConfigVariables();

}  // namespace qorbix

#endif  // QORBIX_CONFIG_H_
