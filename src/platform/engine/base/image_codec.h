#pragma once
// Image coding for textures: PNG (libpng) and JPEG (libjpeg) decoded to RGBA8, and RGBA8
// encoded to PNG or JPEG.
//
// Pixels are RGBA8, rows stored top to bottom (the first row is the top of the picture), with
// no padding between rows: pixel (x, y) starts at byte (y * width + x) * 4.
//
// Decoding never trusts the input: a damaged or truncated file, an unknown format, or a
// picture larger than kMaxImageSide on a side (or kMaxImagePixels in all) is refused with a
// reason instead of being decoded or allocated. A JPEG whose decoder reports damaged data
// (for example a premature end) is refused too, rather than handed back with grey blocks.
// JPEG has no alpha: decoding gives alpha 255, encoding drops alpha.
//
// Thread-safe: no shared state.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

inline constexpr int kMaxImageSide = 16384;
inline constexpr int64_t kMaxImagePixels = int64_t{8192} * 8192;

enum class ImageFormat { Unknown, Png, Jpeg };

struct Image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // width * height * 4 bytes

  // A blank (all zero) picture of that size. Throws std::invalid_argument outside the limits.
  static Image Blank(int width, int height);
  bool valid() const {
    return width > 0 && height > 0 && rgba.size() == size_t(width) * size_t(height) * 4;
  }
};

// Format by the file's signature bytes.
ImageFormat DetectImageFormat(std::span<const uint8_t> bytes);

// Decodes PNG or JPEG (by signature). On failure returns nullopt and, when given, the reason
// in `error`.
std::optional<Image> DecodeImage(std::span<const uint8_t> bytes, std::string* error = nullptr);
std::optional<Image> DecodePng(std::span<const uint8_t> bytes, std::string* error = nullptr);
std::optional<Image> DecodeJpeg(std::span<const uint8_t> bytes, std::string* error = nullptr);

// Encoders. Throw std::invalid_argument for an image that is not valid() or lies outside the
// limits, std::runtime_error when the coder fails.
std::vector<uint8_t> EncodePng(const Image& image);
// quality 1..100 (clamped).
std::vector<uint8_t> EncodeJpeg(const Image& image, int quality = 90);

}  // namespace engine
