// The access log: one line per event on standard error. Never pass it a
// token, a sign, a key or a CMS.
#pragma once

namespace sbx {

void log_line(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace sbx
