#pragma once
// Textures and sprites made in code: decoded from PNG or JPEG bytes, read from picture files,
// fetched with a web request, or blank of a given size; and sprites of a texture rectangle.
//
// A texture request is an ordinary web request; once it has succeeded its body is decoded:
//
//   auto request = engine::WebRequestTexture::GetTexture("file:///data/unzip_bg.jpg");
//   co_await request->SendWebRequest();
//   std::string why;
//   std::unique_ptr<engine::Texture2D> texture = engine::DownloadHandlerTexture::GetContent(*request, &why);
//   if (texture) { ... } else engine::Log::Warning(why);
//   request->Dispose();
//
// Whoever makes a texture or sprite here owns it (asset.h). A sprite only refers to its
// texture: keep the texture alive as long as the sprite is drawn, or hand both to an
// OwnedSprite, which UI images and sprite renderers can adopt (ui.h, renderer.h).
//
// Decoding never trusts the bytes (image_codec.h). Main thread only, like every engine object.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "platform/engine/assets/asset.h"
#include "platform/engine/base/math.h"
#include "platform/engine/files/web_request.h"
#include "platform/engine/objects/scene_reader.h"

namespace engine {

// The engine's default sprite density: 100 texture pixels per world unit.
inline constexpr float kDefaultPixelsPerUnit = 100;

// A new texture of that size, every pixel transparent black. Throws std::invalid_argument
// for a size outside the image limits (image_codec.h).
std::unique_ptr<Texture2D> CreateTexture(std::string name, int width, int height);
// A texture of a decoded picture (PNG or JPEG), or nullptr with the reason in `error`.
std::unique_ptr<Texture2D> DecodeTexture(std::string name, std::span<const uint8_t> bytes,
                                         std::string* error = nullptr);
// A texture of a picture file, named after the file's stem; nullptr with the reason (the
// file named) when it cannot be read or decoded.
std::unique_ptr<Texture2D> LoadTextureFile(const std::filesystem::path& file, std::string* error = nullptr);

// A sprite of the rectangle `rect` of `texture` (y from the bottom row), with its pivot as a
// fraction of the rectangle ((0, 0) its lower left). Named after the texture. The rectangle
// is clamped to the texture.
std::unique_ptr<Sprite> CreateSprite(Texture2D& texture, SpriteRect rect, Vector2 normalized_pivot,
                                     float pixels_per_unit = kDefaultPixelsPerUnit);
// A sprite of the whole texture.
std::unique_ptr<Sprite> CreateSprite(Texture2D& texture, Vector2 normalized_pivot,
                                     float pixels_per_unit = kDefaultPixelsPerUnit);

// A sprite together with the texture it shows, owned as one.
struct OwnedSprite {
  std::unique_ptr<Texture2D> texture;
  std::unique_ptr<Sprite> sprite;
  explicit operator bool() const { return sprite != nullptr; }
};
// The whole texture as a sprite with that pivot.
OwnedSprite MakeOwnedSprite(std::unique_ptr<Texture2D> texture, Vector2 normalized_pivot,
                            float pixels_per_unit = kDefaultPixelsPerUnit);
// A picture file as a sprite of the whole picture; nullopt with the reason when it cannot be
// read or decoded.
std::optional<OwnedSprite> LoadSpriteFile(const std::filesystem::path& file, Vector2 normalized_pivot,
                                          std::string* error = nullptr,
                                          float pixels_per_unit = kDefaultPixelsPerUnit);

// A picture that a scene file names (a "spriteFile" field): a PNG or JPEG file relative to the
// scene registry's picture folder (no absolute path, no ".."), as a sprite of the whole
// picture with its pivot at the centre. A bad name, a missing file or one that does not
// decode is a FieldError (scene_reader.h).
OwnedSprite ScenePicture(const nlohmann::json& value, SceneContext& context);

class WebRequestTexture {
 public:
  // A GET request for a picture at `url` (any address WebRequest serves); decode its answer
  // with DownloadHandlerTexture::GetContent once it is done.
  static std::shared_ptr<WebRequest> GetTexture(std::string url);
};

class DownloadHandlerTexture {
 public:
  // The texture decoded from a finished, successful request's body, named after the last
  // segment of the address. nullptr with the reason in `error` when the request is not done,
  // did not succeed, has been disposed, or its body is not a picture that decodes.
  static std::unique_ptr<Texture2D> GetContent(const WebRequest& request, std::string* error = nullptr);
};

}  // namespace engine
