// CRC-32 as zlib and PNG compute it: the check of the lines vandrel's
// records keep, so that a line a crash cut short is never read.
#ifndef VANDREL_PLATFORM_CRC32_H_
#define VANDREL_PLATFORM_CRC32_H_

#include <cstdint>
#include <string>

inline uint32_t Crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return crc ^ 0xFFFFFFFFu;
}

#endif  // VANDREL_PLATFORM_CRC32_H_
