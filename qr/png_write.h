// A one-bit grey image as the bytes of a PNG file. Debian's libpng writes
// it on POSIX (png_write.cpp); the Windows build, which has no libpng,
// writes the few chunks itself with uncompressed deflate blocks
// (png_write_stored.cpp): a QR image is small, and every PNG reader
// takes them.
#ifndef VANDREL_QR_PNG_WRITE_H_
#define VANDREL_QR_PNG_WRITE_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include "qr/layer.h"

namespace vandrel::qr {

// Rows of one bit per pixel, 1 white, most significant bit first.
struct BitImage {
  int pixels = 0;  // across and down
  size_t row_bytes = 0;
  std::vector<uint8_t> bytes;
  uint8_t* Row(int y) { return bytes.data() + static_cast<size_t>(y) * row_bytes; }
  const uint8_t* Row(int y) const { return bytes.data() + static_cast<size_t>(y) * row_bytes; }
};

// The PNG, declaring `per_metre` pixels per metre both ways. Raises
// Exception when it cannot be made.
std::string EncodePng(const BitImage& image, uint32_t per_metre);

}  // namespace vandrel::qr

#endif  // VANDREL_QR_PNG_WRITE_H_
