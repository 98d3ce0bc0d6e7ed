#pragma once
// The asset kinds that resource bundles hold: text and byte blobs, textures, sprites, sprite
// atlases, materials, object templates (prefabs), the bundle dependency manifest and data
// assets (scriptable_object.h).
//
// Every asset is an engine::Object, so scripts and components hold it through a Handle and
// see it absent once it is destroyed. Assets loaded from a bundle belong to that bundle: they
// are destroyed by AssetBundle::Unload(true) and outlive Unload(false) (see asset_bundle.h).
// Assets may also be made directly (tests, generated content); then whoever makes them owns
// them.
//
// Names: an asset's name is the name its bundle index gives it; bundle lookups compare names
// without regard to ASCII case.
//
// Main thread only, like every engine object.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/assets/shader.h"
#include "platform/engine/base/image_codec.h"
#include "platform/engine/base/math.h"
#include "platform/engine/objects/object.h"

namespace engine {

enum class AssetKind { Text, Texture, Sprite, SpriteAtlas, Material, ObjectTemplate, Manifest, Data };

// The kind's name in bundle indexes: "text", "texture", "sprite", "atlas", "material",
// "template", "manifest", "data" (data assets, scriptable_object.h).
const char* AssetKindName(AssetKind kind);
std::optional<AssetKind> ParseAssetKind(std::string_view name);

class Asset : public Object {
 public:
  AssetKind kind() const { return kind_; }

 protected:
  Asset(AssetKind kind, std::string name) : Object(std::move(name)), kind_(kind) {}

 private:
  AssetKind kind_;
};

// Text or raw bytes, stored unchanged (scripts' compiled chunks, JSON, protocol data).
class TextAsset final : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::Text;
  TextAsset(std::string name, std::string bytes) : Asset(kKind, std::move(name)), bytes_(std::move(bytes)) {}
  std::string TypeName() const override { return "TextAsset"; }

  const std::string& text() const { return bytes_; }
  std::span<const uint8_t> bytes() const {
    return {reinterpret_cast<const uint8_t*>(bytes_.data()), bytes_.size()};
  }

 private:
  std::string bytes_;
};

// A decoded picture: RGBA8, rows top to bottom (see image_codec.h).
class Texture2D final : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::Texture;
  Texture2D(std::string name, Image image)
      : Asset(kKind, std::move(name)), image_(std::make_shared<const Image>(std::move(image))) {}
  std::string TypeName() const override { return "Texture2D"; }

  int width() const { return image_->width; }
  int height() const { return image_->height; }
  const Image& image() const { return *image_; }
  // width * height * 4 bytes, rows top to bottom.
  const std::vector<uint8_t>& pixels() const { return image_->rgba; }
  // The pixels, shared: a texture never changes them, so a holder sees them as they are even
  // after the texture is gone (the renderer keeps a frame's pictures this way).
  const std::shared_ptr<const Image>& shared_image() const { return image_; }

 private:
  std::shared_ptr<const Image> image_;
};

// A rectangle in texture pixels. As the engine's sprite rectangles, y counts from the
// bottom row of the texture.
struct SpriteRect {
  float x = 0, y = 0, width = 0, height = 0;
  bool operator==(const SpriteRect&) const = default;
};

// A rectangle of a texture with a pivot, as UI images and sprite renderers draw it.
class Sprite final : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::Sprite;
  // `normalized_pivot`: (0, 0) is the rectangle's bottom left, (1, 1) its top right.
  Sprite(std::string name, Handle<Texture2D> texture, SpriteRect rect, Vector2 normalized_pivot,
         float pixels_per_unit)
      : Asset(kKind, std::move(name)),
        texture_(std::move(texture)),
        rect_(rect),
        normalized_pivot_(normalized_pivot),
        pixels_per_unit_(pixels_per_unit) {}
  std::string TypeName() const override { return "Sprite"; }

  // Null once the texture is destroyed.
  Texture2D* texture() const { return texture_.get(); }
  const SpriteRect& rect() const { return rect_; }
  // In pixels from the rectangle's bottom left, as the engine reports a sprite's pivot.
  Vector2 pivot() const { return {normalized_pivot_.x * rect_.width, normalized_pivot_.y * rect_.height}; }
  Vector2 normalizedPivot() const { return normalized_pivot_; }
  float pixelsPerUnit() const { return pixels_per_unit_; }

 private:
  Handle<Texture2D> texture_;
  SpriteRect rect_;
  Vector2 normalized_pivot_;
  float pixels_per_unit_;
};

// A named set of sprites. The tag is the name by which the engine requests the atlas.
class SpriteAtlas final : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::SpriteAtlas;
  SpriteAtlas(std::string name, std::string tag, std::vector<Handle<Sprite>> sprites)
      : Asset(kKind, std::move(name)), tag_(std::move(tag)), sprites_(std::move(sprites)) {}
  std::string TypeName() const override { return "SpriteAtlas"; }

  const std::string& tag() const { return tag_; }
  int spriteCount() const { return static_cast<int>(sprites_.size()); }
  // The atlas's sprite of exactly that name, or null (also once that sprite is destroyed).
  Sprite* GetSprite(std::string_view name) const;
  // The sprites still present, in the atlas's order.
  std::vector<Sprite*> GetSprites() const;

 private:
  std::string tag_;
  std::vector<Handle<Sprite>> sprites_;
};

