#pragma once
// LoadSceneExtBehaviour: scripts change the scene through it (obj:LoadScene(name),
// obj:LoadSceneAsync(name, fn)).
//
// LoadScene hands a single load to the engine (platform/engine/objects/scene_manager.h) and returns.
// LoadSceneAsync starts LoadSceneAsyncRoutine on the component: its first step, inside the call,
// starts the engine's asynchronous single load; the task keeps its own operation (so a second
// load on the same component does not steal the first one's) and also records the newest in
// pendingOperation(). When its operation is done the task calls fn (when alive) without
// arguments, exactly once, then releases it. The task belongs to the component: when the load
// replaces the scene the component lives in, the task ends with it and fn is never called, so
// fn runs only for a component on an object kept across the load. A load that cannot start
// (an unknown or unsafe name) releases fn at once; one that fails (a scene file that cannot be
// read or built: the open scenes stay as they were) releases it without calling it; either way
// the engine's one error line names the scene. A Lua error in fn leaves the task and the engine
// logs it.
#include <memory>
#include <string>

#include "platform/engine/objects/component.h"
#include "platform/engine/objects/task.h"
#include "platform/lua/luart.h"

namespace engine {
class ClassTable;
class GameObject;
}

namespace Extends {

class LoadSceneExtBehaviour : public engine::Component {
 public:
  std::string TypeName() const override { return "LoadSceneExtBehaviour"; }
  static LoadSceneExtBehaviour* getLoadSceneExtBehaviour(engine::GameObject* object);

  void LoadScene(const std::string& name);
  void LoadSceneAsync(const std::string& name, luart::LuaFunction fn);
  // The newest load of this component still in progress, or nullptr.
  const std::shared_ptr<engine::AsyncOperation>& pendingOperation() const { return pending_; }

 private:
  static engine::Task LoadSceneAsyncRoutine(LoadSceneExtBehaviour* self, std::string scene_name,
                                            luart::LuaFunction fun);
  std::shared_ptr<engine::AsyncOperation> pending_;
};

// Describes LoadSceneExtBehaviour (no saved fields) in the class table.
void DescribeLoadSceneExtBehaviour(engine::ClassTable& table);

}  // namespace Extends
