#include "sdk/apps_flyer_client_callback_lua.h"

#include "platform/lua/luart.h"
#include "sdk/apps_flyer_client_callback.h"

namespace AppFramework {
namespace {

using Callback = AppsFlyerClientCallBack;

luart::LuaFunction GetStuff(const Callback& c) { return c.OnStuffTurnChanged_Lua; }
void SetStuff(Callback* c, luart::LuaFunction fn) { c->OnStuffTurnChanged_Lua = std::move(fn); }
bool GetOpen(const Callback& c) { return c.StuffTurnIsOpen; }
void SetOpen(Callback* c, bool open) { c->StuffTurnIsOpen = open; }
luart::LuaFunction GetInvite(const Callback& c) { return c.OnInviteCode_Lua; }
void SetInvite(Callback* c, luart::LuaFunction fn) { c->OnInviteCode_Lua = std::move(fn); }

}  // namespace

void BindAppsFlyerClientCallBack(luart::LuaState& state) {
  luart::Module(state, "AppsFlyerNS")
      .Class<Callback>("AppsFlyerClientCallBack")
      .Constructor<luart::Ctor<>>()
      .StaticMethod<&Callback::getAppsFlyerClientCallBack>("getAppsFlyerClientCallBack")
      .Property<&GetStuff, &SetStuff>("OnStuffTurnChanged_Lua")
      .Property<&GetOpen, &SetOpen>("StuffTurnIsOpen")
      .Property<&GetInvite, &SetInvite>("OnInviteCode_Lua")
      .Property<&Callback::inviteCode, &Callback::inviteCode>("inviteCode");
}

}  // namespace AppFramework
