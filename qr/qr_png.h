// QR codes as PNG images, for printing on paper and reading with a phone.
// The symbol comes from Debian's libqrencode and the file from libpng: an
// encoder of our own would be one more thing to get wrong.
#ifndef VANDREL_QR_QR_PNG_H_
#define VANDREL_QR_QR_PNG_H_

#include <string>
#include "qr/layer.h"

namespace vandrel::qr {

// The quiet zone a reader needs around the symbol, in modules.
constexpr int kQrQuietModules = 4;
// The image is at least this many pixels across (3 cm at 300 dpi)...
constexpr int kQrMinPixels = 354;
// ...and declares the resolution at which it prints this wide.
constexpr double kQrPrintMetres = 0.03;

// A PNG of the QR code holding `text` (8-bit mode, error correction level
// M, the smallest version that holds it): black modules on white, the
// quiet zone included, one bit per pixel, each module a square of whole
// pixels. Raises Exception when the text does not fit in a QR code or the
// image cannot be made.
std::string QrPng(const std::string& text);

}  // namespace vandrel::qr

#endif  // VANDREL_QR_QR_PNG_H_
