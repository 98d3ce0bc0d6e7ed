#pragma once
// The text-keyed map types that script-visible services take: scripts make them with
// DictionaryExt (bridge/dictionary_ext.h) and hand them to services such as the SDK bridge's
// event calls, which take them where they take a plain Lua table of texts.
//
// TextKeyedMap<V> is a map from texts to V that scripts hold as an object (not a copy):
//   Add(key, value)       adds; a key already present throws std::invalid_argument and keeps
//                         the first value
//   Remove(key)           true when the key was present
//   Get(key)              the value; a missing key throws std::out_of_range
//   Set(key, value)       adds or replaces
//   TryGetValue(key)      the value or nothing
//   ContainsKey, ContainsValue, Count, Clear, Keys, Values (in key order)
// StringDictionary maps texts to texts; ObjectDictionary maps texts to any Lua value (tables
// and functions by handle). Main thread only.
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/lua/handles.h"

namespace AppFramework {

template <class V>
class TextKeyedMap {
 public:
  void Add(const std::string& key, V value) {
    if (!entries_.emplace(key, std::move(value)).second)
      throw std::invalid_argument("An item with the same key has already been added. Key: " + key);
  }
  bool Remove(const std::string& key) { return entries_.erase(key) > 0; }
  const V& Get(const std::string& key) const {
    auto found = entries_.find(key);
    if (found == entries_.end())
      throw std::out_of_range("The given key '" + key + "' was not present in the dictionary.");
    return found->second;
  }
  void Set(const std::string& key, V value) { entries_.insert_or_assign(key, std::move(value)); }
  std::optional<V> TryGetValue(const std::string& key) const {
    auto found = entries_.find(key);
    if (found == entries_.end()) return std::nullopt;
    return found->second;
  }
  bool ContainsKey(const std::string& key) const { return entries_.count(key) > 0; }
  bool ContainsValue(const V& value) const {
    for (const auto& [k, v] : entries_)
      if (v == value) return true;
    return false;
  }
  int Count() const { return static_cast<int>(entries_.size()); }
  void Clear() { entries_.clear(); }
  std::vector<std::string> Keys() const {
    std::vector<std::string> keys;
    for (const auto& [k, v] : entries_) keys.push_back(k);
    return keys;
  }
  std::vector<V> Values() const {
    std::vector<V> values;
    for (const auto& [k, v] : entries_) values.push_back(v);
    return values;
  }
  const std::map<std::string, V>& entries() const { return entries_; }

 private:
  std::map<std::string, V> entries_;
};

class StringDictionary : public TextKeyedMap<std::string> {};
class ObjectDictionary : public TextKeyedMap<luart::LuaValue> {};

}  // namespace AppFramework
