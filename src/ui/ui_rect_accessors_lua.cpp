/*
 * Attaches the static accessors to the script class of the UI rectangle, so scripts call them as
 * its methods.
 */
#include "ui/ui_rect_accessors_lua.h"

#include "platform/engine/ui/rect_transform.h"
#include "platform/lua/luart.h"
#include "ui/ui_rect_accessors.h"

namespace AppFramework {

void BindUiRectAccessors(luart::LuaState& state) {
  // Each function's first parameter is the rectangle, which becomes the object of the call:
  // rect:setPivot(0.5, 1) runs setPivot(rect, 0.5, 1). Scripts depend on the quoted names, so
  // those must stay even if a C++ function is renamed.
  luart::Module(state, luart::kEngineModule)
      .Class<engine::RectTransform, engine::Component>("RectTransform")
      .Method<&UiRectAccessors::getAnchoredPositionX>("getAnchoredPositionX")
      .Method<&UiRectAccessors::getAnchoredPositionY>("getAnchoredPositionY")
      .Method<&UiRectAccessors::setAnchoredPosition>("setAnchoredPosition")
      .Method<&UiRectAccessors::getSizeDeltaX>("getSizeDeltaX")
      .Method<&UiRectAccessors::getSizeDeltaY>("getSizeDeltaY")
      .Method<&UiRectAccessors::setSizeDelta>("setSizeDelta")
      .Method<&UiRectAccessors::getPivotX>("getPivotX")
      .Method<&UiRectAccessors::getPivotY>("getPivotY")
      .Method<&UiRectAccessors::setPivot>("setPivot");
}

}  // namespace AppFramework
