#pragma once
// Event channels: GameEvent, a data asset that any number of GameEventListener components
// register with while they are enabled; raising the channel fires each listener's response.
//
// GameEvent
//   eventListeners   the registered listeners in registration order (duplicates allowed)
//   RegisterListener(l)     appends l (null or destroyed: nothing)
//   UnRegisterListener(l)   removes the first entry that is l (none: nothing)
//   Raise()                 fires each listener's `response`
//   RaiseInt / RaiseFloat / RaiseBool / RaiseString / RaiseObject (value)
//                           calls each listener's OnEventRaised of that type with the value
// A raise walks the live list by index from the last entry to the first, so the most recent
// listener fires first, a listener that unregisters itself does not make another one be
// skipped, and listeners registered meanwhile are not notified. When responses have removed
// so many entries that the next index no longer exists, the raise ends with
// std::out_of_range ("index out of range ..."); the listeners below it are not notified. An
// entry whose listener has been destroyed is skipped. An exception from a response ends the
// raise and reaches its caller.
//
// Channels are shared objects (std::shared_ptr): scene objects and scripts hold them, and a
// channel lives while someone does. GameEvent::Asset(name) is the channel asset of that name,
// made on first use and kept for the process: scene files name the channel of a listener by
// it ({"type": "GameEventListener", "fields": {"Event": "OnScore"}}).
//
// GameEventListener (a component)
//   Event            the channel; registration follows the component: enabled (and active)
//                    registers with Event, disabled or destroyed unregisters from Event (from
//                    the channel Event names then, as assigning Event does not move a
//                    registration); no Event: nothing
//   response, responseString, responseInt, responseBool, responseFloat, responseObject
//                    persistent events without a value, or with a text, a 32-bit integer, a
//                    boolean, a float, an engine object; an unset response fires nothing
//   OnEventRaised(...)   invokes the response of the value's type
// Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/base/persistent_event.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/object.h"
#include "platform/lua/handles.h"

namespace engine {
class ClassTable;
}

namespace AppFramework {

class GameEventListener;

class GameEvent : public std::enable_shared_from_this<GameEvent> {
 public:
  static std::shared_ptr<GameEvent> Asset(const std::string& name);

  std::vector<engine::Handle<GameEventListener>> eventListeners;

  void RegisterListener(GameEventListener* listener);
  void UnRegisterListener(GameEventListener* listener);
  void Raise();
  void RaiseInt(int32_t value);
  void RaiseFloat(float value);
  void RaiseBool(bool value);
  void RaiseString(const std::string& value);
  void RaiseObject(engine::Object* value);

 private:
  template <class F>
  void Notify(const F& notify);
};

// A persistent event that scripts can also listen to with Lua functions.
template <class... A>
class LuaResponse : public engine::PersistentEvent<A...> {
 public:
  // Adds a callback that calls fn with the value (skipped once fn's state has closed).
  void AddLuaListener(const luart::LuaFunction& fn);
  // Removes the first callback added with the same function; false when there is none.
  bool RemoveLuaListener(const luart::LuaFunction& fn);

 private:
  std::vector<std::pair<int, luart::LuaFunction>> lua_listeners_;
};

class GameEventListener : public engine::Component {
 public:
  class Response : public LuaResponse<> {};
  class ResponseString : public LuaResponse<const std::string&> {};
  class ResponseInt : public LuaResponse<int32_t> {};
  class ResponseBool : public LuaResponse<bool> {};
  class ResponseFloat : public LuaResponse<float> {};
  class ResponseObject : public LuaResponse<engine::Object*> {};

  GameEventListener() = default;
  // A listener of `event` (registers at once when added to an active object).
  explicit GameEventListener(std::shared_ptr<GameEvent> event) : Event(std::move(event)) {}

  std::shared_ptr<GameEvent> Event;
  std::shared_ptr<ResponseString> responseString = std::make_shared<ResponseString>();
  std::shared_ptr<ResponseInt> responseInt = std::make_shared<ResponseInt>();
  std::shared_ptr<ResponseBool> responseBool = std::make_shared<ResponseBool>();
  std::shared_ptr<ResponseFloat> responseFloat = std::make_shared<ResponseFloat>();
  std::shared_ptr<ResponseObject> responseObject = std::make_shared<ResponseObject>();
  std::shared_ptr<Response> response = std::make_shared<Response>();

  void OnEventRaised();
  void OnEventRaised(const std::string& value);
  void OnEventRaised(engine::Object* value);
  void OnEventRaised(float value);
  void OnEventRaised(int32_t value);
  void OnEventRaised(bool value);

 protected:
  void OnEnable() override;
  void OnDisable() override;
};

// Describes GameEventListener in the class table. Scene files give "Event", the channel
// asset's name (GameEvent::Asset), and the six responses as lists of calls
// (platform/engine/ui/persistent_call.h), which fire with the response's value.
void DescribeGameEventListener(engine::ClassTable& table);

extern template class LuaResponse<>;
extern template class LuaResponse<const std::string&>;
extern template class LuaResponse<int32_t>;
extern template class LuaResponse<bool>;
extern template class LuaResponse<float>;
extern template class LuaResponse<engine::Object*>;

}  // namespace AppFramework
