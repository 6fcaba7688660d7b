#include "sandbox/legacy_dh.h"

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

namespace sbx {
namespace {

// DHE with RSA authentication only, so no ECDHE can be agreed instead. The
// server itself must be allowed the small group: level 1 takes 1024 bits.
const char kCiphers[] =
    "DHE-RSA-AES256-GCM-SHA384:DHE-RSA-AES128-GCM-SHA256:"
    "DHE-RSA-AES256-SHA256:DHE-RSA-AES128-SHA256:"
    "DHE-RSA-AES256-SHA:DHE-RSA-AES128-SHA@SECLEVEL=1";

// RFC 2409's 1024-bit MODP group (generator 2), long the usual 1024-bit
// DH group of web servers.
EVP_PKEY* group_1024() {
  BIGNUM* p = BN_get_rfc2409_prime_1024(nullptr);
  BIGNUM* g = BN_new();
  OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
  OSSL_PARAM* params = nullptr;
  EVP_PKEY_CTX* pctx = EVP_PKEY_CTX_new_from_name(nullptr, "DH", nullptr);
  EVP_PKEY* dh = nullptr;
  if (p && g && bld && pctx && BN_set_word(g, 2) &&
      OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_FFC_P, p) &&
      OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_FFC_G, g) &&
      (params = OSSL_PARAM_BLD_to_param(bld)) != nullptr && EVP_PKEY_fromdata_init(pctx) == 1)
    EVP_PKEY_fromdata(pctx, &dh, EVP_PKEY_KEY_PARAMETERS, params);
  EVP_PKEY_CTX_free(pctx);
  OSSL_PARAM_free(params);
  OSSL_PARAM_BLD_free(bld);
  BN_free(g);
  BN_free(p);
  return dh;
}

}  // namespace

const char* use_legacy_dh(SSL_CTX* ctx) {
  if (SSL_CTX_set_max_proto_version(ctx, TLS1_2_VERSION) != 1 ||
      SSL_CTX_set_cipher_list(ctx, kCiphers) != 1)
    return "cannot restrict TLS to 1.2 with DHE";
  EVP_PKEY* dh = group_1024();
  if (dh == nullptr || SSL_CTX_set0_tmp_dh_pkey(ctx, dh) != 1) {
    EVP_PKEY_free(dh);
    return "cannot set the 1024-bit DH group";
  }
  return nullptr;
}

}  // namespace sbx
