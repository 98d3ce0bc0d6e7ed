/*
 * Gives scripts two dictionary types with text keys, the factories that create them, and one
 * analytics call. The free function templates turn each map operation into a plain function with
 * by-value arguments, and BindMap registers the same set for both map types, so an operation added
 * there appears on both. OnEventLua stands apart: it works on the raw Lua stack and checks the
 * argument count itself.
 */
#include "bridge/helpers_lua.h"

#include <string>
#include <tuple>

#include "bridge/dictionary_ext.h"
#include "bridge/talking_data_ga_ext.h"
#include "platform/lua/luart.h"

namespace AppFramework {
namespace {

template <class M, class V>
void AddExt(M* map, std::string key, V value) {
  // AddExt and RemoveExt go through the DictionaryExt helpers, while Add and Remove below call the
  // map directly.
  DictionaryExt::AddExt(*map, key, value);
}
template <class M>
void RemoveExt(M* map, std::string key) {
  DictionaryExt::RemoveExt(*map, key);
}
template <class M, class V>
void Add(M* map, std::string key, V value) {
  map->Add(key, std::move(value));
}
template <class M>
bool Remove(M* map, std::string key) {
  return map->Remove(key);
}
template <class M, class V>
V GetItem(M* map, std::string key) {
  return map->Get(key);
}
template <class M, class V>
void SetItem(M* map, std::string key, V value) {
  map->Set(key, std::move(value));
}
template <class M, class V>
std::tuple<bool, V> TryGetValue(M* map, std::string key) {
  std::optional<V> found = map->TryGetValue(key);
  // Lua receives two results. A missing key gives false and a default-constructed V, so scripts
  // must test the first result: a stored value may equal that default.
  return {found.has_value(), found.value_or(V())};
}
template <class M>
bool ContainsKey(M* map, std::string key) {
  return map->ContainsKey(key);
}
template <class M, class V>
bool ContainsValue(M* map, V value) {
  return map->ContainsValue(value);
}
template <class M>
int Count(M* map) {
  return map->Count();
}
template <class M>
void Clear(M* map) {
  map->Clear();
}
template <class M>
std::vector<std::string> Keys(M* map) {
  return map->Keys();
}
template <class M, class V>
std::vector<V> Values(M* map) {
  return map->Values();
}

// M and V must belong together, since V is the type in which values enter and leave the map. The
// template keyword is needed in the chain because the type of the Class expression depends on M.
template <class M, class V>
void BindMap(luart::Module& globals, const char* name) {
  globals.Class<M>(name)
      .template Constructor<luart::Ctor<>>()
      .template Method<&AddExt<M, V>>("AddExt")
      .template Method<&RemoveExt<M>>("RemoveExt")
      .template Method<&Add<M, V>>("Add")
      .template Method<&Remove<M>>("Remove")
      .template Method<&GetItem<M, V>>("get_Item")
      .template Method<&SetItem<M, V>>("set_Item")
      .template Method<&TryGetValue<M, V>>("TryGetValue")
      .template Method<&ContainsKey<M>>("ContainsKey")
      .template Method<&ContainsValue<M, V>>("ContainsValue")
      .template Method<&Clear<M>>("Clear")
      .template Method<&Keys<M>>("Keys")
      .template Method<&Values<M, V>>("Values")
      .template Property<&Count<M>>("Count");
}

// OnEventLua(id, parameters): exactly two arguments.
int OnEventLua(lua_State* L) {
  // The raw function sees the stack as the script left it, so the count is checked before the
  // helper reads it. Calling with a colon instead of a dot adds the table as a first argument,
  // which makes three and is refused.
  if (lua_gettop(L) != 2) luart::ThrowInvalidArguments(L);
  TalkingDataGAExt::OnEventLua(L);
  // Zero tells Lua that there are no results.
  return 0;
}

}  // namespace

void BindDictionaryExt(luart::LuaState& state) {
  luart::Module globals(state, "");
  // Both maps are registered under the names that scripts use to construct them directly with New;
  // the factories below are the second way to get one.
  BindMap<StringDictionary, std::string>(globals, "Dictionary_string_string");
  BindMap<ObjectDictionary, luart::LuaValue>(globals, "Dictionary_string_object");
  globals.Class<DictionaryExt>("DictionaryExt")
      .StaticMethod<&DictionaryExt::CreateStringDictonary>("CreateStringDictonary")
      .StaticMethod<&DictionaryExt::CreateObjectDictonary>("CreateObjectDictonary");
}

void BindTalkingDataGAExt(luart::LuaState& state) {
  luart::Module(state, "").Class<TalkingDataGAExt>("TalkingDataGAExt").RawStaticMethod<&OnEventLua>("OnEventLua");
}

}  // namespace AppFramework
