/*
 * Turns a JSON scene description into engine objects in two stages. A builder first creates all
 * objects and components, switched off, and notes each field with its place in the description. It
 * applies the fields once everything exists, so references may point forward. The result is a
 * prepared scene that owns its objects until it is activated, and destroys them if it never is.
 * Component types and their field setters come from a registry filled from the class descriptions.
 * Field errors gain the place and then the source name on their way out.
 */
#include "platform/engine/objects/scene_reader.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

#include "platform/engine/objects/engine.h"

namespace engine {
namespace scene_detail {

// Accepts whole numbers as well as fractions; texts such as "1" are refused and not converted.
float Number(const nlohmann::json& v) {
  if (!v.is_number()) throw FieldError("expected a number");
  return v.get<float>();
}

// The length must match exactly, so for a count of 3 both [1, 2] and [1, 2, 3, 4] are refused.
std::vector<float> Numbers(const nlohmann::json& v, size_t count) {
  if (!v.is_array() || v.size() != count)
    throw FieldError("expected an array of " + std::to_string(count) + " numbers");
  std::vector<float> out;
  for (const auto& e : v) out.push_back(Number(e));
  return out;
}

// An empty result stands for no reference. It comes from null and also from {"ref": ""}, and
// callers treat both the same.
std::string RefPath(const nlohmann::json& v) {
  if (v.is_null()) return {};
  if (!v.is_object() || !v.contains("ref") || !v["ref"].is_string())
    throw FieldError("expected a reference {\"ref\": \"/path/to/object\"} or null");
  return v["ref"].get<std::string>();
}

namespace {

// The upper limit must not be negative, because it is converted to unsigned for the comparison
// below.
int64_t WholeNumber(const nlohmann::json& v, int64_t low, int64_t high) {
  // Decided by how the number is written: 3 passes, while 3.0 is a floating-point value in JSON
  // and is refused.
  if (!v.is_number_integer()) throw FieldError("expected a whole number");
  int64_t n = 0;
  // The parser stores non-negative numbers as unsigned. They are compared as such before the
  // conversion, since a value above the signed range would turn negative. For an Int field
  // 3000000000 is above 2147483647 and stops here.
  if (v.is_number_unsigned()) {
    uint64_t u = v.get<uint64_t>();
    if (u > static_cast<uint64_t>(high)) throw FieldError("expected a whole number from " + std::to_string(low) + " to " + std::to_string(high));
    n = static_cast<int64_t>(u);
  } else {
    n = v.get<int64_t>();
  }
  if (n < low || n > high)
    throw FieldError("expected a whole number from " + std::to_string(low) + " to " + std::to_string(high));
  return n;
}

// Accepts a value by name or by number, but a number must belong to a listed value.
int64_t EnumValue(const EnumDescription& e, const nlohmann::json& v) {
  int64_t out = 0;
  if (v.is_string() && e.ValueOf(v.get<std::string>(), &out)) return out;
  if (v.is_number_integer() && e.NameOf(v.get<int64_t>())) return v.get<int64_t>();
  std::string expected;
  // Lists the choices for the message: values A, B and C numbered 0 to 2 give "A" (0), "B" (1) or
  // "C" (2).
  for (size_t i = 0; i < e.values.size(); ++i) {
    if (i) expected += i + 1 == e.values.size() ? " or " : ", ";
    expected += "\"" + e.values[i].first + "\" (" + std::to_string(e.values[i].second) + ")";
  }
  throw FieldError("expected " + expected);
}

// The object, or its first component of the class, that a reference names; null for null.
Object* ResolveDescribedRef(const ValueType& type, const nlohmann::json& v, SceneContext& context) {
  std::string path = RefPath(v);
  if (path.empty()) return nullptr;
  GameObject* target = context.Resolve(path);
  if (!target) throw FieldError("no object at '" + path + "'");
  // The object itself is tried before its components, so a field typed as a game object gets the
  // object. Otherwise the first matching component in order is taken.
  if (type.is && type.is(*target)) return target;
  for (Component* c : target->components())
    if (type.is && type.is(*c)) return c;
  // A target without the wanted class is an error and not an empty reference, so a wrong path or
  // type does not go unnoticed.
  throw FieldError("the object at '" + path + "' has no " + type.TypeName());
}

void CheckNumber(const PropertyDescription& p, double d) {
  // Written as a negated "above 0" so that NaN, for which every comparison is false, is refused
  // along with zero, negatives and infinity.
  if ((p.flags & kPositive) && !(d > 0 && std::isfinite(d))) throw FieldError("expected a number above 0");
  if ((p.flags & kFinite) && !std::isfinite(d)) throw FieldError("expected a finite number");
}

}  // namespace

void ReadDescribed(const PropertyDescription& property, const nlohmann::json& v, SceneContext& context,
                   void* storage) {
  // A property with its own reader bypasses the kinds below, and with them the kPositive and
  // kFinite checks, so such a reader has to do its own checking.
  if (property.scene_reader) {
    property.scene_reader(v, context, storage);
    return;
  }
  const ValueType& type = property.type;
  // The storage must point to the exact type that StorageOf gives for this kind, because the cast
  // below cannot check it. AddDescribedFields meets this by declaring its value from the same
  // kind.
  VisitKind(type.kind, [&](auto k) {
    constexpr ValueKind K = decltype(k)::value;
    auto& out = *static_cast<StorageOf<K>*>(storage);
    if constexpr (K == ValueKind::Int) {
      out = static_cast<int32_t>(WholeNumber(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    } else if constexpr (K == ValueKind::Long) {
      out = WholeNumber(v, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max());
    } else if constexpr (K == ValueKind::Float) {
      out = Number(v);
      // Checked after narrowing to float, so the test sees the value that will be stored.
      CheckNumber(property, out);
    } else if constexpr (K == ValueKind::Double) {
      // Read directly and not through Number, which would cut the value to float precision.
      if (!v.is_number()) throw FieldError("expected a number");
      out = v.get<double>();
      CheckNumber(property, out);
    } else if constexpr (K == ValueKind::Quaternion) {
      auto n = Numbers(v, 4);
      out = {n[0], n[1], n[2], n[3]};
    } else if constexpr (K == ValueKind::Rect) {
      auto n = Numbers(v, 4);
      out = {n[0], n[1], n[2], n[3]};
    } else if constexpr (K == ValueKind::OptionalText) {
      // Null and an empty text stay different: null clears the optional, while "" sets it to a
      // text of length zero.
      if (v.is_null()) out.reset();
      else if (v.is_string()) out = v.get<std::string>();
      else throw FieldError("expected a text or null");
    } else if constexpr (K == ValueKind::Enum) {
      out = EnumValue(*type.enumeration, v);
    } else if constexpr (K == ValueKind::Object) {
      out = ResolveDescribedRef(type, v, context);
    } else if constexpr (K == ValueKind::Objects) {
      if (!v.is_null() && !v.is_array()) throw FieldError("expected an array of references or null");
      // Null gives an empty list. A null element inside an array is kept as an empty reference, so
      // the positions of the others do not shift.
      out.clear();
      if (v.is_array())
        for (const auto& e : v) out.emplace_back(ResolveDescribedRef(type, e, context));
    } else {
      Read(out, v, context);
    }
  });
}

}  // namespace scene_detail

void ComponentRegistry::Register(const ClassDescription& description) {
  // A class without an add function cannot be put on an object, as may be the case for a base
  // class, so it gets no entry.
  if (!description.add) return;
  // Creates the entry or reuses the one with this name. The clearing below makes a second
  // registration replace the fields and methods instead of mixing them with the old ones.
  ComponentType& type = types_[description.name];
  type.name = description.name;
  // The entry keeps a pointer to the description, and its setters point into it as well, so the
  // description must outlive the registry's use of it and must not move.
  type.description = &description;
  type.fields.clear();
  type.methods.clear();
  type.add = description.add;
  type.is = [is = description.is](const Component& c) { return is(c); };
  AddDescribedFields(type, description);
}

void AddDescribedFields(ComponentType& type, const ClassDescription& description) {
  // Ordered from the base to the class itself. Entries are assigned by name, so where a derived
  // class describes a name again, its version is written later and wins.
  std::vector<const ClassDescription*> chain;
  for (const ClassDescription* c = &description; c; c = c->base) chain.insert(chain.begin(), c);
  for (const ClassDescription* c : chain) {
    for (const PropertyDescription& p : c->properties) {
      // A scene can set just what is saved, has a setter and belongs to an instance.
      if (!p.saved() || !p.set || p.is_static) continue;
      type.fields[p.name] = [property = &p](Component& component, const nlohmann::json& v, SceneContext& context) {
        VisitKind(property->type.kind, [&](auto k) {
          // The JSON is read into a temporary first. If reading throws, the setter is not called
          // and the component keeps its old value.
          StorageOf<decltype(k)::value> value{};
          scene_detail::ReadDescribed(*property, v, context, &value);
          property->set(static_cast<Object*>(&component), &value);
        });
      };
    }
    // Handled after the properties of the same class, so a scene field with the same name as a
    // property replaces it.
    for (const SceneFieldDescription& f : c->scene_fields) {
      type.fields[f.name] = [field = &f](Component& component, const nlohmann::json& v, SceneContext& context) {
        field->read(static_cast<Object*>(&component), v, context);
      };
    }
    // Methods without arguments, for event bindings and animation events.
    for (const MethodDescription& m : c->methods) {
      if (m.is_static || m.param.kind != ValueKind::None) continue;
      type.methods[m.name] = [method = &m](Component& component) { Invoke(*method, component); };
    }
  }
}

void ComponentRegistry::RegisterDescribed(const ClassTable& table) {
  for (const ClassDescription& d : table.classes())
    if (d.add) Register(d);
}

ComponentRegistry& ComponentRegistry::Instance() {
  static ComponentRegistry registry;
  return registry;
}

// The returned pointer leads into the registry's own map, so callers must not keep it past a
// change that removes the entry.
const ComponentType* ComponentRegistry::Find(std::string_view name) const {
  auto it = types_.find(name);
  return it == types_.end() ? nullptr : &it->second;
}

// A matching name is not enough: the type's own test must also accept the component. This guards
// against a class that reports the name of another, and the result is then null as for an unknown
// type.
const ComponentType* ComponentRegistry::TypeOf(const Component& component) const {
  const ComponentType* type = Find(component.TypeName());
  return type && type->is && type->is(component) ? type : nullptr;
}

std::vector<std::string> ComponentRegistry::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, type] : types_) names.push_back(name);
  return names;
}

