// Loads the engine library, once per process, from the folder this library
// was loaded from, and makes real objects with it.
#ifndef QORBIX_FRONT_ENGINE_H_
#define QORBIX_FRONT_ENGINE_H_

#include <string>

namespace qorbix {

// The real object of `class_name`, already asked for interface `iid` (one
// reference, the caller's). nullptr, with the reason in *error, when the
// engine cannot be loaded or does not make the object.
void* CreateEngineObject(const char* class_name, const char* iid, std::string* error);

}  // namespace qorbix

#endif  // QORBIX_FRONT_ENGINE_H_
