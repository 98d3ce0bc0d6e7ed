// Variant switching: the value chosen for every kind of property, items that are skipped,
// setters that throw (what stays written, what is never applied, the error reaching the
// caller), the query order of SwitchByName with inactive objects and disabled components,
// setters that change the list or destroy components, and Variants read from a scene file
// with an event binding that runs excute.
#include "scene/variants.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/builtin_components.h"
#include "platform/engine/assets/asset.h"
#include "platform/engine/cameras/camera.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/engine_classes.h"
#include "platform/engine/objects/scene_reader.h"
#include "platform/engine/reflection.h"
#include "platform/engine/ui/persistent_call.h"
#include "platform/engine/ui/text_generator.h"
#include "scene/scene_classes.h"

namespace AppFramework {
namespace {

using engine::Color;
using engine::Handle;
using engine::Rect2D;
using engine::Vector2;
using engine::Vector3;
using engine::Vector4;
using engine::reflection::Registry;
using engine::reflection::Value;
using Item = Variants::VarientItem;

// Variant switches run here against a Probe component whose registered setters write plain fields,
// so a switch is checked by reading those fields back. The fixture registers Probe, then makes one
// object that carries it, and each test hangs Variants components on objects around it. Items come
// from two helpers: one fills the value fields with distinct values, the other appends a text to
// the probe's trace, which shows the order in which setters ran and where a walk stopped. The last
// test builds its objects from scene JSON instead and checks engine components.
enum class Mood { Calm, Angry };

// A component with a property of every kind, and a few with setters that do more.
class Probe : public engine::Component {
 public:
  std::string TypeName() const override { return "Probe"; }
  Rect2D rect;
  Color color;
  Vector4 v4;
  Vector3 v3;
  Vector2 v2;
  int32_t i = 0;
  float f = 0;
  double d = 0;
  std::string s;
  bool b = false;
  // Starts at 7 because the switch is expected to write 0 here. If it began at 0, an item that was
  // skipped would look the same as one that wrote the zero value.
  int64_t count = 7;
  // Starts at the non-zero enumerator for the same reason: the expected result is Calm, which is
  // 0.
  Mood mood = Mood::Angry;
  Handle<engine::Object> anything;
  Handle<engine::Sprite> sprite;
  std::string label;  // a field, not a property
  // Filled through the write-only "trace" property, one entry per setter call, so its order is the
  // order of application. It is not reset between the steps of a test, so a test clears it before
  // comparing again.
  std::vector<std::string> trace;
  // Run by the "poke" setter. It must be assigned before a "poke" item is applied, as calling an
  // empty std::function throws std::bad_function_call.
  std::function<void()> on_poke;
};

// The static's initialiser runs on the first call only, so Probe is registered once per process
// although every test builds a new fixture. The bool exists just to give the static something to
// hold.
void RegisterProbe() {
  static const bool once = [] {
    Registry& r = Registry::Instance();
    // Gives Mood a type that TypeOf<Mood>() can return; the type table below asserts that it is
    // not null.
    r.Enum<Mood>("Mood");
    // "trace", "poke" and "fragile" have no getter, and their setters append, call back or throw
    // instead of storing. "label" goes in as a field, so an item that names it must find no
    // property.
    r.Class<Probe, engine::Component>("Probe")
        .Property<Rect2D>("rect", [](const Probe& p) { return p.rect; }, [](Probe& p, Rect2D v) { p.rect = v; })
        .Property<Color>("color", [](const Probe& p) { return p.color; }, [](Probe& p, Color v) { p.color = v; })
        .Property<Vector4>("v4", [](const Probe& p) { return p.v4; }, [](Probe& p, Vector4 v) { p.v4 = v; })
        .Property<Vector3>("v3", [](const Probe& p) { return p.v3; }, [](Probe& p, Vector3 v) { p.v3 = v; })
        .Property<Vector2>("v2", [](const Probe& p) { return p.v2; }, [](Probe& p, Vector2 v) { p.v2 = v; })
        .Property<int32_t>("i", [](const Probe& p) { return p.i; }, [](Probe& p, int32_t v) { p.i = v; })
        .Property<float>("f", [](const Probe& p) { return p.f; }, [](Probe& p, float v) { p.f = v; })
        .Property<double>("d", [](const Probe& p) { return p.d; }, [](Probe& p, double v) { p.d = v; })
        .Property<std::string>("s", [](const Probe& p) { return p.s; }, [](Probe& p, std::string v) { p.s = v; })
        .Property<bool>("b", [](const Probe& p) { return p.b; }, [](Probe& p, bool v) { p.b = v; })
        .Property<int64_t>("count", [](const Probe& p) { return p.count; }, [](Probe& p, int64_t v) { p.count = v; })
        .Property<Mood>("mood", [](const Probe& p) { return p.mood; }, [](Probe& p, Mood v) { p.mood = v; })
        .Property<Handle<engine::Object>>(
            "anything", [](const Probe& p) { return p.anything; },
            [](Probe& p, Handle<engine::Object> v) { p.anything = v; })
        .Property<Handle<engine::Sprite>>(
            "sprite", [](const Probe& p) { return p.sprite; }, [](Probe& p, Handle<engine::Sprite> v) { p.sprite = v; })
        .Property<std::string>("trace", nullptr, [](Probe& p, std::string v) { p.trace.push_back(v); })
        .Property<bool>("poke", nullptr, [](Probe& p, bool) { p.on_poke(); })
        .Property<int32_t>("fragile", nullptr, [](Probe&, int32_t) { throw std::runtime_error("fragile broke"); })
        .Field<std::string>("label");
    return true;
  }();
  (void)once;
}

// An item with every value field set to something recognisable.
Item Full(engine::Object* target, std::string name, engine::Object* object = nullptr) {
  // Apart from the colour, the values count up from 1 to 17 across the fields, so a setter fed
  // from the wrong field shows a foreign number. For example v3.z must be 11, while the third
  // number of value_Vector4 is 7.
  Item item;
  item.name = std::move(name);
  item.target = target;
  item.value_Rect = {1, 2, 3, 4};
  item.value_Color = {0.1f, 0.2f, 0.3f, 0.4f};
  item.value_Vector4 = {5, 6, 7, 8};
  item.value_Vector3 = {9, 10, 11};
  item.value_Vector2 = {12, 13};
  item.value_int = 14;
  // 15.5 and 16.25 have exact binary forms, so the tests can compare them with EXPECT_EQ and need
  // no tolerance.
  item.value_float = 15.5f;
  item.value_double = 16.25;
  item.value_String = "seventeen";
  item.value_bool = true;
  item.value_Object = object;
  return item;
}

// Builds an item that leaves a mark when applied: its text is appended to the target's trace, so
// an item applied twice would show twice. The other value fields keep their defaults.
Item Trace(engine::Object* target, std::string text) {
  Item item;
  item.name = "trace";
  item.target = target;
  item.value_String = std::move(text);
  return item;
}

// gtest makes a new fixture for each test, so the engine, the objects and the probe are fresh
// every time, while the registration of Probe stays from test to test.
class VariantSwitching : public ::testing::Test {
 protected:
  VariantSwitching() {
    RegisterProbe();
    holder_ = engine_.CreateGameObject("holder");
    probe_ = holder_->AddComponent<Probe>();
  }
  // The order of calls matters when several components go on one object, because SwitchByName
  // reaches them in the order they were added. The returned pointer lets a test change vars later
  // or destroy the component.
  Variants* Add(engine::GameObject* o, std::string name, std::vector<Item> items) {
    auto* v = o->AddComponent<Variants>();
    v->name = std::move(name);
    v->vars = std::move(items);
    return v;
  }

