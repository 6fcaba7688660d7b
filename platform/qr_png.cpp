/*
 * Turns text into a QR code and that into a one-bit grey PNG held in memory. QrPng runs the steps
 * in order: Encode gets the symbol from libqrencode, Draw scales it into a Raster, and WritePng
 * hands the rows to libpng, whose callbacks collect the output and the error text in a Sink. A
 * failure at either library comes out of QrPng as an Exception.
 */
#include "platform/qr_png.h"

#include <png.h>
#include <qrencode.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/exception.h"

namespace {

using Symbol = std::unique_ptr<QRcode, decltype(&QRcode_free)>;

Symbol Encode(const std::string& text) {
  // Cleared first, so that the text in the exception comes from this call and not an earlier one.
  errno = 0;
  QRcode* code = QRcode_encodeData(static_cast<int>(text.size()),
                                   reinterpret_cast<const unsigned char*>(text.data()),
                                   0, QR_ECLEVEL_M);
  if (code == nullptr)
    throw Exception("Cannot make a QR code of " + std::to_string(text.size()) +
                    " bytes. " + std::strerror(errno));
  return Symbol(code, QRcode_free);
}

// The image as PNG rows of one bit per pixel, 1 white, most significant
// bit first.
struct Raster {
  int pixels = 0;  // across and down
  size_t row_bytes = 0;
  std::vector<png_byte> bytes;
  png_bytep Row(int y) { return bytes.data() + static_cast<size_t>(y) * row_bytes; }
};

Raster Draw(const QRcode& code) {
  const int modules = code.width + 2 * kQrQuietModules;
  // Rounded up to a whole scale, so the side is never below kQrMinPixels: with a minimum of 300
  // and 29 modules, 328 / 29 gives 11 and a side of 319.
  const int scale = (kQrMinPixels + modules - 1) / modules;
  Raster r;
  r.pixels = modules * scale;
  r.row_bytes = (static_cast<size_t>(r.pixels) + 7) / 8;
  // All white to begin with: the quiet zone and the spare bits ending a row need no drawing, and
  // the loops only clear dark pixels.
  r.bytes.assign(r.row_bytes * r.pixels, 0xFF);
  for (int y = 0; y < r.pixels; ++y) {
    int my = y / scale - kQrQuietModules;
    if (my < 0 || my >= code.width) continue;
    for (int x = 0; x < r.pixels; ++x) {
      int mx = x / scale - kQrQuietModules;
      // Bit 0 of a libqrencode module is its colour; the other bits tell its role and must be
      // masked off.
      bool dark = mx >= 0 && mx < code.width && (code.data[my * code.width + mx] & 1);
      // Pixel 10 is in byte 1 under the mask 0x80 >> 2, 0x20.
      if (dark) r.Row(y)[x / 8] &= static_cast<png_byte>(~(0x80 >> (x % 8)));
    }
  }
  return r;
}

// Where libpng's output goes; an append that fails is noted, not thrown
// through libpng's C frames.
struct Sink {
  std::string bytes;
  bool full = false;
  char error[160] = "";
};

void Append(png_structp png, png_bytep data, png_size_t length) {
  Sink* sink = static_cast<Sink*>(png_get_io_ptr(png));
  if (sink->full) return;
  try {
    sink->bytes.append(reinterpret_cast<const char*>(data), length);
  } catch (...) {
    sink->full = true;
  }
}

// Must exist though it does nothing: given null, libpng would flush the Sink as if it were a FILE.
void Flush(png_structp) {}

void OnError(png_structp png, png_const_charp message) {
  Sink* sink = static_cast<Sink*>(png_get_error_ptr(png));
  std::snprintf(sink->error, sizeof sink->error, "%s", message);
  // libpng does not allow an error handler to return.
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// libpng reports a failure by a long jump back into this frame, so it holds
// nothing that needs destroying, and nothing set after setjmp is read
// after the jump.
bool WritePng(Raster& raster, Sink* sink) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, OnError, OnWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  // From here on an error in a libpng call below lands in this branch, which frees both
  // structures.
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, sink, Append, Flush);
  png_set_IHDR(png, info, raster.pixels, raster.pixels, 1, PNG_COLOR_TYPE_GRAY,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // The density follows the pixel count, so the image prints kQrPrintMetres wide whatever its
  // scale.
  auto per_metre = static_cast<png_uint_32>(std::lround(raster.pixels / kQrPrintMetres));
  png_set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  for (int y = 0; y < raster.pixels; ++y) png_write_row(png, raster.Row(y));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string QrPng(const std::string& text) {
  Symbol code = Encode(text);
  Raster raster = Draw(*code);
  Sink sink;
  // A full sink is tested apart, since Append lets libpng carry on and WritePng may still return
  // true.
  if (!WritePng(raster, &sink) || sink.full)
    throw Exception(std::string("Cannot make a PNG image. ") +
                    (sink.full ? "Out of memory." : sink.error));
  return std::move(sink.bytes);
}
