// ResourceManager's asynchronous queue: one bundle load per queue, dependencies first,
// answers in arrival order, and the registry changing under loads and callbacks.
#include "resources/resource_manager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/assets/asset_bundle.h"
#include "platform/engine/base/log.h"
#include "platform/engine/base/text_resources.h"
#include "platform/engine/objects/engine.h"
#include "platform/lua/luart.h"
#include "resource_manager_support.h"
#include "resources/resource_manager_lua.h"
#include "resources/util.h"

using AppFramework::ResourceManager;
using engine::AssetBundle;
using engine::LogLevel;

namespace {

using Names = std::vector<std::string>;

// Part of the engine's message when a bundle is loaded a second time while its first copy is still
// in. Its absence from the log shows that the file was loaded only once.
constexpr const char* kRefused = "can't be loaded because another AssetBundle";

// What one answer carried: its label and the names of the assets ("<null>" for none).
struct Answer {
  std::string label;
  Names assets;
  // Lets EXPECT_EQ compare whole answer lists, so a wrong order, a missing answer and a surplus
  // one all fail the same check.
  bool operator==(const Answer&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Answer. Failures then show text such as first:[y,<null>,].
void PrintTo(const Answer& a, std::ostream* os) {
  *os << a.label << ":[";
  for (const auto& n : a.assets) *os << n << ",";
  *os << "]";
}

// Requests made in a test only queue work; the engine moves on when Frames steps it. Recorder
// callbacks append to answers_, so its order is the order in which the manager answered.
class AsyncTest : public resources_test::ResourceManagerFixture {
 protected:
  // A record appears as soon as a bundle is requested and holds no bundle while the load runs,
  // hence the two checks.
  bool Loaded(const std::string& stored) const {
    const auto* record = rm_->FindLoadedBundle(stored);
    return record && record->bundle;
  }
  // An engine-side callback that records its answer.
  ResourceManager::AssetsCallback Recorder(std::string label) {
    return [this, label](const ResourceManager::AssetList& assets) {
      Answer a{label, {}};
      // A null asset keeps its place in the list, so a name that wasn't found can be told from an
      // answer with no entries at all.
      for (engine::Asset* asset : assets) a.assets.push_back(asset ? asset->name() : "<null>");
      answers_.push_back(std::move(a));
    };
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine_.Step(1.0f / 60);
  }

  std::vector<Answer> answers_;
};

TEST_F(AsyncTest, RequestsOnOneBundleShareOneLoad) {
  WriteBundle("res/ui/a.ab.bytes", {{"x", "X"}, {"y", "Y"}});
  rm_->LoadAsset("ui/a", Names{"y", "none"}, Recorder("first"));
  rm_->LoadAsset("ui/a", "x", Recorder("second"));
  rm_->LoadAsset("ui/a", Names{}, Recorder("third"));
  EXPECT_TRUE(answers_.empty());
  // The count rises when the request is made, not when the bundle arrives: three requests give 3
  // before any frame has run.
  EXPECT_EQ(Count("res/ui/a.ab.bytes"), 3);
  Frames(6);
  // Names are answered in the order asked, with a null for an unknown one, while an empty list of
  // names stands for all the assets of the bundle.
  EXPECT_EQ(answers_, (std::vector<Answer>{{"first", {"y", "<null>"}}, {"second", {"x"}}, {"third", {"x", "y"}}}));
  EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 1u);
  EXPECT_FALSE(log_.Contains(kRefused));
  EXPECT_TRUE(rm_->loadRequests().empty());
  // The entry itself stays in the map after the load; only its list is emptied.
  EXPECT_TRUE(rm_->waitingFor().at("res/ui/a.ab.bytes").empty());
}

TEST_F(AsyncTest, LoadedBundleAnswersAtOnceWhenNoAssetLoadIsNeeded) {
  WriteBundle("res/scenes/s.ab.bytes", {{"level", "{}"}}, {}, /*scene=*/true);
  WriteBundle("res/ui/a.ab.bytes", {{"x", "X"}});
  // The synchronous loads bring both bundles in first, so what is measured below is only the
  // answering. They also account for one of the two counts on ui/a at the end.
  ASSERT_TRUE(rm_->LoadAsset("scenes/s", Names{}));
  ASSERT_TRUE(rm_->LoadAsset("ui/a", Names{}));
  rm_->LoadAsset("scenes/s", Names{}, Recorder("scene"));
  EXPECT_EQ(answers_, (std::vector<Answer>{{"scene", {}}}));  // before LoadAsset returned
  rm_->LoadAsset("ui/a", "x", Recorder("named"));
  EXPECT_EQ(answers_.size(), 1u);  // the asset loads in a later frame
  Frames(1);
  EXPECT_EQ(answers_.back(), (Answer{"named", {"x"}}));
  EXPECT_EQ(Count("res/ui/a.ab.bytes"), 2);
}

TEST_F(AsyncTest, DependenciesLoadBeforeTheBundleIsServed) {
  // a needs b and c, b needs c; c exists only as a built-in resource, which takes a frame
  // longer than the files.
  SetManifest({{"res/a.ab.bytes", {"res/b.ab.bytes", "res/c.ab.bytes"}},
               {"res/b.ab.bytes", {"res/c.ab.bytes"}},
               {"res/c.ab.bytes", {}}});
  WriteBundle("res/a.ab.bytes", {{"a", "A"}});
  WriteBundle("res/b.ab.bytes", {{"b", "B"}});
  const auto c = Bundle("res/c.ab.bytes", {{"c", "C"}});
  // The built-in copy is registered without the .bytes ending that the stored name has.
  engine::TextResources::Register("res/c.ab", std::string(c.begin(), c.end()));

  bool deps_in = false;
  rm_->LoadAsset("a", Names{"a"}, [&](const ResourceManager::AssetList& assets) {
    // Looked up inside the callback, because checking after the frames would not show whether the
    // dependencies were in at the moment of the answer.
    deps_in = Loaded("res/b.ab.bytes") && Loaded("res/c.ab.bytes");
    answers_.push_back({"a", {assets.at(0)->name()}});
  });
  EXPECT_EQ(Count("res/a.ab.bytes"), 1);
  EXPECT_EQ(Count("res/b.ab.bytes"), 1);
  // Both a and b need c, yet one request for a counts it once.
  EXPECT_EQ(Count("res/c.ab.bytes"), 1);
  Frames(1);
  EXPECT_TRUE(Loaded("res/a.ab.bytes"));
  EXPECT_FALSE(Loaded("res/c.ab.bytes"));
  EXPECT_TRUE(answers_.empty());  // a is in, c is not yet
  // One frame brings in c, the next loads the asset from a.
  Frames(2);
  EXPECT_EQ(answers_, (std::vector<Answer>{{"a", {"a"}}}));
  EXPECT_TRUE(deps_in);
  // c stands before b because b needs it. Unloading a takes all three counts from 1 to 0 and
  // reports a first, then its dependencies in this same order.
  EXPECT_EQ(rm_->dependenciesOf().at("res/a.ab.bytes"), (Names{"res/c.ab.bytes", "res/b.ab.bytes"}));
  EXPECT_EQ(rm_->UnloadAssetBundleByName("a"), (Names{"res/a.ab.bytes", "res/c.ab.bytes", "res/b.ab.bytes"}));
}

TEST_F(AsyncTest, MissingBundleIsAnsweredEmptyAndLoggedOnce) {
  rm_->LoadAsset("ui/none", Names{"x"}, Recorder("first"));
  Frames(2);
  // A bundle that fails gives an empty list, not one null for each requested name.
  EXPECT_EQ(answers_, (std::vector<Answer>{{"first", {}}}));
  EXPECT_EQ(log_.Texts(LogLevel::Error), Names{"res/ui/none.ab.bytes->资源不存在"});
  rm_->LoadAsset("ui/none", Names{"x"}, Recorder("later"));
  EXPECT_EQ(answers_.back(), (Answer{"later", {}}));  // before LoadAsset returned
  EXPECT_EQ(log_.Count(LogLevel::Error), 1u);
  // Requests for a bundle that doesn't exist are counted like others, and its record stays. That
  // record is what lets the later request be answered without another load or a second error line.
  EXPECT_EQ(Count("res/ui/none.ab.bytes"), 2);
}

// The folders of the bundles confined in one frame are not looked at again in that frame; a
// later frame looks at them afresh.
TEST_F(AsyncTest, AFolderReplacedByALinkIsRefusedInTheNextFrame) {
  for (const char* b : {"a", "b", "c"}) WriteBundle(std::string("res/ui/") + b + ".ab.bytes", {{"t", b}});
  rm_->LoadAsset("ui/a", Names{"t"}, Recorder("a"));
  rm_->LoadAsset("ui/b", Names{"t"}, Recorder("b"));
  Frames(4);
  EXPECT_EQ(answers_, (std::vector<Answer>{{"a", {"t"}}, {"b", {"t"}}}));
  const std::string data = AppFramework::Util::DataPath();
  // The data path ends in a slash, so the folder moves to a sibling of the data folder. The link
  // then leads to the very same files: c could still be read through it, so its empty answer comes
  // from the refusal.
  std::filesystem::rename(data + "res/ui", data + "../ui-elsewhere");
  std::filesystem::create_directory_symlink(data + "../ui-elsewhere", data + "res/ui");
  rm_->LoadAsset("ui/c", Names{"t"}, Recorder("c"));
  Frames(4);
  EXPECT_EQ(answers_.back(), (Answer{"c", {}}));
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "the bundle name is refused"));
}

