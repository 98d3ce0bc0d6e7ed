/*
 * Binds three described UI components to a script state.
 */
#include "ui/ui_classes_lua.h"

#include "platform/engine/objects/class_description.h"
#include "platform/lua/described.h"
#include "ui/collider2d_button_image.h"
#include "ui/no_drawing_ray_cast.h"
#include "ui/ui_classes.h"
#include "ui/under_line_text.h"

namespace AppFramework {

void BindDescribedUiClasses(luart::LuaState& state) {
  // Going through UiClasses ensures the descriptions exist before the lookups below, whose results
  // are dereferenced without a check.
  const engine::ClassTable& table = UiClasses();
  luart::BindDescribedClass(state, *table.Find<NoDrawingRayCast>());
  luart::BindDescribedClass(state, *table.Find<UnderLineText>());
  luart::BindDescribedClass(state, *table.Find<Collider2DButtonImage>());
}

}  // namespace AppFramework
