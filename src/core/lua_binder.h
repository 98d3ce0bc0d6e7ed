#pragma once
// The project's binder and the component that creates it.
//
// MyLuaBinder registers every class scripts can reach into a Lua state. It walks a table of
// rows {Lua module, bind function} (lua_binder.cpp); each bind function lives beside its
// class in that class's *_lua.cpp. A new class adds its *_lua.cpp and one row.
//
// NewLuaBinder is placed on an object of the first scene; when it wakes it creates a
// MyLuaBinder, which becomes the runtime's current binder (the newest wins, luart::LuaBinder),
// and LuaManager asks the current binder to bind its state when it wakes. The binder lives
// for the rest of the process; a second NewLuaBinder replaces it by an equivalent one, and
// states bound before are not affected.
#include <span>

#include "platform/engine/objects/component.h"
#include "platform/lua/binder.h"

namespace luart {
class LuaState;
}

namespace engine {
class ClassTable;
}

namespace AppFramework {

// One binding: the Lua module its classes land in (for messages and checks) and the function
// that registers them.
struct LuaBindingRow {
  const char* module;
  void (*bind)(luart::LuaState& state);
};

class MyLuaBinder : public luart::LuaBinder {
 public:
  // Runs every row in order; a row that throws stops the binding with its module named.
  void Bind(luart::LuaState& state) override;

  // The rows, in binding order.
  static std::span<const LuaBindingRow> Bindings();
};

class NewLuaBinder : public engine::Component {
 public:
  // The binder the newest NewLuaBinder created, or null before any woke.
  static MyLuaBinder* binder();

 protected:
  void Awake() override;
};

// Describes NewLuaBinder in the class table (no saved fields).
void DescribeNewLuaBinder(engine::ClassTable& table);

}  // namespace AppFramework
