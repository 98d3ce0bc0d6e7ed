#pragma once
// Scene descriptions: scenes as data. A JSON file lists scene objects with their components
// and field values; the reader builds them through a registry of component types.
//
// Format:
//   { "objects": [ OBJECT, ... ] }
//   OBJECT = { "name": "Boot", "active": true, "tag": "Untagged", "layer": 0,
//              "position": [x, y, z], "rotation": [ex, ey, ez] (Euler degrees), "scale": [x, y, z],
//              "components": [ { "type": "Main", "enabled": true, "fields": { NAME: VALUE } } ],
//              "children": [ OBJECT, ... ] }
// Every key but "name" is optional. VALUE is JSON of the field's type: booleans, numbers
// (whole numbers for integer fields, within their range), texts, arrays of 2, 3 or 4 numbers
// for vectors, rotations, colours and rectangles ([x, y, width, height]), arrays of texts, an
// enumeration's value by its name or its number, or a reference to a scene object of the
// same description: { "ref": "/Canvas/Bar" } (a path from the scene root, names joined by
// "/") — for a component-typed field the referenced object's first component of that type is
// taken. A field holding an array of references takes an array of them (null entries stay
// empty) or null (no entries). A component's fields are those its class description saves
// (class_description.h: its own and its bases'), or those registered one by one.
//
// Building order: every object is made inactive first, components are added and their fields
// set, references resolved, and only then are the objects activated, so components see
// their field values (and references) already in Awake, as the engine's scenes do.
//
// A bad description throws SceneError with the file, the place (as a JSON path such as
// objects[0].components[1].fields.DebugMode) and the problem; nothing of it stays in the scene.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/engine/base/math.h"
#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/component.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/object.h"

namespace engine {

class SceneError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ComponentRegistry;

// What a field setter can ask of the reader while a description is built.
class SceneContext {
 public:
  // The object at a path from the description's root ("/Canvas/Bar" or "Canvas/Bar"),
  // among the objects of this description; nullptr when none.
  virtual GameObject* Resolve(std::string_view path) const = 0;
  // Runs `fn` once every object exists (references are resolved that way).
  virtual void AfterBuild(std::function<void()> fn) = 0;
  // The registry the description is built with (event bindings call its methods).
  virtual const ComponentRegistry& registry() const = 0;

 protected:
  ~SceneContext() = default;
};

// Thrown by setters for a value of the wrong type; the reader adds file and place.
class FieldError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

using FieldSetter = std::function<void(Component&, const nlohmann::json&, SceneContext&)>;

// A public method without arguments that scene files may bind to events by name
// (persistent_call.h).
using ComponentMethod = std::function<void(Component&)>;

struct ComponentType {
  std::string name;
  // The class description it was made from (ComponentRegistry::Register(description));
  // nullptr for a type declared field by field.
  const ClassDescription* description = nullptr;
  std::function<Component*(GameObject&)> add;
  // True for a component of this type (or of a type derived from it).
  std::function<bool(const Component&)> is;
  std::map<std::string, FieldSetter, std::less<>> fields;
  std::map<std::string, ComponentMethod, std::less<>> methods;
};

namespace scene_detail {
float Number(const nlohmann::json& v);
std::vector<float> Numbers(const nlohmann::json& v, size_t count);
std::string RefPath(const nlohmann::json& v);

// Reads a scene file's value of a described property into the storage of its kind (its
// own SceneReads reader when it has one); FieldError on a value that does not fit.
void ReadDescribed(const PropertyDescription& property, const nlohmann::json& v, SceneContext& context,
                   void* storage);

template <class M>
void Read(M& out, const nlohmann::json& v, SceneContext& context) {
  if constexpr (std::is_same_v<M, bool>) {
    if (!v.is_boolean()) throw FieldError("expected true or false");
    out = v.get<bool>();
  } else if constexpr (std::is_integral_v<M>) {
    if (!v.is_number_integer()) throw FieldError("expected a whole number");
    out = v.get<M>();
  } else if constexpr (std::is_floating_point_v<M>) {
    out = static_cast<M>(Number(v));
  } else if constexpr (std::is_same_v<M, std::string>) {
    if (!v.is_string()) throw FieldError("expected a text");
    out = v.get<std::string>();
  } else if constexpr (std::is_same_v<M, Vector2>) {
    auto n = Numbers(v, 2);
    out = {n[0], n[1]};
  } else if constexpr (std::is_same_v<M, Vector3>) {
    auto n = Numbers(v, 3);
    out = {n[0], n[1], n[2]};
  } else if constexpr (std::is_same_v<M, Vector4>) {
    auto n = Numbers(v, 4);
    out = {n[0], n[1], n[2], n[3]};
  } else if constexpr (std::is_same_v<M, Color>) {
    auto n = Numbers(v, 4);
    out = {n[0], n[1], n[2], n[3]};
  } else if constexpr (std::is_same_v<M, std::vector<std::string>>) {
    if (!v.is_array()) throw FieldError("expected an array of texts");
    out.clear();
    for (const auto& e : v) {
      if (!e.is_string()) throw FieldError("expected an array of texts");
      out.push_back(e.get<std::string>());
    }
  } else {
    static_assert(sizeof(M) == 0, "unsupported field type");
  }
}

template <class T>
struct IsHandle : std::false_type {};
template <class T>
struct IsHandle<Handle<T>> : std::true_type {
  using Target = T;
};
template <class T>
struct IsHandleArray : std::false_type {};
template <class T>
struct IsHandleArray<std::vector<Handle<T>>> : std::true_type {
  using Target = T;
};

// The object, or its component of type Target, that a reference names; an empty handle for
// null.
template <class Target>
Handle<Target> ResolveRef(const nlohmann::json& v, SceneContext& context) {
  std::string path = RefPath(v);
  if (path.empty()) return Handle<Target>();
  GameObject* target = context.Resolve(path);
  if (!target) throw FieldError("no object at '" + path + "'");
  if constexpr (std::is_same_v<Target, GameObject>) {
    return Handle<Target>(target);
  } else {
    Target* value = target->GetComponent<Target>();
    if (!value) throw FieldError("the object at '" + path + "' has no such component");
    return Handle<Target>(value);
  }
}
}  // namespace scene_detail

// Declares the fields of one component type:
//   registry.Register<Main>("Main").Field("DebugMode", &Main::DebugMode).Field("bg", &Main::bg);
template <class T>
class ComponentTypeBuilder {
 public:
  using Type = T;
  explicit ComponentTypeBuilder(ComponentType& type) : type_(type) {}

