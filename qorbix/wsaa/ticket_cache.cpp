/*
 * Keeps each access ticket in a small text file named by a hash of what the ticket belongs to.
 * FileFor gives the path, which the caller then passes to Load, Store or Forget. Store writes a
 * header line and three name=value lines; Load reads them back and refuses a file with another
 * header, a missing value or too little time left.
 */
#include "qorbix/wsaa/ticket_cache.h"

#include <map>
#include <sstream>

#include "qorbix/credentials/credentials.h"
#include "qorbix/utf8_files.h"
#include "qorbix/iso_time.h"
#include "qorbix/credentials/private_files.h"

namespace qorbix {
namespace {

const char* kHeader = "qorbix-ticket 1";

// Values stay on one line whatever the server put in them.
std::string Escape(const std::string& v) {
  std::string out;
  for (char c : v) {
    // The percent sign is escaped as well; otherwise a value holding the literal text "%0A" would
    // come back as a line break.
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
    // Only the three codes Escape writes are decoded; any other percent sign, or one too near the
    // end, is kept as it is.
    if (v[i] == '%' && i + 2 < v.size()) {
      std::string code = v.substr(i + 1, 2);
      if (code == "25") {
        out += '%';
        i += 2;
        continue;
      }
      if (code == "0A") {
        out += '\n';
        i += 2;
        continue;
      }
      if (code == "0D") {
        out += '\r';
        i += 2;
        continue;
      }
    }
    out += v[i];
  }
  return out;
}

}  // namespace

TicketCache::TicketCache(std::string folder) : folder_(std::move(folder)) {}

std::string TicketCache::FileFor(const std::string& fingerprint, const std::string& service,
                                 const std::string& endpoint) const {
  return folder_ + kPathSeparator + Sha256Hex(fingerprint + "\n" + service + "\n" + endpoint) +
         ".ta";
}

bool TicketCache::MakeFolder() const {
  // An existing folder of ours is narrowed to the owner too, since it
  // will hold live credentials.
  return MakePrivateFolder(folder_);
}

bool TicketCache::Load(const std::string& file, std::time_t now, Ticket* ticket,
                       std::time_t margin) const {
  std::string text;
  if (!ReadSmallFile(file, &text)) return false;
  std::istringstream in(text);
  std::string line;
  if (!in || !std::getline(in, line) || line != kHeader) return false;
  std::map<std::string, std::string> values;
  while (std::getline(in, line)) {
    // Splits at the first "=", so base64 padding survives: "sign=abc==" gives the value "abc==".
    size_t eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = Unescape(line.substr(eq + 1));
  }
  Ticket t;
  t.token = values["token"];
  t.sign = values["sign"];
  t.expiration = values["expiration"];
  if (t.token.empty() || t.sign.empty() || !ParseIsoTime(t.expiration, &t.expires)) return false;
  // With the default margin, a ticket that expires at 12:00:00 is refused from 11:50:00 on.
  // `*ticket` is written only after this check, so a refusal leaves it unchanged.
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
  return ReplacePrivateFile(file, text.str());
}

void TicketCache::Forget(const std::string& file) const { RemoveFile(file); }

}  // namespace qorbix
