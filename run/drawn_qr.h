// What the program's QR images were drawn from: vandrel-qr.index in the
// program's folder (qr/ holds the images alone), a line per image:
// "<name>;<hash of the URL>;<hash of the PNG>". An image
// whose bytes still hash as the line says was drawn from a URL of that
// hash, so a run that would draw the same URL again leaves it as it is:
// drawing is most of what confirming an old voucher costs. The file is
// only a shortcut: a missing, stale or damaged one costs a drawing, never
// a wrong image, since the image's bytes are read and checked each time.
#ifndef VANDREL_RUN_DRAWN_QR_H_
#define VANDREL_RUN_DRAWN_QR_H_

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "run/qr_image.h"
#include "run/layer.h"

namespace vandrel::run {

// FNV-1a, 64 bits: enough to tell a changed image or URL from the one
// drawn, which is all it is asked.
uint64_t DrawnQrHash(const std::string& bytes);

class DrawnQrImages {
 public:
  // `app_dir` (the program's folder, with its separator) is read at each
  // use: it is known only after the reporter exists.
  explicit DrawnQrImages(const std::string& app_dir) : app_dir_(app_dir) {}

  std::string Path() const { return app_dir_ + "vandrel-qr.index"; }

  // True when `image` is on the disk as drawing `url` would write it.
  // Never raises: what cannot be read is drawn again.
  bool Stands(const QrImage& image, const std::string& url);
  // `png`, drawn from `url`, is now the image's file.
  void Drew(const QrImage& image, const std::string& url, const std::string& png);
  // Writes the lines when a drawing added any; never raises.
  void Save();

 private:
  using Hashes = std::pair<uint64_t, uint64_t>;  // the URL's, the PNG's
  void Load();

  const std::string& app_dir_;
  bool loaded_ = false;
  bool changed_ = false;
  std::map<std::string, Hashes> drawn_;
};

}  // namespace vandrel::run

#endif  // VANDREL_RUN_DRAWN_QR_H_
