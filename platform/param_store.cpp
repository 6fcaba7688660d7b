/*
 * Searches the entries one by one, so their order is kept and a lookup takes time in proportion to
 * their number.
 */
#include "platform/param_store.h"

#include <strings.h>

namespace platform {

int ParamStore::IndexOf(const std::string& name) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (strcasecmp(entries_[i].first.c_str(), name.c_str()) == 0) return static_cast<int>(i);
  return -1;
}

void ParamStore::Set(const std::string& name, const std::string& value) {
  int i = IndexOf(name);
  if (value.empty()) {
    if (i >= 0) entries_.erase(entries_.begin() + i);
  } else if (i >= 0) {
    // Only the value changes: after Set("Foo", "1") and Set("FOO", "2") the entry is still named
    // Foo.
    entries_[i].second = value;
  } else {
    entries_.emplace_back(name, value);
  }
}

std::string ParamStore::Get(const std::string& name) const {
  int i = IndexOf(name);
  return i >= 0 ? entries_[i].second : std::string();
}

}  // namespace platform