namespace {

// A problem at a place of the description.
struct PlaceError {
  std::string place;
  std::string message;
};

// Does the work of one Prepare call. It keeps pointers into the JSON and the registry, so both
// must stay unchanged while it builds. It also serves the field readers as the context in which
// paths are resolved.
class Builder final : public SceneContext {
 public:
  explicit Builder(const ComponentRegistry& registry) : registry_(registry) {}

  // Looks among the top-level objects of this description alone. For "/Canvas/Panel/Title" the
  // leading slash is dropped, "Canvas" picks the top object and "Panel/Title" is searched below
  // it. The first top object with the name decides: if the rest is not found there, a second one
  // of the same name is not tried.
  GameObject* Resolve(std::string_view path) const override {
    while (!path.empty() && path.front() == '/') path.remove_prefix(1);
    size_t slash = path.find('/');
    std::string_view first = path.substr(0, slash);
    for (const Handle<GameObject>& top : tops_) {
      GameObject* object = top.get();
      if (!object || object->name() != first) continue;
      if (slash == std::string_view::npos) return object;
      Transform* found = object->transform()->Find(path.substr(slash + 1));
      return found ? found->gameObject() : nullptr;
    }
    return nullptr;
  }

  // For work that needs the fields of other components to be set. The functions run in the order
  // they were added, after the last field.
  void AfterBuild(std::function<void()> fn) override { after_.push_back(std::move(fn)); }
  const ComponentRegistry& registry() const override { return registry_; }

