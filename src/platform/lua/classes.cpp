// Classes, objects, byte arrays and value types inside Lua (see registration.h, object_box.h,
// byte_array.h, stack.h).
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

// Upvalue 1 is the qualified name that AddFunction, AddModuleFunction and SetFn store in their
// closures, so this must run inside such a closure. Any other caller would read an unrelated
// upvalue, or none and report "?".
void ThrowInvalidArguments(lua_State* L) {
  const char* name = lua_tostring(L, lua_upvalueindex(1));
  throw std::invalid_argument(std::string("invalid arguments to method: ") + (name ? name : "?"));
}

namespace detail {

void ThrowBadValue(lua_State* L, int index, const char* expected) {
  throw std::invalid_argument(std::string("bad value (") + expected + " expected, got " +
                              luaL_typename(L, index) + ")");
}

void EnsureStack(lua_State* L, int n) {
  // lua_checkstack asks for n slots beyond the current top and returns 0 when the stack cannot
  // grow that far.
  if (!lua_checkstack(L, n)) throw std::runtime_error("Lua stack overflow");
}

namespace {
// The key at index as text for error messages (strings and numbers as they are, other
// values by type name).
const char* KeyText(lua_State* L, int index) {
  int t = lua_type(L, index);
  if (t == LUA_TSTRING || t == LUA_TNUMBER) {
    // lua_tostring turns a number into a string in place, so it works on a copy and leaves the
    // caller's key as it was. The copy stays on the stack because the returned text belongs to it;
    // callers must use the text before popping.
    lua_pushvalue(L, index);
    return lua_tostring(L, -1);
  }
  return lua_typename(L, t);
}
}  // namespace

void ThrowBadPropertyValue(lua_State* L, const char* expected) {
  // The fixed positions 2 and 3 are the key and value of a __newindex call, so this only makes
  // sense while those arguments are still in place.
  std::string key = KeyText(L, 2);
  throw std::invalid_argument("invalid value for property " + key + ": " + expected + " expected, got " +
                              luaL_typename(L, 3));
}

void ThrowBadSelf(lua_State* L) {
  std::string key = KeyText(L, 2);
  throw std::invalid_argument("invalid object for property " + key);
}

namespace {

// ---- metamethods of classes and objects (no C++ object lives in these frames) ----

int RaiseIndexNil(lua_State* L, int key) {
  const char* k = KeyText(L, key);
  lua_pushfstring(L, "attempt to index %s on a nil value", k);
  // lua_error does not return; the return statement only lets metamethods leave with "return
  // RaiseIndexNil(...)". The text from lua_pushfstring is Lua's own copy, so nothing here needs
  // releasing.
  return lua_error(L);
}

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
  // An engine object that has been destroyed is reported just like nil, whichever key is asked
  // for.
  if (!box || !box->present()) return RaiseIndexNil(L, 2);
  lua_pushvalue(L, 2);
  // lua_gettable, unlike a raw get, follows the __index links made by Chain, so members of base
  // classes are found here too.
  lua_gettable(L, lua_upvalueindex(1));
  if (auto* m = static_cast<const MemberInfo*>(lua_touserdata(L, -1))) {
    if (m->box_getter) return m->box_getter(L, box);
    // The getter expects the stack as the metamethod received it, [object, key], so the looked-up
    // member is dropped first. Box accessors get the box directly instead.
    lua_settop(L, 2);
    return m->getter(L);
  }
  // What is left is a method or nil. Reading an unknown member therefore gives nil, while
  // assigning to one raises in InstanceNewIndex.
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
    if (m->box_setter) return m->box_setter(L, box);
    lua_settop(L, 3);
    return m->setter(L);
  }
  // Methods end here as well, since lua_touserdata is null for a function: assigning to a method
  // name raises the same error as an unknown name.
  return RaiseUnknownMember(L, 2, static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(2))));
}

