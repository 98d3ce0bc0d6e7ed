#pragma once
// ManagerSingleton<T>: the base of the manager components of which the game keeps one, reached
// through T::Instanse():
//
//   class LocationManager : public ManagerSingleton<LocationManager> { ... };
//   if (LocationManager* lm = LocationManager::Instanse()) lm->locationRequest(10, callback);
//
// The manager that woke last is the instance. It is held through a presence-aware handle, so
// Instanse() reads null before any woke and once that component is destroyed (never a
// dangling pointer), and its own OnDestroy clears it (a second manager destroyed meanwhile
// leaves the instance alone). A manager that overrides Awake or OnDestroy calls the base's.
// Main thread only, like the components (TimerManager keeps its own, thread-safe instance).
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/object.h"

namespace AppFramework {

template <class T>
class ManagerSingleton : public engine::Component {
 public:
  static T* Instanse() { return instance_.get(); }

 protected:
  void Awake() override { instance_ = static_cast<T*>(this); }
  void OnDestroy() override {
    if (IsInstance()) instance_.reset();
  }
  bool IsInstance() const { return instance_.get() == static_cast<const T*>(this); }
  static void ClearInstance() { instance_.reset(); }

 private:
  static inline engine::Handle<T> instance_;
};

}  // namespace AppFramework
