#include "platform/engine/base/image_codec.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>

#include <jpeglib.h>
#include <png.h>

namespace engine {
namespace {

bool WithinLimits(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
         width * height <= kMaxImagePixels;
}

void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

void CheckEncodable(const Image& image) {
  if (!image.valid() || !WithinLimits(image.width, image.height)) {
    throw std::invalid_argument("image to encode is empty, inconsistent or too large (" +
                                std::to_string(image.width) + "x" +
                                std::to_string(image.height) + ")");
  }
}

// ---- JPEG error handling
//
// libjpeg reports a fatal error through error_exit, which must not return. We jump back to
// the coder function with longjmp. Only libjpeg's own C frames lie between the jump and its
// target, and every C++ object of the target function is constructed before setjmp, so no
// destructor is skipped.
struct JpegError {
  jpeg_error_mgr mgr;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool damaged_data;  // the decoder warned about corrupt or missing data
};

[[noreturn]] void JpegErrorExit(j_common_ptr cinfo) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->message);
  std::longjmp(err->jump, 1);
}

void JpegEmitMessage(j_common_ptr cinfo, int level) {
  auto* err = reinterpret_cast<JpegError*>(cinfo->err);
  if (level < 0) {  // a warning: libjpeg goes on with made-up data; we refuse the image
    if (!err->damaged_data) (*cinfo->err->format_message)(cinfo, err->message);
    err->damaged_data = true;
    cinfo->err->num_warnings++;
  }
  // Trace messages (level >= 0) are dropped: the decoder never prints to stderr.
}

void JpegOutputMessage(j_common_ptr) {}

void InitJpegError(JpegError& err) {
  jpeg_std_error(&err.mgr);
  err.mgr.error_exit = JpegErrorExit;
  err.mgr.emit_message = JpegEmitMessage;
  err.mgr.output_message = JpegOutputMessage;
  err.message[0] = '\0';
  err.damaged_data = false;
}

}  // namespace

Image Image::Blank(int width, int height) {
  if (!WithinLimits(width, height)) {
    throw std::invalid_argument("image size out of range: " + std::to_string(width) + "x" +
                                std::to_string(height));
  }
  Image image;
  image.width = width;
  image.height = height;
  image.rgba.assign(size_t(width) * size_t(height) * 4, 0);
  return image;
}

ImageFormat DetectImageFormat(std::span<const uint8_t> bytes) {
  static constexpr uint8_t kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPng, 8) == 0) return ImageFormat::Png;
  if (bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff) {
    return ImageFormat::Jpeg;
  }
  return ImageFormat::Unknown;
}

std::optional<Image> DecodeImage(std::span<const uint8_t> bytes, std::string* error) {
  switch (DetectImageFormat(bytes)) {
    case ImageFormat::Png:
      return DecodePng(bytes, error);
    case ImageFormat::Jpeg:
      return DecodeJpeg(bytes, error);
    case ImageFormat::Unknown:
      break;
  }
  SetError(error, "not a PNG or JPEG image");
  return std::nullopt;
}

// ---- PNG, through libpng's simplified API, which reports errors by return value (no
// longjmp through our frames).

std::optional<Image> DecodePng(std::span<const uint8_t> bytes, std::string* error) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    SetError(error, std::string("PNG: ") + png.message);
    png_image_free(&png);
    return std::nullopt;
  }
  if (!WithinLimits(png.width, png.height)) {
    SetError(error, "PNG: image too large (" + std::to_string(png.width) + "x" +
                        std::to_string(png.height) + ")");
    png_image_free(&png);
    return std::nullopt;
  }
  png.format = PNG_FORMAT_RGBA;
  Image image;
  image.width = int(png.width);
  image.height = int(png.height);
  image.rgba.resize(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, image.rgba.data(), 0, nullptr)) {
    SetError(error, std::string("PNG: ") + png.message);
    png_image_free(&png);
    return std::nullopt;
  }
  png_image_free(&png);
  return image;
}

std::vector<uint8_t> EncodePng(const Image& image) {
  CheckEncodable(image);
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = png_uint_32(image.width);
  png.height = png_uint_32(image.height);
  png.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // First call measures, second call writes.
  if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.rgba.data(), 0, nullptr)) {
    std::string message = png.message;
    png_image_free(&png);
    throw std::runtime_error("PNG encoding failed: " + message);
  }
  std::vector<uint8_t> out(size);
  if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.rgba.data(), 0, nullptr)) {
    std::string message = png.message;
    png_image_free(&png);
    throw std::runtime_error("PNG encoding failed: " + message);
  }
  png_image_free(&png);
  out.resize(size);
  return out;
}

// ---- JPEG
//
// The setjmp target of each coder is a small function whose libjpeg state lives in its
// caller (zero-initialised, so destroying a never-created coder is harmless), so nothing that
// changes between setjmp and longjmp is a local of the function that calls setjmp.