TEST_F(AsyncTest, CorruptBundleFileAnswersEmptyWithAnError) {
  auto bytes = Bundle("res/ui/bad.ab.bytes", {{"x", std::string(4096, 'x')}});
  // Cutting off 100 bytes leaves a file that is found but can't be loaded, which takes the error
  // path for a failed load and not the one for a missing resource.
  bytes.resize(bytes.size() - 100);
  WriteFile("res/ui/bad.ab.bytes", bytes);
  rm_->LoadAsset("ui/bad", Names{"x"}, Recorder("first"));
  rm_->LoadAsset("ui/bad", Names{}, Recorder("second"));
  Frames(3);
  EXPECT_EQ(answers_, (std::vector<Answer>{{"first", {}}, {"second", {}}}));
  EXPECT_TRUE(log_.Contains(LogLevel::Error, "res/ui/bad.ab.bytes->资源加载失败"));
  rm_->LoadAsset("ui/bad", Names{"x"}, Recorder("later"));
  EXPECT_EQ(answers_.back(), (Answer{"later", {}}));
  EXPECT_FALSE(rm_->LoadAsset("ui/bad", Names{"x"}));  // the synchronous path agrees
}

// Unloading by name drops the queued requests at once, whatever the count, while the file load
// itself runs on to its end. A bundle that arrives when no record wants it any more has to be
// unloaded, or it would stay in memory and block the next load of the same file.
TEST_F(AsyncTest, UnloadDuringTheLoadLeaksNothingAndDropsTheRequests) {
  WriteBundle("res/ui/a.ab.bytes", {{"x", "X"}});
  luart::LuaState lua;
  lua.DoString("called = 0");
  luart::LuaFunction fn = lua.DoString("return function() called = called + 1 end")[0].AsFunction();
  rm_->LoadAsset("ui/a", Names{"x"}, fn);
  rm_->LoadAsset("ui/a", "x", Recorder("dropped"));
  EXPECT_EQ(rm_->UnloadAssetBundleByName("ui/a"), Names{});  // count 2 -> 1: still loading
  EXPECT_FALSE(fn.IsAlive());                                 // released, not called
  // The count goes from 1 to 0, so the name is reported although the bundle has not arrived yet.
  EXPECT_EQ(rm_->UnloadAssetBundleByName("ui/a"), Names{"res/ui/a.ab.bytes"});
  Frames(3);
  EXPECT_TRUE(answers_.empty());
  EXPECT_EQ(lua.DoString("return called")[0].AsNumber(), 0);
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());  // the late bundle was unloaded

  // Needs a new file load, which would be refused if the late bundle were still in.
  rm_->LoadAsset("ui/a", "x", Recorder("again"));
  Frames(3);
  EXPECT_EQ(answers_, (std::vector<Answer>{{"again", {"x"}}}));
}

