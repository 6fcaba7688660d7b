#include "run/drawn_qr.h"

#include <cstdlib>
#include <exception>

#include "platform/append_file.h"
#include "platform/whole_file.h"
#include "run/layer.h"

namespace vandrel::run {

namespace {

// More than any QR image, written compressed or not (version 40, stored,
// is under 18 KiB): a larger file is not one of ours.
constexpr size_t kLargestImage = 32 * 1024;

std::string Hex(uint64_t value) {
  std::string text(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4) text[i] = "0123456789ABCDEF"[value & 15];
  return text;
}

bool ReadHex(const std::string& text, uint64_t* value) {
  if (text.size() != 16 || text.find_first_not_of("0123456789ABCDEF") != std::string::npos)
    return false;
  *value = std::strtoull(text.c_str(), nullptr, 16);
  return true;
}

}  // namespace

uint64_t DrawnQrHash(const std::string& bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char b : bytes) hash = (hash ^ b) * 1099511628211ull;
  return hash;
}

// A line that does not read whole (cut short, edited) is passed over.
void DrawnQrImages::Load() {
  loaded_ = true;
  try {
    ForEachLine(Path(), [&](const std::string& line) {
      size_t second = line.rfind(';');
      size_t first = second == std::string::npos || second == 0 ? std::string::npos
                                                                : line.rfind(';', second - 1);
      Hashes hashes;
      if (first == std::string::npos || first == 0 ||
          !ReadHex(line.substr(first + 1, second - first - 1), &hashes.first) ||
          !ReadHex(line.substr(second + 1), &hashes.second))
        return;
      drawn_[line.substr(0, first)] = hashes;
    });
  } catch (const std::exception&) {
    drawn_.clear();  // every image is drawn, as before there was a file
  }
}

bool DrawnQrImages::Stands(const QrImage& image, const std::string& url) {
  if (!loaded_) Load();
  auto it = drawn_.find(image.Name());
  if (it == drawn_.end() || it->second.first != DrawnQrHash(url)) return false;
  try {
    std::string png;
    return ReadWholeFile(image.Path(), kLargestImage, &png) &&
           DrawnQrHash(png) == it->second.second;
  } catch (const std::exception&) {
    return false;
  }
}

void DrawnQrImages::Drew(const QrImage& image, const std::string& url, const std::string& png) {
  if (!loaded_) Load();
  drawn_[image.Name()] = Hashes(DrawnQrHash(url), DrawnQrHash(png));
  changed_ = true;
}

void DrawnQrImages::Save() {
  if (!changed_) return;
  std::string lines;
  for (const auto& entry : drawn_)
    lines += entry.first + ";" + Hex(entry.second.first) + ";" + Hex(entry.second.second) + "\n";
  try {
    WriteWholeFile(Path(), lines);
    changed_ = false;
  } catch (const std::exception&) {
    // The next run draws what this one did not note.
  }
}

}  // namespace vandrel::run
