#include "resources/atlas_manager.h"

#include <utility>

#include "platform/engine/assets/asset.h"
#include "platform/engine/assets/sprite_atlas.h"
#include "platform/lua/luart.h"

namespace AppFramework {

AtlasManager::~AtlasManager() { Unsubscribe(); }

void AtlasManager::Awake() {
  ManagerSingleton::Awake();
  if (subscription_ == 0) {
    // The handler reaches the component through a handle, so a raise can never reach a
    // component that is gone.
    engine::Handle<AtlasManager> self(this);
    subscription_ = engine::SpriteAtlasManager::SubscribeAtlasRequested(
        [self](const std::string& tag, const engine::SpriteAtlasManager::Give& give) {
          if (AtlasManager* manager = self.get()) manager->OnAtlasRequested(tag, give);
        });
  }
}

void AtlasManager::OnDestroy() {
  removeAtlasRequested_CallBack();
  Unsubscribe();
  ManagerSingleton::OnDestroy();
}

void AtlasManager::Unsubscribe() {
  if (subscription_ != 0) engine::SpriteAtlasManager::UnsubscribeAtlasRequested(subscription_);
  subscription_ = 0;
}

void AtlasManager::set_atlasRequested_CallBack(luart::LuaFunction callback) {
  // Storing the handle that is already stored must not release it.
  const bool same = callback_.IsAlive() && callback.IsAlive() && callback_.ref() == callback.ref() &&
                    callback_.token() == callback.token();
  if (!same) removeAtlasRequested_CallBack();
  callback_ = std::move(callback);
}

void AtlasManager::removeAtlasRequested_CallBack() {
  if (callback_.IsAlive()) callback_.Dispose();
}

void AtlasManager::OnAtlasRequested(const std::string& tag, const std::function<void(engine::SpriteAtlas*)>& give) {
  if (!callback_.IsAlive()) return;
  // A copy: the function may replace the stored handle while it runs.
  luart::LuaFunction fn = callback_;
  engine::SpriteAtlas* atlas = nullptr;
  {
    fn.BeginPCall();
    struct End {
      luart::LuaFunction& fn;
      ~End() { fn.EndPCall(); }
    } end{fn};
    fn.Push(tag);
    fn.PCall();
    // No result at all reads as nil, like an explicit nil.
    if (fn.ResultCount() > 0) atlas = fn.Result<engine::SpriteAtlas*>(0);
  }
  give(atlas);
}

}  // namespace AppFramework
