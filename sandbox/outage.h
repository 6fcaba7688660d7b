// Switches that make AFIP unreachable, as an outage looks to a client:
// with "all", WSAA and WSFEv1 refuse every new connection (nothing listens
// on the port, which stays held) and reset the connections already open at
// their next request; with an operation's name, each request for it has its
// connection reset (TCP RST, no TLS close) before it is processed.
//
// What is unreachable is read from DIR/unreachable, one name a line, so a
// test can change it while the sandbox runs; --unreachable writes that file
// at start, and a start without it removes the file.
#ifndef VANDREL_SANDBOX_OUTAGE_H_
#define VANDREL_SANDBOX_OUTAGE_H_

#include <string>
#include <vector>

namespace sbx {

class Outage {
 public:
  explicit Outage(std::string state_dir);

  // Writes (or, when empty, removes) the file. False on failure.
  bool reset_to(const std::vector<std::string>& names, std::string* error) const;

  bool all() const;
  // True when requests for `operation` are cut off (by name or by "all").
  bool covers(const std::string& operation) const;

 private:
  std::vector<std::string> names() const;

  std::string file_;
};

}  // namespace sbx

#endif  // VANDREL_SANDBOX_OUTAGE_H_
