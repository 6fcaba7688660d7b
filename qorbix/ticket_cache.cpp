/*
 * Keeps login tickets on disk between runs, one small text file for each mix of fingerprint,
 * service and endpoint. FileFor names the file, and that path is then handed to Load, Store or
 * Forget. A file that is missing, malformed or near expiry is simply a miss, so the caller must be
 * ready to get a new ticket. Store swaps the finished file in, so a reader sees the old ticket or
 * the new one, not half of one.
 */
#include "qorbix/ticket_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "qorbix/credentials.h"
#include "qorbix/iso_time.h"

namespace qorbix {
namespace {

const char* kHeader = "qorbix-ticket 1";

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr ? v : "";
}

// write may take only part of the data, so this goes on from done, and tries again after a signal.
// A return of 0 counts as failure, or the loop might not end.
bool WriteAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

// Values stay on one line whatever the server put in them.
std::string Escape(const std::string& v) {
  std::string out;
  for (char c : v) {
    // The percent sign is escaped too, or a value that already held %0A would come back as a line
    // break; it is stored as %250A instead.
    if (c == '%') out += "%25";
    else if (c == '\n') out += "%0A";
    else if (c == '\r') out += "%0D";
    else out += c;
  }
  return out;
}

std::string Unescape(const std::string& v) {
  std::string out;
  for (size_t i = 0; i < v.size(); ++i) {
    if (v[i] == '%' && i + 2 < v.size()) {
      std::string code = v.substr(i + 1, 2);
      if (code == "25") { out += '%'; i += 2; continue; }
      if (code == "0A") { out += '\n'; i += 2; continue; }
      if (code == "0D") { out += '\r'; i += 2; continue; }
    }
    out += v[i];
  }
  return out;
}

}  // namespace

TicketCache::TicketCache(std::string folder) : folder_(std::move(folder)) {
  if (folder_.empty()) folder_ = DefaultFolder();
}

std::string TicketCache::DefaultFolder() {
  std::string configured = Env("QORBIX_TA_CACHE");
  if (!configured.empty()) return configured;
  std::string base = Env("XDG_CACHE_HOME");
  if (base.empty()) base = Env("HOME") + "/.cache";
  return base + "/qorbix";
}

std::string TicketCache::FileFor(const std::string& fingerprint,
                                 const std::string& service,
                                 const std::string& endpoint) const {
  // The line breaks keep the parts apart, so ab with c and a with bc hash differently. The hash
  // gives a fixed-length name without the slashes of an endpoint.
  return folder_ + "/" +
         Sha256Hex(fingerprint + "\n" + service + "\n" + endpoint) + ".ta";
}

bool TicketCache::MakeFolder() const {
  // Every missing level is made owner-only; an existing folder of ours is
  // narrowed to the owner, since it will hold live credentials.
  for (size_t at = 1; at <= folder_.size(); ++at) {
    // at starts at 1 to skip the root slash: /a/b is made as /a, then /a/b.
    if (at != folder_.size() && folder_[at] != '/') continue;
    std::string level = folder_.substr(0, at);
    if (mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  // mkdir also reports EEXIST for a plain file, so the last level is checked to be a folder.
  struct stat st;
  if (stat(folder_.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  if ((st.st_mode & 077) != 0 && st.st_uid == geteuid())
    chmod(folder_.c_str(), 0700);
  return true;
}

bool TicketCache::Load(const std::string& file, std::time_t now,
                       Ticket* ticket, std::time_t margin) const {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line) || line != kHeader) return false;
  std::map<std::string, std::string> values;
  while (std::getline(in, line)) {
    // Split at the first = only, so a value may hold = itself, as base64 padding does.
    size_t eq = line.find('=');
    if (eq != std::string::npos)
      values[line.substr(0, eq)] = Unescape(line.substr(eq + 1));
  }
  Ticket t;
  t.token = values["token"];
  t.sign = values["sign"];
  t.expiration = values["expiration"];
  if (t.token.empty() || t.sign.empty() ||
      !ParseIsoTime(t.expiration, &t.expires))
    return false;
  // With expires at 1000 and a margin of 60, 939 still loads and 940 does not. *ticket is left
  // untouched on every false return.
  if (now >= t.expires - margin) return false;
  *ticket = t;
  return true;
}

bool TicketCache::Store(const std::string& file, const Ticket& ticket) const {
  if (!MakeFolder()) return false;
  std::ostringstream text;
  text << kHeader << "\n"
       << "token=" << Escape(ticket.token) << "\n"
       << "sign=" << Escape(ticket.sign) << "\n"
       << "expiration=" << Escape(ticket.expiration) << "\n";
  // Made beside the final file, because rename cannot cross file systems.
  std::string temp = file + ".XXXXXX";
  int fd = mkstemp(&temp[0]);  // created 0600
  if (fd < 0) return false;
  // fsync comes before rename, or a crash could leave the final name on a file whose data never
  // reached the disk.
  bool ok = WriteAll(fd, text.str()) && fsync(fd) == 0;
  // close stands first in the test so that it runs even when writing failed.
  ok = close(fd) == 0 && ok;
  if (ok) ok = rename(temp.c_str(), file.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

void TicketCache::Forget(const std::string& file) const {
  unlink(file.c_str());
}

}  // namespace qorbix