TEST_F(AsyncTest, RequestAfterUnloadIsServedByTheLoadInFlight) {
  WriteBundle("res/ui/a.ab.bytes", {{"x", "X"}});
  rm_->LoadAsset("ui/a", "x", Recorder("dropped"));
  rm_->UnloadAssetBundleByName("ui/a");
  // The unload took the count to 0, but the file load is still under way. This request takes that
  // load over and starts a new count at 1; the dropped request stays dropped.
  rm_->LoadAsset("ui/a", "x", Recorder("kept"));
  Frames(3);
  EXPECT_EQ(answers_, (std::vector<Answer>{{"kept", {"x"}}}));
  EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 1u);
  EXPECT_FALSE(log_.Contains(kRefused));  // one file load, not two
  EXPECT_EQ(Count("res/ui/a.ab.bytes"), 1);
}

TEST_F(AsyncTest, SynchronousLoadDuringTheLoadKeepsOneBundle) {
  WriteBundle("res/ui/a.ab.bytes", {{"x", "X"}});
  rm_->LoadAsset("ui/a", "x", Recorder("async"));
  // Returns its assets at once, without waiting for the load in flight. The queued request must
  // then be answered from the same bundle, with no second copy left over.
  auto sync = rm_->LoadAsset("ui/a", Names{"x"});
  ASSERT_TRUE(sync);
  // A handle turns false once its asset is destroyed, so it can tell later whether the bundle
  // behind it was replaced.
  const engine::Handle<engine::Asset> asset = sync->front();
  Frames(3);
  EXPECT_EQ(answers_, (std::vector<Answer>{{"async", {"x"}}}));
  EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 1u);
  EXPECT_TRUE(asset);  // the synchronous load's bundle stayed
  EXPECT_EQ(Count("res/ui/a.ab.bytes"), 2);
}

