#pragma once
// AtlasManager: answers the engine's sprite-atlas requests with a Lua function.
//
// When the engine needs a sprite atlas it has not been given, it raises its atlas-requested
// event (engine::SpriteAtlasManager) with the atlas's tag. While the component exists it is
// subscribed to that event: it calls atlasRequested_CallBack() with the tag (a protected
// call), reads the first result as a sprite atlas and hands it to the engine (nil hands over
// none). Without a live function the request is left unanswered. A Lua error, or a result
// that is not a sprite atlas, leaves the handler with an exception (the engine logs it) and
// the request unanswered. The function is kept: it answers every later request too.
//
// set_atlasRequested_CallBack releases the function it replaces first (setting the very
// handle that is stored keeps it). removeAtlasRequested_CallBack releases it; repeating the
// release is harmless. Destruction releases it and unsubscribes.
//
// A component with a process-wide Instanse(), set when it wakes and never cleared; it is held
// through a presence-aware handle, so it reads null once the component is destroyed. Not
// installed by start-up and not visible to scripts. Main thread only.
#include <functional>
#include <string>

#include "base/manager_singleton.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/object.h"
#include "platform/lua/handles.h"

namespace engine {
class SpriteAtlas;
}

namespace AppFramework {

class AtlasManager : public ManagerSingleton<AtlasManager> {
 public:
  ~AtlasManager() override;


  const luart::LuaFunction& atlasRequested_CallBack() const { return callback_; }
  void set_atlasRequested_CallBack(luart::LuaFunction callback);
  void removeAtlasRequested_CallBack();

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  void OnAtlasRequested(const std::string& tag, const std::function<void(engine::SpriteAtlas*)>& give);
  void Unsubscribe();

  luart::LuaFunction callback_;
  int subscription_ = 0;
};

}  // namespace AppFramework
