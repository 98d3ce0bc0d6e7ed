#include "ui/screen_adjust_lua.h"

#include "platform/lua/luart.h"
#include "ui/screen_adjust.h"

namespace AppFramework {

void BindScreenAdjust(luart::LuaState& state) {
  luart::Module(state, "")
      .Class<ScreenAdjust, engine::Component>("ScreenAdjust")
      .Method<&ScreenAdjust::adjust>("adjust")
      .Property<&ScreenAdjust::devHeight, &ScreenAdjust::devHeight>("devHeight")
      .Property<&ScreenAdjust::devWidth, &ScreenAdjust::devWidth>("devWidth")
      .Property<&ScreenAdjust::adjustwidth, &ScreenAdjust::adjustwidth>("adjustwidth");
}

}  // namespace AppFramework
