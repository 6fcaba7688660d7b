#include "sandbox/log.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include "sandbox/clock.h"

namespace sbx {

void log_line(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // One write per line so that lines from several connections never mix.
  std::string line = "afip-sandbox " + ar_xs_datetime(now_unix()) + " " + text + "\n";
  ssize_t ignored = ::write(2, line.data(), line.size());
  (void)ignored;
}

}  // namespace sbx
