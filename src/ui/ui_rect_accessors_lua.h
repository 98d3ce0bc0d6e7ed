#pragma once
// What scripts see of UiRectAccessors: its functions as methods of engine.RectTransform
// (ui_rect_accessors.h lists them).
namespace luart {
class LuaState;
}

namespace AppFramework {

// Adds the accessors to engine.RectTransform (declaring the class when it is not yet).
void BindUiRectAccessors(luart::LuaState& state);

}  // namespace AppFramework
