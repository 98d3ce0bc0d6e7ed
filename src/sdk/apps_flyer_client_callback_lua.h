#pragma once
// What Lua sees of the client callbacks: AppsFlyerNS.AppsFlyerClientCallBack.
namespace luart {
class LuaState;
}

namespace AppFramework {
void BindAppsFlyerClientCallBack(luart::LuaState& state);
}  // namespace AppFramework
