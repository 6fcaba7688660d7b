// diag's check of the issuer's certificate and key, read where the
// component reads them: present, readable, a pair, of the CUIT given, and
// within their dates.
#ifndef VANDREL_COMMANDS_DIAGNOSIS_ISSUER_FILES_H_
#define VANDREL_COMMANDS_DIAGNOSIS_ISSUER_FILES_H_

#include <ctime>
#include <string>

#include "commands/diagnosis/check_line.h"
#include "run/settings.h"
#include "commands/diagnosis/layer.h"

namespace vandrel::diagnosis {

// `*pair` is set when both files are there, readable and a pair, so that
// the component can sign a login with them (whatever their CUIT or
// dates); `now` is the computer's time.
CheckLine CheckIssuerFiles(const RunSettings& settings, std::time_t now, bool* pair);

// "15/12/2026 09:50" in the computer's local time.
std::string LocalDate(std::time_t when);

}  // namespace vandrel::diagnosis

#endif  // VANDREL_COMMANDS_DIAGNOSIS_ISSUER_FILES_H_