  // Builds everything, leaving the top-level objects inactive; their wanted activity in
  // `active`.
  void Build(const nlohmann::json& description, GameObject* parent) {
    if (!description.is_object()) throw PlaceError{"", "the description must be a JSON object"};
    if (!description.contains("objects")) throw PlaceError{"", "missing \"objects\""};
    const auto& objects = description["objects"];
    if (!objects.is_array()) throw PlaceError{"objects", "expected an array of objects"};
    for (size_t i = 0; i < objects.size(); ++i) {
      std::string place = "objects[" + std::to_string(i) + "]";
      bool want_active = true;
      GameObject* object = MakeObject(objects[i], place, parent, &want_active);
      // Added to the list only once the object is complete, which is why MakeObject has to clean
      // up a top-level object that fails halfway.
      tops_.emplace_back(object);
      active_.push_back(want_active);
    }
    // Runs after all objects and components exist, so a field in the first object can refer to the
    // last one. Fields are applied in the order in which they were met.
    for (auto& pending : fields_) {
      try {
        (*pending.setter)(*pending.component, *pending.value, *this);
      } catch (const std::exception& e) {
        // A FieldError, or whatever else a setter's own reading threw: the field is named.
        throw PlaceError{pending.place, e.what()};
      }
    }
    for (auto& fn : after_) fn();
  }

