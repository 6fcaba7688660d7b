// Where "certificado.crt" and "clave.key" are found: callers pass bare names
// and expect the files beside the program, as the shop installed them.
#ifndef QORBIX_FILE_LOOKUP_H_
#define QORBIX_FILE_LOOKUP_H_

#include <string>

namespace qorbix {

// An absolute name stays as it is. A relative one is looked up in the
// current folder, then in the running program's folder; when neither has
// it, the current folder's name is returned so the error names it.
std::string ResolveFile(const std::string& name);

// The running program's folder, "" when it cannot be told.
std::string ProgramFolder();

}  // namespace qorbix

#endif  // QORBIX_FILE_LOOKUP_H_
