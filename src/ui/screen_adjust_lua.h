#pragma once
// What scripts see of the camera fitting (derived from engine.Component):
//   ScreenAdjust (global): adjust(); fields devHeight, devWidth, adjustwidth (read and write; writing
//   one does not re-fit, call adjust afterwards); == and tostring as every bound engine object.
namespace luart {
class LuaState;
}

namespace AppFramework {

void BindScreenAdjust(luart::LuaState& state);

}  // namespace AppFramework
