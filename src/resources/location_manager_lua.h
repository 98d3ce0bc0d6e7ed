#pragma once
// What scripts see of the device location query.
//
//   AppFramework.LocationManager
//     Instanse                          the live manager or nil (read-only)
//     mgr:locationRequest(maxWait, func)
//                                       exactly three values; maxWait is truncated toward
//                                       zero (2.9 waits 2 seconds); func is called once with
//                                       (false, "Location disabled"), (false, "Timed out"),
//                                       (false, "Unable to determine device location") or
//                                       (true, "Success", reading)
//   engine.LocationInfo                 the reading: latitude, longitude, altitude,
//                                       horizontalAccuracy, verticalAccuracy, timestamp
//                                       (read-only)
namespace luart {
class LuaState;
}

namespace AppFramework {

void BindLocationManager(luart::LuaState& state);

}  // namespace AppFramework
