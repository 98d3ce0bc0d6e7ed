/*
 * Exposes the AppConst settings to Lua, with the two name maps as userdata that share the host's
 * map. BindAppConst stores the metatables and a view cache in the Lua registry, then registers the
 * properties. Map getters go through PushView, and the metamethods get the map back through
 * CheckView. Bad arguments are thrown as C++ exceptions inside functions wrapped in
 * luart::GuardedRaw. Views and walks each own a share of their map, so both outlive a replaced
 * property.
 */
#include "base/app_const_lua.h"

#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/app_const.h"
#include "platform/lua/luart.h"

namespace AppFramework {
namespace {

// ---- the name maps as live views
//
// A view is a userdata holding the host's map (shared, not copied): reading an entry, writing
// one and the length cost O(1); pairs() walks a snapshot of the keys taken when it starts and
// reads each value live (entries removed meanwhile are skipped). One view per map and state.

char kViewMetaKey = 0;
// Only the addresses of these variables matter: as light userdata keys they cannot clash with
// string keys in the registry.
char kViewCacheKey = 0;
char kWalkMetaKey = 0;

// Keeps its map alive after the host's setting moves to another map; such a view goes on reading
// and writing the old one.
struct View {
  AppConst::NameMapPtr map;
};

struct Walk {
  AppConst::NameMapPtr map;
  std::vector<std::string> keys;
  size_t next = 0;
};

void PushRegistry(lua_State* L, const void* key) {
  lua_pushlightuserdata(L, const_cast<void*>(key));
  lua_rawget(L, LUA_REGISTRYINDEX);
}

// Returns null unless the value's metatable is the very one registered under meta_key, so the cast
// is made only on a match. The stack ends as it began, which lets a negative index still name the
// same value in the last call.
template <class T>
T* ToUserdata(lua_State* L, int index, const void* meta_key) {
  if (!lua_getmetatable(L, index)) return nullptr;
  PushRegistry(L, meta_key);
  const bool same = lua_rawequal(L, -1, -2) != 0;
  lua_pop(L, 2);
  return same ? static_cast<T*>(lua_touserdata(L, index)) : nullptr;
}

View& CheckView(lua_State* L) {
  View* view = ToUserdata<View>(L, 1, &kViewMetaKey);
  if (!view || !view->map) throw std::invalid_argument("name map expected");
  return *view;
}

// The type is tested first because lua_tolstring would also accept a number and turn the stack
// slot into a string. Taking the length keeps NUL bytes inside a key.
std::string KeyAt(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TSTRING) throw std::invalid_argument("name map keys are strings");
  size_t n = 0;
  const char* s = lua_tolstring(L, index, &n);
  return std::string(s, n);
}

int ViewIndex(lua_State* L) {
  View& view = CheckView(L);
  // Reading with a key that is not a string gives nil, while writing with one throws in KeyAt.
  if (lua_type(L, 2) != LUA_TSTRING) {
    lua_pushnil(L);
    return 1;
  }
  auto it = view.map->find(KeyAt(L, 2));
  if (it == view.map->end()) lua_pushnil(L);
  else lua_pushlstring(L, it->second.data(), it->second.size());
  return 1;
}

// view[key] = string sets an entry, view[key] = nil removes it.
int ViewNewIndex(lua_State* L) {
  View& view = CheckView(L);
  std::string key = KeyAt(L, 2);
  if (lua_isnil(L, 3)) {
    view.map->erase(key);
    return 0;
  }
  if (lua_type(L, 3) != LUA_TSTRING)
    throw std::invalid_argument(std::string("invalid value for a name map entry: string expected, got ") +
                                luaL_typename(L, 3));
  size_t n = 0;
  const char* s = lua_tolstring(L, 3, &n);
  (*view.map)[std::move(key)] = std::string(s, n);
  return 0;
}

int ViewLen(lua_State* L) {
  lua_pushnumber(L, static_cast<lua_Number>(CheckView(L).map->size()));
  return 1;
}

int ViewToString(lua_State* L) {
  // The cast is needed because %d makes lua_pushfstring read an int from its variable arguments.
  lua_pushfstring(L, "name map (%d entries)", static_cast<int>(CheckView(L).map->size()));
  return 1;
}

// Lua frees the memory block itself, so only the destructor runs here, giving up the view's share
// of the map.
int ViewGc(lua_State* L) {
  if (View* view = ToUserdata<View>(L, 1, &kViewMetaKey)) view->~View();
  return 0;
}

// The iterator of pairs(view); upvalue 1: the walk.
int WalkNext(lua_State* L) {
  auto* walk = static_cast<Walk*>(lua_touserdata(L, lua_upvalueindex(1)));
  while (walk->next < walk->keys.size()) {
    // The position moves on before the lookup, so a removed key is passed over. With keys a, b, c
    // and b erased after a was returned, next goes from 1 to 2, the lookup misses, and the same
    // call returns c.
    const std::string& key = walk->keys[walk->next++];
    auto it = walk->map->find(key);
    if (it == walk->map->end()) continue;
    lua_pushlstring(L, key.data(), key.size());
    lua_pushlstring(L, it->second.data(), it->second.size());
    return 2;
  }
  lua_pushnil(L);
  return 1;
}

int WalkGc(lua_State* L) {
  if (Walk* walk = ToUserdata<Walk>(L, 1, &kWalkMetaKey)) walk->~Walk();
  return 0;
}

int ViewPairs(lua_State* L) {
  View& view = CheckView(L);
  std::vector<std::string> keys;
  keys.reserve(view.map->size());
  // Keys are copied instead of keeping a map iterator, because an insertion during the loop may
  // rehash the map and invalidate iterators.
  for (const auto& entry : *view.map) keys.push_back(entry.first);
  // The Walk is constructed before its metatable is set, so __gc cannot meet unconstructed memory.
  // The closure then takes it as its upvalue, which keeps it alive as long as the iterator.
  auto* walk = new (lua_newuserdata(L, sizeof(Walk))) Walk{view.map, std::move(keys), 0};
  (void)walk;
  PushRegistry(L, &kWalkMetaKey);
  lua_setmetatable(L, -2);
  lua_pushcclosure(L, &luart::GuardedRaw<&WalkNext>, 1);
  lua_pushvalue(L, 1);
  lua_pushnil(L);
  return 3;
}

void InstallViewTypes(lua_State* L) {
  lua_pushlightuserdata(L, &kViewMetaKey);
  lua_newtable(L);
  const luaL_Reg view_functions[] = {{"__index", &luart::GuardedRaw<&ViewIndex>},
                                     {"__newindex", &luart::GuardedRaw<&ViewNewIndex>},
                                     {"__len", &luart::GuardedRaw<&ViewLen>},
                                     {"__pairs", &luart::GuardedRaw<&ViewPairs>},
                                     {"__tostring", &luart::GuardedRaw<&ViewToString>},
                                     {"__gc", &ViewGc},
                                     {nullptr, nullptr}};
  // With a null name, luaL_register fills the table on top of the stack and leaves it there for
  // lua_rawset.
  luaL_register(L, nullptr, view_functions);
  lua_rawset(L, LUA_REGISTRYINDEX);

  lua_pushlightuserdata(L, &kWalkMetaKey);
  lua_newtable(L);
  lua_pushcfunction(L, &WalkGc);
  lua_setfield(L, -2, "__gc");
  lua_rawset(L, LUA_REGISTRYINDEX);

  lua_pushlightuserdata(L, &kViewCacheKey);
  lua_newtable(L);  // map address -> view, weak values
  // Weak values let an unused view be collected; strong ones would keep it and its map alive until
  // the state closes.
  lua_newtable(L);
  lua_pushliteral(L, "v");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// Pushes the view of `map` (nil for no map), the same userdata for the same map.
void PushView(lua_State* L, const AppConst::NameMapPtr& map) {
  if (!map) {
    lua_pushnil(L);
    return;
  }
  // Four slots are the most used at once: the cache, the new view, the map address and a second
  // reference to the view.
  if (!lua_checkstack(L, 4)) throw std::runtime_error("Lua stack overflow");
  PushRegistry(L, &kViewCacheKey);
  lua_pushlightuserdata(L, map.get());
  lua_rawget(L, -2);
  // A hit counts only if it is a view holding this same map; otherwise a new view replaces the
  // entry.
  if (View* cached = ToUserdata<View>(L, -1, &kViewMetaKey); cached && cached->map == map) {
    lua_remove(L, -2);
    return;
  }
  lua_pop(L, 1);
  new (lua_newuserdata(L, sizeof(View))) View{map};
  PushRegistry(L, &kViewMetaKey);
  lua_setmetatable(L, -2);
  lua_pushlightuserdata(L, map.get());
  lua_pushvalue(L, -2);
  // Index -4 is the cache, below the view, the key and the value; removing it afterwards leaves
  // just the view.
  lua_rawset(L, -4);
  lua_remove(L, -2);
}

// Getter [class, key]: the live view. Setter [class, key, value]: nil clears the host's map, a
// view shares its map, a table of strings becomes a new map.
template <AppConst::NameMapPtr* M>
int GetMap(lua_State* L) {
  PushView(L, *M);
  return 1;
}

template <AppConst::NameMapPtr* M>
int SetMap(lua_State* L) {
  // Assigning one property's view to the other makes both use one map, so a write through either
  // shows in both. A table is copied, so later changes to it do not reach the host.
  if (lua_isnil(L, 3)) {
    *M = nullptr;
  } else if (View* view = ToUserdata<View>(L, 3, &kViewMetaKey)) {
    *M = view->map;
  } else if (lua_istable(L, 3)) {
    *M = std::make_shared<AppConst::NameMap>(luart::Stack<AppConst::NameMap>::Get(L, 3));
  } else {
    throw std::invalid_argument(std::string("invalid value for property ") + lua_tostring(L, 2) +
                                ": table of strings expected, got " + luaL_typename(L, 3));
  }
  return 0;
}

}  // namespace

void BindAppConst(luart::LuaState& state) {
  using A = AppConst;
  // Must come before any map getter runs, since PushView needs the cache table. Run it once per
  // state: new metatables would make ToUserdata reject the views already handed out.
  InstallViewTypes(state.L());
  luart::Module(state, "AppFramework")
      .Class<AppConst>("AppConst")
      .StaticProperty<&A::DebugMode, &A::DebugMode>("DebugMode")
      .StaticProperty<&A::IsOpenUpdate, &A::IsOpenUpdate>("IsOpenUpdate")
      .StaticProperty<&A::LuaByteCode, &A::LuaByteCode>("LuaByteCode")
      .StaticProperty<&A::PbxorKey, &A::PbxorKey>("PbxorKey")
      .StaticProperty<&A::AppName, &A::AppName>("AppName")
      .StaticProperty<&A::ExtName, &A::ExtName>("ExtName")
      .StaticProperty<&A::AssetDir, &A::AssetDir>("AssetDir")
      .StaticProperty<&A::Dependence_file, &A::Dependence_file>("Dependence_file")
      .StaticProperty<&A::LuaTempDir, &A::LuaTempDir>("LuaTempDir")
      .RawProperty("path2md5_Map", &luart::GuardedRaw<&GetMap<&A::path2md5_Map>>,
                   &luart::GuardedRaw<&SetMap<&A::path2md5_Map>>, true)
      .RawProperty("md52path_Map", &luart::GuardedRaw<&GetMap<&A::md52path_Map>>,
                   &luart::GuardedRaw<&SetMap<&A::md52path_Map>>, true)
      .StaticProperty<&A::ConfName, &A::ConfName>("ConfName")
      .StaticProperty<&A::LuaPath, &A::LuaPath>("LuaPath")
      .StaticProperty<&A::PbPath, &A::PbPath>("PbPath")
      .StaticProperty<&A::ResPath, &A::ResPath>("ResPath")
      .StaticProperty<&A::DebugLuaDir, &A::DebugLuaDir>("DebugLuaDir")
      .StaticProperty<&A::DebugPbDir, &A::DebugPbDir>("DebugPbDir")
      .StaticProperty<&A::DebugResDir, &A::DebugResDir>("DebugResDir")
      .StaticProperty<&A::agent_name, &A::agent_name>("agent_name")
      .StaticProperty<&A::FrameworkRoot>("FrameworkRoot");
}

}  // namespace AppFramework
