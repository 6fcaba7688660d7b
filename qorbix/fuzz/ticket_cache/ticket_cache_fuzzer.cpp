// Fuzz target for the access-ticket file as read back from disk: any bytes
// in the file must give a ticket or none, never a crash, and a ticket that
// loads must come back unchanged after it is stored and loaded again.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>

#include "qorbix/wsaa/ticket_cache.h"
#include "tests/support/fuzz_folder.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

void StoreAndReload(const qorbix::TicketCache& cache, const qorbix::Ticket& t) {
  const std::string file = testing_support::FuzzFolder() + "/again.ta";
  Check(cache.Store(file, t));
  qorbix::Ticket back;
  Check(cache.Load(file, std::numeric_limits<std::time_t>::min(), &back));
  Check(back.token == t.token && back.sign == t.sign && back.expiration == t.expiration &&
        back.expires == t.expires);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int fd = memfd_create("fuzz.ta", 0);
  if (fd < 0) return 0;
  if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return 0;
  }
  const qorbix::TicketCache cache(testing_support::FuzzFolder());
  qorbix::Ticket ticket;
  // The earliest possible now: every ticket that reads is still valid.
  if (cache.Load("/proc/self/fd/" + std::to_string(fd), std::numeric_limits<std::time_t>::min(),
                 &ticket)) {
    Check(!ticket.token.empty() && !ticket.sign.empty());
    StoreAndReload(cache, ticket);
  }
  close(fd);
  return 0;
}
