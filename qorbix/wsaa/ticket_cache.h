// Access tickets kept between runs. WSAA refuses a second login while a
// ticket is valid, and vandrel starts once per command, so the ticket must
// outlive the process. One owner-only file per (certificate, service,
// endpoint), replaced atomically.
#ifndef QORBIX_WSAA_TICKET_CACHE_H_
#define QORBIX_WSAA_TICKET_CACHE_H_

#include <ctime>
#include <string>

#include "qorbix/wsaa/wsaa_messages.h"

namespace qorbix {

// A ticket is reused until this long before it expires.
constexpr std::time_t kTicketMargin = 10 * 60;

class TicketCache {
 public:
  // The folder the configuration names (Config::ticket_folder).
  explicit TicketCache(std::string folder);

  // The file that holds the ticket of this certificate, service and
  // endpoint.
  std::string FileFor(const std::string& fingerprint, const std::string& service,
                      const std::string& endpoint) const;

  // True with the ticket when the file holds one still good at `now` for
  // more than `margin` seconds.
  bool Load(const std::string& file, std::time_t now, Ticket* ticket,
            std::time_t margin = kTicketMargin) const;

  // Writes the ticket owner-only; false (and nothing half-written) when the
  // folder cannot be made or written.
  bool Store(const std::string& file, const Ticket& ticket) const;

  // Forgets a ticket that the service no longer accepts.
  void Forget(const std::string& file) const;

  const std::string& folder() const { return folder_; }

 private:
  bool MakeFolder() const;
  std::string folder_;
};

}  // namespace qorbix

#endif  // QORBIX_WSAA_TICKET_CACHE_H_
