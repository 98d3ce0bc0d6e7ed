#include "resources/location_manager.h"

#include <utility>

#include "platform/engine/files/location.h"
#include "platform/lua/luart.h"

namespace AppFramework {
namespace {

// Calls the function once with the arguments, then releases its handle on every path out,
// also when the function raises an error (which goes on to the engine).
template <class... A>
void Answer(luart::LuaFunction& callback, const A&... args) {
  struct Release {
    luart::LuaFunction& callback;
    ~Release() { callback.Dispose(); }
  } release{callback};
  if (callback.IsAlive()) callback.Invoke(args...);
}

engine::Task QueryTask(int32_t max_wait_time, luart::LuaFunction callback) {
  engine::LocationService& service = engine::LocationService::Current();
  if (!service.isEnabledByUser()) {
    Answer(callback, false, "Location disabled");
    co_return;
  }
  service.Start();
  while (service.status() == engine::LocationServiceStatus::Initializing) {
    if (max_wait_time <= 0) {
      Answer(callback, false, "Timed out");
      co_return;
    }
    co_await engine::WaitForSeconds{1.0f};
    --max_wait_time;
  }
  if (max_wait_time < 1) {
    Answer(callback, false, "Timed out");
    co_return;
  }
  if (service.status() == engine::LocationServiceStatus::Failed) {
    Answer(callback, false, "Unable to determine device location");
    co_return;
  }
  service.Stop();
  Answer(callback, true, "Success", service.lastData());
}

}  // namespace

void LocationManager::locationRequest(int32_t maxWaitSeconds, luart::LuaFunction callback) {
  StartCoroutine(QueryTask(maxWaitSeconds, std::move(callback)));
}

void LocationManager::OnDestroy() {
  StopAllCoroutines();
  ManagerSingleton::OnDestroy();
}

}  // namespace AppFramework
