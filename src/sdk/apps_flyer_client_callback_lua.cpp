/*
 * Exposes the client listener to scripts. Only getAppsFlyerClientCallBack registers its object
 * with the bridge; one made through the bound constructor receives no callbacks until a script
 * passes it to SetClientListener.
 */
#include "sdk/apps_flyer_client_callback_lua.h"

#include "platform/lua/luart.h"
#include "sdk/apps_flyer_client_callback.h"

namespace AppFramework {
namespace {

using Callback = AppsFlyerClientCallBack;

// A std::atomic cannot be copied, so the flag crosses to Lua as a plain bool through this pair,
// while inviteCode binds directly as a member.
bool GetOpen(const Callback& c) { return c.StuffTurnIsOpen; }
void SetOpen(Callback* c, bool open) { c->StuffTurnIsOpen = open; }

}  // namespace

void BindAppsFlyerClientCallBack(luart::LuaState& state) {
  luart::Module(state, "AppsFlyerNS")
      .Class<Callback>("AppsFlyerClientCallBack")
      .Constructor<luart::Ctor<>>()
      .StaticMethod<&Callback::getAppsFlyerClientCallBack>("getAppsFlyerClientCallBack")
      .Property<&SlotGet<&Callback::OnStuffTurnChanged_Lua>, &SlotSet<&Callback::OnStuffTurnChanged_Lua>>(
          "OnStuffTurnChanged_Lua")
      .Property<&GetOpen, &SetOpen>("StuffTurnIsOpen")
      .Property<&SlotGet<&Callback::OnInviteCode_Lua>, &SlotSet<&Callback::OnInviteCode_Lua>>("OnInviteCode_Lua")
      .Property<&Callback::inviteCode, &Callback::inviteCode>("inviteCode");
}

}  // namespace AppFramework
