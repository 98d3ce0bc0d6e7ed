// Copies of scene objects: the subtree, placement, copied and left-out components, waking.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/engine/assets/web_texture.h"
#include "platform/engine/base/log.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/object_copy.h"
#include "platform/engine/rendering/renderer.h"

namespace {

using engine::GameObject;
using engine::Quaternion;
using engine::Vector3;

// Shared by all Counter components of the process, copies included, since Clone offers no way to
// hand in a journal. It outlives a single test, so the fixture clears it.
std::vector<std::string>& Events() {
  static std::vector<std::string> events;
  return events;
}

// A copyable component that records its wake-up with the value it was copied with.
struct Counter : engine::Component {
  int value = 0;
  // Has to be spelled out: declaring the copy constructor suppresses the implicit default one,
  // which AddComponent without arguments needs.
  Counter() = default;
  Counter(const Counter&) = default;
  std::unique_ptr<engine::Component> Clone() const override { return std::make_unique<Counter>(*this); }
  void Awake() override {
    // An entry reads name, value, number of children. "Coin(Clone):7:2" thus shows that the name,
    // the copied value and both children were in place before Awake ran.
    Events().push_back(gameObject()->name() + ":" + std::to_string(value) + ":" +
                       std::to_string(transform()->childCount()));
  }
};
// Does not override Clone, which is what makes Instantiate leave it out of the copy and log a
// warning with its class name.
struct NotCopied : engine::Component {};

class ObjectCopy : public ::testing::Test {
 protected:
  ObjectCopy() { Events().clear(); }
  engine::Engine engine;
};

TEST_F(ObjectCopy, CopiesTheSubtreeWithComponentsAndWakesItWhole) {
  GameObject* item = engine::CreateGameObject("Coin");
  item->set_tag("Pickup");
  item->transform()->set_position({1, 2, 3});
  item->transform()->set_rotation(Quaternion::Euler(0, 0, 45));
  item->transform()->set_localScale({2, 2, 1});
  // Awake has already run inside AddComponent, when value was still 0. Such entries of the
  // originals are cleared before the copy is made.
  item->AddComponent<Counter>()->value = 7;
  item->AddComponent<NotCopied>();
  GameObject* glow = engine::CreateGameObject("Glow", item);
  glow->transform()->set_localPosition({0, 1, 0});
  glow->AddComponent<Counter>()->value = 3;
  GameObject* hidden = engine::CreateGameObject("Hidden", item);
  hidden->SetActive(false);
  Events().clear();

  engine::LogCapture log;
  GameObject* copy = engine::Instantiate(item);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "Coin(Clone)");
  EXPECT_EQ(copy->tag(), "Pickup");
  EXPECT_EQ(copy->transform()->parent(), nullptr);
  EXPECT_LT((copy->transform()->position() - Vector3{1, 2, 3}).magnitude(), 1e-5f);
  EXPECT_EQ(copy->transform()->localScale(), Vector3(2, 2, 1));
  ASSERT_EQ(copy->transform()->childCount(), 2);
  GameObject* glow_copy = copy->transform()->GetChild(0)->gameObject();
  // Only the top object of the copy gets the "(Clone)" suffix; children keep their names.
  EXPECT_EQ(glow_copy->name(), "Glow");
  EXPECT_EQ(glow_copy->transform()->localPosition(), Vector3(0, 1, 0));
  EXPECT_FALSE(copy->transform()->GetChild(1)->gameObject()->activeSelf());
  ASSERT_NE(copy->GetComponent<Counter>(), nullptr);
  EXPECT_EQ(copy->GetComponent<Counter>()->value, 7);
  EXPECT_EQ(copy->GetComponent<NotCopied>(), nullptr);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, "NotCopied"));
  // Woken once built: parents first, children already in place.
  EXPECT_EQ(Events(), (std::vector<std::string>{"Coin(Clone):7:2", "Glow:3:0"}));
  // The original is untouched.
  EXPECT_EQ(item->transform()->childCount(), 2);
  EXPECT_EQ(item->name(), "Coin");
}

