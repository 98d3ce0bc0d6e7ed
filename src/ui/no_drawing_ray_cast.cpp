/*
 * Registers the raycast-only graphic with the engine; its class-table entry builds on Graphic's
 * and adds no field.
 */
#include "ui/no_drawing_ray_cast.h"

#include "platform/engine/objects/class_description.h"

ENGINE_GRAPHIC_ADD_DEFINE(AppFramework::NoDrawingRayCast)

namespace AppFramework {

void DescribeNoDrawingRayCast(engine::ClassTable& table) {
  table.Describe<NoDrawingRayCast, engine::ui::Graphic>("NoDrawingRayCast").ScriptModule("AppFramework");
}

}  // namespace AppFramework
