// QR images read back independently: zbarimg decodes them, libpng's
// reader gives their pixels, and the symbol's size for a text tells the
// error correction level from the published capacity tables.
#include "qr/qr_png.h"

#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/exception.h"

using namespace vandrel::qr;

namespace {

// The text zbarimg reads in the image.
std::string Decode(const std::string& png) {
  char path[] = "/tmp/qr_png_test_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0 || write(fd, png.data(), png.size()) != static_cast<ssize_t>(png.size()))
    return "(cannot write)";
  close(fd);
  std::string text;
  FILE* scan = popen(("zbarimg --quiet --raw " + std::string(path) + " 2>/dev/null").c_str(), "r");
  char buf[4096];
  for (size_t n; scan != nullptr && (n = fread(buf, 1, sizeof buf, scan)) > 0;) text.append(buf, n);
  if (scan != nullptr) pclose(scan);
  unlink(path);
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

struct Pixels {
  int size = 0;
  std::vector<unsigned char> gray;  // 0 black, 255 white
  bool Dark(int x, int y) const { return gray[static_cast<size_t>(y) * size + x] < 128; }
};

Pixels Read(const std::string& png) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  Pixels p;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return p;
  image.format = PNG_FORMAT_GRAY;
  p.gray.resize(PNG_IMAGE_SIZE(image));
  if (image.width == image.height &&
      png_image_finish_read(&image, nullptr, p.gray.data(), 0, nullptr))
    p.size = static_cast<int>(image.width);
  return p;
}

// The pixels per metre the pHYs chunk declares; 0 when it is missing.
unsigned PixelsPerMetre(const std::string& png) {
  for (size_t at = 8; at + 12 <= png.size();) {
    auto u32 = [&](size_t i) {
      return (static_cast<unsigned>(static_cast<unsigned char>(png[i])) << 24) |
             (static_cast<unsigned char>(png[i + 1]) << 16) |
             (static_cast<unsigned char>(png[i + 2]) << 8) | static_cast<unsigned char>(png[i + 3]);
    };
    unsigned length = u32(at);
    if (png.compare(at + 4, 4, "pHYs") == 0 && length == 9 && png[at + 16] == 1) return u32(at + 8);
    at += 12 + length;
  }
  return 0;
}

// The symbol's modules across, its quiet zone and pixels per module, from
// the top-left finder pattern: a dark run of seven modules.
struct Layout {
  int scale = 0;
  int quiet = 0;    // modules
  int modules = 0;  // of the symbol alone
};

Layout Measure(const Pixels& p) {
  Layout l;
  int top = 0;
  while (top < p.size && !p.Dark(top, top)) ++top;
  int run = 0;
  while (top + run < p.size && p.Dark(top + run, top)) ++run;
  if (run % 7 != 0 || run == 0) return l;
  l.scale = run / 7;
  l.quiet = top / l.scale;
  l.modules = p.size / l.scale - 2 * l.quiet;
  return l;
}

std::string Url(size_t length) {
  std::string text = "https://www.afip.gob.ar/fe/qr/?p=";
  while (text.size() < length) text += "eyJ2ZXIiOjEsImZlY2hh"[text.size() % 20];
  return text;
}

TEST(QrPngTest, DecodesToTheText) {
  for (const std::string& text :
       {std::string("https://www.afip.gob.ar/fe/qr/?p=e30="), Url(330), Url(1200)}) {
    EXPECT_EQ(Decode(QrPng(text)), text) << text.size();
  }
}

// Errors corrected at level M: 251 bytes are the most a version 11 symbol
// (61 modules) holds at M; L would still fit 252 in it, Q and H not 251.
TEST(QrPngTest, ErrorCorrectionLevelM) {
  EXPECT_EQ(Measure(Read(QrPng(Url(251)))).modules, 61);
  EXPECT_EQ(Measure(Read(QrPng(Url(252)))).modules, 65);
}

// A quiet zone of four modules, whole pixels per module, at least 3 cm at
// 300 dpi, and declared to print at 3 cm.
TEST(QrPngTest, PrintsAtThreeCentimetresWithItsQuietZone) {
  for (size_t length : {40u, 330u, 2000u}) {
    std::string png = QrPng(Url(length));
    Pixels pixels = Read(png);
    Layout layout = Measure(pixels);
    ASSERT_GT(layout.scale, 0) << length;
    EXPECT_EQ(layout.quiet, kQrQuietModules) << length;
    EXPECT_EQ(pixels.size % layout.scale, 0) << length;
    EXPECT_GE(pixels.size, kQrMinPixels) << length;
    EXPECT_NEAR(pixels.size / static_cast<double>(PixelsPerMetre(png)), 0.03, 0.0003) << length;
  }
}

TEST(QrPngTest, TextBeyondAnySymbolIsRefused) {
  EXPECT_THROW(QrPng(Url(2332)), Exception);  // version 40 at M holds 2331 bytes
}

}  // namespace
