// Modules and classes inside Lua: class tables, their metamethods, members (registration.h).
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/lua/bind.h"
#include "platform/lua/registration.h"
#include "platform/lua/state.h"
#include "platform/lua/state_data.h"

namespace luart {
namespace detail {

// The key at index as text for error messages (strings and numbers as they are, other
// values by type name).
const char* KeyText(lua_State* L, int index) {
  // A number key must not be passed to lua_tostring in place, since that call turns the stack slot
  // itself into a string. The copy takes the conversion and stays on the stack, which keeps the
  // returned text alive until the caller has built its message.
  int t = lua_type(L, index);
  if (t == LUA_TSTRING || t == LUA_TNUMBER) {
    lua_pushvalue(L, index);
    return lua_tostring(L, -1);
  }
  return lua_typename(L, t);
}

// lua_error does not come back; the int result only lets handlers write `return
// RaiseIndexNil(...)`. The key slot is passed as an absolute index because KeyText may push a
// copy.
int RaiseIndexNil(lua_State* L, int key) {
  const char* k = KeyText(L, key);
  lua_pushfstring(L, "attempt to index %s on a nil value", k);
  return lua_error(L);
}

namespace {

int RaiseUnknownMember(lua_State* L, int key, const ClassInfo* info) {
  const char* k = KeyText(L, key);
  lua_pushfstring(L, "field or property %s does not exist in %s", k, info->name.c_str());
  return lua_error(L);
}

int RaiseReadOnly(lua_State* L, const MemberInfo* m) {
  lua_pushfstring(L, "property %s is read-only", m->qualified_name.c_str());
  return lua_error(L);
}

// [object, key]; upvalue 1: instance members (functions, and light userdata for properties:
// lua_touserdata is null for a function).
int InstanceIndex(lua_State* L) {
  Box* box = ToBox(L, 1);
  // Checked before the lookup, so methods of a destroyed object raise too, not just its
  // properties.
  if (!box || !box->present()) return RaiseIndexNil(L, 2);
  lua_pushvalue(L, 2);
  // Deliberately not a raw get: the member table's metatable, set by Chain, leads the search on to
  // the base's members.
  lua_gettable(L, lua_upvalueindex(1));
  // A method or a missing key gives null here, and the value already on top (function or nil) is
  // the result.
  if (auto* m = static_cast<const MemberInfo*>(lua_touserdata(L, -1))) {
    if (m->box_getter) return m->box_getter(L, box, m);
    // Drops the looked-up entry so that the getter sees exactly [object, key].
    lua_settop(L, 2);
    return m->getter(L);
  }
  return 1;
}

// [object, key, value]; upvalue 1: instance members, 2: the class.
int InstanceNewIndex(lua_State* L) {
  Box* box = ToBox(L, 1);
  if (!box || !box->present()) return RaiseIndexNil(L, 2);
  lua_pushvalue(L, 2);
  lua_gettable(L, lua_upvalueindex(1));
  if (auto* m = static_cast<const MemberInfo*>(lua_touserdata(L, -1))) {
    if (!m->writable()) return RaiseReadOnly(L, m);
    if (m->box_setter) return m->box_setter(L, box, m);
    lua_settop(L, 3);
    return m->setter(L);
  }
  // Reached for unknown keys and also for method names, since a function entry gives null above.
  // Scripts therefore cannot replace a method through an instance.
  return RaiseUnknownMember(L, 2, static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(2))));
}

// [class table, key]; upvalues 1: static properties, 2: instance members, 3: base class table.
int StaticIndex(lua_State* L) {
  // Lua calls this only for keys that are not raw fields of the class table, so static methods and
  // constants of the class itself never get here.
  lua_settop(L, 2);
  lua_pushvalue(L, 2);
  lua_gettable(L, lua_upvalueindex(1));
  if (lua_type(L, -1) == LUA_TLIGHTUSERDATA) {
    auto* m = static_cast<const MemberInfo*>(lua_touserdata(L, -1));
    lua_settop(L, 2);
    // A described property's accessor finds its entry above the key.
    if (m->property) lua_pushlightuserdata(L, const_cast<MemberInfo*>(m));
    return m->getter(L);
  }
  lua_pop(L, 1);
  lua_pushvalue(L, 2);
  lua_gettable(L, lua_upvalueindex(2));
  // Only functions pass. An instance property's entry is a light userdata and needs an object, so
  // it is skipped and the search moves on to the base class.
  if (lua_type(L, -1) == LUA_TFUNCTION) return 1;
  lua_pop(L, 1);
  if (lua_istable(L, lua_upvalueindex(3))) {
    lua_pushvalue(L, 2);
    // Finds the base's raw fields first, then runs the base's own StaticIndex, so the search
    // climbs one class at a time until upvalue 3 is nil.
    lua_gettable(L, lua_upvalueindex(3));
    return 1;
  }
  lua_pushnil(L);
  return 1;
}

// [class table, key, value]; upvalues 1: static properties, 2: the class.
int StaticNewIndex(lua_State* L) {
  // Runs only for keys absent from the class table; assigning to an existing raw field, such as a
  // static method, overwrites it without coming here.
  lua_settop(L, 3);
  lua_pushvalue(L, 2);
  lua_gettable(L, lua_upvalueindex(1));
  if (auto* m = static_cast<const MemberInfo*>(lua_touserdata(L, -1))) {
    lua_settop(L, 3);
    if (!m->setter) return RaiseReadOnly(L, m);
    if (m->property) lua_pushlightuserdata(L, const_cast<MemberInfo*>(m));
    return m->setter(L);
  }
  return RaiseUnknownMember(L, 2, static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(2))));
}

