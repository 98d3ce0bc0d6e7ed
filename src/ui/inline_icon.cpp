/*
 * Applies tag attributes to an icon record, and makes and destroys the image objects that show
 * such records. The factory stores no object it creates, so whoever calls Create must keep the
 * pointer to be able to pass it to Destroy.
 */
#include "ui/inline_icon.h"

#include "platform/engine/base/layers.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/ui/ui.h"
#include "ui/number_culture.h"

namespace AppFramework {

void InlineIconSpan::SetParam(std::u16string_view key, std::u16string_view value) {
  // An unknown key leaves the pointer null and the value unparsed. Key h with value 2 sets
  // heightScale to 2, while an unreadable value replaces its default of 1 with 0.
  float* field = key == u"w"   ? &widthScale
                 : key == u"h" ? &heightScale
                 : key == u"x" ? &offsetX
                 : key == u"y" ? &offsetY
                               : nullptr;
  if (field) *field = ParseFloatOrZero(value);
}

engine::GameObject* InlineImageFactory::Create(InlineObjectKind kind) {
  return kind == InlineObjectKind::Image ? CreateImageObject() : nullptr;
}

engine::GameObject* InlineImageFactory::CreateImageObject() {
  engine::GameObject* object = engine::DefaultControls::CreateImage(elementResources);
  int layer = engine::LayerMask::NameToLayer("UI");
  if (layer >= 0) object->set_layer(layer);
  // An icon that took raycasts could catch pointer events meant for the graphics beneath it.
  if (auto* image = object->GetComponent<engine::ui::Image>()) image->set_raycastTarget(false);
  return object;
}

void InlineImageFactory::Destroy(InlineObjectKind, engine::GameObject* object) {
  if (object) engine::DestroyImmediate(object);
}

void InlineImageFactory::SetSprite(std::u16string_view name, engine::ui::Image* image) {
  engine::Handle<engine::ui::Image> target(image);
  LoadSprite(name, [target](engine::Sprite* sprite) {
    // The image may be gone by the time a sprite arrives (the text replaces its images after
    // every build).
    if (engine::ui::Image* img = target.get()) img->set_sprite(engine::Handle<engine::Sprite>(sprite));
  });
}

void InlineImageFactory::LoadSprite(std::u16string_view, const std::function<void(engine::Sprite*)>&) {}

void InlineImageFactory::LoadSprites(std::u16string_view,
                                     const std::function<void(const std::vector<engine::Sprite*>&)>&) {}

}  // namespace AppFramework
