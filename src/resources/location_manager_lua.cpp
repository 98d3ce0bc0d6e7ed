#include "resources/location_manager_lua.h"

#include "platform/engine/files/location.h"
#include "platform/lua/luart.h"
#include "resources/location_manager.h"

namespace AppFramework {

void BindLocationManager(luart::LuaState& state) {
  using engine::LocationInfo;
  luart::Module(state, luart::kEngineModule)
      .Class<LocationInfo>("LocationInfo")
      .Property<&LocationInfo::latitude>("latitude")
      .Property<&LocationInfo::longitude>("longitude")
      .Property<&LocationInfo::altitude>("altitude")
      .Property<&LocationInfo::horizontalAccuracy>("horizontalAccuracy")
      .Property<&LocationInfo::verticalAccuracy>("verticalAccuracy")
      .Property<&LocationInfo::timestamp>("timestamp");

  luart::Module(state, "AppFramework")
      .Class<LocationManager>("LocationManager")
      .StaticProperty<&LocationManager::Instanse>("Instanse")
      .Method<&LocationManager::locationRequest>("locationRequest");
}

}  // namespace AppFramework
