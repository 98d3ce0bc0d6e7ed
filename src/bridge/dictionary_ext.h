#pragma once
// DictionaryExt, with which scripts make the text-keyed maps that script-visible services take
// (StringDictionary and ObjectDictionary, base/text_keyed_map.h) and add and remove entries.
//
// DictionaryExt::CreateStringDictonary / CreateObjectDictonary make empty maps; AddExt is Add
// and RemoveExt is Remove without its answer. Main thread only.
#include <memory>
#include <string>

#include "base/text_keyed_map.h"
#include "platform/lua/handles.h"

namespace AppFramework {

class DictionaryExt {
 public:
  static std::shared_ptr<StringDictionary> CreateStringDictonary() { return std::make_shared<StringDictionary>(); }
  static std::shared_ptr<ObjectDictionary> CreateObjectDictonary() { return std::make_shared<ObjectDictionary>(); }
  static void AddExt(StringDictionary& map, const std::string& key, const std::string& value) { map.Add(key, value); }
  static void AddExt(ObjectDictionary& map, const std::string& key, const luart::LuaValue& value) {
    map.Add(key, value);
  }
  static void RemoveExt(StringDictionary& map, const std::string& key) { map.Remove(key); }
  static void RemoveExt(ObjectDictionary& map, const std::string& key) { map.Remove(key); }
};

}  // namespace AppFramework
