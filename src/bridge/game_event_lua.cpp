/*
 * Gives scripts the channels, the listener component and its six response classes. Small free
 * functions adapt the C++ members to forms that can be passed as template arguments: one name per
 * overload, and reader and writer pairs for the shared fields. BindGameEvent registers GameEvent
 * and GameEventListener as globals, then calls BindResponse once for each response class.
 */
#include "bridge/game_event_lua.h"

#include <cstdint>
#include <string>

#include "bridge/game_event.h"
#include "platform/engine/objects/component.h"
#include "platform/lua/luart.h"

namespace AppFramework {
namespace {

using Listener = GameEventListener;

// OnEventRaised is overloaded, so its address alone would be ambiguous as a template argument;
// each of these functions names one form. The int32_t form has none, so l:OnEventRaised(3) reaches
// responseFloat with 3.0 and leaves responseInt alone.
void Raised(Listener* l) { l->OnEventRaised(); }
void RaisedString(Listener* l, std::string value) { l->OnEventRaised(value); }
void RaisedBool(Listener* l, bool value) { l->OnEventRaised(value); }
void RaisedFloat(Listener* l, float value) { l->OnEventRaised(value); }
void RaisedObject(Listener* l, engine::Object* value) { l->OnEventRaised(value); }

// The members of LuaResponse, per response class (the binding knows the registered classes).
template <class R>
void AddListener(R* r, luart::LuaFunction fn) {
  r->AddLuaListener(fn);
}
template <class R>
bool RemoveListener(R* r, luart::LuaFunction fn) {
  return r->RemoveLuaListener(fn);
}
template <class R>
void RemoveAll(R* r) {
  r->RemoveAllListeners();
}
template <class R>
int ListenerCount(R* r) {
  return r->listenerCount();
}
template <class R, class... V>
void InvokeResponse(R* r, V... value) {
  r->Invoke(value...);
}

// Invoke is passed in ready-made because its value type differs per class, while the other methods
// can be formed from R alone.
template <class R, auto Invoke>
void BindResponse(luart::LuaState& state, const char* name) {
  // The module has the same name as the listener class, which places the classes under it, as in
  // GameEventListener.ResponseInt.
  luart::Module(state, "GameEventListener")
      .Class<R>(name)
      .template Constructor<luart::Ctor<>>()
      .template Method<&AddListener<R>>("AddListener")
      .template Method<&RemoveListener<R>>("RemoveListener")
      .template Method<&RemoveAll<R>>("RemoveAllListeners")
      .template Method<&ListenerCount<R>>("GetListenerCount")
      .template Method<Invoke>("Invoke");
}

// Field accessors of the listener: reading and assigning the shared fields.
template <auto M>
auto Get(Listener* l) {
  // The auto return type drops the reference, so the caller gets its own shared pointer. A
  // response read by a script stays valid after the field is assigned anew.
  return l->*M;
}
template <auto M, class V>
void Set(Listener* l, V value) {
  // This replaces the pointer and does nothing more. Assigning Event on an enabled listener does
  // not register it with the new channel.
  l->*M = std::move(value);
}

}  // namespace

void BindGameEvent(luart::LuaState& state) {
  luart::Module globals(state, "");
  globals.Class<GameEvent>("GameEvent")
      .Method<&GameEvent::RegisterListener>("RegisterListener")
      .Method<&GameEvent::UnRegisterListener>("UnRegisterListener")
      .Method<&GameEvent::Raise>("Raise")
      .Method<&GameEvent::RaiseInt>("RaiseInt")
      .Method<&GameEvent::RaiseFloat>("RaiseFloat")
      .Method<&GameEvent::RaiseBool>("RaiseBool")
      .Method<&GameEvent::RaiseString>("RaiseString")
      .Method<&GameEvent::RaiseObject>("RaiseObject")
      .Constructor<luart::Ctor<>>();

  using L = Listener;
  // The writers name their value type explicitly, because V cannot be deduced from the address of
  // Set. The forms of OnEventRaised are tried in the order listed.
  globals.Class<Listener, engine::Component>("GameEventListener")
      .Property<&Get<&L::Event>, &Set<&L::Event, std::shared_ptr<GameEvent>>>("Event")
      .Property<&Get<&L::responseString>, &Set<&L::responseString, std::shared_ptr<L::ResponseString>>>(
          "responseString")
      .Property<&Get<&L::responseInt>, &Set<&L::responseInt, std::shared_ptr<L::ResponseInt>>>("responseInt")
      .Property<&Get<&L::responseBool>, &Set<&L::responseBool, std::shared_ptr<L::ResponseBool>>>("responseBool")
      .Property<&Get<&L::responseFloat>, &Set<&L::responseFloat, std::shared_ptr<L::ResponseFloat>>>(
          "responseFloat")
      .Property<&Get<&L::responseObject>, &Set<&L::responseObject, std::shared_ptr<L::ResponseObject>>>(
          "responseObject")
      .Property<&Get<&L::response>, &Set<&L::response, std::shared_ptr<L::Response>>>("response")
      .Method<&Raised, &RaisedString, &RaisedBool, &RaisedFloat, &RaisedObject>("OnEventRaised");

  BindResponse<L::Response, &InvokeResponse<L::Response>>(state, "Response");
  BindResponse<L::ResponseString, &InvokeResponse<L::ResponseString, std::string>>(state, "ResponseString");
  BindResponse<L::ResponseInt, &InvokeResponse<L::ResponseInt, int32_t>>(state, "ResponseInt");
  BindResponse<L::ResponseBool, &InvokeResponse<L::ResponseBool, bool>>(state, "ResponseBool");
  BindResponse<L::ResponseFloat, &InvokeResponse<L::ResponseFloat, float>>(state, "ResponseFloat");
  BindResponse<L::ResponseObject, &InvokeResponse<L::ResponseObject, engine::Object*>>(state, "ResponseObject");
}

}  // namespace AppFramework
