/*
 * Computes SHA-256 through OpenSSL's one-shot EVP call and BLAKE3 through its incremental hasher,
 * fed once with the whole input. Both pass the raw digest bytes to one shared helper that writes
 * them as lower-case hex.
 */
#include "digest/digest.hpp"

#include <openssl/evp.h>

#include <array>

#include "blake3.h"

namespace tovren::digest {
namespace {

// Each byte becomes two characters, high nibble first, so 0x3A gives "3a" and n bytes give 2n
// characters.
std::string hex(const unsigned char* bytes, std::size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(n * 2, '0');
  for (std::size_t i = 0; i < n; ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 0x0F];
  }
  return out;
}

}  // namespace

std::string sha256_hex(std::string_view bytes) {
  // The buffer fits any EVP digest. `len` reports the 32 bytes SHA-256 actually wrote, and only
  // those become hex.
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int len = 0;
  // One-shot EVP digest; SHA-256 cannot fail on in-memory input short of allocation failure.
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &len, EVP_sha256(), nullptr);
  return hex(digest.data(), len);
}

std::string blake3_hex(std::string_view bytes) {
  blake3_hasher hasher;
  blake3_hasher_init(&hasher);
  blake3_hasher_update(&hasher, bytes.data(), bytes.size());
  // BLAKE3_OUT_LEN is 32 bytes, so the result is 64 hex characters.
  std::array<unsigned char, BLAKE3_OUT_LEN> digest{};
  blake3_hasher_finalize(&hasher, digest.data(), digest.size());
  return hex(digest.data(), digest.size());
}

}  // namespace tovren::digest
