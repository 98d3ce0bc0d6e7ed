// Lua classes made from class descriptions: properties (inherited, read-only, hidden, static),
// values that do not fit, methods with one signature, and plain classes held by shared_ptr.
#include "platform/lua/described.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/engine.h"
#include "platform/lua/luart.h"
#include "platform/lua/lua_test_support.h"

namespace {

using luart_test::ErrorOf;
using luart_test::Eval;

// Each member takes a different route through the binding: a plain property, one scripts may only
// read, one hidden from them, a handle to another object, a static and a method.
class Lamp : public engine::Component {
 public:
  float brightness = 1;
  int uses = 0;
  bool secret = false;
  engine::Handle<Lamp> twin;
  static inline float voltage = 230;
  // Only a true argument counts, so uses tells how many calls really got through with true.
  void Switch(bool on) { uses += on ? 1 : 0; }
};
class Spot : public Lamp {
 public:
  engine::Vector3 aim;
};
// Not a component and described without a base; scripts hold it through a shared_ptr.
struct Reading {
  float lux = 0;
};

class DescribedLua : public ::testing::Test {
 protected:
  // The table is filled before it is bound, and the classes are bound before objects of them are
  // pushed.
  DescribedLua() {
    table_.Describe<engine::Component>("Component");
    table_.Describe<Lamp, engine::Component>("Lamp")
        .Property<&Lamp::brightness, &Lamp::brightness>("brightness")
        .Property<&Lamp::uses, &Lamp::uses>("uses", engine::kScriptReadOnly)
        .Property<&Lamp::secret, &Lamp::secret>("secret", engine::kNoScript)
        .Property<&Lamp::twin, &Lamp::twin>("twin")
        .StaticProperty<&Lamp::voltage, &Lamp::voltage>("voltage")
        .Method<&Lamp::Switch>("Switch");
    table_.Describe<Spot, Lamp>("Spot").Property<&Spot::aim, &Spot::aim>("aim");
    table_.Describe<Reading>("Reading").ScriptModule("Test").Property<&Reading::lux>("lux");
    luart::BindDescribedClasses(state_, table_, "engine");
    // Bound once per module name: Reading names Test as its module, the others are reached under
    // engine.
    luart::BindDescribedClasses(state_, table_, "Test");
    object_ = engine_.CreateGameObject("o");
    spot_ = object_->AddComponent<Spot>();
    lamp_ = object_->AddComponent<Lamp>();
    // Pushed as a plain Object pointer, yet scripts still reach aim, so the class comes from the
    // object and not from the pointer's type.
    luart::Push(state_.L(), static_cast<engine::Object*>(spot_));
    lua_setglobal(state_.L(), "spot");
    luart::Push(state_.L(), static_cast<engine::Object*>(lamp_));
    lua_setglobal(state_.L(), "lamp");
  }

  // Members are destroyed in reverse order, so the Lua state goes before the table and the engine.
  engine::Engine engine_;
  engine::ClassTable table_;
  luart::LuaState state_;
  engine::GameObject* object_ = nullptr;
  Spot* spot_ = nullptr;
  Lamp* lamp_ = nullptr;
};

TEST_F(DescribedLua, PropertiesReadAndWriteAlongTheBaseChain) {
  state_.DoString("spot.brightness = '0.5'; spot.aim = engine.Vector3.New(1, 2, 3); spot.twin = lamp");
  EXPECT_EQ(spot_->brightness, 0.5f);  // a numeric string, as for any number property
  EXPECT_EQ(spot_->aim.z, 3);
  EXPECT_EQ(spot_->twin.get(), lamp_);
  EXPECT_EQ(Eval(state_, "spot.twin == lamp"), "true");
  EXPECT_EQ(Eval(state_, "spot.secret"), "nil");
  state_.DoString("engine.Lamp.voltage = 110");
  EXPECT_EQ(Lamp::voltage, 110);
  EXPECT_EQ(Eval(state_, "engine.Spot.voltage"), "110");
  // The static outlives the fixture, so its starting value is put back for later tests.
  Lamp::voltage = 230;
  spot_->uses = 4;
  EXPECT_EQ(Eval(state_, "spot.uses"), "4");
}

TEST_F(DescribedLua, WhatDoesNotFitRaisesTheRuntimesTexts) {
  EXPECT_EQ(ErrorOf(state_, "spot.uses = 1"), "property engine.Lamp.uses is read-only");
  // Reading a hidden property gives nil, but writing it raises. The text names the object's own
  // class, Spot, while the read-only text names Lamp, which declares the property.
  EXPECT_EQ(ErrorOf(state_, "spot.secret = true"), "field or property secret does not exist in engine.Spot");
  EXPECT_NE(ErrorOf(state_, "spot.brightness = {}").find("invalid value for property brightness: number expected, got table"),
            std::string::npos);
  EXPECT_NE(ErrorOf(state_, "lamp.twin = spot.aim").find("invalid value for property twin"),
            std::string::npos);
  EXPECT_EQ(ErrorOf(state_, "spot:Switch()"), "invalid arguments to method: engine.Lamp.Switch");
  EXPECT_EQ(ErrorOf(state_, "spot:Switch(true, 1)"), "invalid arguments to method: engine.Lamp.Switch");
  state_.DoString("spot:Switch(true); engine.Lamp.Switch(spot, true)");
  // One from the colon call and one from the dot call; the two rejected calls added nothing.
  EXPECT_EQ(spot_->uses, 2);
  // The Lua global still refers to the destroyed object, and indexing it now fails as on nil.
  // spot_ must not be used after this.
  engine::DestroyImmediate(spot_);
  EXPECT_EQ(ErrorOf(state_, "return spot.brightness"), "attempt to index brightness on a nil value");
}

TEST_F(DescribedLua, PlainClassesAreHeldByScripts) {
  auto reading = std::make_shared<Reading>();
  reading->lux = 3;
  luart::Push(state_.L(), reading);
  lua_setglobal(state_.L(), "reading");
  EXPECT_EQ(Eval(state_, "reading.lux"), "3");
  EXPECT_EQ(Eval(state_, "reading"), "Test.Reading");
  // Its description gives a getter and no setter, which makes it read-only without the flag.
  EXPECT_EQ(ErrorOf(state_, "reading.lux = 1"), "property Test.Reading.lux is read-only");
}

}  // namespace
