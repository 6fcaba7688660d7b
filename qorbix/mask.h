// The exchanged documents are shown to people (debug dumps, support
// tickets), so the credentials inside them are masked: the ticket's token
// and sign, and the signed login request that could buy a new ticket.
#ifndef QORBIX_MASK_H_
#define QORBIX_MASK_H_

#include <string>

namespace qorbix {

constexpr const char* kMasked = "***";

// Replaces the content of every Token, Sign and in0 element (any prefix,
// any case, also when escaped inside another document) with kMasked.
std::string MaskCredentials(const std::string& xml);

}  // namespace qorbix

#endif  // QORBIX_MASK_H_