TEST_F(ObjectCopy, UnderAParentWithLocalOrWorldPlacement) {
  GameObject* holder = engine::CreateGameObject("Holder");
  holder->transform()->set_position({10, 0, 0});
  GameObject* item = engine::CreateGameObject("Item");
  item->transform()->set_position({1, 1, 0});
  GameObject* local = engine::Instantiate(item, holder);
  EXPECT_EQ(local->transform()->parent(), holder->transform());
  // By default the local position (1, 1, 0) is kept and now counts from the holder at x = 10,
  // which gives 11 in the world.
  EXPECT_LT((local->transform()->position() - Vector3{11, 1, 0}).magnitude(), 1e-5f);
  // With true the copy keeps its place in the world, so the holder's offset must not show in its
  // position.
  GameObject* world = engine::Instantiate(item, holder, true);
  EXPECT_LT((world->transform()->position() - Vector3{1, 1, 0}).magnitude(), 1e-5f);
}

TEST_F(ObjectCopy, AnInactiveOriginalGivesAnInactiveCopyThatWakesWhenActivated) {
  GameObject* item = engine::CreateGameObject("Item");
  item->AddComponent<Counter>()->value = 1;
  item->SetActive(false);
  Events().clear();
  GameObject* copy = engine::Instantiate(item);
  EXPECT_FALSE(copy->activeSelf());
  EXPECT_TRUE(Events().empty());
  copy->SetActive(true);
  // The inactive copy kept the value 1 without waking, and Awake comes only with this first
  // activation.
  EXPECT_EQ(Events(), std::vector<std::string>{"Item(Clone):1:0"});
}

TEST_F(ObjectCopy, DestroyedOriginalOrParentGivesNothing) {
  engine::LogCapture log;
  EXPECT_EQ(engine::Instantiate(nullptr), nullptr);
  GameObject* item = engine::CreateGameObject("Item");
  GameObject* parent = engine::CreateGameObject("Parent");
  engine::Destroy(parent);
  // The parent is merely marked for destruction and still exists, yet it is already refused.
  // Otherwise the new copy would vanish with it at the end of the frame.
  EXPECT_EQ(engine::Instantiate(item, parent), nullptr);
  engine::Handle<GameObject> gone(item);
  engine::DestroyImmediate(item);
  EXPECT_EQ(engine::Instantiate(gone.get()), nullptr);
  // One error for each refused call: the null original, the doomed parent and the destroyed
  // original.
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 3u);
  EXPECT_EQ(engine.RootObjects().size(), 1u);  // only the parent, gone at the end of the frame
}

TEST_F(ObjectCopy, AnAdoptedSpriteOutlivesTheOriginal) {
  engine::Image picture;
  picture.width = 2;
  picture.height = 2;
  // Two by two pixels with four bytes each make 16 bytes.
  picture.rgba.assign(16, 255);
  GameObject* item = engine::CreateGameObject("Item");
  auto* renderer = item->AddComponent<engine::SpriteRenderer>();
  renderer->AdoptSprite(engine::MakeOwnedSprite(std::make_unique<engine::Texture2D>("dot", picture), {0.5f, 0.5f}));
  renderer->set_color(engine::Color::Red());
  GameObject* copy = engine::Instantiate(item);
  // The original goes before the copy's sprite is looked at. If the copy merely pointed at
  // something owned by the original, the checks below would read freed memory.
  engine::DestroyImmediate(item);
  auto* copied = copy->GetComponent<engine::SpriteRenderer>();
  ASSERT_NE(copied, nullptr);
  ASSERT_NE(copied->sprite(), nullptr);
  EXPECT_EQ(copied->sprite()->texture()->width(), 2);
  EXPECT_EQ(copied->color(), engine::Color::Red());
}

}  // namespace
