// AtlasManager: answering the engine's sprite-atlas requests with a Lua function.
#include "resources/atlas_manager.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/assets/asset.h"
#include "platform/engine/assets/sprite_atlas.h"
#include "platform/engine/base/log.h"
#include "platform/engine/objects/engine.h"
#include "platform/lua/luart.h"

using AppFramework::AtlasManager;
using engine::SpriteAtlas;
using engine::SpriteAtlasManager;

namespace {

// Connects one Lua state, one real atlas and an AtlasManager component, so that a request raised
// on the engine side travels through a Lua function and back.
class AtlasManagerTest : public ::testing::Test {
 protected:
  AtlasManagerTest() {
    // The atlas becomes a Lua global so that function bodies in the tests can return it.
    luart::Push(lua_.L(), &atlas_);
    lua_setglobal(lua_.L(), "atlas");
    lua_.DoString("tags = {}");
  }
  luart::LuaFunction Function(const std::string& body) {
    // Each function records its tag before the body runs, so Tags() also counts requests whose
    // body fails.
    return lua_.DoString("return function(tag) tags[#tags + 1] = tag; " + body + " end")[0].AsFunction();
  }
  // Raises a request; the outer optional says whether `give` was called at all.
  std::optional<SpriteAtlas*> Raise(const std::string& tag) {
    std::optional<SpriteAtlas*> given;
    // The answer is written straight into the local, so only one given before RaiseAtlasRequested
    // returns is seen.
    SpriteAtlasManager::RaiseAtlasRequested(tag, [&](SpriteAtlas* a) { given = a; });
    return given;
  }
  std::string Tags() { return *lua_.DoString("return table.concat(tags, ',')")[0].AsString(); }

  // Destruction runs from the bottom up: the engine and its component go first, while the Lua
  // state that holds the callback is still open, and the atlas outlives the script global that
  // refers to it.
  SpriteAtlas atlas_{"UI", "ui", {}};
  engine::LogCapture log_;
  luart::LuaState lua_;
  engine::Engine engine_;
  AtlasManager* atlases_ = engine_.CreateGameObject("Atlases")->AddComponent<AtlasManager>();
};

TEST_F(AtlasManagerTest, AnswersEveryRequestWithTheFunctionsResult) {
  EXPECT_EQ(AtlasManager::Instanse(), atlases_);
  EXPECT_EQ(Raise("ui"), std::nullopt);  // no function: unanswered
  atlases_->set_atlasRequested_CallBack(Function("if tag == 'ui' then return atlas end"));
  EXPECT_EQ(Raise("ui"), std::optional<SpriteAtlas*>(&atlas_));
  EXPECT_EQ(Raise("other"), std::optional<SpriteAtlas*>(nullptr));  // nil hands over none
  EXPECT_EQ(Tags(), "ui,other");
  EXPECT_TRUE(atlases_->atlasRequested_CallBack().IsAlive());  // kept across requests
}

TEST_F(AtlasManagerTest, FailingFunctionLeavesTheRequestUnanswered) {
  struct Case {
    const char* body;
    const char* logged;
  };
  // A raised error and a result of the wrong type are treated alike: one exception is logged and
  // give is not called. Nil is different, being a valid answer that hands over a null atlas.
  for (const Case& c : {Case{"error('no atlas')", "no atlas"}, Case{"return 42", "got number"},
                        Case{"return {}", "got table"}}) {
    SCOPED_TRACE(c.body);
    atlases_->set_atlasRequested_CallBack(Function(c.body));
    // Cleared for each case, so the count of 1 belongs to this request alone.
    log_.Clear();
    EXPECT_EQ(Raise("ui"), std::nullopt);
    EXPECT_EQ(log_.Count(engine::LogLevel::Exception), 1u);
    EXPECT_TRUE(log_.Contains(engine::LogLevel::Exception, c.logged));
    EXPECT_EQ(lua_.LuaGetTop(), 0);  // the call was closed
  }
}

TEST_F(AtlasManagerTest, ReplacingAndRemovingReleaseTheHandle) {
  luart::LuaFunction first = Function("return atlas");
  luart::LuaFunction second = Function("return nil");
  atlases_->set_atlasRequested_CallBack(first);
  atlases_->set_atlasRequested_CallBack(second);
  // The test still holds its own copy of first, yet it reads dead: releasing through the component
  // ends the handle for its copies too.
  EXPECT_FALSE(first.IsAlive());  // released before the second was stored
  EXPECT_TRUE(second.IsAlive());
  // Since setting a function releases the old one first, setting the stored one again would kill
  // it unless the setter recognizes it.
  atlases_->set_atlasRequested_CallBack(second);  // the very same handle: kept
  EXPECT_TRUE(second.IsAlive());
  EXPECT_EQ(Raise("ui"), std::optional<SpriteAtlas*>(nullptr));

  atlases_->removeAtlasRequested_CallBack();
  atlases_->removeAtlasRequested_CallBack();  // harmless
  EXPECT_FALSE(second.IsAlive());
  EXPECT_EQ(Raise("ui"), std::nullopt);
}

TEST_F(AtlasManagerTest, DestructionReleasesUnsubscribesAndInstanseReadsNull) {
  // Counted while the component is subscribed, so its destruction has to bring the number down by
  // exactly one.
  const size_t handlers = SpriteAtlasManager::atlasRequestedHandlerCount();
  luart::LuaFunction fn = Function("return atlas");
  atlases_->set_atlasRequested_CallBack(fn);
  // Destroying the game object takes the component with it, so atlases_ must not be used after
  // this line.
  engine::DestroyImmediate(atlases_->gameObject());
  EXPECT_FALSE(fn.IsAlive());
  EXPECT_EQ(SpriteAtlasManager::atlasRequestedHandlerCount(), handlers - 1);
  EXPECT_EQ(AtlasManager::Instanse(), nullptr);  // never cleared, but it does not dangle
  EXPECT_EQ(Raise("ui"), std::nullopt);
}

}  // namespace
