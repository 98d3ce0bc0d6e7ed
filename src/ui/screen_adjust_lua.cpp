#include "ui/screen_adjust_lua.h"

#include "platform/engine/objects/class_description.h"
#include "platform/lua/described.h"
#include "ui/screen_adjust.h"
#include "ui/ui_classes.h"

namespace AppFramework {

void BindScreenAdjust(luart::LuaState& state) {
  // Everything scripts see of it is in its description (screen_adjust.cpp).
  luart::BindDescribedClass(state, *UiClasses().Find<ScreenAdjust>());
}

}  // namespace AppFramework
