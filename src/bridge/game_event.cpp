/*
 * Carries a raised value from a channel to its registered listeners, and from each listener to the
 * response of the matching type. Enabling and disabling the component drives registration, Notify
 * walks the entries, and the overloads of OnEventRaised pick the response. LuaResponse puts script
 * functions among the ordinary callbacks and remembers their ids so that they can be removed by
 * function. Nothing here locks, so all of it has to run on one thread.
 */
#include "bridge/game_event.h"

#include <map>
#include <stdexcept>

#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/scene_reader.h"
#include "platform/engine/ui/persistent_call.h"
#include "platform/lua/stack.h"

namespace AppFramework {

std::shared_ptr<GameEvent> GameEvent::Asset(const std::string& name) {
  static std::map<std::string, std::shared_ptr<GameEvent>> assets;
  // Indexing inserts an empty pointer for a new name, and the reference lets the next line fill
  // that slot in place. Two listeners that both name "OnScore" therefore share one channel.
  std::shared_ptr<GameEvent>& event = assets[name];
  if (!event) event = std::make_shared<GameEvent>();
  return event;
}

void GameEvent::RegisterListener(GameEventListener* listener) {
  // There is no check for duplicates: a listener registered twice fires twice per raise and needs
  // two calls of UnRegisterListener to be gone.
  if (listener) eventListeners.emplace_back(listener);
}

void GameEvent::UnRegisterListener(GameEventListener* listener) {
  if (!listener) return;
  // By identity: destroyed entries compare equal to one another, not to a live listener.
  for (auto it = eventListeners.begin(); it != eventListeners.end(); ++it) {
    if (it->control() == listener->control()) {
      // The erase invalidates the iterator, so the loop must end here. It also means that a second
      // entry of the same listener stays.
      eventListeners.erase(it);
      return;
    }
  }
}

template <class F>
void GameEvent::Notify(const F& notify) {
  // The channel stays while its raise runs, even if a response drops the last holder.
  std::shared_ptr<GameEvent> keep = weak_from_this().lock();
  const size_t count = eventListeners.size();
  // The test reads i before the decrement, so the unsigned index does not wrap inside the body:
  // three entries are visited as 2, 1, 0, and an empty list is not entered.
  for (size_t i = count; i-- > 0;) {
    // The list may have shrunk since count was taken. With four entries, if the response at index
    // 3 removes three of them, one is left and index 2 throws; if it removes only itself, three
    // are left and index 2 is still valid.
    if (i >= eventListeners.size())
      throw std::out_of_range("index out of range: listener " + std::to_string(i) + " of a channel that has " +
                              std::to_string(eventListeners.size()) + " left");
    // The handle is resolved at its turn, so a listener destroyed by an earlier response in the
    // same raise gives null and is passed over. Its entry stays in the list.
    if (GameEventListener* listener = eventListeners[i].get()) notify(*listener);
  }
}

void GameEvent::Raise() {
  Notify([](GameEventListener& l) { l.OnEventRaised(); });
}
void GameEvent::RaiseInt(int32_t value) {
  // The captured type selects the overload of OnEventRaised. Keep it int32_t, or the value goes to
  // another response.
  Notify([value](GameEventListener& l) { l.OnEventRaised(value); });
}
void GameEvent::RaiseFloat(float value) {
  Notify([value](GameEventListener& l) { l.OnEventRaised(value); });
}
void GameEvent::RaiseBool(bool value) {
  Notify([value](GameEventListener& l) { l.OnEventRaised(value); });
}
void GameEvent::RaiseString(const std::string& value) {
  Notify([&value](GameEventListener& l) { l.OnEventRaised(value); });
}
void GameEvent::RaiseObject(engine::Object* value) {
  // The handle is resolved again for each listener. If one response destroys the object, the
  // listeners after it receive null and not a dangling pointer.
  engine::Handle<engine::Object> object(value);
  Notify([&object](GameEventListener& l) { l.OnEventRaised(object.get()); });
}

template <class... A>
void LuaResponse<A...>::AddLuaListener(const luart::LuaFunction& fn) {
  if (fn.empty()) return;
  // The closure holds its own copy of fn. That copy is const inside the lambda, so the call goes
  // through a temporary, which is not.
  int id = this->AddListener([fn](A... args) {
    if (fn.IsAlive()) luart::LuaFunction(fn).Invoke<void>(args...);
  });
  lua_listeners_.emplace_back(id, fn);
}

template <class... A>
bool LuaResponse<A...>::RemoveLuaListener(const luart::LuaFunction& fn) {
  for (auto it = lua_listeners_.begin(); it != lua_listeners_.end(); ++it) {
    if (!it->second.Equals(fn)) continue;
    // The id has to be read before the erase, which destroys the pair that holds it.
    int id = it->first;
    lua_listeners_.erase(it);
    return this->RemoveListener(id);
  }
  return false;
}

// The member templates are defined only in this file, and the header declares these instances
// extern. A response with a new value type needs a line in both places.
template class LuaResponse<>;
template class LuaResponse<const std::string&>;
template class LuaResponse<int32_t>;
template class LuaResponse<bool>;
template class LuaResponse<float>;
template class LuaResponse<engine::Object*>;

// Each form keeps its response while it runs: a callback may assign the field.
void GameEventListener::OnEventRaised() {
  if (auto r = response) r->Invoke();
}
void GameEventListener::OnEventRaised(const std::string& value) {
  if (auto r = responseString) r->Invoke(value);
}
void GameEventListener::OnEventRaised(engine::Object* value) {
  if (auto r = responseObject) r->Invoke(value);
}
void GameEventListener::OnEventRaised(float value) {
  if (auto r = responseFloat) r->Invoke(value);
}
void GameEventListener::OnEventRaised(int32_t value) {
  if (auto r = responseInt) r->Invoke(value);
}
void GameEventListener::OnEventRaised(bool value) {
  if (auto r = responseBool) r->Invoke(value);
}

void GameEventListener::OnEnable() {
  if (auto event = Event) event->RegisterListener(this);
}

void GameEventListener::OnDisable() {
  if (auto event = Event) event->UnRegisterListener(this);
}

namespace {

// A response field of a scene file: its list of calls, added to the listener's response.
template <class R>
auto SceneResponse(std::shared_ptr<R> GameEventListener::*field) {
  return [field](GameEventListener& listener, const nlohmann::json& v, engine::SceneContext& context) {
    std::shared_ptr<R>& response = listener.*field;
    // A listener whose response was unset gets a new one. An existing response is kept, and the
    // calls from the scene are added to it.
    if (!response) response = std::make_shared<R>();
    engine::BindPersistentCalls(*response, v, context);
  };
}

}  // namespace

void DescribeGameEventListener(engine::ClassTable& table) {
  using L = GameEventListener;
  table.Describe<L, engine::Component>("GameEventListener")
      .ScriptModule("")
      .SceneField("Event",
                  [](L& listener, const nlohmann::json& v, engine::SceneContext&) {
                    if (v.is_null()) {
                      listener.Event = nullptr;
                      return;
                    }
                    if (!v.is_string()) throw engine::FieldError("expected the name of a channel asset");
                    // This only stores the channel. Registration happens in OnEnable, so the field
                    // must be set before the component is enabled to have an effect on it.
                    listener.Event = GameEvent::Asset(v.get<std::string>());
                  })
      .SceneField("responseString", SceneResponse(&L::responseString))
      .SceneField("responseInt", SceneResponse(&L::responseInt))
      .SceneField("responseBool", SceneResponse(&L::responseBool))
      .SceneField("responseFloat", SceneResponse(&L::responseFloat))
      .SceneField("responseObject", SceneResponse(&L::responseObject))
      .SceneField("response", SceneResponse(&L::response));
}

}  // namespace AppFramework
