#include "bridge/load_scene_ext_behaviour.h"

#include "bridge/ext_behaviour.h"
#include "platform/engine/base/log.h"
#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/scene_manager.h"

namespace Extends {

LoadSceneExtBehaviour* LoadSceneExtBehaviour::getLoadSceneExtBehaviour(engine::GameObject* o) {
  return GetOrAdd<LoadSceneExtBehaviour>(o);
}

void LoadSceneExtBehaviour::LoadScene(const std::string& name) { engine::SceneManager::LoadScene(name); }

void LoadSceneExtBehaviour::LoadSceneAsync(const std::string& name, luart::LuaFunction fn) {
  engine::TaskHandle task = StartCoroutine(LoadSceneAsyncRoutine(this, name, fn));
  // A refused start (the object is inactive) never ran the routine: release the function here.
  if (!task) fn.Dispose();
}

engine::Task LoadSceneExtBehaviour::LoadSceneAsyncRoutine(LoadSceneExtBehaviour* self, std::string scene_name,
                                                          luart::LuaFunction fun) {
  // A load that cannot start, or that fails, has logged its one error line in the engine.
  std::shared_ptr<engine::SceneLoadOperation> op = engine::SceneManager::LoadSceneAsync(scene_name);
  if (!op) {
    fun.Dispose();
    co_return;
  }
  self->pending_ = op;
  while (!op->isDone()) {
    co_await op;
  }
  if (!op->failed()) CallLua(fun);
  fun.Dispose();
  if (self->pending_ == op) self->pending_ = nullptr;
}

void DescribeLoadSceneExtBehaviour(engine::ClassTable& table) {
  table.Describe<LoadSceneExtBehaviour, engine::Component>("LoadSceneExtBehaviour").ScriptModule("Extends");
}

}  // namespace Extends
