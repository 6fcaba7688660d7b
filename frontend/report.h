// Outcome reporting: the console line, the result file, the voucher's rows
// in fact_e and, in debug mode, the last exchange with AFIP.
#ifndef VANDREL_FRONTEND_REPORT_H_
#define VANDREL_FRONTEND_REPORT_H_

#include <cstdint>
#include <string>
#include <vector>

void ReportError(int32_t tipo, int32_t pos, int32_t nro,
                 const std::string& message);
void ReportCae(int32_t tipo, int32_t pos, int32_t nro, const std::string& cae,
               const std::string& due);
void WriteErrorResultFile(const std::string& code,
                          const std::string& description);
void WriteCaeResultFile(const std::string& cae, const std::string& due);
void DumpExchange();

// Writes `lines` (UTF-8, each followed by CR LF) to `path` in the ANSI code
// page, replacing the whole file. Raises EInOutError on failure.
void WriteAnsiLines(const std::string& path,
                    const std::vector<std::string>& lines);

// One line to standard output.
void ConsoleWriteLine(const std::string& text);

#endif  // VANDREL_FRONTEND_REPORT_H_
