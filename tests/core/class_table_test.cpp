// The class table against its three readers: for every scene component class of the whole
// table (the engine's and the system's, as the runner registers them), a scene file made
// from the description sets every saved property to a value other than its default; the
// component must be made, and the description's getter, reflection and Lua must all read that
// value. The values come from the property's kind, so a class described later is covered
// without a new line here.
#include <gtest/gtest.h>

#include <lua.hpp>

#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <typeindex>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/lua_state_support.h"
#include "core/lua_binder.h"
#include "core/system_classes.h"
#include "platform/engine/builtin_components.h"
#include "platform/engine/engine_classes.h"
#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_reader.h"
#include "platform/engine/reflection.h"
#include "platform/engine/ui/font.h"
#include "platform/lua/luart.h"

namespace {

using engine::ClassDescription;
using engine::PropertyDescription;
using engine::ValueKind;
using nlohmann::json;

// Scene values of the properties whose scene files name a value in a form of their own
// (SceneReads), by the class the property refers to; and what they read back.
struct OwnForm {
  json scene;
  engine::Object* (*object)();
};
const std::map<std::type_index, OwnForm>& OwnForms() {
  static const std::map<std::type_index, OwnForm> forms = {
      {typeid(engine::Font), {"Arial", [] { return static_cast<engine::Object*>(engine::Font::Named("Arial")); }}},
  };
  return forms;
}

// A described scene component class that is, or derives from, `target`.
const ClassDescription* ConcreteClassOf(const engine::ClassTable& table, const std::type_info& target) {
  const ClassDescription* wanted = table.Find(target);
  if (!wanted) return nullptr;
  if (wanted->add) return wanted;
  for (const ClassDescription& d : table.classes())
    if (d.add && d.DerivesFrom(*wanted)) return &d;
  return nullptr;
}

bool SameFloat(float a, float b) { return a == b || (std::isnan(a) && std::isnan(b)); }

// Whether two boxed values of the kind are the same value.
bool Same(const engine::Value& a, const engine::Value& b) {
  if (a.index() != b.index()) return false;
  return std::visit(
      [&](const auto& x) -> bool {
        using X = std::decay_t<decltype(x)>;
        const X& y = std::get<X>(b);
        if constexpr (std::is_same_v<X, engine::Vector2>) return SameFloat(x.x, y.x) && SameFloat(x.y, y.y);
        else if constexpr (std::is_same_v<X, engine::Vector3>)
          return SameFloat(x.x, y.x) && SameFloat(x.y, y.y) && SameFloat(x.z, y.z);
        else if constexpr (std::is_same_v<X, engine::Vector4> || std::is_same_v<X, engine::Quaternion>)
          return SameFloat(x.x, y.x) && SameFloat(x.y, y.y) && SameFloat(x.z, y.z) && SameFloat(x.w, y.w);
        else if constexpr (std::is_same_v<X, engine::Color>)
          return SameFloat(x.r, y.r) && SameFloat(x.g, y.g) && SameFloat(x.b, y.b) && SameFloat(x.a, y.a);
        else if constexpr (std::is_same_v<X, engine::Rect2D>)
          return SameFloat(x.x, y.x) && SameFloat(x.y, y.y) && SameFloat(x.width, y.width) &&
                 SameFloat(x.height, y.height);
        else if constexpr (std::is_same_v<X, engine::Handle<engine::Object>>) return x.get() == y.get();
        else if constexpr (std::is_same_v<X, std::vector<engine::Handle<engine::Object>>>) {
          if (x.size() != y.size()) return false;
          for (size_t i = 0; i < x.size(); ++i)
            if (x[i].get() != y[i].get()) return false;
          return true;
        } else return x == y;
      },
      a);
}

std::string Show(const engine::Value& v) {
  return std::visit(
      [](const auto& x) -> std::string {
        using X = std::decay_t<decltype(x)>;
        if constexpr (std::is_same_v<X, bool>) return x ? "true" : "false";
        else if constexpr (std::is_arithmetic_v<X>) return std::to_string(x);
        else if constexpr (std::is_same_v<X, std::string>) return "'" + x + "'";
        else if constexpr (std::is_same_v<X, engine::Handle<engine::Object>>)
          return x.get() ? x.get()->name() + " (" + x.get()->TypeName() + ")" : "null";
        else return "a value";
      },
      v);
}

// The reflection value as the description's boxed value (an enumeration's number is a long
// in both).
engine::Value FromReflection(const engine::reflection::Value& v) {
  return std::visit([](const auto& x) -> engine::Value {
    using X = std::decay_t<decltype(x)>;
    if constexpr (std::is_same_v<X, std::monostate>) return std::monostate{};
    else return engine::Value(x);
  }, v);
}

class SceneProbe {
 public:
  SceneProbe(engine::Engine& engine, const engine::ClassTable& table) : engine_(engine), table_(table) {}