// Unloading everything clears the records but not the request queue, unlike an unload by name. The
// early request is therefore not answered by the load in flight, whose bundle is thrown away; it
// waits until another request starts a load and is then served ahead of it.
TEST_F(AsyncTest, UnloadEverythingKeepsQueuedRequestsForTheNextLoad) {
  WriteBundle("res/ui/a.ab.bytes", {{"x", "X"}});
  rm_->LoadAsset("ui/a", "x", Recorder("early"));
  rm_->UnloadAllLoadedAssetBundles();
  EXPECT_EQ(rm_->loadRequests().at("res/ui/a.ab.bytes").size(), 1u);
  Frames(3);
  EXPECT_TRUE(answers_.empty());
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());  // the late bundle was unloaded
  rm_->LoadAsset("ui/a", Names{}, Recorder("late"));
  Frames(3);
  EXPECT_EQ(answers_, (std::vector<Answer>{{"early", {"x"}}, {"late", {"x"}}}));
}

TEST_F(AsyncTest, UnloadDropsRequestsWaitingForDependenciesWhateverTheCount) {
  SetManifest({{"res/a.ab.bytes", {"res/b.ab.bytes"}}, {"res/b.ab.bytes", {}}});
  WriteBundle("res/a.ab.bytes", {{"a", "A"}});
  const auto b = Bundle("res/b.ab.bytes", {{"b", "B"}});
  engine::TextResources::Register("res/b.ab", std::string(b.begin(), b.end()));  // slower
  ASSERT_TRUE(rm_->LoadAsset("a", Names{"a"}));  // loads b too
  // Counts so far: a 1 and b 1 after the synchronous load, then b drops to 0 and leaves. The next
  // request raises a to 2 and starts b again at 1, so a is loaded but must wait for b.
  rm_->UnloadAssetBundleByName("b");              // b only: a still waits for b's load
  rm_->LoadAsset("a", "a", Recorder("waiting"));
  EXPECT_EQ(Count("res/a.ab.bytes"), 2);
  // a stays loaded (count 1); b's load in flight loses its only count.
  EXPECT_EQ(rm_->UnloadAssetBundleByName("a"), Names{"res/b.ab.bytes"});
  // The queue is emptied even though a still has a count of 1.
  EXPECT_TRUE(rm_->loadRequests().empty());
  Frames(4);
  EXPECT_TRUE(answers_.empty());
  EXPECT_EQ(Count("res/a.ab.bytes"), 1);
  EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 1u);  // b's late bundle went
}

