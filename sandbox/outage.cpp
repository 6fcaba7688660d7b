/*
 * Keeps the list of unreachable names in a text file under the state directory rather than in
 * memory, so an edit to the file counts from the next question on. reset_to replaces or removes
 * the file, while all and covers read it again through names.
 */
#include "sandbox/outage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "sandbox/log.h"
#include "sandbox/options.h"

namespace sbx {

Outage::Outage(std::string state_dir) : file_(state_dir + "/unreachable") {}

bool Outage::reset_to(const std::vector<std::string>& names, std::string* error) const {
  if (names.empty()) {
    // ENOENT is success: the file is already gone.
    if (std::remove(file_.c_str()) == 0 || errno == ENOENT) return true;
    *error = "cannot remove " + file_ + ": " + std::strerror(errno);
    return false;
  }
  // Written aside and renamed into place, so a reader in between does not meet a half-written
  // list.
  const std::string tmp = file_ + ".tmp";
  {
    std::ofstream out(tmp, std::ios::trunc);
    for (const std::string& n : names) out << n << "\n";
    if (!out.flush()) {
      *error = "cannot write " + tmp;
      return false;
    }
  }
  if (std::rename(tmp.c_str(), file_.c_str()) != 0) {
    *error = "cannot write " + file_ + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

// Read afresh on every question: a few bytes, next to a TLS handshake.
std::vector<std::string> Outage::names() const {
  std::vector<std::string> out;
  std::ifstream in(file_);
  std::string line;
  while (std::getline(in, line)) {
    // Cuts trailing blanks and the CR of a CRLF file.
    const size_t end = line.find_last_not_of(" \t\r");
    line = end == std::string::npos ? "" : line.substr(0, end + 1);
    if (is_unreachable_name(line)) out.push_back(line);
  }
  return out;
}

bool Outage::all() const {
  for (const std::string& n : names())
    if (n == "all") return true;
  return false;
}

bool Outage::covers(const std::string& operation) const {
  for (const std::string& n : names())
    if (n == "all" || n == operation) return true;
  return false;
}

}  // namespace sbx