struct MaterialDescription {
  std::string shader;
  std::map<std::string, float> floats;
  std::map<std::string, Color> colors;
  std::map<std::string, std::string> textures;  // property -> texture asset name (same bundle)
};

// A shader name with its property values. Not final: the game derives materials of its own
// (a material built from a shader found at run time).
class Material : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::Material;
  template <class V>
  using Properties = std::map<std::string, V, std::less<>>;

  Material(std::string name, std::string shader_name, Properties<float> floats, Properties<Color> colors,
           Properties<Handle<Texture2D>> textures)
      : Asset(kKind, std::move(name)),
        shader_name_(std::move(shader_name)),
        floats_(std::move(floats)),
        colors_(std::move(colors)),
        textures_(std::move(textures)) {}
  // A material of a shader, without properties, named after the shader. Throws
  // std::invalid_argument for a missing shader (none, or destroyed).
  explicit Material(Shader* shader);
  std::string TypeName() const override { return "Material"; }

  const std::string& shaderName() const { return shader_name_; }
  // The shader it was built from; nullptr for a material of a bundle (known by name only) or
  // once that shader is destroyed.
  Shader* shader() const { return shader_.get(); }
  bool HasProperty(std::string_view property) const;
  // 0, clear or null for a property the material does not have.
  float GetFloat(std::string_view property) const;
  Color GetColor(std::string_view property) const;
  Texture2D* GetTexture(std::string_view property) const;
  // Sets (null: removes) a texture property; the texture is not owned.
  void SetTexture(std::string_view property, Texture2D* texture);
  // The "_MainTex" property, as the engine names a material's main texture.
  static constexpr const char* kMainTexture = "_MainTex";
  Texture2D* mainTexture() const { return GetTexture(kMainTexture); }
  void set_mainTexture(Texture2D* texture) { SetTexture(kMainTexture, texture); }

 private:
  std::string shader_name_;
  Handle<Shader> shader_;
  Properties<float> floats_;
  Properties<Color> colors_;
  Properties<Handle<Texture2D>> textures_;
};

// A prefab: a JSON description of scene objects with their components. The scene-description
// loader instantiates it; the asset only carries the description (always a JSON object).
class ObjectTemplate final : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::ObjectTemplate;
  ObjectTemplate(std::string name, std::string json_text, nlohmann::json description)
      : Asset(kKind, std::move(name)), json_text_(std::move(json_text)), description_(std::move(description)) {}
  std::string TypeName() const override { return "ObjectTemplate"; }

  // The description as stored in the bundle.
  const std::string& json() const { return json_text_; }
  const nlohmann::json& description() const { return description_; }

 private:
  std::string json_text_;
  nlohmann::json description_;
};

// Every bundle of a build and, per bundle, its dependencies.
class AssetBundleManifest final : public Asset {
 public:
  static constexpr AssetKind kKind = AssetKind::Manifest;
  struct Entry {
    std::string bundle;
    std::vector<std::string> direct;  // as declared
    std::vector<std::string> all;     // the whole closure, see GetAllDependencies
  };
  AssetBundleManifest(std::string name, std::vector<Entry> entries);
  // Entries from each bundle's declared dependencies, in the given bundle order, with the
  // whole closures filled in. Throws std::invalid_argument for an empty or repeated bundle
  // name, a bundle that depends on itself, or a dependency that is not one of the bundles. Cycles are allowed (each bundle of
  // a cycle lists the others, never itself). With `stored` (a manifest read from a file: each
  // bundle's "allDependencies", in bundle order) every closure must hold the same names as
  // the stored one, or it throws too; the closures returned keep the computed load order.
  static std::vector<Entry> Resolve(
      const std::vector<std::pair<std::string, std::vector<std::string>>>& declared,
      const std::vector<std::vector<std::string>>* stored = nullptr);
  std::string TypeName() const override { return "AssetBundleManifest"; }

  // Every bundle name, in build order.
  std::vector<std::string> GetAllAssetBundles() const;
  // Every bundle that `bundle` needs, directly or through others, each once and never
  // `bundle` itself, ordered so that each dependency comes after all of its own
  // dependencies (a load order); an unknown bundle has none. Names match exactly.
  std::vector<std::string> GetAllDependencies(std::string_view bundle) const;
  // The dependencies `bundle` declares itself, in declared order.
  std::vector<std::string> GetDirectDependencies(std::string_view bundle) const;

  const std::vector<Entry>& entries() const { return entries_; }

 private:
  const Entry* Find(std::string_view bundle) const;
  std::vector<Entry> entries_;
  std::map<std::string, size_t, std::less<>> index_;
};

class ClassTable;
// Describes the asset classes above and ScriptableObject (class_description.h): what scripts
// read of them (a text's text and bytes, a texture's size, a sprite's texture and
// pixelsPerUnit, an atlas's tag, spriteCount and GetSprite, a manifest's lists).
void DescribeAssetClasses(ClassTable& table);

}  // namespace engine
