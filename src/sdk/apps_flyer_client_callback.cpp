/*
 * Turns client callbacks into log lines and relayed Lua calls, and registers the one listener that
 * receives them.
 */
#include "sdk/apps_flyer_client_callback.h"

#include "platform/engine/base/log.h"
#include "sdk/apps_flyer_sdk.h"
#include "sdk/main_thread_relay.h"

namespace AppFramework {

std::shared_ptr<AppsFlyerClientCallBack> AppsFlyerClientCallBack::getAppsFlyerClientCallBack() {
  if (instance_) return instance_;
  instance_ = std::make_shared<AppsFlyerClientCallBack>();  // kept for the process
  AppsFlyerSDK::GetInstance()->SetClientListener(instance_);
  return instance_;
}

void AppsFlyerClientCallBack::onStuffTurnChanged(bool isOpen) {
  // Stored before the relay, so a Lua handler that reads StuffTurnIsOpen finds this value or a
  // later write, not the previous one.
  StuffTurnIsOpen = isOpen;
  engine::Log::Info(std::string("onStuffTurnChanged :") + (isOpen ? "True" : "False"));
  RelayLuaCall(OnStuffTurnChanged_Lua, isOpen);
}

void AppsFlyerClientCallBack::onInviteCode(const OptionalText& code) {
  engine::Log::Info("onInviteCode :" + code.value_or(""));
  RelayLuaCall(OnInviteCode_Lua, code);
}

}  // namespace AppFramework
