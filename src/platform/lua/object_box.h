#pragma once
// Internal: how host objects live inside Lua.
//
// Every host object a script sees is a full userdata holding a Box. A Box of an engine object
// (engine::Object and everything derived from it) holds the object's presence control, so it
// turns absent when the object is destroyed; a Box of any other registered class holds a
// shared_ptr that keeps the object alive while Lua holds it. The Box also names the
// registered class (ClassInfo) it was pushed as, which decides its metatable.
//
// One userdata per object: pushes go through a weak-valued cache keyed by the engine
// instance id (engine objects) or the object's address (shared objects), so `==` between two
// pushes of one object is plain identity and scripts may key tables by objects.
#include <lua.hpp>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <typeinfo>
#include <type_traits>

#include "platform/engine/objects/object.h"

namespace engine {
struct PropertyDescription;
}

namespace luart::detail {

// A unique address per C++ type, used to identify registered classes without RTTI lookups
// (the engine's class key, so described classes and bound ones meet).
template <class T>
constexpr const void* TypeKey() {
  return engine::ClassKey<T>();
}

enum class BoxKind : uint8_t { Engine, Shared };

struct Box;
struct MemberInfo;
// Accessors of instance properties get the (present) object's Box and their member entry;
// the stack holds [object, key] for getters and [object, key, value] for setters.
using BoxAccessor = int (*)(lua_State* L, Box* box, const MemberInfo* member);

// A property entry of a class; stored as a light userdata in the class's member tables.
// Stack-based accessors (static and raw properties) see [self or class table, key] /
// [self or class table, key, value].
struct MemberInfo {
  lua_CFunction getter = nullptr;
  lua_CFunction setter = nullptr;  // null (and no box_setter): read-only
  BoxAccessor box_getter = nullptr;
  BoxAccessor box_setter = nullptr;
  std::string qualified_name;  // "AppFramework.AppConst.DebugMode", for error texts
  // A described property (described.h): its description; the accessors read it.
  const engine::PropertyDescription* property = nullptr;
  bool writable() const { return setter || box_setter; }
};

struct ClassInfo {
  const void* key = nullptr;
  std::string name;            // qualified Lua name, "AppFramework.Util"
  BoxKind kind = BoxKind::Shared;
  ClassInfo* base = nullptr;
  void* (*to_base)(void*) = nullptr;  // shared classes: this class's pointer to the base's
  bool registered = false;
  int inst_ref = LUA_NOREF;    // instance members; chained to the base's by metatable
  int static_ref = LUA_NOREF;  // static properties; chained to the base's by metatable
  int class_ref = LUA_NOREF;   // the class table scripts see
  int meta_ref = LUA_NOREF;    // metatable of the userdata of this class
  std::deque<MemberInfo> members;  // stable addresses
};

inline constexpr uint32_t kBoxMagic = 0x6c756278;  // "lubx"

struct Box {
  uint32_t magic = kBoxMagic;
  BoxKind kind = BoxKind::Shared;
  const ClassInfo* cls = nullptr;
  std::shared_ptr<engine::ObjectControl> control;  // engine objects
  std::shared_ptr<void> shared;                    // shared objects (most-derived pointer of cls)

  engine::Object* object() const { return control ? control->object : nullptr; }
  void* ptr() const { return kind == BoxKind::Engine ? static_cast<void*>(object()) : shared.get(); }
  bool present() const { return ptr() != nullptr; }
};

// The Box at index, or null when the value is anything else. (A light userdata has length
// 0, so it never passes for a Box.)
inline Box* ToBox(lua_State* L, int index) {
  void* p = lua_touserdata(L, index);
  if (!p || lua_objlen(L, index) != sizeof(Box)) return nullptr;
  auto* box = static_cast<Box*>(p);
  return box->magic == kBoxMagic ? box : nullptr;
}

// Pushes an engine object (nil for null). The userdata takes the class registered for the
// object's dynamic type, else for the static type `static_key`, else the root engine.Object.
void PushEngineObject(lua_State* L, engine::Object* object, const void* static_key);
// Pushes a shared object of the class `key` (nil for null). `dynamic` and `most_derived`
// describe the object's dynamic type when it is polymorphic, so a more derived registered
// class is chosen when there is one.
void PushSharedObject(lua_State* L, std::shared_ptr<void> object, const void* key,
                      const std::type_info* dynamic, void* most_derived);

// Engine object of type T held by the box, or null (absent, or not a T).
template <class T>
T* CastEngine(const Box* box) {
  engine::Object* object = box->object();
  if (!object) return nullptr;
  if constexpr (std::is_same_v<std::remove_cv_t<T>, engine::Object>) {
    return object;
  } else {
    if constexpr (requires { static_cast<T*>(object); }) {
      for (const ClassInfo* c = box->cls; c; c = c->base)
        if (c->key == TypeKey<T>()) return static_cast<T*>(object);
    }
    return dynamic_cast<T*>(object);
  }
}

// The box's object as a T (T an engine or shared class), or null.
template <class T>
T* BoxCast(const Box* box);

// Pointer to the shared object as the class `key`, walking the box's class to its bases; null
// when the box's class does not derive from it.
inline void* CastShared(const Box* box, const void* key) {
  if (box->kind != BoxKind::Shared) return nullptr;
  void* p = box->shared.get();
  for (const ClassInfo* c = box->cls; c && p; c = c->base) {
    if (c->key == key) return p;
    p = c->to_base ? c->to_base(p) : nullptr;
  }
  return nullptr;
}

template <class T>
T* BoxCast(const Box* box) {
  if constexpr (std::is_base_of_v<engine::Object, std::remove_cv_t<T>>) {
    return box->kind == BoxKind::Engine ? CastEngine<T>(box) : nullptr;
  } else {
    return static_cast<T*>(CastShared(box, TypeKey<T>()));
  }
}

}  // namespace luart::detail
