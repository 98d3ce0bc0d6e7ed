/*
 * Keeps the acceleration reading in one file-local value that the setter replaces, the getter
 * returns and the script property reads through the getter.
 */
#include "platform/engine/files/input.h"

#include "platform/engine/objects/class_description.h"

namespace engine {
namespace {
Vector3 g_acceleration{0, 0, -1};
}

Vector3 Input::acceleration() { return g_acceleration; }
void Input::set_acceleration(Vector3 value) { g_acceleration = value; }


void DescribeInput(ClassTable& table) {
  table.Describe<Input>("Input").StaticProperty<&Input::acceleration>("acceleration");
}

}  // namespace engine
