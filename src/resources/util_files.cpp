// Util: LZMA-compressed files and the repeating-key XOR mask.
#include <stdexcept>

#include "base/file_util.h"
#include "resources/lzma_codec.h"
#include "resources/util.h"

namespace AppFramework {

void Util::CompressFileLZMA(const std::string& in_path, const std::string& out_path) {
  LzmaFileCodec::CompressFile(in_path, out_path);
}

void Util::DecompressFileLZMA(const std::string& in_path, const std::string& out_path) {
  LzmaFileCodec::DecompressFile(in_path, out_path);
}

Bytes Util::xor_(const Bytes& data, std::string_view key) {
  Bytes out = data;
  XorInPlace(out, key, 0);
  return out;
}

void Util::XorInPlace(std::span<uint8_t> data, std::string_view key, uint64_t offset) {
  if (data.empty()) return;
  if (key.empty()) throw std::runtime_error("xor: the key is empty");
  const auto* k = reinterpret_cast<const uint8_t*>(key.data());
  const size_t n = key.size();
  // Up to the next whole round of the key, whole rounds, then the rest: the inner loop has
  // no modulo.
  size_t i = 0;
  for (size_t j = static_cast<size_t>(offset % n); j != 0 && j < n && i < data.size(); ++i, ++j) data[i] ^= k[j];
  for (; i + n <= data.size(); i += n) {
    for (size_t j = 0; j < n; ++j) data[i + j] ^= k[j];
  }
  for (size_t j = 0; i < data.size(); ++i, ++j) data[i] ^= k[j];
}

void Util::xorfile(const std::string& in_path, const std::string& out_path, std::string_view key) {
  // The input is read completely before the output replaces anything, so both may be the
  // same path.
  const Bytes masked = xor_(ReadFileBytes(in_path), key);
  WriteFileAtomic(out_path, masked);
}

}  // namespace AppFramework
