/*
 * Makes textures from a blank size, encoded bytes, a picture file or a finished web request, and
 * sprites showing a rectangle of them. Sprites from files pass through LoadTextureFile,
 * MakeOwnedSprite and CreateSprite, and end up owned together with their texture. Decoding
 * failures come back as an empty result with a reason, which ScenePicture turns into a FieldError
 * for the scene reader.
 */
#include "platform/engine/assets/web_texture.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

namespace engine {
namespace {

// Callers may pass null when they do not want the reason.
void SetError(std::string* error, std::string text) {
  if (error) *error = std::move(text);
}

// The last path segment of an address, without query or fragment: the texture's name.
std::string NameFromUrl(const std::string& url) {
  // The query goes first because it may hold slashes and dots of its own: "ui/bg.v2.png?s=1/2"
  // becomes "ui/bg.v2.png" and in the end "bg.v2".
  std::string path = url.substr(0, url.find_first_of("?#"));
  // A '!' ends a segment as well, so "pack!icon.png" gives "icon".
  size_t cut = path.find_last_of("/!");
  std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  size_t dot = name.rfind('.');
  // Only the last extension is dropped, and a leading dot is kept, so ".png" does not become an
  // empty name.
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

// NaN has to be tested for, because it compares false with everything and would pass through min
// and max unchanged.
float Clamp(float v, float lo, float hi) { return std::isnan(v) ? lo : std::min(std::max(v, lo), hi); }

}  // namespace

std::unique_ptr<Texture2D> CreateTexture(std::string name, int width, int height) {
  return std::make_unique<Texture2D>(std::move(name), Image::Blank(width, height));
}

std::unique_ptr<Texture2D> DecodeTexture(std::string name, std::span<const uint8_t> bytes, std::string* error) {
  std::string why;
  std::optional<Image> image = DecodeImage(bytes, &why);
  if (!image) {
    SetError(error, "cannot decode the picture '" + name + "': " + why);
    return nullptr;
  }
  return std::make_unique<Texture2D>(std::move(name), std::move(*image));
}

std::unique_ptr<Texture2D> LoadTextureFile(const std::filesystem::path& file, std::string* error) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    SetError(error, "cannot open the picture file '" + file.string() + "'");
    return nullptr;
  }
  // The extra parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    SetError(error, "cannot read the picture file '" + file.string() + "'");
    return nullptr;
  }
  std::string why;
  std::optional<Image> image = DecodeImage(bytes, &why);
  if (!image) {
    SetError(error, "cannot decode the picture file '" + file.string() + "': " + why);
    return nullptr;
  }
  return std::make_unique<Texture2D>(file.stem().string(), std::move(*image));
}

std::unique_ptr<Sprite> CreateSprite(Texture2D& texture, SpriteRect rect, Vector2 normalized_pivot,
                                     float pixels_per_unit) {
  float w = static_cast<float>(texture.width());
  float h = static_cast<float>(texture.height());
  // The corner is clamped before the size, whose limit is the room left beyond it. On a 100 x 50
  // texture, x 80, y -10, width 40, height 30 becomes x 80, y 0, width 20, height 30: moving the
  // corner does not shrink the size by the same amount.
  rect.x = Clamp(rect.x, 0, w);
  rect.y = Clamp(rect.y, 0, h);
  rect.width = Clamp(rect.width, 0, w - rect.x);
  rect.height = Clamp(rect.height, 0, h - rect.y);
  // Written as a negated comparison so that NaN falls back to the default along with zero and
  // negative values; infinity needs its own test.
  if (!(pixels_per_unit > 0) || !std::isfinite(pixels_per_unit)) pixels_per_unit = kDefaultPixelsPerUnit;
  return std::make_unique<Sprite>(texture.name(), Handle<Texture2D>(&texture), rect, normalized_pivot,
                                  pixels_per_unit);
}

std::unique_ptr<Sprite> CreateSprite(Texture2D& texture, Vector2 normalized_pivot, float pixels_per_unit) {
  SpriteRect whole{0, 0, static_cast<float>(texture.width()), static_cast<float>(texture.height())};
  return CreateSprite(texture, whole, normalized_pivot, pixels_per_unit);
}

OwnedSprite MakeOwnedSprite(std::unique_ptr<Texture2D> texture, Vector2 normalized_pivot, float pixels_per_unit) {
  OwnedSprite owned;
  // Without a texture the result holds neither part and tests false.
  if (!texture) return owned;
  // The sprite is made while the pointer still holds the texture. Moving the pointer afterwards
  // leaves the texture object where it is, so the sprite's handle stays valid.
  owned.sprite = CreateSprite(*texture, normalized_pivot, pixels_per_unit);
  owned.texture = std::move(texture);
  return owned;
}

std::optional<OwnedSprite> LoadSpriteFile(const std::filesystem::path& file, Vector2 normalized_pivot,
                                          std::string* error, float pixels_per_unit) {
  std::unique_ptr<Texture2D> texture = LoadTextureFile(file, error);
  if (!texture) return std::nullopt;
  return MakeOwnedSprite(std::move(texture), normalized_pivot, pixels_per_unit);
}

std::shared_ptr<WebRequest> WebRequestTexture::GetTexture(std::string url) {
  return WebRequest::Get(std::move(url));
}

std::unique_ptr<Texture2D> DownloadHandlerTexture::GetContent(const WebRequest& request, std::string* error) {
  if (!request.isSent() || !request.isDone()) {
    SetError(error, "the texture request for '" + request.url() + "' has not finished");
    return nullptr;
  }
  if (request.result() != WebRequestResult::Success) {
    SetError(error, "the texture request for '" + request.url() + "' failed: " + request.error());
    return nullptr;
  }
  // Checked before the body is read below, since a request can have succeeded and been disposed
  // since.
  if (request.isDisposed()) {
    SetError(error, "the texture request for '" + request.url() + "' has been disposed");
    return nullptr;
  }
  std::string why;
  std::optional<Image> image = DecodeImage(request.data(), &why);
  if (!image) {
    SetError(error, "the answer to '" + request.url() + "' is not a picture: " + why);
    return nullptr;
  }
  return std::make_unique<Texture2D>(NameFromUrl(request.url()), std::move(*image));
}

OwnedSprite ScenePicture(const nlohmann::json& value, SceneContext& context) {
  if (!value.is_string()) throw FieldError("expected a text");
  std::string name = value.get<std::string>();
  std::filesystem::path relative(name);
  // The root name test catches names such as "C:pic.png", which Windows does not count as
  // absolute. A backslash is refused everywhere because whether it separates folders depends on
  // the platform, and a zero byte because it would end the name early in system calls.
  if (name.empty() || relative.is_absolute() || relative.has_root_name() || name.find('\\') != std::string::npos ||
      name.find('\0') != std::string::npos)
    throw FieldError("'" + name + "' is not a picture file name relative to the scene's picture folder");
  // Whole path parts are compared, so "a..b.png" is accepted, while "ui/../x.png" is refused even
  // though it would lead back into the folder.
  for (const auto& part : relative)
    if (part == "..") throw FieldError("'" + name + "' leaves the scene's picture folder");
  std::string why;
  std::optional<OwnedSprite> sprite =
      LoadSpriteFile(context.registry().picture_folder() / relative, {0.5f, 0.5f}, &why);
  if (!sprite) throw FieldError(why);
  return std::move(*sprite);
}

}  // namespace engine