  // One inactive object "Probe" with the class's component, every saved property set to a
  // value other than its default; `expected` gets those values by property.
  json Describe(const ClassDescription& d, std::map<const PropertyDescription*, engine::Value>& expected) {
    // Defaults from a fresh component on an inactive object.
    engine::GameObject* scratch = engine_.CreateGameObject("scratch");
    scratch->SetActive(false);
    engine::Component* fresh = d.add(*scratch);
    json fields = json::object();
    targets_ = json::array();
    for (const PropertyDescription* p : d.SavedProperties()) {
      if (!p->set) continue;
      engine::Value before = p->get && fresh ? engine::GetValue(*p, *fresh) : engine::Value{};
      std::optional<std::pair<json, engine::Value>> sample = Sample(*p, before);
      if (!sample) {
        ADD_FAILURE() << d.name << "." << p->name << ": no scene value for its kind " << engine::KindName(p->type.kind);
        continue;
      }
      fields[p->name] = sample->first;
      expected[p] = sample->second;
    }
    engine::DestroyImmediate(scratch);
    json probe = {{"name", "Probe"}, {"active", false}, {"components", json::array({{{"type", d.name}, {"fields", fields}}})}};
    json objects = json::array({probe});
    for (auto& t : targets_) objects.push_back(t);
    return {{"objects", objects}};
  }

  // After the build: the objects the references name, to fill in the expected values.
  void ResolveTargets(const std::vector<engine::GameObject*>& tops,
                      std::map<const PropertyDescription*, engine::Value>& expected) {
    for (auto& [p, value] : expected) {
      auto fill = [&](const std::string& name) -> engine::Handle<engine::Object> {
        for (engine::GameObject* top : tops) {
          if (top->name() != name) continue;
          if (p->type.is(*top)) return top;
          for (engine::Component* c : top->components())
            if (p->type.is(*c)) return engine::Handle<engine::Object>(c);
        }
        return {};
      };
      if (auto* names = std::get_if<std::string>(&value); names && p->type.kind == ValueKind::Object && !OwnFormOf(*p))
        value = fill(*names);
      if (p->type.kind == ValueKind::Objects) {
        std::vector<engine::Handle<engine::Object>> list;
        for (const auto& n : std::get<std::vector<std::string>>(value)) list.push_back(fill(n));
        value = list;
      }
    }
  }

 private:
  const OwnForm* OwnFormOf(const PropertyDescription& p) const {
    if (!p.scene_reader) return nullptr;
    auto it = OwnForms().find(std::type_index(*p.type.cpp));
    return it == OwnForms().end() ? nullptr : &it->second;
  }

  // A target object "Target<n>" holding what an object property of that class refers to; its
  // name stands for it in `expected` until ResolveTargets.
  std::optional<std::string> AddTarget(const engine::ValueType& type) {
    std::string name = "Target" + std::to_string(targets_.size());
    if (*type.cpp == typeid(engine::GameObject) || *type.cpp == typeid(engine::Transform)) {  // every object has one
      targets_.push_back({{"name", name}, {"active", false}});
      return name;
    }
    const ClassDescription* concrete = ConcreteClassOf(table_, *type.cpp);
    if (!concrete) return std::nullopt;
    targets_.push_back({{"name", name}, {"active", false}, {"components", json::array({{{"type", concrete->name}}})}});
    return name;
  }

