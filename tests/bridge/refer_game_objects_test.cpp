// The named object reference table: lookups by index and by name, the lazy scan, duplicates.
#include "bridge/refer_game_objects.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "bridge/bridge_classes.h"
#include "bridge/bridge_support.h"
#include "platform/engine/base/log.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_reader.h"
#include "platform/lua/luart.h"

namespace AppFramework {
namespace {

// names a, b, a, c and monos X, Y, Z (one object fewer than names) on an object named Panel.
class ReferGameObjectsTest : public ::testing::Test {
 protected:
  ReferGameObjectsTest() {
    refer = engine::CreateGameObject("Panel")->AddComponent<ReferGameObjects>();
    x = engine::CreateGameObject("X");
    y = engine::CreateGameObject("Y");
    z = engine::CreateGameObject("Z");
    refer->names = {"a", "b", "a", "c"};
    refer->monos = {x, y, z};
  }
  size_t Duplicates() const { return log.Count(engine::LogLevel::Error); }

  // This member shares its name with the namespace; engine:: still finds the namespace, because
  // lookup in front of :: ignores variables. The engine exists before the constructor body creates
  // the objects.
  engine::Engine engine;
  engine::LogCapture log;
  ReferGameObjects* refer;
  engine::GameObject *x, *y, *z;
};

// Get scans on from search_index only as far as the first match: "a" stops after entry 0 and "b"
// after entry 1. "c" passes the second a at entry 2, logs it and maps a to Z. The answer for a
// therefore changes from X to Z once the scan has gone past the duplicate.
TEST_F(ReferGameObjectsTest, NamesResolveLazilyAndTheLaterDuplicateWins) {
  EXPECT_EQ(refer->Get("a"), x);
  EXPECT_EQ(refer->search_index, 1);
  EXPECT_EQ(refer->Get("b"), y);
  EXPECT_EQ(refer->search_index, 2);
  EXPECT_EQ(Duplicates(), 0u);

  EXPECT_EQ(refer->Get("c"), nullptr);  // index 3 lies beyond monos
  EXPECT_EQ(refer->search_index, 4);
  ASSERT_EQ(Duplicates(), 1u);
  EXPECT_EQ(log.Texts(engine::LogLevel::Error)[0], "Panel的RefGameObject name-->a重复了！");
  // c is in the map although it has no object, so a, b and c make three.
  EXPECT_EQ(refer->name2mono_map.size(), 3u);

  EXPECT_EQ(refer->Get("a"), z);
  EXPECT_EQ(refer->Get("nowhere"), nullptr);  // no scan left
  EXPECT_EQ(refer->search_index, 4);
  EXPECT_EQ(Duplicates(), 1u);
}

TEST_F(ReferGameObjectsTest, IndicesAndSet) {
  // Length counts the 3 monos, not the 4 names.
  EXPECT_EQ(refer->Length(), 3);
  EXPECT_EQ(std::as_const(*refer).Get(0), x);
  EXPECT_EQ(refer->Get(2), z);
  EXPECT_EQ(refer->Get(3), nullptr);
  EXPECT_EQ(refer->Get(-1), nullptr);

  engine::GameObject* w = engine::CreateGameObject("W");
  auto* fresh = engine::CreateGameObject("Fresh")->AddComponent<ReferGameObjects>();
  fresh->names = refer->names;
  fresh->monos = refer->monos;
  fresh->Set(0, "q", w);  // not scanned yet: the scan finds it under its new name
  EXPECT_EQ(fresh->Get("q"), w);

  EXPECT_EQ(refer->Get("a"), x);
  refer->Set(0, "q", w);  // entry 0 was scanned already: the map keeps a -> X
  EXPECT_EQ(std::as_const(*refer).Get(0), w);
  EXPECT_EQ(refer->Get("a"), x);
  EXPECT_EQ(refer->Get("q"), nullptr);
  refer->Set(3, "d", w);  // beyond monos: nothing
  EXPECT_EQ(refer->names[3], "c");
}

// The first call scans entry 0, finds the dead X and gives null. The second finds the mapped
// object gone and goes on from entry 1 to the a at entry 2, logging the duplicate on the way.
TEST_F(ReferGameObjectsTest, AMappedObjectThatWasDestroyedIsLookedForAgain) {
  engine::DestroyImmediate(x);
  EXPECT_EQ(refer->Get("a"), nullptr);  // X as the scan found it: gone
  EXPECT_EQ(refer->search_index, 1);
  EXPECT_EQ(refer->Get("a"), z);        // scans on: the later entry named a
  EXPECT_EQ(Duplicates(), 1u);
  engine::DestroyImmediate(z);
  EXPECT_EQ(refer->Get("a"), nullptr);  // nothing later is named a
}

TEST_F(ReferGameObjectsTest, ScriptsChooseTheFormByLuaType) {
  luart::LuaState state;
  bridge_test::BindBridgeClasses(state);
  state.GetTable("_G").Set("r", refer);
  // A Lua number selects the lookup by index and a string the lookup by name, so 0 and "0" differ;
  // a table fits neither and raises an error. Get counts from 0 while monos, seen as a Lua list,
  // counts from 1, and both give X here. Get("0") matches no name and scans to the end, which
  // fills name2mono_map before b is read from it.
  auto results = state.DoString(R"(
    local ok, err = pcall(r.Get, r, {})
    return r:Get(0).name, tostring(r:Get("0")), r:Get("b").name, tostring(r:Get(3)), r.Length, #r.names,
           r.monos[1].name, r.name2mono_map.b.name, err)");
  ASSERT_EQ(results.size(), 9u);
  EXPECT_EQ(*results[0].AsString(), "X");
  EXPECT_EQ(*results[1].AsString(), "nil");  // a numeric text is a name
  EXPECT_EQ(*results[2].AsString(), "Y");
  EXPECT_EQ(*results[3].AsString(), "nil");
  EXPECT_EQ(*results[4].AsNumber(), 3);
  EXPECT_EQ(*results[5].AsNumber(), 4);
  EXPECT_EQ(*results[6].AsString(), "X");
  EXPECT_EQ(*results[7].AsString(), "Y");
  EXPECT_EQ(*results[8].AsString(), "invalid arguments to method: ReferGameObjects.Get");
}

TEST_F(ReferGameObjectsTest, SceneFilesWireNamesAndReferences) {
  engine::ComponentRegistry registry;
  registry.RegisterDescribed(BridgeClasses());
  // The references name Button, which the file lists only later as a child, so they have to be
  // resolved once the objects exist. A ref alone gives the game object; with a component key it
  // gives that component.
  auto objects = engine::SceneReader(registry).Build(nlohmann::json::parse(R"({"objects": [
      {"name": "Root", "components": [{"type": "ReferGameObjects", "fields": {
          "names": ["button", "label", "none"],
          "monos": [{"ref": "/Root/Button"}, {"ref": "/Root/Button", "component": "Transform"}, null]}},
          {"type": "RendererShadowToggle", "fields": {"castShadows": true}}],
       "children": [{"name": "Button"}]}]})"),
                                                     "test");
  auto* r = objects[0]->GetComponent<ReferGameObjects>();
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->Get("button")->TypeName(), "GameObject");
  EXPECT_EQ(r->Get("label")->TypeName(), "Transform");
  EXPECT_EQ(r->Get("none"), nullptr);
  EXPECT_TRUE(objects[0]->GetComponent<RendererShadowToggle>()->castShadows);
  // A reference to a path that does not exist fails the whole build instead of leaving a null
  // entry.
  EXPECT_THROW(engine::SceneReader(registry).Build(nlohmann::json::parse(R"({"objects": [{"name": "R",
      "components": [{"type": "ReferGameObjects", "fields": {"monos": [{"ref": "/Missing"}]}}]}]})"),
                                                   "bad"),
               engine::SceneError);
}

}  // namespace
}  // namespace AppFramework
