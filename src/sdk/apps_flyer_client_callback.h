#pragma once
// AppsFlyerClientCallBack: the host's client listener of the platform plugin. It keeps the
// last stuff switch for the scripts and hands both client callbacks to the Lua functions the
// scripts store in its properties, on the main thread (main_thread_relay.h).
//
// One registered instance per process, made by getAppsFlyerClientCallBack (the boot component
// calls it on the first start of the process). The callbacks may arrive on any thread;
// StuffTurnIsOpen is written there and read by scripts on the main thread (an atomic flag);
// the Lua properties are LuaFunctionSlots. An absent invite code reaches Lua as nil.
#include <atomic>
#include <memory>
#include <string>

#include "sdk/apps_flyer_base.h"
#include "sdk/lua_function_slot.h"

namespace AppFramework {

class AppsFlyerClientCallBack : public ClientListener {
 public:
  // The registered singleton: the first call makes it and registers it with the bridge.
  static std::shared_ptr<AppsFlyerClientCallBack> getAppsFlyerClientCallBack();

  void onStuffTurnChanged(bool isOpen) override;
  void onInviteCode(const OptionalText& code) override;

  // Lua properties: plain slots; assigning replaces the handle without releasing the old one.
  LuaFunctionSlot OnStuffTurnChanged_Lua;
  std::atomic<bool> StuffTurnIsOpen{false};
  LuaFunctionSlot OnInviteCode_Lua;
  std::string inviteCode;  // main thread only (scripts)

 private:
  static inline std::shared_ptr<AppsFlyerClientCallBack> instance_;
};

}  // namespace AppFramework
