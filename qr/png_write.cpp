#include "qr/png_write.h"

#include <png.h>

#include <cstdio>

#include "platform/exception.h"
#include "qr/layer.h"

namespace vandrel::qr {

namespace {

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

void Flush(png_structp) {}

void OnError(png_structp png, png_const_charp message) {
  Sink* sink = static_cast<Sink*>(png_get_error_ptr(png));
  std::snprintf(sink->error, sizeof sink->error, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

// libpng reports a failure by a long jump back into this frame, so it holds
// nothing that needs destroying, and nothing set after setjmp is read
// after the jump.
bool WritePng(const BitImage& image, uint32_t per_metre, Sink* sink) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, sink, OnError, OnWarning);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, sink, Append, Flush);
  png_set_IHDR(png, info, image.pixels, image.pixels, 1, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_pHYs(png, info, per_metre, per_metre, PNG_RESOLUTION_METER);
  png_write_info(png, info);
  for (int y = 0; y < image.pixels; ++y) png_write_row(png, image.Row(y));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string EncodePng(const BitImage& image, uint32_t per_metre) {
  Sink sink;
  if (!WritePng(image, per_metre, &sink) || sink.full)
    throw Exception(std::string("Cannot make a PNG image. ") +
                    (sink.full ? "Out of memory." : sink.error));
  return std::move(sink.bytes);
}

}  // namespace vandrel::qr