  // Removes what a failed build made.
  void Discard() {
    // Destroying the top objects takes their children along. The handles skip those that are
    // already gone.
    for (const Handle<GameObject>& top : tops_)
      if (GameObject* object = top.get()) DestroyImmediate(object);
  }

  // Parallel to the activity list below: entry i of both belongs to the same top object, so the
  // two must grow and move together.
  std::vector<Handle<GameObject>> tops_;
  std::vector<bool> active_;

 private:
  // The pointers lead to the new component, the registry's setter and the JSON value. None of them
  // is owned, and none may go away before the fields are applied.
  struct PendingField {
    Component* component;
    const FieldSetter* setter;
    const nlohmann::json* value;
    std::string place;
  };

  // Adds the place to an error from the number reader, which knows just the value and not where it
  // stands.
  static Vector3 Vec3(const nlohmann::json& v, const std::string& place) {
    try {
      auto n = scene_detail::Numbers(v, 3);
      return {n[0], n[1], n[2]};
    } catch (const FieldError& e) {
      throw PlaceError{place, e.what()};
    }
  }

  // Makes one object and, by calling itself, its children. The activity pointer is given for
  // top-level objects alone and doubles as the sign that this is one. Depth starts at 1 and grows
  // by one per level.
  GameObject* MakeObject(const nlohmann::json& desc, const std::string& place, GameObject* parent,
                         bool* top_active, size_t depth = 1) {
    if (!desc.is_object()) throw PlaceError{place, "expected an object"};
    // Each level is a call and a longer place text: a hostile file nested without end must
    // not exhaust the stack or the memory.
    if (depth > SceneReader::kMaxDepth)
      throw PlaceError{place, "objects nested deeper than " + std::to_string(SceneReader::kMaxDepth) + " levels"};
    // Checked before the object is created, so a failure here leaves nothing to remove.
    if (!desc.contains("name") || !desc["name"].is_string())
      throw PlaceError{place + ".name", "missing or not a text"};
    bool active = true;
    if (desc.contains("active")) {
      if (!desc["active"].is_boolean()) throw PlaceError{place + ".active", "expected true or false"};
      active = desc["active"].get<bool>();
    }
    GameObject* object = CreateGameObject(desc["name"].get<std::string>(), parent);
    if (top_active) {
      // Top-level objects stay inactive until the whole description is built.
      object->SetActive(false);
      *top_active = active;
    } else {
      object->SetActive(active);
    }
    try {
      if (desc.contains("tag")) {
        if (!desc["tag"].is_string()) throw PlaceError{place + ".tag", "expected a text"};
        object->set_tag(desc["tag"].get<std::string>());
      }
      if (desc.contains("layer")) {
        if (!desc["layer"].is_number_integer()) throw PlaceError{place + ".layer", "expected a whole number"};
        object->set_layer(desc["layer"].get<int>());
      }
      Transform* t = object->transform();
      // Position, rotation and scale are local to the parent, and rotation is given as three Euler
      // angles. A part that is left out keeps the value of a new Transform.
      if (desc.contains("position")) t->set_localPosition(Vec3(desc["position"], place + ".position"));
      if (desc.contains("rotation"))
        t->set_localEulerAngles(Vec3(desc["rotation"], place + ".rotation"));
      if (desc.contains("scale")) t->set_localScale(Vec3(desc["scale"], place + ".scale"));
      if (desc.contains("components")) AddComponents(*object, desc["components"], place + ".components");
      if (desc.contains("children")) {
        const auto& children = desc["children"];
        if (!children.is_array()) throw PlaceError{place + ".children", "expected an array of objects"};
        for (size_t i = 0; i < children.size(); ++i)
          MakeObject(children[i], place + ".children[" + std::to_string(i) + "]", object, nullptr, depth + 1);
      }
    } catch (...) {
      // A failed top-level object is not yet in the list that Discard walks, so it is removed
      // here. A failed child just passes the error up, and goes when its top object is destroyed.
      if (top_active) DestroyImmediate(object);
      throw;
    }
    return object;
  }

