/*
 * Turns text into a QR symbol, draws its modules into a one-bit image with the quiet zone around
 * them, and hands that to EncodePng with the resolution that gives the printed width.
 */
#include "qr/qr_png.h"

#include <qrencode.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>

#include "platform/exception.h"
#include "qr/png_write.h"
#include "qr/layer.h"

namespace vandrel::qr {

namespace {

using Symbol = std::unique_ptr<QRcode, decltype(&QRcode_free)>;

Symbol Encode(const std::string& text) {
  // libqrencode leaves its reason in errno, so an older value must not show up in the message.
  errno = 0;
  QRcode* code =
      QRcode_encodeData(static_cast<int>(text.size()),
                        reinterpret_cast<const unsigned char*>(text.data()), 0, QR_ECLEVEL_M);
  if (code == nullptr)
    throw Exception("Cannot make a QR code of " + std::to_string(text.size()) + " bytes. " +
                    std::strerror(errno));
  return Symbol(code, QRcode_free);
}

// One pixel row per row of modules, copied to the module's other rows: an
// image is drawn for every CAE, so the per-pixel work counts.
BitImage Draw(const QRcode& code) {
  const int modules = code.width + 2 * kQrQuietModules;
  // Rounded up, so the image reaches the minimum: 21 modules plus 8 quiet make 29, scale (354 +
  // 28) / 29 = 13, and 377 pixels.
  const int scale = (kQrMinPixels + modules - 1) / modules;
  BitImage r;
  r.pixels = modules * scale;
  r.row_bytes = (static_cast<size_t>(r.pixels) + 7) / 8;
  // All white to begin with, quiet zone and padding bits included; only dark modules clear bits
  // below.
  r.bytes.assign(r.row_bytes * r.pixels, 0xFF);
  for (int my = 0; my < code.width; ++my) {
    const int top = (my + kQrQuietModules) * scale;
    uint8_t* row = r.Row(top);
    for (int mx = 0; mx < code.width; ++mx) {
      // Bit 0 of libqrencode's module byte is its colour, 1 for dark; the other bits describe the
      // module's role.
      if (!(code.data[my * code.width + mx] & 1)) continue;
      const int left = (mx + kQrQuietModules) * scale;
      for (int x = left; x < left + scale; ++x)
        row[x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
    }
    for (int y = top + 1; y < top + scale; ++y) std::memcpy(r.Row(y), row, r.row_bytes);
  }
  return r;
}

}  // namespace

std::string QrPng(const std::string& text) {
  Symbol code = Encode(text);
  BitImage image = Draw(*code);
  return EncodePng(image, static_cast<uint32_t>(std::lround(image.pixels / kQrPrintMetres)));
}

}  // namespace vandrel::qr
