/*
 * Keeps the ordered table that joins the script-visible classes to the functions registering them,
 * and the single process-wide slot that owns the binder walking that table. Control arrives in two
 * steps: a waking NewLuaBinder component fills the slot, then LuaManager's wake takes the
 * runtime's current binder and calls Bind on its new state. The component must therefore wake
 * first. MyLuaBinder has no data of its own, so replacing one instance by another changes nothing
 * about what gets bound.
 */
#include "core/lua_binder.h"

#include <memory>
#include <stdexcept>
#include <string>

#include "base/app_const_lua.h"
#include "bridge/camera_ext_lua.h"
#include "bridge/event_forwarders_lua.h"
#include "bridge/followers_lua.h"
#include "bridge/game_event_lua.h"
#include "bridge/helpers_lua.h"
#include "bridge/lua_task_lua.h"
#include "bridge/refer_game_objects_lua.h"
#include "bridge/scene_object_extensions_lua.h"
#include "base/engine_lua.h"
#include "base/engine_tween_lua.h"
#include "core/game_begin_lua.h"
#include "core/game_manager_lua.h"
#include "core/lua_manager_lua.h"
#include "platform/engine/objects/class_description.h"
#include "platform/lua/luart.h"
#include "resources/location_manager_lua.h"
#include "resources/resource_manager_lua.h"
#include "resources/timer_manager_lua.h"
#include "resources/util_lua.h"
#include "resources/web_request_manager_lua.h"
#include "scene/collect_effects_lua.h"
#include "scene/level_components_lua.h"
#include "scene/transform_extensions_lua.h"
#include "sdk/ad_listeners_lua.h"
#include "sdk/apps_flyer_client_callback_lua.h"
#include "sdk/apps_flyer_sdk_lua.h"
#include "ui/screen_adjust_lua.h"
#include "ui/ui_classes_lua.h"
#include "ui/ui_rect_accessors_lua.h"

namespace AppFramework {
namespace {

// One row per binding, bound in this order. A base class's row comes before the rows of
// classes derived from it (the engine classes first); otherwise rows are grouped by the
// folder the class lives in.
constexpr LuaBindingRow kBindings[] = {
    // src/base (engine classes)
    {"engine", &BindEngineBasics},
    {"engine", &BindTweens},
    // src/base
    {"AppFramework", &BindAppConst},
    // src/core
    {"AppFramework", &BindLuaManager},
    {"AppFramework", &BindGameBegin},
    {"AppFramework", &BindGameManager},
    // src/resources
    {"AppFramework", &BindUtil},
    {"AppFramework", &BindTimerManager},
    {"AppFramework", &BindWebRequestManager},
    {"AppFramework", &BindLocationManager},
    {"AppFramework", &BindResourceManager},
    // src/bridge
    {"_G", &BindLuaTasks},
    {"_G", &BindGameEvent},
    {"_G", &BindReferGameObjects},
    {"_G", &BindDictionaryExt},
    {"_G", &BindTalkingDataGAExt},
    {"engine", &BindCameraExt},
    {"Extends", &Extends::BindEventForwarders},
    {"Extends", &Extends::BindFollowers},
    {"engine", &BindSceneObjectExtensions},
    // src/sdk
    {"AppsFlyerNS", &BindAppsFlyerSDK},
    {"AppsFlyerNS", &BindAppsFlyerClientCallBack},
    {"ATSDK", &BindAdListeners},
    // src/ui
    {"engine", &BindUiRectAccessors},
    {"_G", &BindScreenAdjust},
    {"AppFramework", &BindDescribedUiClasses},
    // src/scene
    {"engine", &BindTransformExtensions},
    {"AppFramework", &BindCollectEffects},
    {"AppFramework", &BindLevelComponents},
};

// The slot is a function-local static, built on the first call, so it does not depend on the order
// in which source files initialise their globals. It is returned by reference because Awake
// assigns through it.
std::unique_ptr<MyLuaBinder>& TheBinder() {
  static std::unique_ptr<MyLuaBinder> binder;
  return binder;
}

}  // namespace

// The span views a constant table with static storage, so it stays valid however binders come and
// go.
std::span<const LuaBindingRow> MyLuaBinder::Bindings() { return kBindings; }

// Nothing is rolled back when a row throws: the rows before it stay registered in the state and
// the later ones are not run. LuaManager::Awake does not catch the error, so it ends that wake.
void MyLuaBinder::Bind(luart::LuaState& state) {
  for (const LuaBindingRow& row : kBindings) {
    try {
      row.bind(state);
    } catch (const std::exception& e) {
      // Several rows share a module, "_G" for example, so the module name alone does not identify
      // the row; the original message is kept behind it for that.
      throw std::runtime_error(std::string("binding the classes of module ") + row.module + " failed: " + e.what());
    }
  }
}

// The slot keeps ownership. The pointer dangles once another NewLuaBinder wakes, so ask again
// instead of storing it.
MyLuaBinder* NewLuaBinder::binder() { return TheBinder().get(); }

void NewLuaBinder::Awake() {
  // The new binder becomes current as it is made; the one it replaces goes afterwards.
  TheBinder() = std::make_unique<MyLuaBinder>();
}

void DescribeNewLuaBinder(engine::ClassTable& table) {
  table.Describe<NewLuaBinder, engine::Component>("NewLuaBinder").ScriptModule("AppFramework");
}

}  // namespace AppFramework
