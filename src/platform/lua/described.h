#pragma once
// Lua classes from class descriptions (platform/engine/objects/class_description.h).
//
// BindDescribedClass declares the described class in its module (script_module, "engine"
// unless the description names another) with its base, and
// adds every property scripts see (not kNoScript) and every method. Properties read and
// write like those of ClassBuilder::Property, methods dispatch like a method with one
// signature (registration.h, bind.h): the same conversions, the same error texts.
//   - Values by kind: Bool a boolean; Int, Long, Float, Double and Enum numbers (numeric
//     strings too, as for a single signature), integers truncated and saturated to their
//     storage; String a string; the vector kinds, Quaternion and Color the engine value types
//     (or plain tables); Object an engine object of the named class, nil, or a destroyed one
//     (reads null); Strings and Objects sequence tables. Rect has no Lua form: a Rect
//     property is left out.
//   - A property without setter is read-only; a method's argument count is 0 or 1 after
//     the object; a missing or extra argument, or one of another kind, raises "invalid
//     arguments to method: <module>.<Class>.<Method>".
// Binding a class again adds its members again (the same entries). Bind a class's base
// before it (BindDescribedClasses walks the table in order, which guarantees it).
#include <string>

namespace engine {
class ClassDescription;
class ClassTable;
class EnumDescription;
}  // namespace engine

namespace luart {

class LuaState;

void BindDescribedClass(LuaState& state, const engine::ClassDescription& description);
// An enumeration: a table of numbers in its module (Module.Enum.Name).
void BindDescribedEnum(LuaState& state, const engine::EnumDescription& description);
// Every enumeration and class of the table whose Lua module is `module`.
void BindDescribedClasses(LuaState& state, const engine::ClassTable& table, const std::string& module = "engine");

}  // namespace luart
