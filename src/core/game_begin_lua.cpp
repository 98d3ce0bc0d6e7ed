#include "core/game_begin_lua.h"

#include "core/game_begin.h"
#include "core/system_classes.h"
#include "platform/engine/objects/class_description.h"
#include "platform/lua/described.h"

namespace AppFramework {

void BindGameBegin(luart::LuaState& state) {
  // Everything scripts see of it is in its description (game_begin.cpp).
  luart::BindDescribedClass(state, *SystemClasses().Find<GameBegin>());
}

}  // namespace AppFramework
