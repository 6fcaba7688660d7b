// A voucher's QR image in the program's folder: qr/<name>.png, written
// whole (a temporary file, then renamed), its folder made when missing.
#ifndef VANDREL_RUN_QR_IMAGE_H_
#define VANDREL_RUN_QR_IMAGE_H_

#include <string>

#include "sale/afip_qr.h"
#include "run/layer.h"

namespace vandrel::run {

class QrImage {
 public:
  QrImage(const std::string& app_dir, const AfipQr& qr)
      : app_dir_(app_dir), name_(AfipQrImageName(qr.issuer_cuit, qr.voucher)) {}

  // Relative to the program's folder, as the rows name it.
  const std::string& Name() const { return name_; }
  std::string Path() const { return app_dir_ + name_; }
  // Draws `url` and returns the bytes written; raises when the image
  // cannot be drawn or written.
  std::string Write(const std::string& url) const;

 private:
  std::string app_dir_;
  std::string name_;
};

}  // namespace vandrel::run

#endif  // VANDREL_RUN_QR_IMAGE_H_
