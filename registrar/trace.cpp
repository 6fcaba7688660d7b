/*
 * Prints one flushed line per call, only when the variable is exactly "1"; it is read afresh each
 * time.
 */
#include "registrar/trace.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "registrar/layer.h"

namespace registrar {

void Trace(const char* what, const std::string& text) {
  const char* trace = std::getenv("VANDREL_REGISTRAR_TRACE");
  if (trace == nullptr || std::strcmp(trace, "1") != 0) return;
  std::printf("%s: %s\n", what, text.c_str());
  std::fflush(stdout);
}

}  // namespace registrar
