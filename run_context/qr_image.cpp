/*
 * Creates the qr folder before writing the URL's QrPng output to Path().
 */
#include "run_context/qr_image.h"

#include "platform/whole_file.h"
#include "qr/qr_png.h"

void QrImage::Write(const std::string& url) const {
  MakeFolder(app_dir_ + "qr");
  WriteWholeFile(Path(), QrPng(url));
}