// [class table, key]; upvalues 1: static properties, 2: instance members, 3: base class table.
int StaticIndex(lua_State* L) {
  lua_settop(L, 2);
  lua_pushvalue(L, 2);
  // Static functions and constants sit raw in the class table, so Lua finds them without calling
  // this function. Static properties come first here, including those of base classes through the
  // chained table.
  lua_gettable(L, lua_upvalueindex(1));
  if (lua_type(L, -1) == LUA_TLIGHTUSERDATA) {
    auto* m = static_cast<const MemberInfo*>(lua_touserdata(L, -1));
    lua_settop(L, 2);
    return m->getter(L);
  }
  lua_pop(L, 1);
  lua_pushvalue(L, 2);
  lua_gettable(L, lua_upvalueindex(2));
  // Instance methods can be reached through the class, as in Class.Method(object). Instance
  // properties are light userdata and are passed over, so a script does not receive the bare
  // MemberInfo pointer.
  if (lua_type(L, -1) == LUA_TFUNCTION) return 1;
  lua_pop(L, 1);
  // Upvalue 3 is nil until DeclareClass links a base. The lookup then starts over on the base's
  // class table, which has its own StaticIndex, and so climbs one class at a time.
  if (lua_istable(L, lua_upvalueindex(3))) {
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(3));
    return 1;
  }
  lua_pushnil(L);
  return 1;
}

// [class table, key, value]; upvalues 1: static properties, 2: the class.
int StaticNewIndex(lua_State* L) {
  lua_settop(L, 3);
  lua_pushvalue(L, 2);
  lua_gettable(L, lua_upvalueindex(1));
  // Lua calls __newindex only for keys absent from the class table. Assigning to a static function
  // or constant already stored there replaces it without coming through here.
  if (auto* m = static_cast<const MemberInfo*>(lua_touserdata(L, -1))) {
    lua_settop(L, 3);
    if (!m->setter) return RaiseReadOnly(L, m);
    return m->setter(L);
  }
  return RaiseUnknownMember(L, 2, static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(2))));
}

// Two boxes are equal when they hold the same pointer, even if they are separate userdata or carry
// different classes.
int BoxEq(lua_State* L) {
  Box* a = ToBox(L, 1);
  Box* b = ToBox(L, 2);
  lua_pushboolean(L, a && b && a->ptr() == b->ptr());
  return 1;
}

int BoxToString(lua_State* L) {
  Box* box = ToBox(L, 1);
  if (!box) {
    lua_pushliteral(L, "userdata");
    return 1;
  }
  // Shared objects show only their class name; engine objects show their own name and type, as in
  // "Door (T)" for an object named Door whose TypeName is T, or "null" once destroyed.
  if (box->kind == BoxKind::Shared) {
    lua_pushstring(L, box->cls->name.c_str());
    return 1;
  }
  engine::Object* object = box->object();
  if (!object) {
    lua_pushliteral(L, "null");
    return 1;
  }
  int n = Guarded(L, [L, object]() -> int {
    std::string text = object->name() + " (" + object->TypeName() + ")";
    lua_pushlstring(L, text.data(), text.size());
    return 1;
  });
  // The error is raised out here, after the lambda has ended and its std::string is gone, because
  // lua_error may jump past destructors.
  if (n < 0) return lua_error(L);
  return n;
}

int BoxGc(lua_State* L) {
  // The Box was built by placement new, so Lua frees its memory without running the destructor.
  // This explicit call is what releases the reference the box holds.
  if (Box* box = ToBox(L, 1)) box->~Box();
  return 0;
}

// IsNull(v): true for nil and for destroyed engine objects.
int IsNull(lua_State* L) {
  // LUA_TNONE is -1 and LUA_TNIL is 0, so the comparison also covers a call with no argument.
  if (lua_type(L, 1) <= LUA_TNIL) {
    lua_pushboolean(L, 1);
    return 1;
  }
  Box* box = ToBox(L, 1);
  // Only engine boxes can count as null here; a shared object, number, string or plain table gives
  // false.
  lua_pushboolean(L, box && box->kind == BoxKind::Engine && !box->present());
  return 1;
}

// table.metatable = { __index = base }.
void Chain(lua_State* L, int table_ref, int base_ref) {
  // The link is live: a member added to the base table later is visible through the derived one at
  // once, and since the base table may have its own link, lookups run up the whole hierarchy.
  lua_rawgeti(L, LUA_REGISTRYINDEX, table_ref);
  lua_newtable(L);
  lua_rawgeti(L, LUA_REGISTRYINDEX, base_ref);
  lua_setfield(L, -2, "__index");
  lua_setmetatable(L, -2);
  lua_pop(L, 1);
}

