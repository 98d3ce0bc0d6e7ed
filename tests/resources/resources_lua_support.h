#pragma once
// The classes scripts see of src/resources and the folders below it, bound as the binder binds
// them (src/core/lua_binder.cpp), for the tests of src/resources and the folders above it.
#include "base/lua_state_support.h"
#include "resources/location_manager_lua.h"
#include "resources/resource_manager_lua.h"
#include "resources/timer_manager_lua.h"
#include "resources/util_lua.h"
#include "resources/web_request_manager_lua.h"

namespace lua_test {

inline void BindResourcesClasses(luart::LuaState& state) {
  BindBaseClasses(state);
  AppFramework::BindUtil(state);
  AppFramework::BindTimerManager(state);
  AppFramework::BindWebRequestManager(state);
  AppFramework::BindLocationManager(state);
  AppFramework::BindResourceManager(state);
}

}  // namespace lua_test
