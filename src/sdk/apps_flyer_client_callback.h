#pragma once
// AppsFlyerClientCallBack: the host's client listener of the platform plugin. It keeps the
// last stuff switch for the scripts and hands both client callbacks to the Lua functions the
// scripts store in its properties, on the main thread (main_thread_relay.h).
//
// One registered instance per process, made by getAppsFlyerClientCallBack (the boot component
// calls it on the first start of the process). The callbacks may arrive on any thread;
// StuffTurnIsOpen is written there without a lock and read by scripts on the main thread.
#include <atomic>
#include <memory>
#include <string>

#include "platform/lua/luart.h"
#include "sdk/apps_flyer_sdk.h"

namespace AppFramework {

class AppsFlyerClientCallBack : public ClientListener {
 public:
  // The registered singleton: the first call makes it and registers it with the bridge.
  static std::shared_ptr<AppsFlyerClientCallBack> getAppsFlyerClientCallBack();

  void onStuffTurnChanged(bool isOpen) override;
  void onInviteCode(const std::string& code) override;

  // Lua properties: plain slots; assigning replaces the handle without releasing the old one.
  luart::LuaFunction OnStuffTurnChanged_Lua;
  std::atomic<bool> StuffTurnIsOpen{false};
  luart::LuaFunction OnInviteCode_Lua;
  std::string inviteCode;

 private:
  static inline std::shared_ptr<AppsFlyerClientCallBack> instance_;
};

}  // namespace AppFramework