  // A value of the property's kind other than `before`, and other than the values the
  // class's other properties get (so that crossed accessors show).
  std::optional<std::pair<json, engine::Value>> Sample(const PropertyDescription& p, const engine::Value& before) {
    int n = ++count_;
    auto differs = [&](const engine::Value& a, const engine::Value& b) { return Same(before, a) ? b : a; };
    float f = 0.5f + 0.015625f * static_cast<float>(n);  // exact in binary
    float g = f + 0.25f;
    switch (p.type.kind) {
      case ValueKind::Bool: {
        bool v = !(std::holds_alternative<bool>(before) && std::get<bool>(before));
        return std::make_pair(json(v), engine::Value(v));
      }
      case ValueKind::Int: {
        int32_t v = std::get<int32_t>(differs(int32_t{2 + n}, int32_t{100 + n}));
        return std::make_pair(json(v), engine::Value(v));
      }
      case ValueKind::Long: {
        int64_t v = std::get<int64_t>(differs(int64_t{2 + n}, int64_t{100 + n}));
        return std::make_pair(json(v), engine::Value(v));
      }
      case ValueKind::Float: {
        float v = std::get<float>(differs(f, g));
        return std::make_pair(json(v), engine::Value(v));
      }
      case ValueKind::Double: {
        double v = std::get<double>(differs(double{f}, double{g}));
        return std::make_pair(json(v), engine::Value(v));
      }
      case ValueKind::String: {
        std::string a = "s" + std::to_string(n), b = "t" + std::to_string(n);
        std::string v = std::get<std::string>(differs(a, b));
        return std::make_pair(json(v), engine::Value(v));
      }
      case ValueKind::OptionalText: {
        auto v = std::get<std::optional<std::string>>(
            differs(std::optional<std::string>("s" + std::to_string(n)), std::optional<std::string>()));
        return std::make_pair(v ? json(*v) : json(nullptr), engine::Value(v));
      }
      case ValueKind::Vector2: {
        auto v = std::get<engine::Vector2>(differs(engine::Vector2{f, g}, engine::Vector2{g, f}));
        return std::make_pair(json::array({v.x, v.y}), engine::Value(v));
      }
      case ValueKind::Vector3: {
        auto v = std::get<engine::Vector3>(differs(engine::Vector3{f, g, 1}, engine::Vector3{g, f, 1}));
        return std::make_pair(json::array({v.x, v.y, v.z}), engine::Value(v));
      }
      case ValueKind::Vector4: {
        auto v = std::get<engine::Vector4>(differs(engine::Vector4{f, g, 1, 0.25f}, engine::Vector4{g, f, 1, 0.25f}));
        return std::make_pair(json::array({v.x, v.y, v.z, v.w}), engine::Value(v));
      }
      case ValueKind::Quaternion: {
        // A normalised rotation: a setter may normalise what it is given.
        auto v = std::get<engine::Quaternion>(differs(engine::Quaternion{0, 0, 0.6f, 0.8f}, engine::Quaternion{0.6f, 0, 0, 0.8f}));
        return std::make_pair(json::array({v.x, v.y, v.z, v.w}), engine::Value(v));
      }
      case ValueKind::Color: {
        auto v = std::get<engine::Color>(differs(engine::Color{f, g, 0.25f, 0.5f}, engine::Color{g, f, 0.25f, 0.5f}));
        return std::make_pair(json::array({v.r, v.g, v.b, v.a}), engine::Value(v));
      }
      case ValueKind::Rect: {
        auto v = std::get<engine::Rect2D>(differs(engine::Rect2D{0.125f, 0.25f, f - 0.25f, g - 0.5f}, engine::Rect2D{0, 0, 0.25f, 0.5f}));
        return std::make_pair(json::array({v.x, v.y, v.width, v.height}), engine::Value(v));
      }
      case ValueKind::Enum: {
        const auto& values = p.type.enumeration->values;
        const auto& pick = std::holds_alternative<int64_t>(before) && std::get<int64_t>(before) == values.back().second
                               ? values.front()
                               : values.back();
        return std::make_pair(json(pick.first), engine::Value(pick.second));
      }
      case ValueKind::Strings: {
        std::vector<std::string> v = {"ab", "cd"};
        return std::make_pair(json(v), engine::Value(v));
      }
      case ValueKind::Object: {
        if (const OwnForm* form = OwnFormOf(p)) return std::make_pair(form->scene, engine::Value(engine::Handle<engine::Object>(form->object())));
        if (p.scene_reader) return std::nullopt;
        auto target = AddTarget(p.type);
        if (!target) return std::nullopt;
        return std::make_pair(json{{"ref", "/" + *target}}, engine::Value(*target));  // resolved later
      }
      case ValueKind::Objects: {
        std::vector<std::string> names;
        json refs = json::array();
        for (int i = 0; i < 2; ++i) {
          auto target = AddTarget(p.type);
          if (!target) return std::nullopt;
          names.push_back(*target);
          refs.push_back({{"ref", "/" + *target}});
        }
        return std::make_pair(refs, engine::Value(names));
      }
      case ValueKind::None: break;
    }
    return std::nullopt;
  }

