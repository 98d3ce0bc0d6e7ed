/*
 * Fills the scene registry with the UI components, pairing each scene name with a type and the
 * fields a scene may set. Most fields are given as member pointers, while one goes through a
 * setter and one class takes over the fields of its engine base.
 */
#include "ui/ui_components.h"

#include "platform/engine/objects/scene_reader.h"
#include "platform/engine/engine_classes.h"
#include "platform/engine/objects/class_description.h"
#include "platform/engine/ui/ui.h"
#include "ui/collider2d_button_image.h"
#include "ui/dynamic_font_texture_rebuild_tracker.h"
#include "ui/fixed_nest_scroll_rect.h"
#include "ui/mirror.h"
#include "ui/no_drawing_ray_cast.h"
#include "ui/non_breaking_space_text.h"
#include "ui/replace_emoji.h"
#include "ui/rich_text_data.h"
#include "ui/screen_adjust.h"
#include "ui/text_set_max_width.h"
#include "ui/under_line_text.h"

namespace AppFramework {

void RegisterUiSystemComponents(engine::ComponentRegistry& registry) {
  using nlohmann::json;
  // raycastTarget belongs to the graphic base and is reached through set_raycastTarget, so it
  // needs a setter instead of a member pointer.
  registry.Register<NoDrawingRayCast>("NoDrawingRayCast")
      .Setter("raycastTarget", [](NoDrawingRayCast& g, const json& v, engine::SceneContext& c) {
        // Stays true if Read leaves the value untouched.
        bool value = true;
        engine::scene_detail::Read(value, v, c);
        g.set_raycastTarget(value);
      });
  // Takes its fields from the engine's description of Text, which must be in the table by now
  // because the result of Find is dereferenced.
  registry.Register<UnderLineText>("UnderLineText").Inherit(*engine::EngineClasses().Find<engine::ui::Text>());
  registry.Register<FixedNestScrollRect>("FixedNestScrollRect");
  registry.Register<Mirror>("Mirror").Field("distance", &Mirror::distance).Field("scale", &Mirror::scale);
  registry.Register<Collider2DButtonImage>("Collider2DButtonImage")
      .Field("areaColliders", &Collider2DButtonImage::areaColliders)
      .Field("isInverse", &Collider2DButtonImage::isInverse);
  // ScreenAdjust reads these in Awake, so a value written after waking has no effect until adjust
  // is called.
  registry.Register<ScreenAdjust>("ScreenAdjust")
      .Field("devHeight", &ScreenAdjust::devHeight)
      .Field("devWidth", &ScreenAdjust::devWidth)
      .Field("adjustwidth", &ScreenAdjust::adjustwidth);
  registry.Register<HorizontalFOVLock>("HorizontalFOVLock").Field("fixedHorizontalFOV", &HorizontalFOVLock::fixedHorizontalFOV);
  registry.Register<ShowCameraHorizontalFOV>("ShowCameraHorizontalFOV")
      .Field("horizontalFOV", &ShowCameraHorizontalFOV::horizontalFOV)
      .Field("verticalFOV", &ShowCameraHorizontalFOV::verticalFOV);
  registry.Register<DynamicFontTextureRebuildTracker>("DynamicFontTextureRebuildTracker");
  // Does not touch the registry: it is a side effect that callers of this function also rely on
  // for rich text.
  RichTextResources::Install();  // rich-text renderers take their font and material from the bundles
  registry.Register<TextSetMaxWidth>("TextSetMaxWidth").Field("maxwidth", &TextSetMaxWidth::maxwidth);
  registry.Register<NonBreakingSpaceText>("NonBreakingSpaceText");
  // The scene name follows the class's own spelling, with a small first letter.
  registry.Register<replaceEmoji>("replaceEmoji");
}

}  // namespace AppFramework
