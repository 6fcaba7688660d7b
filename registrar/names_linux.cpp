// The names the registration tool works with here: paths with "/", our
// component library and our `regsvr`, both beside the programs.
#include "registrar/registration.h"
#include "registrar/layer.h"

namespace registrar {

const char kPathDelim = '/';
const char kComponentFile[] = "libqorbix.so";
const char kRegsvrFile[] = "regsvr";

}  // namespace registrar
