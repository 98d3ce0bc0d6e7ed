#pragma once
// Variant switching: a Variants component holds one named set of property values for objects
// of a scene (colours, sprites, positions, on/off switches); excute writes them all through
// the engine's reflection. A scene object may carry several, one per look; VariantsUtil applies
// every one of a given name under a scene object.
//
// Scripts do not reach these classes; scenes place Variants and may bind excute to their
// events. Errors of a property's setter are not caught: excute stops at the failing item (the
// values written before stay written) and the error reaches the caller, in SwitchByName also
// past the components that would have followed.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/base/math.h"
#include "platform/engine/cameras/camera.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/object.h"
#include "platform/engine/reflection.h"

namespace engine {
class ClassTable;
}  // namespace engine

namespace AppFramework {

class Variants : public engine::Component {
 public:
  // One value for one property of one object. Every kind of value has its own field; only the
  // one that fits the named property's type is used.
  class VarientItem {
   public:
    std::string name;
    engine::Handle<engine::Object> target;
    engine::Rect2D value_Rect;
    engine::Color value_Color;
    engine::Vector4 value_Vector4;
    engine::Vector3 value_Vector3;
    engine::Vector2 value_Vector2;
    int32_t value_int = 0;
    float value_float = 0;
    double value_double = 0;
    std::string value_String;
    bool value_bool = false;
    engine::Handle<engine::Object> value_Object;

    // The value for a property of type t: the field of that exact type, value_Object for a
    // class below the engine's base object type, otherwise no value.
    engine::reflection::Value ValueForType(const engine::reflection::Type& t) const;
    // Drops value_Object and value_String.
    void ClearReferences();
  };

  Variants() = default;
  std::string TypeName() const override { return "Variants"; }
  std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<Variants>(*this); }

  std::string name;
  std::vector<VarientItem> vars;

  // Writes every item's value to its target's property, in list order. An item whose target
  // is missing, or whose name is not a public property of the target's type, is skipped.
  void excute();
};

class VariantsUtil {
 public:
  VariantsUtil() = delete;
  // Runs excute of every Variants named `name` on root and below it (the root's own first,
  // then depth first; disabled components too, inactive objects only with includeInactive).
  // A missing root does nothing.
  static void SwitchByName(engine::Handle<engine::GameObject> root, const std::string& name, bool includeInactive);
  static void SwitchByName(engine::Handle<engine::GameObject> root, const std::string& name);
};

// Describes Variants in the class table (excute is callable by name). Scene files give "name"
// and "vars", an array of items whose keys
// are the item's field names (value_Rect [x, y, width, height], colours and vectors as arrays);
// "target" and "value_Object" are {"ref": "/path"} for a scene object, {"ref": "/path",
// "component": "Camera"} for its first component of that type name, or null. An unknown key,
// or a reference to nothing, is an error of the scene file.
void DescribeVariants(engine::ClassTable& table);

}  // namespace AppFramework
