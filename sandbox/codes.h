// CAE and CAEA codes: 14 random digits that no code given out before has.
#pragma once

#include <string>

#include "store.h"

namespace sbx {

// False when the store failed.
bool fresh_code(Store* store, std::string* code);

}  // namespace sbx
