#pragma once
// LuaLooper: the component that drives a state's frame events.
//
// Each frame it passes the frame time (scaled) and the unscaled frame time to the scripts'
// frame event (UpdateBeat), after all frame callbacks it raises the late-frame event
// (LateUpdateBeat), and each physics step it passes the fixed step to the physics-step event
// (FixedUpdateBeat); see README.md. It also lets the state free the handles released on other
// threads, once a frame. Bound to no state, or to a closed one, it does nothing.
#include <memory>

#include "platform/engine/objects/component.h"
#include "platform/lua/token.h"

namespace luart {

class LuaState;

class LuaLooper : public engine::Component {
 public:
  LuaLooper() = default;

  // The bound state; null when none is bound or it has been closed.
  LuaState* luaState() const;
  void set_luaState(LuaState* state);

 protected:
  void Update() override;
  void LateUpdate() override;
  void FixedUpdate() override;

 private:
  LuaState* state_ = nullptr;
  std::shared_ptr<StateToken> token_;  // tells whether state_ is still open
};

}  // namespace luart