TEST_F(AsyncTest, ListsRemadeWhileADependencyLoadsWaitForItOnce) {
  // a needs the slower b; a is unloaded and asked for again three times before b is in, so
  // b's load is waited for by a list made afresh each time: only the last one's request is
  // answered, once, and nothing waits afterwards.
  SetManifest({{"res/a.ab.bytes", {"res/b.ab.bytes"}}, {"res/b.ab.bytes", {}}});
  WriteBundle("res/a.ab.bytes", {{"a", "A"}});
  const auto b = Bundle("res/b.ab.bytes", {{"b", "B"}});
  engine::TextResources::Register("res/b.ab", std::string(b.begin(), b.end()));  // slower
  for (int round = 0; round < 3; ++round) {
    rm_->LoadAsset("a", "a", Recorder("dropped"));
    // A bundle waits for itself as well as for its dependencies, and it appears among those
    // waiting for it. One list is the reverse of the other, so both have to be kept in step.
    EXPECT_EQ(rm_->waitingFor().at("res/a.ab.bytes"), (Names{"res/a.ab.bytes", "res/b.ab.bytes"}));
    // Still two names in the third round: an entry left behind by an earlier round would show here
    // as a duplicate and later cause a second answer.
    EXPECT_EQ(rm_->waitedBy().at("res/b.ab.bytes"), (Names{"res/a.ab.bytes", "res/b.ab.bytes"}));
    EXPECT_EQ(rm_->UnloadAssetBundleByName("a"), (Names{"res/a.ab.bytes", "res/b.ab.bytes"}));
  }
  rm_->LoadAsset("a", "a", Recorder("kept"));
  Frames(1);
  // Once its own file is in, a is crossed off and only b holds the request back.
  EXPECT_EQ(rm_->waitingFor().at("res/a.ab.bytes"), Names{"res/b.ab.bytes"});  // a is in
  EXPECT_EQ(rm_->waitedBy().at("res/b.ab.bytes"), (Names{"res/a.ab.bytes", "res/b.ab.bytes"}));
  Frames(3);
  EXPECT_EQ(answers_, (std::vector<Answer>{{"kept", {"a"}}}));
  EXPECT_TRUE(rm_->waitingFor().at("res/a.ab.bytes").empty());
  EXPECT_TRUE(rm_->waitedBy().at("res/b.ab.bytes").empty());
  // The three dropped rounds each gave their count back, so only the last request counts.
  EXPECT_EQ(Count("res/a.ab.bytes"), 1);
  EXPECT_EQ(Count("res/b.ab.bytes"), 1);
  // All four requests were served by the loads already in flight.
  EXPECT_EQ(AssetBundle::GetAllLoadedAssetBundles().size(), 2u);  // one bundle each

  // Asked for again once everything is in: answered from the loaded bundles.
  rm_->LoadAsset("a", "a", Recorder("again"));
  Frames(2);
  EXPECT_EQ(answers_.back(), (Answer{"again", {"a"}}));
  EXPECT_EQ(answers_.size(), 2u);
  EXPECT_EQ(Count("res/a.ab.bytes"), 2);
  EXPECT_EQ(Count("res/b.ab.bytes"), 2);
}

