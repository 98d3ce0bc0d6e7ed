#pragma once
// Behaviour-tree shared variables whose value is a Lua handle: SharedLuaFunction (a function)
// and SharedLuaTable (a table), so that trees hand Lua callbacks and tables from one task to
// another and scripts read and set them.
//
// The variable shares the handle it is given: whoever stored it keeps ownership, and the
// variable never releases it.
//   Value / mValue        the handle, or empty
//   GetValue()            the handle as an untyped value (std::any holding the handle type)
//   SetValue(v)           an empty std::any (or one holding nullptr) empties the variable; a
//                         value of the handle type is stored; anything else throws
//                         std::invalid_argument and leaves the value as it was
//   ToString()            "null" when the handle is empty, released or of a closed state,
//                         else Lua's own text of the value ("function: 0x...", "table: 0x...")
// Main thread only.
#include <any>
#include <string>

#include "platform/engine/objects/behavior_tree.h"
#include "platform/lua/handles.h"

namespace AppFramework {

namespace shared_lua_detail {
// Lua's text of a live handle's value, or "null".
std::string HandleText(const luart::LuaRef& handle);
[[noreturn]] void ThrowWrongValue(const char* class_name, const char* expected, const std::any& value);
}  // namespace shared_lua_detail

template <class H, const char* kClassName, const char* kExpected>
class SharedLuaValue : public behavior::SharedVariable {
 public:
  SharedLuaValue() = default;
  // The conversion from a handle: a new variable holding it (stored through SetValue).
  explicit SharedLuaValue(const H& value) { SetValue(std::any(value)); }

  H mValue;

  const H& Value() const { return mValue; }
  void SetValueHandle(const H& value) { mValue = value; }

  std::string ToString() const override { return shared_lua_detail::HandleText(mValue); }
  std::any GetValue() const override { return std::any(mValue); }
  void SetValue(const std::any& value) override {
    if (!value.has_value() || value.type() == typeid(std::nullptr_t)) {
      mValue = H();
    } else if (const H* handle = std::any_cast<H>(&value)) {
      mValue = *handle;
    } else {
      shared_lua_detail::ThrowWrongValue(kClassName, kExpected, value);
    }
  }
};

inline constexpr char kSharedLuaFunctionName[] = "SharedLuaFunction";
inline constexpr char kSharedLuaTableName[] = "SharedLuaTable";
inline constexpr char kLuaFunctionTypeName[] = "a Lua function";
inline constexpr char kLuaTableTypeName[] = "a Lua table";

class SharedLuaFunction final
    : public SharedLuaValue<luart::LuaFunction, kSharedLuaFunctionName, kLuaFunctionTypeName> {
 public:
  using SharedLuaValue::SharedLuaValue;
};

class SharedLuaTable final : public SharedLuaValue<luart::LuaTable, kSharedLuaTableName, kLuaTableTypeName> {
 public:
  using SharedLuaValue::SharedLuaValue;
};

}  // namespace AppFramework
