#include "assets/Sha256.h"

#ifdef __EMSCRIPTEN__
// The web build links only OpenSSL's SHA-256 block functions (scripts/web-libs.sh), not the EVP layer with
// its providers, which would more than double the page's code for this one digest.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>
#else
#include <openssl/evp.h>
#endif

namespace qs::assets {

std::string sha256Hex(std::span<const unsigned char> bytes) {
#ifdef __EMSCRIPTEN__
    unsigned char digest[SHA256_DIGEST_LENGTH];
    const unsigned int length = SHA256_DIGEST_LENGTH;
    SHA256_CTX context;
    if (SHA256_Init(&context) != 1 || SHA256_Update(&context, bytes.data(), bytes.size()) != 1 ||
        SHA256_Final(digest, &context) != 1)
        return {};
#else
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) return {};
#endif
    static constexpr char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(kHex[digest[i] >> 4]);
        out.push_back(kHex[digest[i] & 15]);
    }
    return out;
}

std::string sha256Hex(std::string_view bytes) {
    return sha256Hex(std::span(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()));
}

} // namespace qs::assets