  void AddComponents(GameObject& object, const nlohmann::json& list, const std::string& place) {
    if (!list.is_array()) throw PlaceError{place, "expected an array of components"};
    for (size_t i = 0; i < list.size(); ++i) {
      std::string here = place + "[" + std::to_string(i) + "]";
      const auto& desc = list[i];
      if (!desc.is_object() || !desc.contains("type") || !desc["type"].is_string())
        throw PlaceError{here, "a component needs a \"type\" text"};
      std::string type_name = desc["type"].get<std::string>();
      const ComponentType* type = registry_.Find(type_name);
      if (!type) throw PlaceError{here + ".type", "unknown component type '" + type_name + "'"};
      // The top object is inactive at this point, so adding a component does not wake it before
      // its fields are set.
      Component* component = type->add(object);
      if (!component) throw PlaceError{here, "the component '" + type_name + "' could not be added"};
      if (desc.contains("enabled")) {
        if (!desc["enabled"].is_boolean()) throw PlaceError{here + ".enabled", "expected true or false"};
        component->set_enabled(desc["enabled"].get<bool>());
      }
      if (!desc.contains("fields")) continue;
      const auto& fields = desc["fields"];
      if (!fields.is_object()) throw PlaceError{here + ".fields", "expected an object"};
      // Field names are checked now, though the values are read later. A misspelt name is
      // therefore reported before any field has been applied.
      for (auto it = fields.begin(); it != fields.end(); ++it) {
        auto field = type->fields.find(it.key());
        std::string field_place = here + ".fields." + it.key();
        if (field == type->fields.end())
          throw PlaceError{field_place, "'" + type_name + "' has no field '" + it.key() + "'"};
        // The place is stored with the field, because by the time the value is read the position
        // in the description is no longer at hand. It looks like
        // objects[0].components[1].fields.speed.
        fields_.push_back({component, &field->second, &it.value(), field_place});
      }
    }
  }

  const ComponentRegistry& registry_;
  std::vector<PendingField> fields_;
  std::vector<std::function<void()>> after_;
};

}  // namespace

// Objects still held are destroyed before the other scene's are taken over, otherwise nothing
// would own them. The self-assignment test keeps a scene from discarding itself.
PreparedScene& PreparedScene::operator=(PreparedScene&& other) noexcept {
  if (this != &other) {
    Discard();
    tops_ = std::move(other.tops_);
    active_ = std::move(other.active_);
  }
  return *this;
}

// A scene that was prepared but never activated removes its objects here. Returning early or
// throwing between the two steps is enough to undo the build.
PreparedScene::~PreparedScene() { Discard(); }

void PreparedScene::Discard() {
  for (const Handle<GameObject>& top : tops_)
    if (GameObject* object = top.get()) DestroyImmediate(object);
  tops_.clear();
  active_.clear();
}

std::vector<GameObject*> PreparedScene::Activate() {
  std::vector<GameObject*> out;
  // Taken first: once activated the objects are the scene's, whatever their components do.
  std::vector<Handle<GameObject>> tops = std::move(tops_);
  std::vector<bool> active = std::move(active_);
  tops_.clear();
  active_.clear();
  // Objects are switched on in the order of the description. Waking one may run code that destroys
  // a later one, whose handle is then empty and is skipped.
  for (size_t i = 0; i < tops.size(); ++i) {
    GameObject* object = tops[i].get();
    if (!object) continue;
    // Applies the activity asked for in the description, so an object with "active": false stays
    // off.
    object->SetActive(active[i]);
    out.push_back(object);
  }
  return out;
}

