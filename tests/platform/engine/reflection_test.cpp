// Reflection: type records and base chains, property lookup by exact name (inherited, fields
// apart), runtime types of unregistered classes, boxing conversions and their errors, and a few
// of the engine's registered properties on live objects.
#include "platform/engine/reflection.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "platform/engine/assets/asset.h"
#include "platform/engine/cameras/camera.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/rendering/renderer.h"
#include "platform/engine/ui/rect_transform.h"
#include "platform/engine/ui/text_generator.h"
#include "platform/engine/ui/ui.h"

namespace engine::reflection {
namespace {

// On is 1 and Off is 0. The boxing test relies on both numbers, because enum values are boxed as
// int64_t.
enum class Mode { Off, On };

// The sample component for the registry. Its data members are public so that tests can look at the
// stored value directly, without going through the property under test.
class Gadget : public Component {
 public:
  std::string TypeName() const override { return "Gadget"; }
  int64_t count() const { return count_; }
  void set_count(int64_t v) { count_ = v; }
  Mode mode() const { return mode_; }
  void set_mode(Mode v) { mode_ = v; }
  float limit() const { return limit_; }
  void set_limit(float v) {
    // Throws before the assignment, so a refused value leaves the old limit in place. This also
    // gives the tests an exception that is not a ReflectionError.
    if (v < 0) throw std::invalid_argument("limit below zero");
    limit_ = v;
  }
  std::string label;  // a public field, not a property
  int64_t count_ = 7;
  Mode mode_ = Mode::On;
  float limit_ = 1;
};
// Registered by nobody: its runtime type is the deepest registered base.
class SubGadget : public Gadget {};

// Uses a registry of its own, filled with just a few types, so the tests know exactly which
// classes are registered. The shared instance is left to the engine test at the end.
class Reflection : public ::testing::Test {
 protected:
  Reflection() {
    registry_.Enum<Mode>("Mode");
    registry_.Class<Component, Object>("Component").Property<bool>("enabled", &Component::enabled,
                                                                   &Component::set_enabled);
    // The property readOnlyLimit reads the same getter as limit but has no setter, which is what
    // makes it read-only. The label is registered as a field and must stay out of property lookup.
    registry_.Class<Gadget, Component>("Gadget")
        .Property<int64_t>("count", &Gadget::count, &Gadget::set_count)
        .Property<Mode>("mode", &Gadget::mode, &Gadget::set_mode)
        .Property<float>("limit", &Gadget::limit, &Gadget::set_limit)
        .Property<float>("readOnlyLimit", &Gadget::limit)
        .Field<std::string>("label");
  }
  Registry registry_;
  Engine engine_;
};

TEST_F(Reflection, BaseChainsAndLookupByExactName) {
  const Type& gadget = *registry_.Find("Gadget");
  const Type& component = *registry_.Find("Component");
  // Types are compared by address: the registry hands out one record per type, so a copy would
  // break these checks.
  EXPECT_EQ(gadget.base(), &component);
  EXPECT_EQ(component.base(), &registry_.ObjectType());
  EXPECT_TRUE(gadget.IsSubclassOf(registry_.ObjectType()));
  // The relation is strict: no type is a subclass of itself, not even the root. A value type such
  // as float does not have the root in its chain at all.
  EXPECT_FALSE(gadget.IsSubclassOf(gadget));
  EXPECT_FALSE(registry_.ObjectType().IsSubclassOf(registry_.ObjectType()));
  EXPECT_FALSE(registry_.TypeOf<float>()->IsSubclassOf(registry_.ObjectType()));

  ASSERT_NE(gadget.GetProperty("enabled"), nullptr);  // inherited
  EXPECT_EQ(&gadget.GetProperty("enabled")->declaringType(), &component);
  EXPECT_NE(gadget.GetProperty("name"), nullptr);  // from Object
  // Lookup is case sensitive, so "Enabled" does not find "enabled".
  EXPECT_EQ(gadget.GetProperty("Enabled"), nullptr);
  EXPECT_EQ(gadget.GetProperty("label"), nullptr);  // a field
  ASSERT_NE(gadget.GetField("label"), nullptr);
  EXPECT_EQ(gadget.GetField("label")->type, registry_.TypeOf<std::string>());
  EXPECT_EQ(&gadget.GetProperty("count")->propertyType(), registry_.TypeOf<int64_t>());
  EXPECT_TRUE(gadget.GetProperty("mode")->propertyType().isEnum());
  // A handle to a class and a plain pointer to it both lead to the record of the class itself, so
  // a property of either kind has the class as its type.
  EXPECT_EQ(registry_.TypeOf<Handle<Gadget>>(), &gadget);
  EXPECT_EQ(registry_.TypeOf<Gadget*>(), &gadget);
}

TEST_F(Reflection, RuntimeTypeOfUnregisteredClassesIsTheirDeepestRegisteredBase) {
  GameObject* o = engine_.CreateGameObject("o");
  EXPECT_EQ(registry_.RuntimeType(*o->AddComponent<Gadget>()).name(), "Gadget");
  EXPECT_EQ(registry_.RuntimeType(*o->AddComponent<SubGadget>()).name(), "Gadget");
  // This registry does not know the transform's class or GameObject. The search climbs to
  // Component for the first and all the way to Object for the second.
  EXPECT_EQ(registry_.RuntimeType(*o->transform()).name(), "Component");
  EXPECT_EQ(registry_.RuntimeType(*o).name(), "Object");
}

TEST_F(Reflection, BoxedConversionsAndTheirErrors) {
  GameObject* o = engine_.CreateGameObject("o");
  auto* g = o->AddComponent<Gadget>();
  const Type& gadget = *registry_.Find("Gadget");
  const Property& count = *gadget.GetProperty("count");
  const Property& mode = *gadget.GetProperty("mode");
  const Property& limit = *gadget.GetProperty("limit");

  // 2 to the power of 40 does not fit in 32 bits, so a value squeezed through an int on the way in
  // or out would come back changed.
  count.SetValue(*g, int64_t{1} << 40);
  EXPECT_EQ(g->count_, int64_t{1} << 40);
  EXPECT_EQ(std::get<int64_t>(count.GetValue(*g)), int64_t{1} << 40);
  EXPECT_EQ(std::get<int64_t>(mode.GetValue(*g)), 1);
  // Nothing gives the zero value of a value type.
  count.SetValue(*g, std::monostate{});
  mode.SetValue(*g, std::monostate{});
  EXPECT_EQ(g->count_, 0);
  EXPECT_EQ(g->mode_, Mode::Off);

  // Written as try and catch because the message text matters as well as the type. FAIL is reached
  // if nothing is thrown; it reports the failure and leaves the test.
  try {
    count.SetValue(*g, int32_t{5});
    FAIL() << "an int set a long";
  } catch (const ReflectionError& e) {
    EXPECT_STREQ(e.what(), "Object of type 'int' cannot be converted to type 'long'.");
  }
  // Still the zero from the empty value set above: a failed conversion must not reach the setter.
  EXPECT_EQ(g->count_, 0);
  // Conversions are exact in both directions of size: an int does not widen to a long, and a
  // double does not narrow to a float, even for 2.0.
  EXPECT_THROW(limit.SetValue(*g, 2.0), ReflectionError);  // double is not float
  try {
    gadget.GetProperty("readOnlyLimit")->SetValue(*g, 2.0f);
    FAIL() << "a read-only property was set";
  } catch (const ReflectionError& e) {
    EXPECT_STREQ(e.what(), "Property set method not found.");
  }
  // The setter's own error comes through as it is.
  EXPECT_THROW(limit.SetValue(*g, -1.0f), std::invalid_argument);
  // Still the initial 1, after a wrong type and a value the setter refused.
  EXPECT_EQ(g->limit_, 1);
  // A target of another class.
  EXPECT_THROW(limit.SetValue(*o->transform(), 2.0f), ReflectionError);
}

TEST(EngineReflection, RegisteredEnginePropertiesOnLiveObjects) {
  Engine engine;
  // The shared registry, where the engine's own classes are already registered; nothing is added
  // here.
  const Registry& r = Registry::Instance();
  GameObject* o = engine.CreateGameObject("o");
  auto* camera = o->AddComponent<Camera>();
  auto* sprite_renderer = o->AddComponent<SpriteRenderer>();
  GameObject* ui = engine.CreateGameObject("ui");
  ui->AddComponent<RectTransform>();
  auto* text = ui->AddComponent<ui::Text>();
  // The test owns both assets, and the renderer is given a handle to the sprite. The texture
  // serves as an object of the wrong class for the sprite property.
  auto texture = std::make_unique<Texture2D>("tex", Image::Blank(2, 2));
  auto sprite = std::make_unique<Sprite>("s", nullptr, SpriteRect{}, Vector2{}, 100);

  // Finds the property through the target's runtime type, as a caller holding just an Object
  // would. ASSERT_NE returns from this lambda alone: an unknown name is reported and never
  // dereferenced, and the test then goes on to its next line.
  auto set = [&](Object& target, const char* name, const Value& v) {
    const Property* p = r.RuntimeType(target).GetProperty(name);
    ASSERT_NE(p, nullptr) << name;
    p->SetValue(target, v);
  };
  set(*o->transform(), "localPosition", Vector3{1, 2, 3});
  EXPECT_EQ(o->transform()->localPosition().z, 3);
  set(*camera, "rect", Rect2D{0, 0, 0.5f, 1});
  EXPECT_EQ(camera->rect().width, 0.5f);
  set(*camera, "orthographicSize", 7.5f);
  EXPECT_EQ(camera->orthographicSize(), 7.5f);
  set(*sprite_renderer, "color", Color{1, 0, 0, 1});
  EXPECT_EQ(sprite_renderer->color().g, 0);
  set(*sprite_renderer, "sprite", Handle<Object>(sprite.get()));
  EXPECT_EQ(sprite_renderer->sprite(), sprite.get());
  set(*sprite_renderer, "enabled", false);
  EXPECT_FALSE(sprite_renderer->enabled());
  set(*text, "text", std::string("hello"));
  EXPECT_EQ(text->text(), "hello");
  set(*text, "color", Color{0, 1, 0, 1});
  EXPECT_EQ(text->color().g, 1);
  set(*o, "name", std::string("renamed"));
  EXPECT_EQ(o->name(), "renamed");

  // The property and TypeOf must agree on one record, hence the comparison of addresses.
  EXPECT_EQ(&r.RuntimeType(*text).GetProperty("alignment")->propertyType(), r.TypeOf<TextAnchor>());
  EXPECT_TRUE(r.TypeOf<TextAnchor>()->isEnum());
  // An object of the wrong class, a read-only property.
  EXPECT_THROW(set(*sprite_renderer, "sprite", Handle<Object>(texture.get())), ReflectionError);
  // The refused texture must not have cleared or replaced the sprite set earlier.
  EXPECT_EQ(sprite_renderer->sprite(), sprite.get());
  EXPECT_THROW(set(*o, "activeSelf", false), ReflectionError);
  EXPECT_THROW(set(*ui->GetComponent<RectTransform>(), "rect", Rect2D{}), ReflectionError);
  // The read-only error has to come before any change, so the object is still active.
  EXPECT_TRUE(o->activeSelf());
  // An absent reference clears an object property.
  set(*sprite_renderer, "sprite", Handle<Object>());
  EXPECT_EQ(sprite_renderer->sprite(), nullptr);
}

}  // namespace
}  // namespace engine::reflection
