/*
 * Draws 14-digit codes at random and asks the store about each, until one is not taken or the
 * store fails. The first digit is 1 to 9, so a code never starts with zero.
 */
#include "sandbox/codes.h"

#include <openssl/rand.h>

namespace sbx {
namespace {

std::string random_code() {
  unsigned char r[14];
  RAND_bytes(r, sizeof r);
  std::string code;
  code += static_cast<char>('1' + r[0] % 9);
  for (size_t i = 1; i < sizeof r; ++i) code += static_cast<char>('0' + r[i] % 10);
  return code;
}

}  // namespace

bool fresh_code(Store* store, std::string* code) {
  bool taken = true;
  while (taken) {
    *code = random_code();
    if (!store->cae_taken(*code, &taken)) return false;
  }
  return true;
}

}  // namespace sbx
