// The access log: one line per event on standard error. Never pass it a
// token, a sign, a key or a CMS.
#ifndef VANDREL_SANDBOX_LOG_H_
#define VANDREL_SANDBOX_LOG_H_

namespace sbx {

void log_line(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace sbx

#endif  // VANDREL_SANDBOX_LOG_H_
