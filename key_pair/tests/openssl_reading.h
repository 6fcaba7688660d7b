// What the tests ask OpenSSL about a key or a request, as an independent
// reader of what both builds write.
#ifndef VANDREL_KEY_PAIR_TESTS_OPENSSL_READING_H_
#define VANDREL_KEY_PAIR_TESTS_OPENSSL_READING_H_

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <memory>
#include <string>

struct PkeyFree {
  void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;
struct ReqFree {
  void operator()(X509_REQ* r) const { X509_REQ_free(r); }
};
using Req = std::unique_ptr<X509_REQ, ReqFree>;

Pkey NewRsaKey(unsigned bits);
Pkey PrivateKeyOfPem(const std::string& pem);
Req RequestOfPem(const std::string& pem);
Req RequestOfDer(const std::string& der);
std::string Pkcs8Pem(EVP_PKEY* key, bool encrypted);

// The subject entry by entry, "C:PRINTABLESTRING:AR, O:UTF8STRING:..."
std::string SubjectEntries(X509_REQ* req);

// "" when the request is signed with sha256WithRSAEncryption by `key`'s
// own key and carries `key`'s public key; else what is wrong.
std::string RequestProblem(X509_REQ* req, EVP_PKEY* key);

#endif  // VANDREL_KEY_PAIR_TESTS_OPENSSL_READING_H_