namespace {

struct JpegDecodeState {
  jpeg_decompress_struct cinfo;
  JpegError err;
  Image image;
  const char* failure = nullptr;  // set on a refusal of our own (not a libjpeg error)
};

// Returns false on failure (libjpeg's message in err.message, or `failure`).
bool RunJpegDecode(std::span<const uint8_t> bytes, JpegDecodeState* s) {
  if (setjmp(s->err.jump)) return false;
  jpeg_create_decompress(&s->cinfo);
  jpeg_mem_src(&s->cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&s->cinfo, TRUE);
  if (!WithinLimits(s->cinfo.image_width, s->cinfo.image_height)) {
    s->failure = "image too large";
    return false;
  }
  if (s->cinfo.jpeg_color_space == JCS_CMYK || s->cinfo.jpeg_color_space == JCS_YCCK) {
    s->failure = "CMYK images are not supported";
    return false;
  }
  s->cinfo.out_color_space = JCS_EXT_RGBA;
  jpeg_start_decompress(&s->cinfo);
  if (s->cinfo.output_components != 4 ||
      !WithinLimits(s->cinfo.output_width, s->cinfo.output_height)) {
    s->failure = "unexpected output layout";
    return false;
  }
  s->image.width = int(s->cinfo.output_width);
  s->image.height = int(s->cinfo.output_height);
  s->image.rgba.resize(size_t(s->image.width) * size_t(s->image.height) * 4);
  const size_t stride = size_t(s->image.width) * 4;
  while (s->cinfo.output_scanline < s->cinfo.output_height) {
    JSAMPROW row = s->image.rgba.data() + size_t(s->cinfo.output_scanline) * stride;
    jpeg_read_scanlines(&s->cinfo, &row, 1);
    if (s->err.damaged_data) return false;
  }
  jpeg_finish_decompress(&s->cinfo);
  return !s->err.damaged_data;
}

struct JpegEncodeState {
  jpeg_compress_struct cinfo;
  JpegError err;
  unsigned char* buffer = nullptr;  // malloc'ed by libjpeg's memory destination
  unsigned long size = 0;
};

bool RunJpegEncode(const Image& image, int quality, JpegEncodeState* s) {
  if (setjmp(s->err.jump)) return false;
  jpeg_create_compress(&s->cinfo);
  jpeg_mem_dest(&s->cinfo, &s->buffer, &s->size);
  s->cinfo.image_width = JDIMENSION(image.width);
  s->cinfo.image_height = JDIMENSION(image.height);
  s->cinfo.input_components = 4;
  s->cinfo.in_color_space = JCS_EXT_RGBA;  // the colour converter skips the alpha byte
  jpeg_set_defaults(&s->cinfo);
  jpeg_set_quality(&s->cinfo, std::clamp(quality, 1, 100), TRUE);
  jpeg_start_compress(&s->cinfo, TRUE);
  const size_t stride = size_t(image.width) * 4;
  while (s->cinfo.next_scanline < s->cinfo.image_height) {
    // libjpeg does not write through the row pointer; the cast only fits its C signature.
    JSAMPROW row =
        const_cast<JSAMPLE*>(image.rgba.data() + size_t(s->cinfo.next_scanline) * stride);
    jpeg_write_scanlines(&s->cinfo, &row, 1);
  }
  jpeg_finish_compress(&s->cinfo);
  return true;
}

}  // namespace

std::optional<Image> DecodeJpeg(std::span<const uint8_t> bytes, std::string* error) {
  if (bytes.empty()) {
    SetError(error, "JPEG: empty input");
    return std::nullopt;
  }
  auto s = std::make_unique<JpegDecodeState>();
  InitJpegError(s->err);
  s->cinfo.err = &s->err.mgr;
  const bool ok = RunJpegDecode(bytes, s.get());
  jpeg_destroy_decompress(&s->cinfo);
  if (!ok) {
    if (s->failure) {
      SetError(error, std::string("JPEG: ") + s->failure);
    } else {
      SetError(error, std::string(s->err.damaged_data ? "JPEG: damaged data: " : "JPEG: ") +
                          s->err.message);
    }
    return std::nullopt;
  }
  return std::move(s->image);
}

std::vector<uint8_t> EncodeJpeg(const Image& image, int quality) {
  CheckEncodable(image);
  auto s = std::make_unique<JpegEncodeState>();
  InitJpegError(s->err);
  s->cinfo.err = &s->err.mgr;
  const bool ok = RunJpegEncode(image, quality, s.get());
  jpeg_destroy_compress(&s->cinfo);
  std::vector<uint8_t> out;
  if (ok) out.assign(s->buffer, s->buffer + s->size);
  std::free(s->buffer);
  if (!ok) throw std::runtime_error(std::string("JPEG encoding failed: ") + s->err.message);
  return out;
}

}  // namespace engine
