/*
 * Reads named sets of property values from scene JSON and writes them to scene objects through
 * reflection. DescribeVariants registers the component; its "vars" handler turns each JSON entry
 * into an item with ReadItem, which resolves object paths through ReadReference. Later excute,
 * called directly, by name or from SwitchByName, finds each item's property, lets ValueForType
 * pick the fitting field and passes that to the setter. Setters may change the list or destroy
 * components, so both loops hold handles and check them again as they go.
 */
#include "scene/variants.h"

#include <cstdint>
#include <utility>

#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/scene_reader.h"

namespace AppFramework {

using engine::reflection::Registry;
using engine::reflection::Type;
using engine::reflection::Value;

// Types are compared by the address of their registry entry, so nothing is converted: a float
// property takes value_float, which is 0 if the item only filled in value_int.
Value Variants::VarientItem::ValueForType(const Type& t) const {
  const Registry& types = Registry::Instance();
  if (&t == types.TypeOf<engine::Rect2D>()) return value_Rect;
  if (&t == types.TypeOf<engine::Color>()) return value_Color;
  if (&t == types.TypeOf<engine::Vector4>()) return value_Vector4;
  if (&t == types.TypeOf<engine::Vector3>()) return value_Vector3;
  if (&t == types.TypeOf<engine::Vector2>()) return value_Vector2;
  if (&t == types.TypeOf<int32_t>()) return value_int;
  if (&t == types.TypeOf<float>()) return value_float;
  if (&t == types.TypeOf<double>()) return value_double;
  if (&t == types.TypeOf<std::string>()) return value_String;
  if (&t == types.TypeOf<bool>()) return value_bool;
  // Only classes below the base object type; the base type itself gets nothing.
  if (t.IsSubclassOf(types.ObjectType())) return value_Object;
  // The empty alternative of Value; excute does not test for it and passes it on to the property.
  return std::monostate{};
}

// Target, name and the numeric, vector and colour fields stay. An item applied afterwards gives a
// string property empty text and an object property a null handle.
void Variants::VarientItem::ClearReferences() {
  value_Object.reset();
  value_String.clear();
}

void Variants::excute() {
  const Registry& types = Registry::Instance();
  // Taken before the first setter runs, because after a setter this may be gone and only a local
  // handle can tell.
  engine::Handle<Variants> self(this);
  // By index, reading the length again before every item: a setter may change the list.
  for (size_t i = 0; i < vars.size(); ++i) {
    // Refers into vars, so it is valid only until the setter is called; a setter that grows the
    // list may move the items.
    const VarientItem& item = vars[i];
    engine::Object* target = item.target.get();
    if (!target) continue;
    // Looked up on the object's actual type, since the handle itself only knows the base Object.
    const engine::reflection::Property* property = types.RuntimeType(*target).GetProperty(item.name);
    if (!property) continue;
    // Held in a local, so the setter gets a value that does not depend on the item staying in the
    // list.
    Value value = item.ValueForType(property->propertyType());
    property->SetValue(*target, value);
    // A setter that destroyed this component took the list with it.
    if (!self) return;
  }
}

// Collects first and runs second, so setters can alter the hierarchy without disturbing the
// search. Components added by a setter during the switch are not visited.
void VariantsUtil::SwitchByName(engine::Handle<engine::GameObject> root, const std::string& name,
                                bool includeInactive) {
  if (!root) return;
  std::vector<engine::Handle<Variants>> found;
  for (Variants* v : root->GetComponentsInChildren<Variants>(includeInactive)) found.emplace_back(v);
  for (const engine::Handle<Variants>& v : found) {
    // An earlier one's setter may have destroyed it.
    if (!v) continue;
    // The name is compared when the component's turn comes, exactly and with case. With components
    // named "a", "b", "a", a switch to "a" runs the first and the third.
    if (v->name == name) v->excute();
  }
}

// Inactive objects are included unless the caller uses the longer form.
void VariantsUtil::SwitchByName(engine::Handle<engine::GameObject> root, const std::string& name) {
  SwitchByName(std::move(root), name, true);
}

namespace {

// A reference in an item: {"ref": "/path"} names a scene object, with "component": "Type" the
// first component of that type name on it; null for none.
void ReadReference(engine::Handle<engine::Object>& out, const nlohmann::json& v, engine::SceneContext& context) {
  // With an empty path the handle is cleared and a "component" key beside it is not looked at.
  std::string path = engine::scene_detail::RefPath(v);
  if (path.empty()) {
    out.reset();
    return;
  }
  std::string component;
  if (v.contains("component")) {
    if (!v["component"].is_string()) throw engine::FieldError("expected a component type name");
    component = v["component"].get<std::string>();
  }
  engine::GameObject* object = context.Resolve(path);
  if (!object) throw engine::FieldError("no object at '" + path + "'");
  // An empty component name counts as none given, so the reference is to the scene object itself.
  if (component.empty()) {
    out = engine::Handle<engine::Object>(object);
    return;
  }
  for (engine::Component* c : object->components()) {
    // The text must equal what TypeName returns; with several matches the first in component order
    // wins.
    if (c->TypeName() != component) continue;
    out = engine::Handle<engine::Object>(c);
    return;
  }
  throw engine::FieldError("the object at '" + path + "' has no " + component);
}

// Keys that are absent leave the item's defaults. {"name": "size", "value_int": 3} has no target,
// so it loads without error and excute later skips it.
Variants::VarientItem ReadItem(const nlohmann::json& e, engine::SceneContext& context) {
  using engine::scene_detail::Read;
  if (!e.is_object()) throw engine::FieldError("expected an item {\"name\": ..., \"target\": {\"ref\": ...}, ...}");
  Variants::VarientItem item;
  for (const auto& [key, value] : e.items()) {
    if (key == "name") {
      Read(item.name, value, context);
    } else if (key == "target") {
      ReadReference(item.target, value, context);
    } else if (key == "value_Rect") {
      auto n = engine::scene_detail::Numbers(value, 4);
      item.value_Rect = {n[0], n[1], n[2], n[3]};
    } else if (key == "value_Color") {
      Read(item.value_Color, value, context);
    } else if (key == "value_Vector4") {
      Read(item.value_Vector4, value, context);
    } else if (key == "value_Vector3") {
      Read(item.value_Vector3, value, context);
    } else if (key == "value_Vector2") {
      Read(item.value_Vector2, value, context);
    } else if (key == "value_int") {
      // Read into 64 bits first so that the range can be tested: 2147483648 is refused here
      // instead of wrapping to a negative number.
      int64_t n = 0;
      Read(n, value, context);
      if (n < INT32_MIN || n > INT32_MAX) throw engine::FieldError("expected a 32-bit whole number");
      item.value_int = static_cast<int32_t>(n);
    } else if (key == "value_float") {
      Read(item.value_float, value, context);
    } else if (key == "value_double") {
      // Checked by hand so that a wrong kind of value fails as a FieldError like the other fields.
      // Whole numbers pass too: 3 becomes 3.0.
      if (!value.is_number()) throw engine::FieldError("expected a number");
      item.value_double = value.get<double>();
    } else if (key == "value_String") {
      Read(item.value_String, value, context);
    } else if (key == "value_bool") {
      Read(item.value_bool, value, context);
    } else if (key == "value_Object") {
      ReadReference(item.value_Object, value, context);
    } else {
      throw engine::FieldError("unknown item field '" + key + "'");
    }
  }
  return item;
}

}  // namespace

void DescribeVariants(engine::ClassTable& table) {
  table.Describe<Variants, engine::Component>("Variants")
      .ScriptModule("AppFramework")
      .Property<&Variants::name, &Variants::name>("name", engine::kSaved | engine::kNoScript)
      .SceneField("vars",
                  [](Variants& variants, const nlohmann::json& v, engine::SceneContext& context) {
                    // Field values are set once every object of the description exists, so
                    // references resolve here.
                    if (!v.is_array()) throw engine::FieldError("expected an array of items");
                    // Filled apart from the component and moved in only after the last item was
                    // read. If the third of five items throws, the component keeps its former
                    // list.
                    std::vector<Variants::VarientItem> items;
                    for (const auto& e : v) items.push_back(ReadItem(e, context));
                    variants.vars = std::move(items);
                  })
      .Method<&Variants::excute>("excute");
}

}  // namespace AppFramework
