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
  if (data.empty()) return {};
  if (key.empty()) throw std::runtime_error("xor: the key is empty");
  Bytes out(data.size());
  const auto* k = reinterpret_cast<const uint8_t*>(key.data());
  const size_t n = key.size();
  // Whole rounds of the key, then the rest: the inner loop has no modulo.
  size_t i = 0;
  for (; i + n <= data.size(); i += n) {
    for (size_t j = 0; j < n; ++j) out[i + j] = data[i + j] ^ k[j];
  }
  for (size_t j = 0; i < data.size(); ++i, ++j) out[i] = data[i] ^ k[j];
  return out;
}

void Util::xorfile(const std::string& in_path, const std::string& out_path, std::string_view key) {
  // The input is read completely before the output replaces anything, so both may be the
  // same path.
  const Bytes masked = xor_(ReadFileBytes(in_path), key);
  WriteFileAtomic(out_path, masked);
}

}  // namespace AppFramework
