#pragma once
// What scripts see of the event channels (global names).
//
//   GameEvent.New()                 a new channel without listeners
//   ev:RegisterListener(l), ev:UnRegisterListener(l), ev:Raise(), ev:RaiseInt(n),
//   ev:RaiseFloat(x), ev:RaiseBool(b), ev:RaiseString(s), ev:RaiseObject(obj)
//   GameEventListener               a component: Event, response, responseString, responseInt,
//                                   responseBool, responseFloat, responseObject (read-write);
//                                   l:OnEventRaised([value]): no value, a text, a boolean, a
//                                   number (the float form) or an engine object, tried in that
//                                   order; anything else raises "invalid arguments to method:
//                                   GameEventListener.OnEventRaised"
//   GameEventListener.Response, .ResponseString, .ResponseInt, .ResponseBool, .ResponseFloat,
//   .ResponseObject                 New(), r:AddListener(fn), r:RemoveListener(fn) (the first
//                                   one added with fn; true when there was one),
//                                   r:RemoveAllListeners(), r:Invoke([value]),
//                                   r:GetListenerCount()
// A raise whose responses removed too many listeners raises "index out of range ..."; a Lua
// error in a response ends the raise and reaches the script that raised.
namespace luart {
class LuaState;
}

namespace AppFramework {

void BindGameEvent(luart::LuaState& state);

}  // namespace AppFramework
