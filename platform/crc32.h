// CRC-32 as zlib and PNG compute it: the check of the lines vandrel's
// records keep, so that a line a crash cut short is never read.
#ifndef VANDREL_PLATFORM_CRC32_H_
#define VANDREL_PLATFORM_CRC32_H_

#include <cstdint>
#include <cstdio>
#include <string>

namespace platform {

inline uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

// The check as the lines carry it: eight upper-case hex digits.
inline std::string Crc32Hex(const std::string& bytes) {
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(Crc32(bytes)));
  return hex;
}

}  // namespace platform

#endif  // VANDREL_PLATFORM_CRC32_H_
