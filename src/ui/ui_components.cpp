#include "ui/ui_components.h"

#include "platform/engine/scene_reader.h"
#include "platform/engine/text_fields.h"
#include "ui/no_drawing_ray_cast.h"
#include "ui/under_line_text.h"

namespace AppFramework {

void RegisterUiSystemComponents(engine::ComponentRegistry& registry) {
  using nlohmann::json;
  registry.Register<NoDrawingRayCast>("NoDrawingRayCast")
      .Setter("raycastTarget", [](NoDrawingRayCast& g, const json& v, engine::SceneContext& c) {
        bool value = true;
        engine::scene_detail::Read(value, v, c);
        g.set_raycastTarget(value);
      });
  engine::AddTextFields(registry.Register<UnderLineText>("UnderLineText"));
}

}  // namespace AppFramework