// Either returns a complete, switched-off scene or throws SceneError with nothing left behind. The
// message joins source, place and problem, as in "Level1.json: objects[0].children[2].name:
// missing or not a text".
PreparedScene SceneReader::Prepare(const nlohmann::json& description, std::string_view source,
                                   GameObject* parent) const {
  Builder builder(registry_);
  try {
    builder.Build(description, parent);
  } catch (const PlaceError& e) {
    builder.Discard();
    std::string where(source);
    if (!e.place.empty()) where += ": " + e.place;
    throw SceneError(where + ": " + e.message);
  } catch (const std::exception& e) {
    // Anything else a component threw while the description was built (adding it, resolving
    // references): the same error, and nothing of the description stays either.
    builder.Discard();
    throw SceneError(std::string(source) + ": " + e.what());
  }
  PreparedScene prepared;
  // Ownership passes from the builder, whose destructor does not destroy objects, to the prepared
  // scene, whose destructor does.
  prepared.tops_ = std::move(builder.tops_);
  prepared.active_ = std::move(builder.active_);
  return prepared;
}

namespace {
// Climbs from the object to its root and puts each name in front: "/Title", then "/Panel/Title",
// then "/Canvas/Panel/Title".
std::string ScenePath(const GameObject& object) {
  std::string path;
  for (const Transform* t = object.transform(); t; t = t->parent()) path = "/" + t->name() + path;
  return path;
}
}  // namespace

// Works on a prepared scene before it is activated, so the caller can still drop it. It returns
// the first problem found, or nothing when all required references are set.
std::optional<std::string> SceneReader::UnsetRequiredReference(const PreparedScene& scene) const {
  // Used as a stack, so roots and children are pushed in reverse. With roots A and B, where A has
  // children A1 and A2, the visits go A, A1, A2, B.
  std::vector<Transform*> pending;
  for (auto it = scene.tops_.rbegin(); it != scene.tops_.rend(); ++it)
    if (GameObject* top = it->get()) pending.push_back(top->transform());
  // Depth first, in sibling order.
  while (!pending.empty()) {
    GameObject* object = pending.back()->gameObject();
    pending.pop_back();
    for (Component* component : object->GetComponents<Component>()) {
      const ComponentType* type = registry_.TypeOf(*component);
      // Components that the registry does not know have no description to check against, so they
      // are passed over.
      if (!type || !type->description) continue;
      for (const PropertyDescription* property : type->description->SavedProperties()) {
        if (!(property->flags & kRequired)) continue;
        const Value value = GetValue(*property, *component);
        // Gives null when the value is not a single object reference, so the required flag is
        // tested on those alone. A reference whose object has been destroyed counts as unset.
        const auto* reference = std::get_if<Handle<Object>>(&value);
        if (reference && !*reference)
          return "the reference \"" + property->name + "\" of " + type->name + " on '" + ScenePath(*object) +
                 "' is not set";
      }
    }
    std::vector<Transform*> children = object->transform()->children();
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return std::nullopt;
}

// Prepares and activates in one go, without looking for unset required references. A caller that
// needs that check has to call the steps itself, as the scene loader does.
std::vector<GameObject*> SceneReader::Build(const nlohmann::json& description, std::string_view source,
                                            GameObject* parent) const {
  return Prepare(description, source, parent).Activate();
}

// Reads the whole file before parsing. Failing to open it and failing to parse it both come out as
// SceneError with the file name, and an empty file counts as invalid JSON.
nlohmann::json SceneReader::ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw SceneError(file.string() + ": cannot open the scene file");
  std::stringstream text;
  text << in.rdbuf();
  try {
    return nlohmann::json::parse(text.str());
  } catch (const nlohmann::json::exception& e) {
    // Syntax errors, and numbers out of range ("1e400").
    throw SceneError(file.string() + ": invalid JSON: " + e.what());
  }
}

// The file name becomes the source named in errors, and the top-level objects are placed under the
// parent when one is given.
std::vector<GameObject*> SceneReader::LoadFile(const std::filesystem::path& file,
                                               GameObject* parent) const {
  return Build(ReadFile(file), file.string(), parent);
}

}  // namespace engine