  engine::Engine& engine_;
  const engine::ClassTable& table_;
  json targets_;
  int count_ = 0;
};

// The property as Lua reads it, through the same conversions as any Lua value of its kind.
std::optional<engine::Value> ReadFromLua(lua_State* L, engine::Component& component, const PropertyDescription& p,
                                         std::string* error) {
  int top = lua_gettop(L);
  luaL_loadstring(L, "local o, k = ...; return o[k]");
  luart::Push(L, static_cast<engine::Object*>(&component));
  lua_pushstring(L, p.name.c_str());
  if (lua_pcall(L, 2, 1, 0) != 0) {
    *error = lua_tostring(L, -1);
    lua_settop(L, top);
    return std::nullopt;
  }
  engine::Value out = engine::VisitKind(p.type.kind, [&](auto k) -> engine::Value {
    constexpr ValueKind K = decltype(k)::value;
    using S = engine::StorageOf<K>;
    if constexpr (K == ValueKind::Object) {
      return engine::Handle<engine::Object>(luart::Stack<engine::Object*>::Get(L, -1));
    } else if constexpr (K == ValueKind::Objects) {
      std::vector<engine::Handle<engine::Object>> list;
      for (engine::Object* o : luart::Stack<std::vector<engine::Object*>>::Get(L, -1)) list.emplace_back(o);
      return list;
    } else if constexpr (K == ValueKind::Enum) {
      return static_cast<int64_t>(lua_tonumber(L, -1));
    } else if constexpr (K == ValueKind::Rect) {
      return std::monostate{};
    } else {
      return S(luart::Stack<S>::Get(L, -1));
    }
  });
  lua_settop(L, top);
  return out;
}

TEST(ClassTable, EverySavedFieldOfEveryComponentClassReadsTheSameInTheSceneReflectionAndLua) {
  engine::Engine engine;
  engine::ComponentRegistry registry;
  engine::RegisterUiComponents(registry, std::filesystem::temp_directory_path());
  AppFramework::RegisterSystemComponents(registry);
  const engine::ClassTable& table = engine::EngineClasses();
  const engine::reflection::Registry& reflection = engine::reflection::Registry::Instance();
  luart::LuaState state;
  AppFramework::MyLuaBinder().Bind(state);
  lua_State* L = state.L();

  int classes = 0, fields = 0;
  for (const ClassDescription& d : table.classes()) {
    if (!d.add) continue;
    ++classes;
    SCOPED_TRACE(d.name);
    ASSERT_NE(registry.Find(d.name), nullptr) << d.name << " is not a scene component type";
    SceneProbe probe(engine, table);
    std::map<const PropertyDescription*, engine::Value> expected;
    json scene = probe.Describe(d, expected);
    std::vector<engine::GameObject*> tops;
    try {
      tops = engine::SceneReader(registry).Build(scene, d.name);
    } catch (const engine::SceneError& e) {
      ADD_FAILURE() << e.what() << "\n" << scene.dump();
      continue;
    }
    probe.ResolveTargets(tops, expected);
    engine::Component* component = nullptr;
    for (engine::Component* c : tops.front()->components())
      if (d.is(*c)) component = c;
    ASSERT_NE(component, nullptr) << "no " << d.name << " on the probe";

    for (const auto& [p, value] : expected) {
      ++fields;
      SCOPED_TRACE(p->name);
      if (!p->get) continue;  // written by scene files and scripts, read by nobody
      engine::Value read = engine::GetValue(*p, *component);
      EXPECT_TRUE(Same(read, value)) << d.name << "." << p->name << ": the scene set " << Show(value) << ", it holds "
                                     << Show(read);
      if (const auto* rp = reflection.RuntimeType(*component).GetProperty(p->name)) {
        engine::Value through = FromReflection(rp->GetValue(*component));
        EXPECT_TRUE(Same(through, read)) << d.name << "." << p->name << ": reflection reads " << Show(through);
      } else {
        // Reflection has no type for lists, rotations and optional texts; every other kind it reads.
        EXPECT_TRUE(p->type.kind == ValueKind::Quaternion || p->type.kind == ValueKind::Strings ||
                    p->type.kind == ValueKind::Objects || p->type.kind == ValueKind::OptionalText)
            << d.name << "." << p->name << " is missing from reflection";
      }
      if (p->scripted() && p->type.kind != ValueKind::Rect) {
        std::string error;
        std::optional<engine::Value> lua = ReadFromLua(L, *component, *p, &error);
        ASSERT_TRUE(lua) << error;
        EXPECT_TRUE(Same(*lua, read)) << d.name << "." << p->name << ": Lua reads " << Show(*lua);
      }
    }
    for (engine::GameObject* top : tops) engine::DestroyImmediate(top);
  }
  // The table holds the engine's scene components at least, and they save fields.
  EXPECT_GT(classes, 25);
  EXPECT_GT(fields, 60) << classes << " classes";
}

}  // namespace