// A class can be created here before its own declaration, when a derived class names it as base.
// It then has all its tables but no name and registered still false; its later DeclareClass finds
// the same entry by key, so links already made to it stay valid.
ClassInfo& GetOrCreateClass(StateData& d, lua_State* L, const void* key, const std::type_info& type, BoxKind kind) {
  auto it = d.classes.find(key);
  if (it != d.classes.end()) return *it->second;
  auto owned = std::make_unique<ClassInfo>();
  ClassInfo* info = owned.get();
  info->key = key;
  info->kind = kind;
  // The map owns the ClassInfo through a unique_ptr, so its address survives rehashing. That
  // matters because by_type, the base pointers of derived classes and the light userdata in the
  // closures below all keep the raw address.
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
  // lua_setupvalue can only replace an upvalue that exists, so the slot is reserved with nil now
  // and filled by DeclareClass.
  lua_pushnil(L);  // base class table, set when the base is known
  lua_pushcclosure(L, &StaticIndex, 3);
  lua_setfield(L, -2, "__index");
  lua_rawgeti(L, LUA_REGISTRYINDEX, info->static_ref);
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
  // Lua 5.1 calls __eq only when both operands have the very same metamethod. Sharing one function
  // object from the registry lets boxes of different classes be compared; a new closure per class
  // would make them unequal without a call.
  PushRegistry(L, &kBoxEqKey);
  lua_setfield(L, -2, "__eq");
  PushRegistry(L, &kBoxToStringKey);
  lua_setfield(L, -2, "__tostring");
  PushRegistry(L, &kBoxGcKey);
  lua_setfield(L, -2, "__gc");
  info->meta_ref = luaL_ref(L, LUA_REGISTRYINDEX);
  return *info;
}

// Walks from class c (object pointer p) to the class `key`; null when it is not a base.
void* WalkTo(const ClassInfo* c, void* p, const void* key) {
  // Each step may change the address, since to_base converts the pointer and not just the type.
  // Looking for base A from class B: the first pass does not match, p becomes the A part of the
  // object, and the second pass returns it. A null conversion ends the walk.
  for (; c && p; c = c->base) {
    if (c->key == key) return p;
    p = c->to_base ? c->to_base(p) : nullptr;
  }
  return nullptr;
}

// Makes a new Box userdata of class cls; the Box is empty until the caller fills it (the
// metatable, and so its finalizer, is in place before any resource is held).
Box* NewBox(lua_State* L, const ClassInfo* cls) {
  void* memory = lua_newuserdata(L, sizeof(Box));
  // Lua hands out raw memory. The Box must be constructed before the metatable is set, because
  // from then on BoxGc may run its destructor.
  Box* box = new (memory) Box();
  box->cls = cls;
  box->kind = cls->kind;
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls->meta_ref);
  lua_setmetatable(L, -2);
  return box;
}

}  // namespace

// Leaves exactly one value on the stack. The cache gives an object the same userdata for as long
// as a script holds on to it, so it also works as a table key.
void PushEngineObject(lua_State* L, engine::Object* object, const void* static_key) {
  if (!object) {
    lua_pushnil(L);
    return;
  }
  EnsureStack(L, 4);
  StateData& d = GetStateData(L);
  PushRegistry(L, &kObjectCacheKey);
  // Engine objects are cached under their numeric id and shared objects under a light userdata
  // address. The key types differ, so both can use one table without clashing.
  lua_pushnumber(L, static_cast<lua_Number>(object->instance_id()));
  lua_rawget(L, -2);
  if (!lua_isnil(L, -1)) {
    lua_remove(L, -2);
    return;
  }
  lua_pop(L, 1);

  const ClassInfo* cls = nullptr;
  // The class is chosen from the most exact to the most general: the registered class of the
  // object's runtime type, then the class the caller named, then the root. If C derives from B and
  // only B is registered, a C passed as B gets a box of class B.
  auto dyn = d.by_type.find(std::type_index(typeid(*object)));
  if (dyn != d.by_type.end() && dyn->second->registered && dyn->second->kind == BoxKind::Engine) cls = dyn->second;
  if (!cls) {
    auto st = d.classes.find(static_key);
    if (st != d.classes.end() && st->second->registered) cls = st->second.get();
  }
  if (!cls) cls = d.root;

  Box* box = NewBox(L, cls);
  // The box keeps the object's control instead of its address, and object() is asked again on use;
  // that is how a box can outlive its object and report null.
  box->control = object->control();
  lua_pushnumber(L, static_cast<lua_Number>(object->instance_id()));
  lua_pushvalue(L, -2);
  // The stack is now cache, userdata, id, userdata, which puts the cache at -4. These four slots
  // are what EnsureStack reserved.
  lua_rawset(L, -4);  // cache[id] = userdata
  lua_remove(L, -2);
}

