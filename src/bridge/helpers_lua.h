#pragma once
// What scripts see of the dictionary and analytics helpers (global names).
//
//   DictionaryExt.CreateStringDictonary()   a new Dictionary_string_string (texts to texts)
//   DictionaryExt.CreateObjectDictonary()   a new Dictionary_string_object (texts to any value)
//   Dictionary_string_string / Dictionary_string_object
//       New(), m:AddExt(key, value), m:RemoveExt(key), m:Add(key, value), m:Remove(key) -> bool,
//       m:get_Item(key), m:set_Item(key, value), m:TryGetValue(key) -> found, value,
//       m:ContainsKey(key), m:ContainsValue(value), m:Clear(), m.Count, m:Keys(), m:Values()
//       (sequence tables, copies, in key order). A duplicate key for Add/AddExt and a missing
//       key for get_Item are Lua errors; a key that is not a text does not match.
//   TalkingDataGAExt.OnEventLua(id, parameters)
//       exactly a text and a table of text keys to numbers, texts or booleans; anything else,
//       or another count of arguments, is a Lua error and sends nothing.
namespace luart {
class LuaState;
}

namespace AppFramework {

void BindDictionaryExt(luart::LuaState& state);
void BindTalkingDataGAExt(luart::LuaState& state);

}  // namespace AppFramework