  engine::Engine engine_;
  engine::GameObject* holder_ = nullptr;
  Probe* probe_ = nullptr;
  engine::Sprite sprite_{"s", nullptr, engine::SpriteRect{}, Vector2{}, 100};
};

// The number in each row is the index of the alternative held by the returned Value. 0 means that
// the item has no value for the type, which is expected for 64-bit integers, enums and the base
// object type, while classes below that base give 12.
TEST_F(VariantSwitching, ValueForTypeByExactTypeInTableOrder) {
  const Registry& r = Registry::Instance();
  // No name and no target are needed, since ValueForType is handed the type directly.
  Item item = Full(nullptr, "", &sprite_);
  struct Case {
    const engine::reflection::Type* type;
    size_t alternative;  // index in Value
  } cases[] = {
      {r.TypeOf<Rect2D>(), 1},           {r.TypeOf<Color>(), 2},
      {r.TypeOf<Vector4>(), 3},          {r.TypeOf<Vector3>(), 4},
      {r.TypeOf<Vector2>(), 5},          {r.TypeOf<int32_t>(), 6},
      {r.TypeOf<float>(), 8},            {r.TypeOf<double>(), 9},
      {r.TypeOf<std::string>(), 10},     {r.TypeOf<bool>(), 11},
      {r.TypeOf<engine::Sprite>(), 12},  {r.TypeOf<engine::Component>(), 12},
      {&r.ObjectType(), 0},              {r.TypeOf<int64_t>(), 0},
      {r.TypeOf<Mood>(), 0},             {r.TypeOf<engine::TextAnchor>(), 0},
  };
  for (const Case& c : cases) {
    // An ASSERT rather than an EXPECT, because the next lines dereference the pointer.
    ASSERT_NE(c.type, nullptr);
    SCOPED_TRACE(c.type->name());
    // The choice goes by the requested type and not by what the object is: the Component row
    // yields 12 although value_Object holds a Sprite. Such a mismatch only comes up when the value
    // is set on a property.
    EXPECT_EQ(item.ValueForType(*c.type).index(), c.alternative);
  }
  EXPECT_EQ(std::get<Handle<engine::Object>>(item.ValueForType(*r.TypeOf<engine::Sprite>())).get(), &sprite_);
  EXPECT_EQ(std::get<std::string>(item.ValueForType(*r.TypeOf<std::string>())), "seventeen");

  // Object and text are dropped while the plain numbers stay, so value_int is still 14 afterwards.
  item.ClearReferences();
  EXPECT_FALSE(item.value_Object);
  EXPECT_EQ(item.value_String, "");
  EXPECT_EQ(item.value_int, 14);
}

TEST_F(VariantSwitching, EveryKindOfPropertyGetsItsOwnField) {
  // Points at an object first, so that the null written by the switch can be told from a handle
  // that was never touched.
  probe_->anything = holder_;
  Variants* v = Add(holder_, "look", {});
  // The items differ in nothing but their name; the type of the named property alone decides which
  // of the filled fields is used.
  for (const char* name : {"rect", "color", "v4", "v3", "v2", "i", "f", "d", "s", "b", "count", "mood", "anything",
                           "sprite"})
    v->vars.push_back(Full(probe_, name, &sprite_));
  v->excute();
  EXPECT_EQ(probe_->rect.height, 4);
  EXPECT_EQ(probe_->color.a, 0.4f);
  EXPECT_EQ(probe_->v4.w, 8);
  EXPECT_EQ(probe_->v3.z, 11);
  EXPECT_EQ(probe_->v2.y, 13);
  EXPECT_EQ(probe_->i, 14);
  EXPECT_EQ(probe_->f, 15.5f);
  EXPECT_EQ(probe_->d, 16.25);
  EXPECT_EQ(probe_->s, "seventeen");
  EXPECT_TRUE(probe_->b);
  EXPECT_EQ(probe_->sprite.get(), &sprite_);  // declared with a class below the base object type
  // No value for these; the reflection layer gives them their zero value.
  EXPECT_FALSE(probe_->anything);  // declared with the base object type itself
  // value_int is 14 here and is not widened for a 64-bit property, so the result is 0 and neither
  // 14 nor the initial 7.
  EXPECT_EQ(probe_->count, 0);
  EXPECT_EQ(probe_->mood, Mood::Calm);
}

TEST_F(VariantSwitching, ItemsThatNameNothingAreSkipped) {
  engine::GameObject* gone = engine_.CreateGameObject("gone");
  // The item takes its reference while the object is alive, so after the destruction it holds a
  // stale reference. That is a different case from the null target in the list below.
  Item destroyed = Full(gone, "name");
  engine::DestroyImmediate(gone);
  // The items that must be skipped have a null or destroyed target, an unknown name, a field's
  // name, a name in the wrong case, or a target without that property. The valid "v3" and "last"
  // stand among and behind them to show that skipping does not end the walk.
  Variants* v = Add(holder_, "look",
                    {Full(nullptr, "i"), destroyed, Full(probe_, "nothing"), Full(probe_, "label"), Full(probe_, "I"),
                     Full(probe_, "v3"), Full(engine_.CreateGameObject("go"), "i"), Trace(probe_, "last")});
  v->excute();
  EXPECT_EQ(probe_->i, 0);
  EXPECT_EQ(probe_->label, "");
  EXPECT_EQ(probe_->v3.x, 9);
  EXPECT_EQ(probe_->trace, std::vector<std::string>{"last"});

  Add(holder_, "empty", {})->excute();  // nothing happens
}

// Nothing is rolled back when a setter throws: items before the failing one stay written and those
// behind it are never reached.
TEST_F(VariantSwitching, ASetterErrorStopsTheWalkAndReachesTheCaller) {
  struct Case {
    Item failing;
    bool reflection_error;
  } cases[] = {
      {Full(probe_, "fragile"), false},       // the setter throws
      {Full(holder_, "activeSelf"), true},    // read-only
      {Full(probe_, "sprite", holder_), true}, // a scene object where a sprite goes
  };
  for (Case& c : cases) {
    SCOPED_TRACE(c.failing.name);
    probe_->trace.clear();
    // The failing item stands between two traced ones, so a trace of just "before" shows both that
    // the walk began and that it stopped there.
    Variants* v = Add(holder_, "look", {Trace(probe_, "before"), c.failing, Trace(probe_, "after")});
    if (c.reflection_error)
      EXPECT_THROW(v->excute(), engine::reflection::ReflectionError);
    else
      EXPECT_THROW(v->excute(), std::runtime_error);
    EXPECT_EQ(probe_->trace, std::vector<std::string>{"before"});
    // Removes the component before the next round. Left in place, these would also be named "look"
    // and would be found by the SwitchByName call further down.
    engine::DestroyImmediate(v);
  }
  EXPECT_TRUE(holder_->activeSelf());

  // Through SwitchByName, the components after the failing one are not applied either.
  Add(holder_, "look", {Trace(probe_, "one"), Full(probe_, "fragile")});
  Add(holder_, "look", {Trace(probe_, "two")});
  probe_->trace.clear();
  EXPECT_THROW(VariantsUtil::SwitchByName(holder_, "look"), std::runtime_error);
  EXPECT_EQ(probe_->trace, std::vector<std::string>{"one"});
}

// The tree is holder_ with the children a and b, and a1 below a. The components are added in the
// order b, a1, a, holder_, so the expected order of root, a, a1, b can only come from walking the
// tree parent first, not from the order of adding.
TEST_F(VariantSwitching, SwitchByNameQueryOrderInactiveObjectsAndDisabledComponents) {
  engine::GameObject* a = engine_.CreateGameObject("a", holder_);
  engine::GameObject* a1 = engine_.CreateGameObject("a1", a);
  engine::GameObject* b = engine_.CreateGameObject("b", holder_);
  Add(b, "day", {Trace(probe_, "b")});
  Add(a1, "day", {Trace(probe_, "a1")});
  Add(a, "day", {Trace(probe_, "a")});
  Add(a, "night", {Trace(probe_, "a night")});
  Add(holder_, "day", {Trace(probe_, "root"), Full(probe_, "i")});
  // Differs from "day" only in its capital, and "root Day" appears in no expected trace: names are
  // matched with their case.
  Add(holder_, "Day", {Trace(probe_, "root Day")});
  // Being disabled does not keep a component out, not even with includeInactive false. It comes
  // after "a1" because it was added to that object later.
  Add(a1, "day", {Trace(probe_, "a1 off")})->set_enabled(false);
  // b's component is left out only in the row with form 0, which makes inactive objects the only
  // thing that includeInactive filters.
  b->SetActive(false);

  struct Case {
    std::string name;
    int form;  // 2: two arguments, 1: includeInactive true, 0: false
    std::vector<std::string> trace;
  } cases[] = {
      {"day", 2, {"root", "a", "a1", "a1 off", "b"}},
      {"day", 1, {"root", "a", "a1", "a1 off", "b"}},
      {"day", 0, {"root", "a", "a1", "a1 off"}},
      {"night", 2, {"a night"}},
      {"dusk", 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name + " " + std::to_string(c.form));
    probe_->trace.clear();
    // The two-argument form has to give the same trace as includeInactive true, which pins the
    // default.
    if (c.form == 2)
      VariantsUtil::SwitchByName(holder_, c.name);
    else
      VariantsUtil::SwitchByName(holder_, c.name, c.form == 1);
    EXPECT_EQ(probe_->trace, c.trace);
  }

  // Both components of one name set the same property: the one found later wins.
  Add(a, "tint", {Full(probe_, "i")});
  Item later = Full(probe_, "i");
  later.value_int = 99;
  // b is still inactive, yet its 99 replaces the 14 written by a's item, since the two-argument
  // call searches inactive objects as well.
  Add(b, "tint", {later});
  VariantsUtil::SwitchByName(holder_, "tint");
  EXPECT_EQ(probe_->i, 99);

  engine::GameObject* gone = engine_.CreateGameObject("gone");
  Handle<engine::GameObject> stale(gone);
  engine::DestroyImmediate(gone);
  probe_->trace.clear();
  // A destroyed root and a null root both do nothing; neither call throws.
  VariantsUtil::SwitchByName(stale, "day");
  VariantsUtil::SwitchByName(nullptr, "day", false);
  EXPECT_TRUE(probe_->trace.empty());
}

TEST_F(VariantSwitching, SettersThatChangeTheListOrDestroyComponents) {
  // The list is read again before every item: an item a setter appends is applied too.
  Variants* grow = Add(holder_, "grow", {Full(probe_, "poke"), Trace(probe_, "second")});
  // The push can move the vector's storage while excute is in the middle of it, so excute must not
  // use a reference to the current item once its setter has run.
  probe_->on_poke = [&] { grow->vars.push_back(Trace(probe_, "appended")); };
  grow->excute();
  EXPECT_EQ(probe_->trace, (std::vector<std::string>{"second", "appended"}));

  // A component destroyed by an earlier one's setter is skipped.
  engine::GameObject* child = engine_.CreateGameObject("child", holder_);
  Add(holder_, "go", {Full(probe_, "poke"), Trace(probe_, "first")});
  Add(child, "go", {Trace(probe_, "destroyed")});
  // The parent's component runs before the child's, so the child's is already gone when its turn
  // would come.
  probe_->on_poke = [&] { engine::DestroyImmediate(child->GetComponent<Variants>()); };
  probe_->trace.clear();
  VariantsUtil::SwitchByName(holder_, "go");
  EXPECT_EQ(probe_->trace, std::vector<std::string>{"first"});

  // A setter that destroys the component that runs it ends the walk.
  Variants* self = Add(holder_, "self", {Full(probe_, "poke"), Trace(probe_, "never")});
  probe_->on_poke = [&] { engine::DestroyImmediate(self); };
  probe_->trace.clear();
  // excute returns normally although its own component went away during the first item, so it must
  // check that before it touches the list again. The pointer self must not be used after this
  // call.
  self->excute();
  EXPECT_TRUE(probe_->trace.empty());
}

// The items sit on the first object but refer to "/Cam" and "/Rig", which stand later in the file,
// so references may point forward. A target with a component name means that component, and one
// without means the game object.
TEST_F(VariantSwitching, ReadFromASceneFile) {
  engine::ComponentRegistry registry;
  // Both sets of classes are needed, as the scene mixes Variants with Camera and EventBinding.
  registry.RegisterDescribed(SceneClasses());
  engine::RegisterBuiltinComponents(registry);
  auto tops = engine::SceneReader(registry).Build(nlohmann::json::parse(R"({"objects": [
    {"name": "Look", "components": [{"type": "Variants", "fields": {"name": "wide", "vars": [
      {"name": "orthographicSize", "target": {"ref": "/Cam", "component": "Camera"}, "value_float": 9.5},
      {"name": "rect", "target": {"ref": "/Cam", "component": "Camera"}, "value_Rect": [0, 0, 0.5, 1]},
      {"name": "parent", "target": {"ref": "/Cam", "component": "Transform"},
       "value_Object": {"ref": "/Rig", "component": "Transform"}},
      {"name": "tag", "target": {"ref": "/Cam"}, "value_String": "MainCamera"},
      {"name": "layer", "target": null, "value_int": 3}
    ]}}]},
    {"name": "Cam", "components": [{"type": "Camera"}]},
    {"name": "Rig"},
    {"name": "Button", "components": [{"type": "EventBinding", "fields": {"onClick": [
      {"target": {"ref": "/Look"}, "component": "Variants", "method": "excute"}]}}]}
  ]})"),
                                                          "look.json");
  ASSERT_EQ(tops.size(), 4u);
  auto* v = tops[0]->GetComponent<Variants>();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->name, "wide");
  // The item with a null target is kept in the list; it is only passed over when the switch runs.
  ASSERT_EQ(v->vars.size(), 5u);
  // The scene's own event binding runs excute.
  tops[3]->GetComponent<engine::EventBinding>()->onClick.Invoke();
  auto* camera = tops[1]->GetComponent<engine::Camera>();
  EXPECT_EQ(camera->orthographicSize(), 9.5f);
  EXPECT_EQ(camera->rect().width, 0.5f);
  // value_Object named a Transform, so a switch can also move an object to another parent.
  EXPECT_EQ(tops[1]->transform()->parent(), tops[2]->transform());
  EXPECT_EQ(tops[1]->tag(), "MainCamera");

  // Each row is one item that must be refused and a part of the message it must give. 3000000000,
  // for instance, is above 2147483647, the largest 32-bit signed value.
  struct Bad {
    const char* item;
    const char* says;
  } bad[] = {
      {R"({"name": "x", "value_Size": 1})", "unknown item field 'value_Size'"},
      {R"({"name": "x", "value_int": 3000000000})", "expected a 32-bit whole number"},
      {R"({"name": "x", "target": {"ref": "/Nowhere"}})", "no object at '/Nowhere'"},
      {R"({"name": "x", "target": {"ref": "/Look", "component": "Camera"}})", "has no Camera"},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.item);
    std::string scene = std::string(R"({"objects": [{"name": "Look", "components": [{"type": "Variants", "fields": {"vars": [)") +
                        b.item + "]}}]}]}";
    // A try block instead of EXPECT_THROW, since the message is examined too. It must name the
    // cause and also the place, "fields.vars".
    try {
      engine::SceneReader(registry).Build(nlohmann::json::parse(scene), "bad.json");
      ADD_FAILURE() << "built";
    } catch (const engine::SceneError& e) {
      EXPECT_NE(std::string(e.what()).find(b.says), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("fields.vars"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace AppFramework