  // A member of T or of one of its base classes.
  template <class M, class B>
  ComponentTypeBuilder& Field(std::string name, M B::*member) {
    static_assert(std::is_base_of_v<B, T>);
    if constexpr (scene_detail::IsHandle<M>::value) {
      using Target = typename scene_detail::IsHandle<M>::Target;
      type_.fields[std::move(name)] = [member](Component& c, const nlohmann::json& v,
                                               SceneContext& context) {
        static_cast<T&>(c).*member = scene_detail::ResolveRef<Target>(v, context);
      };
    } else if constexpr (scene_detail::IsHandleArray<M>::value) {
      // An array of references (null entries stay empty); null is an empty array.
      using Target = typename scene_detail::IsHandleArray<M>::Target;
      type_.fields[std::move(name)] = [member](Component& c, const nlohmann::json& v,
                                               SceneContext& context) {
        if (!v.is_null() && !v.is_array()) throw FieldError("expected an array of references or null");
        M out;
        if (v.is_array())
          for (const auto& e : v) out.push_back(scene_detail::ResolveRef<Target>(e, context));
        static_cast<T&>(c).*member = std::move(out);
      };
    } else {
      type_.fields[std::move(name)] = [member](Component& c, const nlohmann::json& v,
                                               SceneContext& context) {
        scene_detail::Read(static_cast<T&>(c).*member, v, context);
      };
    }
    return *this;
  }

  // A public method without arguments, for event bindings of scene files:
  //   registry.Register<WhiteFlash>("WhiteFlash").Method("DoWhiteFlash", &WhiteFlash::DoWhiteFlash);
  template <class B>
  ComponentTypeBuilder& Method(std::string name, void (B::*method)()) {
    static_assert(std::is_base_of_v<B, T>);
    type_.methods[std::move(name)] = [method](Component& c) { (static_cast<T&>(c).*method)(); };
    return *this;
  }

  // The saved fields of a described class (and of its bases), for a type derived from it that
  // is not described itself.
  ComponentTypeBuilder& Inherit(const ClassDescription& description);

  // A field with its own reader.
  ComponentTypeBuilder& Setter(std::string name,
                               std::function<void(T&, const nlohmann::json&, SceneContext&)> set) {
    type_.fields[std::move(name)] = [set = std::move(set)](Component& c, const nlohmann::json& v,
                                                           SceneContext& context) {
      set(static_cast<T&>(c), v, context);
    };
    return *this;
  }

