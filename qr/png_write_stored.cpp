// PNG written by hand: signature, IHDR, pHYs, one IDAT holding a zlib
// stream of stored (uncompressed) deflate blocks, IEND. Nothing in it
// needs a library, which the Windows build lacks.
#include <algorithm>
#include <array>

#include "qr/png_write.h"
#include "qr/layer.h"

namespace vandrel::qr {

namespace {

const std::array<uint32_t, 256>& CrcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t n = 0; n < 256; ++n) {
      uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[n] = c;
    }
    return t;
  }();
  return table;
}

uint32_t Crc(const std::string& bytes) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) c = CrcTable()[(c ^ b) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

uint32_t Adler32(const std::string& bytes) {
  uint32_t a = 1, b = 0;
  for (unsigned char c : bytes) {
    a = (a + c) % 65521;
    b = (b + a) % 65521;
  }
  return (b << 16) | a;
}

void PutBigEndian(std::string* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<char>(v >> shift));
}

void Chunk(std::string* png, const char* type, const std::string& data) {
  PutBigEndian(png, static_cast<uint32_t>(data.size()));
  std::string typed = std::string(type, 4) + data;
  png->append(typed);
  PutBigEndian(png, Crc(typed));
}

// The rows, each behind filter byte 0 (none), as a zlib stream.
std::string Zlib(const BitImage& image) {
  std::string raw;
  for (int y = 0; y < image.pixels; ++y) {
    raw.push_back('\0');
    raw.append(reinterpret_cast<const char*>(image.Row(y)), image.row_bytes);
  }
  std::string z = "\x78\x01";  // deflate, 32 KiB window, no dictionary
  size_t at = 0;
  do {
    const size_t n = std::min<size_t>(raw.size() - at, 65535);
    const bool last = at + n == raw.size();
    z.push_back(last ? '\x01' : '\x00');  // stored block, final or not
    z.push_back(static_cast<char>(n & 0xFF));
    z.push_back(static_cast<char>(n >> 8));
    z.push_back(static_cast<char>(~n & 0xFF));
    z.push_back(static_cast<char>((~n >> 8) & 0xFF));
    z.append(raw, at, n);
    at += n;
  } while (at < raw.size());
  PutBigEndian(&z, Adler32(raw));
  return z;
}

}  // namespace

std::string EncodePng(const BitImage& image, uint32_t per_metre) {
  std::string png = "\x89PNG\r\n\x1a\n";
  std::string header;
  PutBigEndian(&header, static_cast<uint32_t>(image.pixels));
  PutBigEndian(&header, static_cast<uint32_t>(image.pixels));
  header += std::string("\x01\x00\x00\x00\x00", 5);  // 1 bit grey, no interlace
  Chunk(&png, "IHDR", header);
  std::string physical;
  PutBigEndian(&physical, per_metre);
  PutBigEndian(&physical, per_metre);
  physical.push_back('\x01');  // the unit is the metre
  Chunk(&png, "pHYs", physical);
  Chunk(&png, "IDAT", Zlib(image));
  Chunk(&png, "IEND", "");
  return png;
}

}  // namespace vandrel::qr