// Frame 1 loads x for the first request, and the second request arrives between its two asset
// loads. Frame 2 loads y and answers the first, frame 3 loads y for the second. A request that
// comes in while a batch is being served must not be lost when that batch ends.
TEST_F(AsyncTest, RequestQueuedWhileAssetsLoadIsServedNext) {
  WriteBundle("res/ui/a.ab.bytes", {{"x", "X"}, {"y", "Y"}});
  ASSERT_TRUE(rm_->LoadAsset("ui/a", Names{}));
  rm_->LoadAsset("ui/a", Names{"x", "y"}, Recorder("first"));  // two asset loads, a frame each
  Frames(1);
  rm_->LoadAsset("ui/a", "y", Recorder("second"));
  Frames(2);
  EXPECT_EQ(answers_, (std::vector<Answer>{{"first", {"x", "y"}}, {"second", {"y"}}}));
}

TEST_F(AsyncTest, CallbackMayUnloadEverythingWhileTheWaitersAreTold) {
  // Three bundles wait for the missing m; the first one told clears every list.
  SetManifest({{"res/m.ab.bytes", {}}, {"res/p.ab.bytes", {"res/m.ab.bytes"}}, {"res/q.ab.bytes", {"res/m.ab.bytes"}}});
  // The callback empties the manager's lists while the manager is going through those waiting for
  // m, so a walk over the live list would go on in memory already freed.
  rm_->LoadAsset("m", Names{}, [&](const ResourceManager::AssetList&) {
    answers_.push_back({"m", {}});
    rm_->UnloadAllLoadedAssetBundles();
  });
  rm_->LoadAsset("p", Names{}, Recorder("p"));
  rm_->LoadAsset("q", Names{}, Recorder("q"));
  Frames(3);
  // Fatal, because front() on an empty vector is undefined.
  ASSERT_FALSE(answers_.empty());
  EXPECT_EQ(answers_.front(), (Answer{"m", {}}));
  // Whether p and q are still answered is left open; only a leftover waiter for m fails. The
  // emptiness check comes first because at() throws on a missing key.
  EXPECT_TRUE(rm_->waitedBy().empty() || rm_->waitedBy().at("res/m.ab.bytes").empty());
}

TEST_F(AsyncTest, DestroyingTheManagerDropsLoadsInFlight) {
  WriteBundle("res/ui/a.ab.bytes", {{"x", "X"}});
  luart::LuaState lua;
  luart::LuaFunction fn = lua.DoString("return function() end")[0].AsFunction();
  rm_->LoadAsset("ui/a", Names{"x"}, fn);
  // Takes effect at once, so nothing below goes through rm_. The Lua function must be released
  // without a call, and the load in flight must leave neither a bundle nor a running task.
  engine::DestroyImmediate(rm_->gameObject());
  EXPECT_FALSE(fn.IsAlive());
  Frames(3);
  EXPECT_TRUE(AssetBundle::GetAllLoadedAssetBundles().empty());
  EXPECT_EQ(engine_.runningTaskCount(), 0u);
}

// ---- Lua callbacks

class AsyncLuaTest : public AsyncTest {
 protected:
  AsyncLuaTest() {
    // The base fixture has already created the manager component, which the script then fetches as
    // a global. The functions in the tests write to the Lua table log, not to the captured engine
    // log in log_.
    AppFramework::BindResourceManager(lua_);
    lua_.DoString("rm = AppFramework.ResourceManager.Instanse; log = {}");
    WriteBundle("res/ui/a.ab.bytes", {{"x", "X"}, {"y", "Y"}});
    WriteBundle("res/ui/b.ab.bytes", {{"b", "B"}});
  }
  std::string Log() { return *lua_.DoString("return table.concat(log, ' ')")[0].AsString(); }
  luart::LuaState lua_;
};

// One script run inside a callback and its expected outcome. The name becomes part of the test's
// name, so it must be unique and made of letters, digits or underscores.
struct CallbackCase {
  const char* name;
  const char* first_callback;  // body of the first request's function; `list` is its answer
  const char* log;             // what the functions wrote, in order
  int a_count;                 // a's count afterwards (-1: no record)
};