void PushSharedObject(lua_State* L, std::shared_ptr<void> object, const void* key, const std::type_info* dynamic,
                      void* most_derived) {
  if (!object) {
    lua_pushnil(L);
    return;
  }
  EnsureStack(L, 4);
  StateData& d = GetStateData(L);
  const ClassInfo* cls = nullptr;
  void* p = object.get();
  if (dynamic) {
    auto dyn = d.by_type.find(std::type_index(*dynamic));
    // The runtime class is used only if walking its registered bases from most_derived arrives at
    // the very pointer passed in. If the class was registered without that base, the walk gives
    // null and the caller's class is used instead.
    if (dyn != d.by_type.end() && dyn->second->registered && dyn->second->kind == BoxKind::Shared &&
        WalkTo(dyn->second, most_derived, key) == object.get()) {
      cls = dyn->second;
      p = most_derived;
    }
  }
  // There is no root class to fall back on as for engine objects, so an unregistered class is an
  // error.
  if (!cls) {
    auto st = d.classes.find(key);
    if (st == d.classes.end() || !st->second->registered)
      throw std::logic_error("pushing an object of a class that is not registered with Lua");
    cls = st->second.get();
  }

  PushRegistry(L, &kObjectCacheKey);
  // The key is the most derived address when it is known, so one object pushed through a base
  // pointer and through a derived one finds the same box.
  lua_pushlightuserdata(L, p);
  lua_rawget(L, -2);
  if (Box* cached = ToBox(L, -1)) {
    // An address alone does not identify an object, as an object and its first member can share
    // one. The cached box is reused only if it casts to the requested class and yields the same
    // pointer; otherwise a new box takes over the entry.
    if (cached->kind == BoxKind::Shared && CastShared(cached, key) == object.get()) {
      lua_remove(L, -2);
      return;
    }
  }
  lua_pop(L, 1);

  Box* box = NewBox(L, cls);
  // The aliasing constructor shares ownership with the caller's pointer but points at p, so the
  // box keeps the whole object alive even when p is a different address.
  box->shared = std::shared_ptr<void>(std::move(object), p);
  lua_pushlightuserdata(L, p);
  lua_pushvalue(L, -2);
  lua_rawset(L, -4);
  lua_remove(L, -2);
}

// ---- registration ----

