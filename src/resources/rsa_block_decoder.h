#pragma once
// RsaBlockDecoder: recovers text transformed with an RSA private key, using the public key
// of CryptoSettings::RsaPublicKeyBlob (core/crypto_settings.h), read once on first use.
//
// Each 128-byte block is read as a big-endian number c; m = c ^ e mod n is written as
// big-endian bytes without leading zeros and read as UTF-8 (ill-formed parts become U+FFFD).
// A block whose value is zero gives the empty text. An input of exactly one block gives that
// block's text; any other input gives the texts of its whole blocks joined in order (a
// trailing part shorter than a block is ignored, so an input shorter than a block gives the
// empty text).
//
// trim = true shortens the text for the framing the encoder adds: a one-block input loses
// its first character and its last five, any other input its last two (characters are
// Unicode code points). A text too short for its cut throws std::runtime_error.
//
// A key blob whose modulus is not above 1 throws std::runtime_error on use. Thread-safe.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace AppFramework {

class RsaBlockDecoder {
 public:
  static constexpr size_t kBlockSize = 128;

  static std::string Decode(const std::vector<uint8_t>& data, bool trim);
};

}  // namespace AppFramework
