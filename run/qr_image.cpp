/*
 * Draws the PNG in memory before writing it, so a failed drawing leaves an earlier image as it
 * was.
 */
#include "run/qr_image.h"

#include "platform/whole_file.h"
#include "qr/qr_png.h"
#include "run/layer.h"

namespace vandrel::run {

std::string QrImage::Write(const std::string& url) const {
  MakeFolder(app_dir_ + "qr");
  std::string png = QrPng(url);
  WriteWholeFile(Path(), png);
  return png;
}

}  // namespace vandrel::run