// table.metatable = { __index = base }.
void Chain(lua_State* L, int table_ref, int base_ref) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, table_ref);
  lua_newtable(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, base_ref);
  lua_setfield(L, -2, "__index");
  lua_setmetatable(L, -2);
  lua_pop(L, 1);
}

// Returns the existing entry or builds a complete but unnamed one. This lets a derived class refer
// to a base that is registered later: the base's tables already exist, and DeclareClass fills in
// its name then.
ClassInfo& GetOrCreateClass(StateData& d, lua_State* L, const void* key, const std::type_info& type, BoxKind kind) {
  auto it = d.classes.find(key);
  if (it != d.classes.end()) return *it->second;
  auto owned = std::make_unique<ClassInfo>();
  ClassInfo* info = owned.get();
  info->key = key;
  info->kind = kind;
  d.classes.emplace(key, std::move(owned));
  d.by_type[std::type_index(type)] = info;

  lua_newtable(L);
  info->inst_ref = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_newtable(L);
  info->static_ref = luaL_ref(L, LUA_REGISTRYINDEX);

  lua_newtable(L);  // the class table
  lua_newtable(L);  // its metatable
  lua_rawgeti(L, LUA_REGISTRYINDEX, info->static_ref);
  lua_rawgeti(L, LUA_REGISTRYINDEX, info->inst_ref);
  // This must stay the third upvalue: DeclareClass replaces it by number.
  lua_pushnil(L);  // base class table, set when the base is known
  lua_pushcclosure(L, &StaticIndex, 3);
  lua_setfield(L, -2, "__index");
  lua_rawgeti(L, LUA_REGISTRYINDEX, info->static_ref);
  // The closures keep this raw pointer, so the ClassInfo must stay at its address for as long as
  // they can run; the map holds it through a unique_ptr for that reason.
  lua_pushlightuserdata(L, info);
  lua_pushcclosure(L, &StaticNewIndex, 2);
  lua_setfield(L, -2, "__newindex");
  lua_setmetatable(L, -2);
  info->class_ref = luaL_ref(L, LUA_REGISTRYINDEX);

  lua_newtable(L);  // metatable of the instances
  lua_rawgeti(L, LUA_REGISTRYINDEX, info->inst_ref);
  lua_pushcclosure(L, &InstanceIndex, 1);
  lua_setfield(L, -2, "__index");
  lua_rawgeti(L, LUA_REGISTRYINDEX, info->inst_ref);
  lua_pushlightuserdata(L, info);
  lua_pushcclosure(L, &InstanceNewIndex, 2);
  lua_setfield(L, -2, "__newindex");
  // Each class fetches its metamethods under the same keys. Lua 5.1 semantics call __eq only when
  // both operands carry the same function, so a separate one per class would break comparison
  // across classes.
  PushRegistry(L, &kBoxEqKey);
  lua_setfield(L, -2, "__eq");
  PushRegistry(L, &kBoxToStringKey);
  lua_setfield(L, -2, "__tostring");
  PushRegistry(L, &kBoxGcKey);
  lua_setfield(L, -2, "__gc");
  info->meta_ref = luaL_ref(L, LUA_REGISTRYINDEX);
  return *info;
}

}  // namespace

// ---- registration ----

void PushModule(lua_State* L, const std::string& module) {
  // Leaves exactly one table on the stack. For "A.B" the first pass takes "A" and sets start to 2,
  // the second takes "B" and stops; an empty name skips the loop and leaves the globals table.
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  size_t start = 0;
  while (start < module.size()) {
    size_t dot = module.find('.', start);
    std::string part = module.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    lua_pushlstring(L, part.data(), part.size());
    lua_rawget(L, -2);
    // Any non-table value found under this name is replaced by a new table.
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushlstring(L, part.data(), part.size());
      lua_pushvalue(L, -2);
      lua_rawset(L, -4);
    }
    // Drops the parent, so the next part is looked up in the table just found or made.
    lua_remove(L, -2);
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
}