void PushModule(lua_State* L, const std::string& module) {
  // Leaves one table on the stack. For "a.b" it starts at the globals, gets or creates a, then b
  // inside a, dropping the parent each time. An empty name skips the loop and leaves the globals
  // table itself.
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  size_t start = 0;
  while (start < module.size()) {
    size_t dot = module.find('.', start);
    std::string part = module.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
    lua_pushlstring(L, part.data(), part.size());
    lua_rawget(L, -2);
    // Anything but a table under this name, not just nil, is replaced by a new table.
    if (!lua_istable(L, -1)) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushlstring(L, part.data(), part.size());
      lua_pushvalue(L, -2);
      lua_rawset(L, -4);
    }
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
  // The base is linked once; declaring the class again leaves the existing link alone. The base
  // itself need not be declared yet.
  if (base_key && !info.base) {
    ClassInfo& base = GetOrCreateClass(d, L, base_key, *base_type, kind);
    info.base = &base;
    info.to_base = to_base;
    Chain(L, info.inst_ref, base.inst_ref);
    Chain(L, info.static_ref, base.static_ref);
    lua_rawgeti(L, LUA_REGISTRYINDEX, info.class_ref);
    lua_getmetatable(L, -1);
    lua_getfield(L, -1, "__index");
    lua_rawgeti(L, LUA_REGISTRYINDEX, base.class_ref);
    // The stack holds class table, metatable, __index closure and base class table. The call takes
    // the last as upvalue 3 of the closure and pops it, which leaves three values to remove.
    lua_setupvalue(L, -2, 3);
    lua_pop(L, 3);
  }
  // The first declaration fixes the name used in messages, such as "m.B" for module m and class B.
  // Declaring the class again under another module only adds a second entry for the same class
  // table.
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

// Static functions go straight into the class table, instance methods into the table the instances
// look in. The qualified name becomes upvalue 1 for ThrowInvalidArguments and is built from
// info.name, so the class must be declared first. Adding a name again replaces the earlier
// function.
void AddFunction(lua_State* L, ClassInfo& info, const char* name, lua_CFunction fn, bool is_static) {
  std::string qualified = info.name + "." + name;
  lua_rawgeti(L, LUA_REGISTRYINDEX, is_static ? info.class_ref : info.inst_ref);
  lua_pushstring(L, name);
  lua_pushlstring(L, qualified.data(), qualified.size());
  lua_pushcclosure(L, fn, 1);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

void AddProperty(lua_State* L, ClassInfo& info, const char* name, lua_CFunction getter, lua_CFunction setter,
                 bool is_static) {
  if (!getter) throw std::invalid_argument(std::string("property ") + name + " needs a getter");
  // Lua stores the address of this element, so members must not move its elements as it grows, and
  // the ClassInfo must outlive any script access. A null setter makes the property read-only.
  info.members.push_back(MemberInfo{getter, setter, nullptr, nullptr, info.name + "." + name});
  lua_rawgeti(L, LUA_REGISTRYINDEX, is_static ? info.static_ref : info.inst_ref);
  lua_pushstring(L, name);
  lua_pushlightuserdata(L, &info.members.back());
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

// Box properties exist only on instances. Their accessors receive the Box that InstanceIndex or
// InstanceNewIndex has already checked, so they need no self conversion.
void AddBoxProperty(lua_State* L, ClassInfo& info, const char* name, BoxAccessor getter, BoxAccessor setter) {
  info.members.push_back(MemberInfo{nullptr, nullptr, getter, setter, info.name + "." + name});
  lua_rawgeti(L, LUA_REGISTRYINDEX, info.inst_ref);
  lua_pushstring(L, name);
  lua_pushlightuserdata(L, &info.members.back());
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

// Expects the constant's value on top of the stack and consumes it: after the class table and name
// are pushed the value is at -3, and the last pop removes both the table and the original value.
void AddConstant(lua_State* L, ClassInfo& info, const char* name) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, info.class_ref);
  lua_pushstring(L, name);
  lua_pushvalue(L, -3);
  lua_rawset(L, -3);
  lua_pop(L, 2);
}

void AddModuleFunction(LuaState& state, const std::string& module, const char* name, lua_CFunction fn) {
  lua_State* L = state.L();
  if (!L) throw std::logic_error("registering into a closed Lua state");
  // With an empty module the function becomes a global and its name carries no prefix.
  std::string qualified = module.empty() ? std::string(name) : module + "." + name;
  PushModule(L, module);
  lua_pushstring(L, name);
  lua_pushlstring(L, qualified.data(), qualified.size());
  lua_pushcclosure(L, fn, 1);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

// ---- the root class and the object machinery ----

namespace {
std::string ObjectName(engine::Object* o) { return o->name(); }
void SetObjectName(engine::Object* o, std::string name) { o->set_name(std::move(name)); }
}  // namespace

void InstallObjects(lua_State* L, LuaState& state) {
  lua_newtable(L);  // the object cache: weak values
  lua_newtable(L);
  // Weak values keep the cache from holding userdata alive. Lua 5.1 also clears a userdata from
  // weak values before running its finalizer, so a lookup does not return a box that BoxGc has
  // already destroyed.
  lua_pushliteral(L, "v");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  SetRegistry(L, &kObjectCacheKey);

  // These three must be in the registry before the first class is declared, because
  // GetOrCreateClass copies them into the metatable of the instances.
  lua_pushcfunction(L, &BoxEq);
  SetRegistry(L, &kBoxEqKey);
  lua_pushcfunction(L, &BoxToString);
  SetRegistry(L, &kBoxToStringKey);
  lua_pushcfunction(L, &BoxGc);
  SetRegistry(L, &kBoxGcKey);

  Module(state, kEngineModule)
      .Class<engine::Object>("Object")
      .Property<&ObjectName, &SetObjectName>("name")
      .Method<&engine::Object::instance_id>("GetInstanceID");
  // PushEngineObject falls back on this class, so it has to be set before any engine object is
  // pushed.
  state.data().root = state.data().classes.at(TypeKey<engine::Object>()).get();

  lua_pushcfunction(L, &IsNull);
  lua_setglobal(L, "IsNull");
}

// ---- byte arrays ----

namespace {

// The 0-based index at stack index i of array a, or -1 when it is not one.
int64_t ByteIndex(lua_State* L, int i, const ByteArrayHeader* a) {
  if (lua_type(L, i) != LUA_TNUMBER) return -1;
  double d = lua_tonumber(L, i);
  // Written as !(d >= 0) because NaN fails every comparison and must be refused too. Comparing
  // with the truncated value turns away fractions: 2.5 becomes 2 and no longer matches.
  if (!(d >= 0) || d >= static_cast<double>(a->length) || d != static_cast<double>(static_cast<int64_t>(d))) return -1;
  return static_cast<int64_t>(d);
}

int ByteArrayIndex(lua_State* L) {
  ByteArrayHeader* a = ToByteArray(L, 1);
  if (!a) return RaiseIndexNil(L, 2);
  if (lua_type(L, 2) == LUA_TNUMBER) {
    int64_t i = ByteIndex(L, 2, a);
    if (i < 0) {
      lua_pushliteral(L, "index out of range");
      return lua_error(L);
    }
    lua_pushinteger(L, a->data()[i]);
    return 1;
  }
  const char* key = lua_tostring(L, 2);
  if (key && std::strcmp(key, "Length") == 0) {
    lua_pushnumber(L, static_cast<lua_Number>(a->length));
    return 1;
  }
  // Unknown names read as nil, in contrast to numbers outside the array, which raise.
  lua_pushnil(L);
  return 1;
}

int ByteArrayNewIndex(lua_State* L) {
  ByteArrayHeader* a = ToByteArray(L, 1);
  if (!a) return RaiseIndexNil(L, 2);
  int64_t i = ByteIndex(L, 2, a);
  if (i < 0) {
    lua_pushliteral(L, "index out of range");
    return lua_error(L);
  }
  // The index is checked before the value, so a write with both wrong reports the index. Numeric
  // strings are refused as bytes.
  if (lua_type(L, 3) != LUA_TNUMBER) {
    lua_pushfstring(L, "invalid value for a byte: number expected, got %s", luaL_typename(L, 3));
    return lua_error(L);
  }
  a->data()[i] = static_cast<uint8_t>(ToIntegral<int64_t>(lua_tonumber(L, 3)) & 0xFF);
  return 0;
}

int ByteArrayLen(lua_State* L) {
  ByteArrayHeader* a = ToByteArray(L, 1);
  lua_pushnumber(L, a ? static_cast<lua_Number>(a->length) : 0);
  return 1;
}

int ByteArrayToString(lua_State* L) {
  ByteArrayHeader* a = ToByteArray(L, 1);
  lua_pushfstring(L, "ByteArray(%d)", a ? static_cast<int>(a->length) : 0);
  return 1;
}

}  // namespace

uint8_t* PushByteArray(lua_State* L, const void* bytes, size_t n) {
  void* memory = lua_newuserdata(L, sizeof(ByteArrayHeader) + n);
  // Placement new sets the magic number that ToByteArray looks for; without it the userdata would
  // not be recognised as a byte array.
  auto* a = new (memory) ByteArrayHeader();
  a->length = n;
  if (n) {
    if (bytes) std::memcpy(a->data(), bytes, n);
    else std::memset(a->data(), 0, n);
  }
  // The array owns nothing outside its own block, so its metatable has no finalizer and Lua's
  // normal collection is enough.
  PushRegistry(L, &kByteArrayMetaKey);
  lua_setmetatable(L, -2);
  return a->data();
}

void InstallByteArray(lua_State* L) {
  lua_newtable(L);
  lua_pushcfunction(L, &ByteArrayIndex);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, &ByteArrayNewIndex);
  lua_setfield(L, -2, "__newindex");
  lua_pushcfunction(L, &ByteArrayLen);
  lua_setfield(L, -2, "__len");
  lua_pushcfunction(L, &ByteArrayToString);
  lua_setfield(L, -2, "__tostring");
  SetRegistry(L, &kByteArrayMetaKey);
}

// ---- value types ----

void PushValueMeta(lua_State* L, const void* key) { PushRegistry(L, key); }

bool IsValueTable(lua_State* L, int index, const void* key, const char* const* names, int count) {
  if (lua_type(L, index) != LUA_TTABLE) return false;
  // The pushes below would shift a relative index, so it is made absolute: with five values on the
  // stack, -2 becomes 4. Pseudo-indices such as the registry are not relative to the top and are
  // kept.
  if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
  // A table that has a metatable is judged by that alone: it must be the one registered under key,
  // and its fields are not looked at. Only tables without a metatable are tested by their fields.
  if (lua_getmetatable(L, index)) {
    PushRegistry(L, key);
    bool same = lua_rawequal(L, -1, -2) != 0;
    lua_pop(L, 2);
    return same;
  }
  for (int i = 0; i < count; ++i) {
    lua_getfield(L, index, names[i]);
    // Every listed field must be a real number; numeric strings do not count, and extra fields are
    // ignored. For names x and y, {x=1, y=2} passes and {x=1} does not.
    bool number = lua_type(L, -1) == LUA_TNUMBER;
    lua_pop(L, 1);
    if (!number) return false;
  }
  return true;
}

namespace {

using engine::Color;
using engine::Quaternion;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;

std::string Format(const char* prefix, const float* v, int n, int decimals) {
  std::string out = prefix;
  out += "(";
  // 64 bytes hold any float as called here: up to 39 digits before the point, a sign, the point
  // and at most 5 decimals make 46 characters.
  char buf[64];
  for (int i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%.*f", decimals, static_cast<double>(v[i]));
    if (i) out += ", ";
    out += buf;
  }
  out += ")";
  return out;
}

template <class V>
struct Ops {
  static V Add(V a, V b) { return a + b; }
  static V Sub(V a, V b) { return a - b; }
  static V Scale(V a, float s) { return a * s; }
  // Lua passes operands in the order written, so 2 * v arrives with the number first and needs its
  // own overload.
  static V ScaleLeft(float s, V a) { return a * s; }
  static V Div(V a, float s) { return a / s; }
  static V Unm(V a, LuaValue) { return a * -1.0f; }  // Lua passes the operand twice
  static bool Eq(V a, V b) { return a == b; }
};

Vector2 NewVector2(std::optional<float> x, std::optional<float> y) { return {x.value_or(0), y.value_or(0)}; }
Vector3 NewVector3(std::optional<float> x, std::optional<float> y, std::optional<float> z) {
  return {x.value_or(0), y.value_or(0), z.value_or(0)};
}
Vector4 NewVector4(std::optional<float> x, std::optional<float> y, std::optional<float> z, std::optional<float> w) {
  return {x.value_or(0), y.value_or(0), z.value_or(0), w.value_or(0)};
}
Quaternion NewQuaternion(std::optional<float> x, std::optional<float> y, std::optional<float> z,
                         std::optional<float> w) {
  // Identity is used only when no argument is given. Once one is present the others default to 0,
  // so New(0, 0, 0) has w = 0 and is not the identity.
  if (!x && !y && !z && !w) return Quaternion::Identity();
  return {x.value_or(0), y.value_or(0), z.value_or(0), w.value_or(0)};
}
Color NewColor(std::optional<float> r, std::optional<float> g, std::optional<float> b, std::optional<float> a) {
  // Alpha defaults to 1 while the other components default to 0.
  return {r.value_or(0), g.value_or(0), b.value_or(0), a.value_or(1)};
}

std::string Vector2Text(Vector2 v) { return Format("", &v.x, 2, 2); }
std::string Vector3Text(Vector3 v) {
  float f[] = {v.x, v.y, v.z};
  return Format("", f, 3, 2);
}
std::string Vector4Text(Vector4 v) {
  float f[] = {v.x, v.y, v.z, v.w};
  return Format("", f, 4, 2);
}
std::string QuaternionText(Quaternion q) {
  float f[] = {q.x, q.y, q.z, q.w};
  return Format("", f, 4, 5);
}
std::string ColorText(Color c) {
  float f[] = {c.r, c.g, c.b, c.a};
  // For red this gives "RGBA(1.000, 0.000, 0.000, 1.000)".
  return Format("RGBA", f, 4, 3);
}

Quaternion QuatMul(Quaternion a, Quaternion b) { return a * b; }
Vector3 QuatRotate(Quaternion q, Vector3 v) { return q * v; }
bool QuatEq(Quaternion a, Quaternion b) { return a == b; }
Color ColorMul(Color a, Color b) { return a * b; }

// Adds a metamethod or function (closure named for the no-match error) to the table on top.
void SetFn(lua_State* L, const std::string& owner, const char* name, lua_CFunction fn) {
  std::string qualified = owner + "." + name;
  lua_pushlstring(L, qualified.data(), qualified.size());
  lua_pushcclosure(L, fn, 1);
  lua_setfield(L, -2, name);
}

// Creates engine.<name> = { New = ... } and the metatable of the type's tables, registered
// under the type's key. `fill` adds the metamethods to the metatable (on top).
template <class V>
void DefineValueType(lua_State* L, const char* name, lua_CFunction ctor, lua_CFunction tostring,
                     void (*fill)(lua_State*, const std::string&)) {
  std::string owner = std::string(kEngineModule) + "." + name;
  PushModule(L, kEngineModule);
  lua_newtable(L);  // the class table
  SetFn(L, owner, "New", ctor);
  lua_newtable(L);  // the metatable
  // The class table serves as __index of the values, so anything placed in it, New included, can
  // also be reached through a value.
  lua_pushvalue(L, -2);
  lua_setfield(L, -2, "__index");
  SetFn(L, owner, "__tostring", tostring);
  fill(L, owner);
  // SetRegistry consumes this copy; the original metatable is popped right after, which leaves the
  // class table on top to be stored in the module.
  lua_pushvalue(L, -1);
  SetRegistry(L, &kValueTypeKey<V>);
  lua_pop(L, 1);
  lua_setfield(L, -2, name);
  lua_pop(L, 1);
}

template <class V>
void FillVectorOps(lua_State* L, const std::string& owner) {
  using O = Ops<V>;
  SetFn(L, owner, "__add", &Dispatch<Callable<&O::Add, false>>);
  SetFn(L, owner, "__sub", &Dispatch<Callable<&O::Sub, false>>);
  // Two overloads cover vector * number and number * vector; other operand types match neither.
  SetFn(L, owner, "__mul", &Dispatch<Callable<&O::Scale, false>, Callable<&O::ScaleLeft, false>>);
  SetFn(L, owner, "__div", &Dispatch<Callable<&O::Div, false>>);
  SetFn(L, owner, "__unm", &Dispatch<Callable<&O::Unm, false>>);
  // Each type gets its own closure, so under Lua 5.1 rules values of two different types, or a
  // value and a plain table, are unequal without this being called.
  SetFn(L, owner, "__eq", &Dispatch<Callable<&O::Eq, false>>);
}

void FillQuaternionOps(lua_State* L, const std::string& owner) {
  // The right operand decides: a quaternion composes two rotations, a Vector3 is rotated and comes
  // back as a Vector3.
  SetFn(L, owner, "__mul", &Dispatch<Callable<&QuatMul, false>, Callable<&QuatRotate, false>>);
  SetFn(L, owner, "__eq", &Dispatch<Callable<&QuatEq, false>>);
}

void FillColorOps(lua_State* L, const std::string& owner) {
  using O = Ops<Color>;
  SetFn(L, owner, "__add", &Dispatch<Callable<&O::Add, false>>);
  SetFn(L, owner, "__sub", &Dispatch<Callable<&O::Sub, false>>);
  // Colors also multiply with each other, besides scaling by a number on either side. No __unm is
  // set, so negating a color in a script raises an error.
  SetFn(L, owner, "__mul",
        &Dispatch<Callable<&ColorMul, false>, Callable<&O::Scale, false>, Callable<&O::ScaleLeft, false>>);
  SetFn(L, owner, "__div", &Dispatch<Callable<&O::Div, false>>);
  SetFn(L, owner, "__eq", &Dispatch<Callable<&O::Eq, false>>);
}

}  // namespace

void InstallValueTypes(lua_State* L, LuaState&) {
  DefineValueType<Vector2>(L, "Vector2", &Dispatch<Callable<&NewVector2, false>>,
                           &Dispatch<Callable<&Vector2Text, false>>, &FillVectorOps<Vector2>);
  DefineValueType<Vector3>(L, "Vector3", &Dispatch<Callable<&NewVector3, false>>,
                           &Dispatch<Callable<&Vector3Text, false>>, &FillVectorOps<Vector3>);
  DefineValueType<Vector4>(L, "Vector4", &Dispatch<Callable<&NewVector4, false>>,
                           &Dispatch<Callable<&Vector4Text, false>>, &FillVectorOps<Vector4>);
  DefineValueType<Quaternion>(L, "Quaternion", &Dispatch<Callable<&NewQuaternion, false>>,
                              &Dispatch<Callable<&QuaternionText, false>>, &FillQuaternionOps);
  DefineValueType<Color>(L, "Color", &Dispatch<Callable<&NewColor, false>>, &Dispatch<Callable<&ColorText, false>>,
                         &FillColorOps);
}

}  // namespace detail

Module::Module(LuaState& state, std::string name) : state_(state), name_(std::move(name)) {
  lua_State* L = state.L();
  if (!L) throw std::logic_error("registering into a closed Lua state");
  // The module's tables are created right away, so a script can see the module even if nothing is
  // ever registered in it.
  detail::PushModule(L, name_);
  lua_pop(L, 1);
}

}  // namespace luart
