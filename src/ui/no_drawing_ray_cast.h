#pragma once
// NoDrawingRayCast: a UI graphic that UI raycasts hit over its whole rectangle but that never
// draws anything. Put over other widgets, it takes the touches that fall on its rectangle, so
// nothing behind it reacts; with its raycast-target flag off, touches pass through.
//
// Its vertex and material rebuild requests do nothing, so it never enters the rebuild queue,
// never builds a mesh and costs no draw; its old-style vertex fill yields an empty list.
// Everything else is the base graphic's: the raycast-target flag (on by default), colour and
// material, the layout request and the raycast registration with its canvas.
//
// Scripts reach it through the scene-object method setEatTouch; it is registered for scene
// files and for adding by name under "NoDrawingRayCast" (described in ui_classes.h).
#include <string>
#include <vector>

#include "platform/engine/ui/ui.h"

namespace engine {
class ClassTable;
}

namespace AppFramework {

class NoDrawingRayCast : public engine::ui::Graphic {
 public:
  NoDrawingRayCast() = default;
  std::string TypeName() const override { return "NoDrawingRayCast"; }

  void SetVerticesDirty() override {}
  void SetMaterialDirty() override {}
  void OnFillVBO(std::vector<engine::ui::UIVertex>& vertices) override { vertices.clear(); }
};

// Describes NoDrawingRayCast in the class table: the graphic's saved fields (raycastTarget,
// color).
void DescribeNoDrawingRayCast(engine::ClassTable& table);

}  // namespace AppFramework

ENGINE_GRAPHIC_ADD_DECLARE(AppFramework::NoDrawingRayCast)
