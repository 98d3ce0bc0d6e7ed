// Host objects inside Lua: boxes, the object cache, the root class, IsNull (object_box.h).
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

#include "platform/engine/objects/class_description.h"
#include "platform/lua/bind.h"
#include "platform/lua/described.h"
#include "platform/lua/registration.h"
#include "platform/lua/state.h"
#include "platform/lua/state_data.h"

namespace luart {
namespace detail {

namespace {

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
  if (n < 0) return lua_error(L);
  return n;
}

int BoxGc(lua_State* L) {
  if (Box* box = ToBox(L, 1)) box->~Box();
  return 0;
}

// IsNull(v): true for nil and for destroyed engine objects.
int IsNull(lua_State* L) {
  if (lua_type(L, 1) <= LUA_TNIL) {
    lua_pushboolean(L, 1);
    return 1;
  }
  Box* box = ToBox(L, 1);
  lua_pushboolean(L, box && box->kind == BoxKind::Engine && !box->present());
  return 1;
}

// Walks from class c (object pointer p) to the class `key`; null when it is not a base.
void* WalkTo(const ClassInfo* c, void* p, const void* key) {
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
  Box* box = new (memory) Box();
  box->cls = cls;
  box->kind = cls->kind;
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls->meta_ref);
  lua_setmetatable(L, -2);
  return box;
}

}  // namespace

void PushEngineObject(lua_State* L, engine::Object* object, const void* static_key) {
  if (!object) {
    lua_pushnil(L);
    return;
  }
  EnsureStack(L, 4);
  StateData& d = GetStateData(L);
  PushRegistry(L, &kObjectCacheKey);
  lua_pushnumber(L, static_cast<lua_Number>(object->instance_id()));
  lua_rawget(L, -2);
  if (!lua_isnil(L, -1)) {
    lua_remove(L, -2);
    return;
  }
  lua_pop(L, 1);

  const ClassInfo* cls = nullptr;
  auto dyn = d.by_type.find(std::type_index(typeid(*object)));
  if (dyn != d.by_type.end() && dyn->second->registered && dyn->second->kind == BoxKind::Engine) cls = dyn->second;
  if (!cls) {
    auto st = d.classes.find(static_key);
    if (st != d.classes.end() && st->second->registered) cls = st->second.get();
  }
  if (!cls) cls = d.root;

  Box* box = NewBox(L, cls);
  box->control = object->control();
  lua_pushnumber(L, static_cast<lua_Number>(object->instance_id()));
  lua_pushvalue(L, -2);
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
    if (dyn != d.by_type.end() && dyn->second->registered && dyn->second->kind == BoxKind::Shared &&
        WalkTo(dyn->second, most_derived, key) == object.get()) {
      cls = dyn->second;
      p = most_derived;
    }
  }
  if (!cls) {
    auto st = d.classes.find(key);
    if (st == d.classes.end() || !st->second->registered)
      throw std::logic_error("pushing an object of a class that is not registered with Lua");
    cls = st->second.get();
  }

  PushRegistry(L, &kObjectCacheKey);
  lua_pushlightuserdata(L, p);
  lua_rawget(L, -2);
  if (Box* cached = ToBox(L, -1)) {
    if (cached->kind == BoxKind::Shared && CastShared(cached, key) == object.get()) {
      lua_remove(L, -2);
      return;
    }
  }
  lua_pop(L, 1);

  Box* box = NewBox(L, cls);
  box->shared = std::shared_ptr<void>(std::move(object), p);
  lua_pushlightuserdata(L, p);
  lua_pushvalue(L, -2);
  lua_rawset(L, -4);
  lua_remove(L, -2);
}

// ---- the root class and the object machinery ----

void InstallObjects(lua_State* L, LuaState& state) {
  lua_newtable(L);  // the object cache: weak values
  lua_newtable(L);
  lua_pushliteral(L, "v");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  SetRegistry(L, &kObjectCacheKey);

  lua_pushcfunction(L, &BoxEq);
  SetRegistry(L, &kBoxEqKey);
  lua_pushcfunction(L, &BoxToString);
  SetRegistry(L, &kBoxToStringKey);
  lua_pushcfunction(L, &BoxGc);
  SetRegistry(L, &kBoxGcKey);

  // engine.Object as the class table describes it (name, GetInstanceID, ...).
  BindDescribedClass(state, *engine::ClassTable::Instance().Find<engine::Object>());
  state.data().root = state.data().classes.at(TypeKey<engine::Object>()).get();

  lua_pushcfunction(L, &IsNull);
  lua_setglobal(L, "IsNull");
}

}  // namespace detail

}  // namespace luart
