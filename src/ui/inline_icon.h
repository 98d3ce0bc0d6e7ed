#pragma once
// Inline icon records and the icon image factory of UnderLineText (under_line_text.h).
//
// InlineIconSpan: one rectangle a text wants drawn over its glyphs: an inline icon (for which
// the text reserved room with non-breaking spaces) or one line run of an underline. Sizes and
// positions are in the text's local units; `position` is the centre relative to the centre of
// the text's rectangle, before the offsets are added.
//
// InlineImageFactory (InlineImageFactory::Instance()): makes and destroys the image widgets
// that draw the records and keeps none of them:
//   Create(Image)       a new stock image element (default_controls.h) at the top of the
//                       scene, in the layer "UI" (when the layer table has no such layer the
//                       object keeps its default layer), its raycast-target flag off; any
//                       other kind makes nothing and gives nullptr;
//   Destroy(kind, obj)  destroys the object with its hierarchy at once, whatever the kind;
//   SetSprite(name, img) hands LoadSprite a callback that puts a sprite on the image;
//   LoadSprite / LoadSprites  there is no sprite loader: they do nothing and never call back,
//                       so icons draw as solid rectangles in their colour.
// Main thread only.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/assets/asset.h"
#include "platform/engine/base/math.h"
#include "platform/engine/ui/default_controls.h"
#include "resources/lazy_singleton.h"

namespace engine {
class GameObject;
namespace ui {
class Image;
}
}  // namespace engine

namespace AppFramework {

class InlineIconSpan {
 public:
  InlineIconSpan() = default;

  std::optional<std::u16string> name;  // icon's sprite name; none for an underline run
  engine::Vector2 size{0, 0};
  engine::Vector2 position{0, 0};
  int32_t vertexIndex = 0;
  int32_t vertexCount = 0;
  engine::Color color{0, 0, 0, 0};
  float widthScale = 1;
  float heightScale = 1;
  float offsetX = 0;
  float offsetY = 0;

  // One tag attribute: "w" widthScale, "h" heightScale, "x" offsetX, "y" offsetY (exact
  // keys); the value is a number in the current culture, 0 when it is none. Other keys
  // change nothing.
  void SetParam(std::u16string_view key, std::u16string_view value);
};

enum class InlineObjectKind : int32_t { Image = 0 };

class InlineImageFactory : public LazySingleton<InlineImageFactory> {
 public:
  // The stock elements' default sprites: never filled, passed along empty.
  engine::DefaultControls::Resources elementResources;

  engine::GameObject* Create(InlineObjectKind kind);
  engine::GameObject* CreateImageObject();
  void Destroy(InlineObjectKind kind, engine::GameObject* object);
  void SetSprite(std::u16string_view name, engine::ui::Image* image);
  void LoadSprite(std::u16string_view name, const std::function<void(engine::Sprite*)>& callback);
  void LoadSprites(std::u16string_view name, const std::function<void(const std::vector<engine::Sprite*>&)>& callback);
};

}  // namespace AppFramework
