#pragma once
// The engine's classes in the class table (objects/class_description.h): EngineClasses()
// describes every engine class, room by room in the engine's order, into
// ClassTable::Instance() the first time it is called, and returns the table. Scene
// registries, reflection and the Lua binding call it before they read the table.
namespace engine {

class ClassTable;

ClassTable& EngineClasses();

}  // namespace engine