 private:
  ComponentType& type_;
};

// Adds the saved fields (saved properties with setters, scene fields) and the methods
// without arguments of a described class and its bases to a type, the nearest declaration of
// a name winning.
void AddDescribedFields(ComponentType& type, const ClassDescription& description);

template <class T>
ComponentTypeBuilder<T>& ComponentTypeBuilder<T>::Inherit(const ClassDescription& description) {
  AddDescribedFields(type_, description);
  return *this;
}

class ComponentRegistry {
 public:
  // The process-wide registry that the runner and tests fill.
  static ComponentRegistry& Instance();

  template <class T>
  ComponentTypeBuilder<T> Register(std::string name) {
    ComponentType& type = types_[name];
    type.name = name;
    type.description = nullptr;
    type.fields.clear();
    type.methods.clear();
    type.add = [](GameObject& object) -> Component* { return object.AddComponent<T>(); };
    type.is = [](const Component& c) { return dynamic_cast<const T*>(&c) != nullptr; };
    return ComponentTypeBuilder<T>(type);
  }
  // Registers a described component class under its name: its fields are the saved
  // properties (with setters) and scene fields of the class and of its bases, the nearest
  // declaration of a name winning; nothing for a class that scene files cannot add.
  void Register(const ClassDescription& description);
  // Registers every described class that scene files can add (ClassDescription::add).
  void RegisterDescribed(const ClassTable& table = ClassTable::Instance());

  // The folder that scene-file pictures ("spriteFile") are read from.
  void set_picture_folder(std::filesystem::path folder) { picture_folder_ = std::move(folder); }
  const std::filesystem::path& picture_folder() const { return picture_folder_; }

  const ComponentType* Find(std::string_view name) const;
  // The registered type of a component: the one named as the component's TypeName() that
  // takes it; nullptr when none.
  const ComponentType* TypeOf(const Component& component) const;
  std::vector<std::string> Names() const;

 private:
  std::map<std::string, ComponentType, std::less<>> types_;
  std::filesystem::path picture_folder_;
};

// A description built but not switched on yet (SceneReader::Prepare): its objects exist, the
// top-level ones inactive, with every field set and every reference resolved, and nothing of
// it has woken. Activate() gives the top-level objects the activity the description asks for
// (their components wake then) and returns them; a PreparedScene dropped without Activate
// removes what was built.
class PreparedScene {
 public:
  PreparedScene() = default;
  PreparedScene(PreparedScene&& other) noexcept = default;
  PreparedScene& operator=(PreparedScene&& other) noexcept;
  ~PreparedScene();

  std::vector<GameObject*> Activate();

 private:
  friend class SceneReader;
  void Discard();
  std::vector<Handle<GameObject>> tops_;
  std::vector<bool> active_;
};

class SceneReader {
 public:
  // Deepest nesting of objects a description may have (top-level objects are level 1);
  // a deeper one is a SceneError.
  static constexpr size_t kMaxDepth = 256;

  explicit SceneReader(const ComponentRegistry& registry = ComponentRegistry::Instance())
      : registry_(registry) {}

  // Builds the description under `parent` (or at the scene root) in the current engine and
  // returns its top-level objects. `source` names the description in error messages.
  std::vector<GameObject*> Build(const nlohmann::json& description, std::string_view source,
                                 GameObject* parent = nullptr) const;
  // Builds the description as Build does but leaves it switched off (PreparedScene): a caller
  // that must know the whole description is sound before it changes anything else (a scene
  // load) activates it afterwards. The same SceneError for a bad description.
  PreparedScene Prepare(const nlohmann::json& description, std::string_view source,
                        GameObject* parent = nullptr) const;
  // The first reference marked kRequired (class_description.h) that a component of the
  // prepared scene leaves unset, as a text naming the field, the component and its object;
  // nothing when every one is set. Build and Prepare do not ask it; a scene load by name
  // refuses such a scene (scene_manager.h).
  std::optional<std::string> UnsetRequiredReference(const PreparedScene& scene) const;
  // Reads and builds a file; a missing or unreadable file, or invalid JSON, is a SceneError
  // naming the file.
  std::vector<GameObject*> LoadFile(const std::filesystem::path& file,
                                    GameObject* parent = nullptr) const;
  // Reads and parses a file without building it; the same SceneError as LoadFile.
  static nlohmann::json ReadFile(const std::filesystem::path& file);

 private:
  const ComponentRegistry& registry_;
};

}  // namespace engine
