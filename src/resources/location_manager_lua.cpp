#include "resources/location_manager_lua.h"

#include "platform/engine/files/location.h"
#include "platform/lua/luart.h"
#include "resources/location_manager.h"

namespace AppFramework {

void BindLocationManager(luart::LuaState& state) {
  // engine.LocationInfo comes with the engine's described classes (base/engine_lua.cpp).
  luart::Module(state, "AppFramework")
      .Class<LocationManager>("LocationManager")
      .StaticProperty<&LocationManager::Instanse>("Instanse")
      .Method<&LocationManager::locationRequest>("locationRequest");
}

}  // namespace AppFramework
