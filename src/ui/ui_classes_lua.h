#pragma once
// What scripts see of the UI components bound from their descriptions (ui_classes.h): the
// classes NoDrawingRayCast (a Graphic), UnderLineText (a Text) and Collider2DButtonImage (an
// Image) in the module "AppFramework", with the members of their engine bases, so that such a
// component reaches a script as what it is.
namespace luart {
class LuaState;
}

namespace AppFramework {

void BindDescribedUiClasses(luart::LuaState& state);

}  // namespace AppFramework
