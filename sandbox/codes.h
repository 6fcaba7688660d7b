// CAE and CAEA codes: 14 random digits that no code given out before has.
#ifndef VANDREL_SANDBOX_CODES_H_
#define VANDREL_SANDBOX_CODES_H_

#include <string>

#include "sandbox/store.h"

namespace sbx {

// False when the store failed.
bool fresh_code(Store* store, std::string* code);

}  // namespace sbx

#endif  // VANDREL_SANDBOX_CODES_H_
