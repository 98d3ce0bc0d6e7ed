/*
 * Forwards engine callbacks to the bound state, with luaState() checked afresh in each one.
 */
#include "platform/lua/looper.h"

#include "platform/engine/objects/time.h"
#include "platform/lua/state.h"

namespace luart {

LuaState* LuaLooper::luaState() const { return token_ && token_->IsOpen() ? state_ : nullptr; }

void LuaLooper::set_luaState(LuaState* state) {
  state_ = state;
  // Sharing ownership keeps the token readable after the state is gone, so luaState() need not
  // dereference state_.
  token_ = state ? state->token() : nullptr;
}

void LuaLooper::Update() {
  if (LuaState* state = luaState()) state->OnFrame(engine::Time::deltaTime(), engine::Time::unscaledDeltaTime());
}

void LuaLooper::LateUpdate() {
  if (LuaState* state = luaState()) state->OnLateFrame();
}

void LuaLooper::FixedUpdate() {
  if (LuaState* state = luaState()) state->OnFixedStep(engine::Time::fixedDeltaTime());
}

}  // namespace luart
