// Util: MD5, DES and Base64.
//
// DES uses OpenSSL's low-level DES functions: OpenSSL 3 keeps the DES cipher of its
// high-level API in the "legacy" provider, which a game build should not have to load. The
// low-level functions are deprecated there, so this file alone silences that warning.
#define OPENSSL_SUPPRESS_DEPRECATED 1

#include <fcntl.h>
#include <openssl/des.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "base/file_util.h"
#include "resources/base64.h"
#include "resources/util.h"
#include "resources/utf_text.h"

namespace AppFramework {
namespace {

constexpr size_t kMd5Size = 16;
// 64 KiB: large enough that the reads cost little, small enough to stay in the core's cache
// between the read that fills it and the digest that reads it.
constexpr size_t kFileBufferSize = 64 * 1024;

struct MdCtxFree {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// Fetched once: an implicit fetch on every digest costs a lookup in OpenSSL 3.
const EVP_MD* Md5() {
  static EVP_MD* const md = [] {
    EVP_MD* fetched = EVP_MD_fetch(nullptr, "MD5", nullptr);
    if (!fetched) throw std::runtime_error("MD5 is not available in this OpenSSL");
    return fetched;
  }();
  return md;
}

std::array<uint8_t, kMd5Size> Digest(const void* data, size_t size) {
  std::array<uint8_t, kMd5Size> out{};
  unsigned int length = 0;
  if (EVP_Digest(data, size, out.data(), &length, Md5(), nullptr) != 1 || length != kMd5Size) {
    throw std::runtime_error("MD5 digest failed");
  }
  return out;
}

std::string Hex(const uint8_t* bytes, size_t size) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out(size * 2, '0');
  for (size_t i = 0; i < size; ++i) {
    out[2 * i] = kDigits[bytes[i] >> 4];
    out[2 * i + 1] = kDigits[bytes[i] & 15];
  }
  return out;
}

std::string HexDigestOfFile(const std::string& path) {
  const int fd = OpenRegularFile(path);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  std::unique_ptr<EVP_MD_CTX, MdCtxFree> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), Md5(), nullptr) != 1) {
    throw std::runtime_error("MD5 digest failed");
  }
  std::unique_ptr<uint8_t[]> buffer(new uint8_t[kFileBufferSize]);
  for (;;) {
    const ssize_t got = ::read(fd, buffer.get(), kFileBufferSize);
    if (got < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error("cannot read file '" + path + "': " + std::strerror(errno));
    }
    if (got == 0) break;
    if (EVP_DigestUpdate(ctx.get(), buffer.get(), static_cast<size_t>(got)) != 1) {
      throw std::runtime_error("MD5 digest failed");
    }
  }
  uint8_t out[kMd5Size];
  unsigned int length = 0;
  if (EVP_DigestFinal_ex(ctx.get(), out, &length) != 1 || length != kMd5Size) {
    throw std::runtime_error("MD5 digest failed");
  }
  return Hex(out, kMd5Size);
}

// The key schedule for an 8-byte key that is none of DES's weak or semi-weak keys. The
// weak-key test ignores the parity bits (DES does not use them), so 00..00 counts as the
// weak key 01..01 that it is.
std::optional<DES_key_schedule> Schedule(const LuaByteBuffer& key) {
  if (key.size() != sizeof(DES_cblock)) return std::nullopt;
  DES_cblock block;
  std::memcpy(block, key.buffer.data(), sizeof block);
  DES_set_odd_parity(&block);
  if (DES_is_weak_key(&block)) return std::nullopt;
  DES_key_schedule schedule;
  DES_set_key_unchecked(&block, &schedule);
  return schedule;
}

// ECB over whole blocks; `size` is a multiple of 8.
void Ecb(const uint8_t* in, uint8_t* out, size_t size, DES_key_schedule& schedule, int direction) {
  for (size_t i = 0; i < size; i += 8) {
    DES_cblock from, to;
    std::memcpy(from, in + i, 8);
    DES_ecb_encrypt(&from, &to, &schedule, direction);
    std::memcpy(out + i, to, 8);
  }
}

}  // namespace

std::string Util::md5(std::string_view text) {
  const auto digest = Digest(text.data(), text.size());
  return Hex(digest.data(), digest.size());
}

std::variant<std::string, LuaByteBuffer> Util::md5(std::string_view text, bool raw,
                                                   std::string_view encoding) {
  const Bytes bytes = utf_text::Encode(text, encoding);
  const auto digest = Digest(bytes.data(), bytes.size());
  if (raw) return LuaByteBuffer(Bytes(digest.begin(), digest.end()));
  return Hex(digest.data(), digest.size());
}

LuaByteBuffer Util::md5RawData(const LuaByteBuffer& buffer) {
  const auto digest = Digest(buffer.buffer.data(), buffer.size());
  return LuaByteBuffer(Bytes(digest.begin(), digest.end()));
}

std::string Util::md5file(const std::string& path) {
  try {
    return HexDigestOfFile(path);
  } catch (const std::exception& e) {
    throw std::runtime_error(std::string("md5file() fail, error:") + e.what());
  }
}

std::optional<LuaByteBuffer> Util::EncryptDES(const LuaByteBuffer& key, std::string_view text) {
  auto schedule = Schedule(key);
  if (!schedule) return std::nullopt;
  // Zero padding: a last partial block is filled with zero bytes; whole blocks get none.
  Bytes plain(text.begin(), text.end());
  plain.resize((plain.size() + 7) / 8 * 8, 0);
  Bytes cipher(plain.size());
  Ecb(plain.data(), cipher.data(), plain.size(), *schedule, DES_ENCRYPT);
  return LuaByteBuffer(std::move(cipher));
}

std::optional<std::string> Util::DecryptDES(const LuaByteBuffer& key, const LuaByteBuffer& cipher) {
  auto schedule = Schedule(key);
  if (!schedule || cipher.size() % 8 != 0) return std::nullopt;
  Bytes plain(cipher.size());
  Ecb(cipher.buffer.data(), plain.data(), plain.size(), *schedule, DES_DECRYPT);
  std::string text = utf_text::FromBytesWithBom(plain);
  // The zero padding is still there: the text ends at its first NUL.
  const size_t nul = text.find('\0');
  if (nul != std::string::npos) text.resize(nul);
  return text;
}

LuaByteBuffer Util::Base64String2LuaByteBuffer(std::string_view text) {
  return LuaByteBuffer(base64::Decode(text));
}

std::string Util::LuaByteBuffer2Base64String(const LuaByteBuffer& buffer) {
  return base64::Encode(buffer.buffer);
}

}  // namespace AppFramework
