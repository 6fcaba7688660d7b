// The names the registration tool works with on Windows: paths with "\",
// the component's DLL beside the programs and Windows' own registration
// tool in the system folder.
#include "registrar/registration.h"
#include "registrar/layer.h"

namespace registrar {

const char kPathDelim = '\\';
const char kComponentFile[] = "qorbix.dll";
const char kRegsvrFile[] = "Regsvr32.exe";

}  // namespace registrar
