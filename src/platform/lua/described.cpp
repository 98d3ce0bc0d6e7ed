// Lua classes from class descriptions (described.h).
#include "platform/lua/described.h"

#include <lua.hpp>

#include <string>
#include <vector>

#include "platform/engine/objects/class_description.h"
#include "platform/lua/bind.h"
#include "platform/lua/registration.h"
#include "platform/lua/stack.h"
#include "platform/lua/state.h"

namespace luart {
namespace detail {
namespace {

using engine::ClassDescription;
using engine::MethodDescription;
using engine::PropertyDescription;
using engine::StorageOf;
using engine::ValueKind;
using engine::ValueType;

// Whether a kind has a Lua form.
bool HasLuaForm(ValueKind kind) { return kind != ValueKind::Rect; }

// The described class's self for an object: for an engine class the object itself (as
// engine::Object*), for a plain class a pointer to that class; null when the box holds
// neither (absent, or of another class).
void* SelfOf(const Box* box, const ClassDescription& owner) {
  // The walk compares class keys along the box's own class chain first. The description's is()
  // test on the live object decides only when no class in that chain carries the owner's key. An
  // absent object yields null before either test, which the accessors turn into a bad-self error.
  if (owner.engine_object) {
    if (box->kind != BoxKind::Engine) return nullptr;
    engine::Object* object = box->object();
    if (!object) return nullptr;
    for (const ClassInfo* c = box->cls; c; c = c->base)
      if (c->key == owner.key) return object;
    return owner.is(*object) ? object : nullptr;
  }
  return CastShared(box, owner.key);
}

// An object argument: nil or an engine object of the type's class (a destroyed one too).
bool IsObjectOf(lua_State* L, int index, const ValueType& type) {
  if (Box* box = ToBox(L, index)) {
    if (box->kind != BoxKind::Engine) return false;
    engine::Object* object = box->object();
    // A destroyed object passes before the class tests, so its former class does not matter;
    // ObjectAt then reads it as null.
    if (!object) return true;
    for (const ClassInfo* c = box->cls; c; c = c->base)
      if (c->key == type.key) return true;
    return type.is(*object);
  }
  // Only an explicit nil counts. An index past the top has type LUA_TNONE and is refused, so a
  // missing object argument differs from a passed nil.
  return lua_type(L, index) == LUA_TNIL;
}

// Gives null for nil, for a destroyed object and for a value that is no box at all, so callers run
// IsObjectOf first to tell these apart.
engine::Object* ObjectAt(lua_State* L, int index) {
  Box* box = ToBox(L, index);
  return box ? box->object() : nullptr;
}

const char* LuaName(const ValueType& type) {
  // The lambda is instantiated once per kind, and the branches not taken are discarded, so
  // Stack<...>::Name() is needed only for kinds that reach the last branch.
  return engine::VisitKind(type.kind, [](auto k) -> const char* {
    constexpr ValueKind K = decltype(k)::value;
    if constexpr (K == ValueKind::Object) return "object";
    else if constexpr (K == ValueKind::Objects || K == ValueKind::Rect) return "table";
    else if constexpr (K == ValueKind::Enum) return "number";
    else return Stack<StorageOf<K>>::Name();
  });
}

// Reads the Lua value at index into the kind's storage; false when it does not fit. Numbers:
// with `loose`, what Lua converts to a number.
template <ValueKind K>
bool ReadValue(lua_State* L, int index, const ValueType& type, bool loose, StorageOf<K>* out) {
  using S = StorageOf<K>;
  if constexpr (K == ValueKind::Int || K == ValueKind::Long || K == ValueKind::Float || K == ValueKind::Double ||
                K == ValueKind::Enum) {
    // An enumeration converts through int, as its underlying type does.
    using N = std::conditional_t<K == ValueKind::Enum, int, S>;
    double d = 0;
    if (loose) {
      // The value is fetched as a double and narrowed afterwards by FromNumber, so both modes
      // share one conversion to the storage type.
      if (!Stack<N>::TryGet(L, index, &d)) return false;
    } else {
      if (lua_type(L, index) != LUA_TNUMBER) return false;
      d = lua_tonumber(L, index);
    }
    *out = static_cast<S>(Stack<N>::FromNumber(d));
    return true;
  } else if constexpr (K == ValueKind::Object) {
    if (!IsObjectOf(L, index, type)) return false;
    *out = ObjectAt(L, index);
    return true;
  } else if constexpr (K == ValueKind::Objects) {
    if (lua_type(L, index) != LUA_TTABLE) return false;
    // The list is rebuilt from raw reads of 1 to the table's length. A nil inside that length is
    // accepted as a null entry: for {a, nil, b} with reported length 3, out gets three entries,
    // the middle one null.
    out->clear();
    int n = static_cast<int>(lua_objlen(L, index));
    for (int i = 1; i <= n; ++i) {
      lua_rawgeti(L, index, i);
      bool ok = IsObjectOf(L, -1, type);
      if (ok) out->emplace_back(ObjectAt(L, -1));
      // The element is popped before the result is tested, so a refused element leaves the stack
      // as it was. The list may then be partly filled; callers drop it on false.
      lua_pop(L, 1);
      if (!ok) return false;
    }
    return true;
  } else if constexpr (K == ValueKind::Rect) {
    // BindDescribedClass leaves out members that use Rect; the branch exists because VisitKind
    // needs a body for each kind.
    return false;
  } else {
    if (!Stack<S>::Is(L, index)) return false;
    *out = Stack<S>::Get(L, index);
    return true;
  }
}

// Leaves exactly one value on the stack whatever the kind, which lets Get and CallMethod return a
// fixed result count of 1.
template <ValueKind K>
void PushStored(lua_State* L, const ValueType& type, const StorageOf<K>& value) {
  if constexpr (K == ValueKind::Object) {
    PushEngineObject(L, value, type.key);
  } else if constexpr (K == ValueKind::Objects) {
    EnsureStack(L, 2);
    lua_createtable(L, static_cast<int>(value.size()), 0);
    int i = 0;
    for (const auto& h : value) {
      PushEngineObject(L, h.get(), type.key);
      // The counter is raised before the store, so the first handle lands at key 1, and
      // lua_rawseti pops the element, leaving the table on top for the next round.
      lua_rawseti(L, -2, ++i);
    }
  } else if constexpr (K == ValueKind::Enum) {
    lua_pushnumber(L, static_cast<lua_Number>(value));
  } else if constexpr (K == ValueKind::Rect) {
    lua_pushnil(L);
  } else {
    Stack<StorageOf<K>>::Push(L, value);
  }
}

// The getter writes through an untyped pointer, so the storage must be the type that StorageOf
// gives for the property's own kind. Self is null for a static property.
int Get(lua_State* L, const PropertyDescription& p, const void* self) {
  return engine::VisitKind(p.type.kind, [&](auto k) -> int {
    constexpr ValueKind K = decltype(k)::value;
    StorageOf<K> value{};
    p.get(self, &value);
    PushStored<K>(L, p.type, value);
    return 1;
  });
}

// The value at index 3 for the property.
void Set(lua_State* L, const PropertyDescription& p, void* self) {
  engine::VisitKind(p.type.kind, [&](auto k) {
    constexpr ValueKind K = decltype(k)::value;
    StorageOf<K> value{};
    // Conversion happens into a local first, so a value of the wrong kind throws before the setter
    // is called and the property keeps its old value.
    if (!ReadValue<K>(L, 3, p.type, true, &value)) ThrowBadPropertyValue(L, LuaName(p.type));
    p.set(self, &value);
  });
}

int InstanceGet(lua_State* L, Box* box, const MemberInfo* m) {
  return RaiseIfFailed(L, Guarded(L, [L, box, m]() -> int {
    const PropertyDescription& p = *m->property;
    // The owner is the class that declares the property, which may be a base of the box's class;
    // SelfOf is therefore asked for that class and not for the box's own.
    void* self = SelfOf(box, *p.owner);
    if (!self) ThrowBadSelf(L);
    return Get(L, p, self);
  }));
}

int InstanceSet(lua_State* L, Box* box, const MemberInfo* m) {
  return RaiseIfFailed(L, Guarded(L, [L, box, m]() -> int {
    const PropertyDescription& p = *m->property;
    void* self = SelfOf(box, *p.owner);
    if (!self) ThrowBadSelf(L);
    Set(L, p, self);
    return 0;
  }));
}

// Static accessors: [class, key, member] and [class, key, value, member].
int StaticGet(lua_State* L) {
  return RaiseIfFailed(L, Guarded(L, [L]() -> int {
    auto* m = static_cast<const MemberInfo*>(lua_touserdata(L, 3));
    return Get(L, *m->property, nullptr);
  }));
}

int StaticSet(lua_State* L) {
  return RaiseIfFailed(L, Guarded(L, [L]() -> int {
    // The value takes index 3, where Set expects it, which moves the member to index 4; in
    // StaticGet it sits at 3.
    auto* m = static_cast<const MemberInfo*>(lua_touserdata(L, 4));
    Set(L, *m->property, nullptr);
    return 0;
  }));
}

// Upvalues: 1 the qualified name, 2 the MethodDescription.
int CallMethod(lua_State* L) {
  // Counted before the body runs, so values pushed later cannot be mistaken for arguments.
  int argc = lua_gettop(L);
  int n = Guarded(L, [L, argc]() -> int {
    const auto& m = *static_cast<const MethodDescription*>(lua_touserdata(L, lua_upvalueindex(2)));
    int first = 1;
    void* self = nullptr;
    if (!m.is_static) {
      Box* box = ToBox(L, 1);
      if (!box || !(self = SelfOf(box, *m.owner))) return kNoMatch;
      first = 2;
    }
    bool takes = m.param.kind != ValueKind::None;
    // Rejects extra arguments only. An instance method with a parameter has first = 2 and allows 2
    // - 1 + 1 = 2 values, the object and one argument; a static one without a parameter allows 1 -
    // 1 + 0 = 0.
    if (argc > first - 1 + (takes ? 1 : 0)) return kNoMatch;
    auto call = [&](const void* arg) -> int {
      if (m.result.kind == ValueKind::None) {
        m.invoke(self, arg, nullptr);
        return 0;
      }
      return engine::VisitKind(m.result.kind, [&](auto k) -> int {
        constexpr ValueKind K = decltype(k)::value;
        StorageOf<K> result{};
        m.invoke(self, arg, &result);
        PushStored<K>(L, m.result, result);
        return 1;
      });
    };
    if (!takes) return call(nullptr);
    return engine::VisitKind(m.param.kind, [&](auto k) -> int {
      constexpr ValueKind K = decltype(k)::value;
      StorageOf<K> arg{};
      // A missing argument is found here, because the count test above lets it through: the index
      // then lies past the top of the stack.
      if (!ReadValue<K>(L, first, m.param, true, &arg)) return kNoMatch;
      return call(&arg);
    });
  });
  return FinishDispatch(L, n);
}

}  // namespace
}  // namespace detail

void BindDescribedClass(LuaState& state, const engine::ClassDescription& d) {
  using namespace detail;
  lua_State* L = state.L();
  const ClassDescription* base = d.base;
  // Without a base, both the base key and the base type are passed as null.
  ClassInfo& info = DeclareClass(state, d.key, *d.type, d.engine_object ? BoxKind::Engine : BoxKind::Shared,
                                 base ? base->key : nullptr, base ? base->type : nullptr, d.to_base, d.script_module,
                                 d.name);
  // Iterates by reference because the address of each description is handed to the binding and
  // read back on access; a copy would leave the address of a loop local.
  for (const PropertyDescription& p : d.properties) {
    // A property without a getter is not bound at all, even when it has a setter.
    if (!p.scripted() || !HasLuaForm(p.type.kind) || !p.get) continue;
    bool writable = p.set && !(p.flags & engine::kScriptReadOnly);
    if (p.is_static)
      AddProperty(L, info, p.name.c_str(), &StaticGet, writable ? &StaticSet : nullptr, true, &p);
    else
      AddBoxProperty(L, info, p.name.c_str(), &InstanceGet, writable ? &InstanceSet : nullptr, &p);
  }
  for (const MethodDescription& m : d.methods) {
    // One Rect in the signature drops the whole method. ValueKind::None passes this test, so
    // methods without parameter or result are bound.
    if (!HasLuaForm(m.param.kind) || !HasLuaForm(m.result.kind)) continue;
    AddFunction(L, info, m.name.c_str(), &CallMethod, m.is_static, &m);
  }
}

void BindDescribedEnum(LuaState& state, const engine::EnumDescription& e) {
  lua_State* L = state.L();
  // The deepest point holds four values: the module, the enumeration's table, a key and its value.
  detail::EnsureStack(L, 4);
  detail::PushModule(L, e.script_module);
  lua_pushlstring(L, e.name.data(), e.name.size());
  lua_rawget(L, -2);
  // A table already under this name is kept and extended; any other value there is replaced by a
  // new table.
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushlstring(L, e.name.data(), e.name.size());
    lua_pushvalue(L, -2);
    // The stack is module, table, name, table, so -4 is the module. The store pops the name and
    // the copy, leaving the new table on top just as if it had been found.
    lua_rawset(L, -4);
  }
  for (const auto& [name, value] : e.values) {
    lua_pushlstring(L, name.data(), name.size());
    lua_pushnumber(L, static_cast<lua_Number>(value));
    lua_rawset(L, -3);
  }
  lua_pop(L, 2);
}

void BindDescribedClasses(LuaState& state, const engine::ClassTable& table, const std::string& module) {
  // A class whose base belongs to another module does not get that base bound by this call, so the
  // base's module has to be bound earlier.
  for (const engine::EnumDescription& e : table.enums())
    if (e.script_module == module) BindDescribedEnum(state, e);
  for (const engine::ClassDescription& d : table.classes())
    if (d.script_module == module) BindDescribedClass(state, d);
}

}  // namespace luart