ClassInfo& DeclareClass(LuaState& state, const void* key, const std::type_info& type, BoxKind kind,
                        const void* base_key, const std::type_info* base_type, void* (*to_base)(void*),
                        const std::string& module, const std::string& name) {
  lua_State* L = state.L();
  if (!L) throw std::logic_error("registering a class into a closed Lua state");
  EnsureStack(L, 8);
  StateData& d = state.data();
  ClassInfo& info = GetOrCreateClass(d, L, key, type, kind);
  // The base is linked once; a later registration naming another base leaves the first link as it
  // is.
  if (base_key && !info.base) {
    ClassInfo& base = GetOrCreateClass(d, L, base_key, *base_type, kind);
    info.base = &base;
    info.to_base = to_base;
    Chain(L, info.inst_ref, base.inst_ref);
    Chain(L, info.static_ref, base.static_ref);
    lua_rawgeti(L, LUA_REGISTRYINDEX, info.class_ref);
    // Swaps the nil placeholder in the class table's StaticIndex closure for the base's class
    // table. lua_setupvalue pops that table, leaving three values to remove.
    lua_getmetatable(L, -1);
    lua_getfield(L, -1, "__index");
    lua_rawgeti(L, LUA_REGISTRYINDEX, base.class_ref);
    lua_setupvalue(L, -2, 3);
    lua_pop(L, 3);
  }
  // The first registration fixes the name used in error texts. A later one under another name
  // still stores the same class table there, as an alias.
  if (!info.registered) {
    info.name = module.empty() ? name : module + "." + name;
    info.registered = true;
  }
  PushModule(L, module);
  lua_pushlstring(L, name.data(), name.size());
  lua_rawgeti(L, LUA_REGISTRYINDEX, info.class_ref);
  lua_rawset(L, -3);
  lua_pop(L, 1);
  return info;
}

// The qualified name becomes upvalue 1. Instance functions go into the member table, where both
// InstanceIndex and StaticIndex find them.
void AddFunction(lua_State* L, ClassInfo& info, const char* name, lua_CFunction fn, bool is_static,
                 const void* data) {
  std::string qualified = info.name + "." + name;
  lua_rawgeti(L, LUA_REGISTRYINDEX, is_static ? info.class_ref : info.inst_ref);
  lua_pushstring(L, name);
  lua_pushlstring(L, qualified.data(), qualified.size());
  if (data) {
    lua_pushlightuserdata(L, const_cast<void*>(data));
    lua_pushcclosure(L, fn, 2);
  } else {
    lua_pushcclosure(L, fn, 1);
  }
  // The set must be raw: on a class table a plain one would reach StaticNewIndex, which raises for
  // unknown members.
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

void AddProperty(lua_State* L, ClassInfo& info, const char* name, lua_CFunction getter, lua_CFunction setter,
                 bool is_static, const engine::PropertyDescription* property) {
  // The index handlers call the getter without a null check, so a missing one is refused here.
  if (!getter) throw std::invalid_argument(std::string("property ") + name + " needs a getter");
  // The Lua tables point straight at this entry; a deque keeps the addresses of earlier entries
  // when it grows at the end.
  info.members.push_back(MemberInfo{getter, setter, nullptr, nullptr, info.name + "." + name, property});
  lua_rawgeti(L, LUA_REGISTRYINDEX, is_static ? info.static_ref : info.inst_ref);
  lua_pushstring(L, name);
  lua_pushlightuserdata(L, &info.members.back());
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

// Instance properties only. With the plain accessors null, InstanceIndex and InstanceNewIndex take
// the box path and hand over the Box they have already checked.
void AddBoxProperty(lua_State* L, ClassInfo& info, const char* name, BoxAccessor getter, BoxAccessor setter,
                    const engine::PropertyDescription* property) {
  info.members.push_back(MemberInfo{nullptr, nullptr, getter, setter, info.name + "." + name, property});
  lua_rawgeti(L, LUA_REGISTRYINDEX, info.inst_ref);
  lua_pushstring(L, name);
  lua_pushlightuserdata(L, &info.members.back());
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

void AddConstant(lua_State* L, ClassInfo& info, const char* name) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, info.class_ref);
  lua_pushstring(L, name);
  // The stack is value, class table, name, so -3 is the caller's value. The raw set consumes the
  // name and the copy, and the final pop removes the table and the original value.
  lua_pushvalue(L, -3);
  lua_rawset(L, -3);
  lua_pop(L, 2);
}

void AddModuleFunction(LuaState& state, const std::string& module, const char* name, lua_CFunction fn) {
  lua_State* L = state.L();
  if (!L) throw std::logic_error("registering into a closed Lua state");
  // Avoids a leading dot for functions placed directly in the globals table.
  std::string qualified = module.empty() ? std::string(name) : module + "." + name;
  PushModule(L, module);
  lua_pushstring(L, name);
  lua_pushlstring(L, qualified.data(), qualified.size());
  lua_pushcclosure(L, fn, 1);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

}  // namespace detail

Module::Module(LuaState& state, std::string name) : state_(state), name_(std::move(name)) {
  lua_State* L = state.L();
  if (!L) throw std::logic_error("registering into a closed Lua state");
  // Creates the table at once, so the module exists even when nothing is added to it. It uses
  // name_ because the parameter has been moved from. Later registrations look the table up again
  // by name.
  detail::PushModule(L, name_);
  lua_pop(L, 1);
}
}  // namespace luart
