#pragma once
// SHA-256 digests (OpenSSL's libcrypto), written as 64 lower-case hex digits.

#include <span>
#include <string>
#include <string_view>

namespace qs::assets {

/// The SHA-256 of `bytes` as 64 lower-case hex digits.
std::string sha256Hex(std::span<const unsigned char> bytes);
std::string sha256Hex(std::string_view bytes);

} // namespace qs::assets
