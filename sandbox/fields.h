// Reads the typed fields of a WSFEv1 request as ASP.NET would: a missing
// element takes its type's default, a present one must parse or the whole
// request is refused ("Server was unable to read request").
#ifndef VANDREL_SANDBOX_FIELDS_H_
#define VANDREL_SANDBOX_FIELDS_H_

#include <pugixml.hpp>

#include <string>

namespace sbx {

extern const char kFev1Ns[];

// Money as whole cents, exact.
struct Amount {
  long long cents = 0;
  bool extra_decimals = false;  // had non-zero digits past the second decimal
};

class FieldReader {
 public:
  // `ns`: the service's namespace (WSFEv1's unless told).
  explicit FieldReader(pugi::xml_node parent, const char* ns = kFev1Ns)
      : parent_(parent), ns_(ns) {}

  bool has(const char* name) const;
  long long integer(const char* name);
  Amount amount(const char* name);
  double real(const char* name);
  std::string text(const char* name);  // "" when missing

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

 private:
  pugi::xml_node field(const char* name) const;
  void fail(const char* name, const std::string& value);

  pugi::xml_node parent_;
  const char* ns_;
  std::string error_;
};

bool parse_amount(const std::string& text, Amount* out);

// "1234.50" for 123450 cents.
std::string format_amount(long long cents);

}  // namespace sbx

#endif  // VANDREL_SANDBOX_FIELDS_H_
