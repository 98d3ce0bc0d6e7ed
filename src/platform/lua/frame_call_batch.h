#pragma once
// An engine service that opens a CallBatch (handles.h) around every pass of frame callbacks
// (FixedUpdate, Update, LateUpdate), so that the Lua calls the components of one pass make at
// the host's top level share one traceback handler. Components that call into Lua on every
// frame make it when they wake: engine.Service<luart::FrameCallBatch>(). Between passes no
// batch is open and the stack is as the calls left it (empty at rest).
#include <optional>

#include "platform/engine/objects/engine.h"
#include "platform/lua/handles.h"

namespace luart {

class FrameCallBatch : public engine::EngineService {
 public:
  explicit FrameCallBatch(engine::Engine&) {}
  void BeginFramePass() override { batch_.emplace(); }
  void EndFramePass() override { batch_.reset(); }

 private:
  std::optional<CallBatch> batch_;
};

}  // namespace luart
