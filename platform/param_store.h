// An ordered, case-insensitive name/value store: entries keep the order in
// which their names were first stored, an empty value removes its entry.
#ifndef VANDREL_PLATFORM_PARAM_STORE_H_
#define VANDREL_PLATFORM_PARAM_STORE_H_

#include <string>
#include <utility>
#include <vector>

namespace platform {

class ParamStore {
 public:
  void Set(const std::string& name, const std::string& value);
  // "" for an absent name.
  std::string Get(const std::string& name) const;
  size_t Count() const { return entries_.size(); }
  const std::pair<std::string, std::string>& At(size_t i) const { return entries_[i]; }

 private:
  int IndexOf(const std::string& name) const;
  std::vector<std::pair<std::string, std::string>> entries_;
};

}  // namespace platform

#endif  // VANDREL_PLATFORM_PARAM_STORE_H_
