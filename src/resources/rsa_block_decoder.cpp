/*
 * Raises each 128-byte block to the public exponent modulo the key's modulus and turns the result
 * into text. Decode fetches the key, runs DecodeBlock over the whole blocks in order with one
 * shared BN_CTX, and hands the joined text to Cut when trimming is asked for. The key is the only
 * state kept between calls.
 */
#include "resources/rsa_block_decoder.h"

#include <openssl/bn.h>

#include <memory>
#include <stdexcept>

#include "resources/crypto_settings.h"
#include "resources/utf_text.h"

namespace AppFramework {
namespace {

struct BnFree {
  void operator()(BIGNUM* bn) const { BN_free(bn); }
};
struct BnCtxFree {
  void operator()(BN_CTX* ctx) const { BN_CTX_free(ctx); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
using BnCtx = std::unique_ptr<BN_CTX, BnCtxFree>;

struct PublicKey {
  Bn exponent;
  Bn modulus;
};

// Read from the setting once, on the first use.
const PublicKey& Key() {
  // If the initialiser throws, the static stays uninitialised and the next call tries again.
  static const PublicKey key = [] {
    const auto& blob = CryptoSettings::RsaPublicKeyBlob;
    PublicKey k;
    // Exponent: bytes 16 to 18, little-endian (byte 19 is not part of it).
    k.exponent.reset(BN_lebin2bn(blob.data() + 16, 3, nullptr));
    // Modulus: bytes 20 to 147, little-endian.
    k.modulus.reset(BN_lebin2bn(blob.data() + 20, 128, nullptr));
    if (!k.exponent || !k.modulus) throw std::bad_alloc();
    return k;
  }();
  // Tested outside the initialiser, so a stored key with a bad modulus throws on every use, not
  // just the first.
  if (BN_cmp(key.modulus.get(), BN_value_one()) <= 0) {
    throw std::runtime_error("RsaBlockDecoder: the RSA public key setting has no usable modulus");
  }
  return key;
}

std::string DecodeBlock(const PublicKey& key, const uint8_t* block, BN_CTX* ctx) {
  Bn c(BN_bin2bn(block, RsaBlockDecoder::kBlockSize, nullptr));
  Bn m(BN_new());
  if (!c || !m) throw std::bad_alloc();
  if (BN_mod_exp(m.get(), c.get(), key.exponent.get(), key.modulus.get(), ctx) != 1) {
    throw std::runtime_error("RsaBlockDecoder: modular exponentiation failed");
  }
  // BN_bn2bin writes no leading zero bytes; a zero value writes nothing.
  std::vector<uint8_t> bytes(static_cast<size_t>(BN_num_bytes(m.get())));
  BN_bn2bin(m.get(), bytes.data());
  return utf_text::FromUtf8(bytes);
}

std::string Cut(const std::string& text, size_t front, size_t back) {
  const size_t count = utf_text::CountCodePoints(text);
  // Must precede the unsigned count - back below, which would wrap for a short text. With 10 code
  // points, front 1 and back 5 keep those at 1 to 4; exactly 6 leave an empty text.
  if (count < front + back) {
    throw std::runtime_error("RsaBlockDecoder: the decoded text (" + std::to_string(count) +
                             " characters) is too short to trim");
  }
  const size_t begin = utf_text::OffsetOfCodePoint(text, front);
  const size_t end = utf_text::OffsetOfCodePoint(text, count - back);
  return text.substr(begin, end - begin);
}

}  // namespace

std::string RsaBlockDecoder::Decode(const std::vector<uint8_t>& data, bool trim) {
  const PublicKey& key = Key();
  BnCtx ctx(BN_CTX_new());
  if (!ctx) throw std::bad_alloc();
  std::string text;
  const size_t blocks = data.size() / kBlockSize;
  for (size_t b = 0; b < blocks; ++b) text += DecodeBlock(key, data.data() + b * kBlockSize, ctx.get());
  if (!trim) return text;
  // Chosen by input size, not by block count: 200 bytes hold one whole block but still take the
  // second cut.
  return data.size() == kBlockSize ? Cut(text, 1, 5) : Cut(text, 0, 2);
}

}  // namespace AppFramework
