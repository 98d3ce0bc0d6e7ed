#pragma once
// The device location query for scripts: ask once for the device's position and get one
// answer.
//
//   LocationManager::Instanse()->locationRequest(10, callback);
//
// locationRequest starts one query task of the component and returns at once (the answer for
// location disabled by the user comes before it returns). The task:
//   1. location disabled by the user: answers (false, "Location disabled"); the service is
//      not started;
//   2. starts the engine's location service (default accuracy and update distance);
//   3. while the service is initialising: with seconds left to wait, waits one second of game
//      time and counts one down; with none left answers (false, "Timed out");
//   4. with less than one second left to wait answers (false, "Timed out"), also when the
//      service came up during the last waited second and whenever the wait was 0 or less;
//   5. service failed: answers (false, "Unable to determine device location");
//   6. otherwise stops the service and answers (true, "Success", the last reading).
// The service stays started after a time-out or a failure.
//
// Answering calls the Lua function once, if its state is still open, then releases the
// handle, also when the function raises an error (the error then ends the task and the engine
// logs it). A handle whose state has been closed is neither called nor released.
//
// Destroying the component stops its queries: they never answer (their handles are dropped
// with the task). A manager singleton: Instanse() is set when the component wakes and cleared
// when it is destroyed. Main thread only; several queries may run at once and share the one
// engine location service.
#include <cstdint>

#include "base/manager_singleton.h"
#include "platform/engine/objects/component.h"
#include "platform/lua/handles.h"

namespace AppFramework {

class LocationManager : public ManagerSingleton<LocationManager> {
 public:

  void locationRequest(int32_t maxWaitSeconds, luart::LuaFunction callback);

 protected:
  void OnDestroy() override;

 private:
};

}  // namespace AppFramework