class LuaCallbacks : public AsyncLuaTest, public ::testing::WithParamInterface<CallbackCase> {};

TEST_P(LuaCallbacks, MayLoadAndUnloadInsideTheCallback) {
  const CallbackCase& c = GetParam();
  // The case's code is pasted into the first function after its log line, so first:x is written
  // even when that code unloads the bundle. Both requests are queued before any frame runs, which
  // puts the count of a at 2 when the callback starts.
  lua_.DoString(std::string(R"(
    rm:LoadAsset("ui/a", {"x"}, function(list)
      log[#log + 1] = "first:" .. list[1].name
      )") + c.first_callback + R"(
    end)
    rm:LoadAsset("ui/a", {"y"}, function(list) log[#log + 1] = "second:" .. list[1].name end)
  )");
  Frames(6);
  EXPECT_EQ(Log(), c.log);
  EXPECT_EQ(Count("res/ui/a.ab.bytes"), c.a_count);
  EXPECT_TRUE(rm_->loadRequests().empty());
}

// Starting from a count of 2, one unload leaves 1 and the second request is still answered; two
// unloads reach 0, remove the record and drop it. In the last case the extra request raises the
// count to 3 and is served after the second one, while b comes last because its file has yet to be
// loaded.
INSTANTIATE_TEST_SUITE_P(
    Scripts, LuaCallbacks,
    ::testing::Values(
        CallbackCase{"UnloadOnceKeepsTheBundle", "rm:UnloadAssetBundleByName('ui/a')", "first:x second:y", 1},
        CallbackCase{"UnloadToZeroDropsTheRest",
                     "rm:UnloadAssetBundleByName('ui/a'); rm:UnloadAssetBundleByName('ui/a')", "first:x", -1},
        CallbackCase{"UnloadEverythingDropsTheRest", "rm:UnloadAllLoadedAssetBundles()", "first:x", -1},
        CallbackCase{"SynchronousLoadInside",
                     "log[#log + 1] = 'sync:' .. rm:LoadAsset('ui/b', {'b'})[1].name", "first:x sync:b second:y", 2},
        CallbackCase{"QueueingInside",
                     "rm:LoadAsset('ui/b', {'b'}, function(l) log[#log + 1] = 'b:' .. l[1].name end)"
                     "; rm:LoadAsset('ui/a', {}, function(l) log[#log + 1] = 'all:' .. #l end)",
                     "first:x second:y all:2 b:b", 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(AsyncLuaTest, NilCallbackFormsQueueWithoutAnyoneToAnswer) {
  lua_.DoString(R"(
    rm:LoadAsset("ui/a", "x", nil)
    rm:LoadAsset("ui/a", {"y"}, nil)
    rm:LoadAsset("ui/a", {}, function(l) log[#log + 1] = "all:" .. #l end)
  )");
  // A request without a callback is counted and queued like any other, so it too needs a matching
  // unload.
  EXPECT_EQ(Count("res/ui/a.ab.bytes"), 3);
  Frames(5);
  EXPECT_EQ(Log(), "all:2");
  EXPECT_TRUE(rm_->loadRequests().empty());
}

// The error is logged as an exception and doesn't reach the engine step. The second function,
// queued behind the failing one, is dropped without a call, yet the bundle stays loaded and the
// queue is usable again.
TEST_F(AsyncLuaTest, ErrorInACallbackEndsItsBatchAndReleasesTheRest) {
  lua_.DoString(R"(
    rm:LoadAsset("ui/a", {"x"}, function() error("boom") end)
    rm:LoadAsset("ui/a", {"y"}, function() log[#log + 1] = "second" end)
  )");
  Frames(4);
  EXPECT_EQ(Log(), "");
  EXPECT_TRUE(log_.Contains(LogLevel::Exception, "boom"));
  lua_.DoString(R"(rm:LoadAsset("ui/a", {"y"}, function(l) log[#log + 1] = "later:" .. l[1].name end))");
  Frames(2);
  EXPECT_EQ(Log(), "later:y");  // the manager goes on serving
}

}  // namespace
