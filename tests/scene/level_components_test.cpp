// Level components: the swim path's sampler and lengths, path lists, emitter defaults and
// InvokeDo, the map grid's point-to-cell table with hostile inputs, and what scripts see of
// MapGrids, PositionSign and SignInfo.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "scene/scene_lua_support.h"
#include "platform/engine/base/log.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/game_object.h"
#include "scene/fish_path.h"
#include "scene/level_marks.h"
#include "scene/map_grids.h"

namespace AppFramework {
namespace {

using engine::Vector3;
using FishPath::Path;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Adds up the lengths of segments from up to, but not including, to, where segment i joins samples
// i and i + 1. The loop reads s[to], so to can be at most s.size() - 1.
float SegmentSum(const std::vector<Vector3>& s, size_t from, size_t to) {
  float sum = 0;
  for (size_t i = from; i < to; ++i) sum += (s[i + 1] - s[i]).magnitude();
  return sum;
}

// In these cases a route of n points yields 10 * (n + 2) + 1 samples: 2 points give 41, 3 give 51
// and 5 give 71. The first sample must match its point exactly, while the last may be off by
// rounding. Fewer than two points throw.
TEST(SwimPathSampler, SampleCountsAndEnds) {
  struct Case {
    std::vector<Vector3> pts;
    size_t samples;
  } cases[] = {
      {{{0, 0, 0}, {10, 0, 0}}, 41},
      {{{0, 0, 0}, {10, 5, 0}, {20, 0, 3}}, 51},
      {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}, {0, 0, 0}, {-3, 2, 1}}, 71},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pts.size());
    std::vector<Vector3> s = Path::GetCurved(c.pts);
    ASSERT_EQ(s.size(), c.samples);
    EXPECT_EQ(s.front().x, c.pts.front().x);
    EXPECT_EQ(s.front().y, c.pts.front().y);
    EXPECT_EQ(s.front().z, c.pts.front().z);
    EXPECT_NEAR(s.back().x, c.pts.back().x, 1e-5f);
    EXPECT_NEAR(s.back().y, c.pts.back().y, 1e-5f);
    EXPECT_NEAR(s.back().z, c.pts.back().z, 1e-5f);
  }
  EXPECT_THROW(Path::GetCurved({}), std::out_of_range);
  EXPECT_THROW(Path::GetCurved({{1, 1, 1}}), std::out_of_range);
}

// The curve runs between the inner points, and the outer two act as control points: of these five,
// position 0 gives point 1 and position 1 gives point 3. A window takes four points, so three of
// them throw even at position 0.
TEST(SwimPathSampler, GetPointEndsAndHostilePositions) {
  std::vector<Vector3> pts = {{0, 0, 0}, {1, 0, 0}, {2, 1, 0}, {3, 3, 0}, {4, 0, 0}};
  Vector3 a = Path::GetPoint(pts, 0), b = Path::GetPoint(pts, 1);
  EXPECT_EQ(a.x, 1);
  EXPECT_EQ(b.x, 3);
  EXPECT_EQ(b.y, 3);
  std::vector<Vector3> four(pts.begin(), pts.begin() + 4);
  // With four points the only window starts at index 0. Even -0.01 must throw instead of being
  // rounded into that window, and NaN, the infinities and the huge values give no usable index at
  // all.
  for (float t : {-0.01f, kNaN, kInf, -kInf, 1e30f, -1e30f}) {
    SCOPED_TRACE(t);
    EXPECT_THROW(Path::GetPoint(four, t), std::out_of_range);
  }
  EXPECT_THROW(Path::GetPoint({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, 0), std::out_of_range);
  // Past 1 the last window is extrapolated, not read beyond the array.
  Vector3 e = Path::GetPoint(four, 1.5f);
  EXPECT_TRUE(std::isfinite(e.x));
}

// An entry sums a run of whole segments. The run length is the number of segments divided by the
// gaps between points, rounded down: 70 / 4 gives 17 and 340 / 31 gives 10.
TEST(SwimPathSampler, CurvedLengthsRunsAndTheOverwrittenLastEntry) {
  // Five points: runs of 17 of the 70 segments, four entries, the last 2 segments in none.
  std::vector<Vector3> five = {{0, 0, 0}, {3, 1, 0}, {5, 4, 0}, {9, 4, 2}, {12, 0, 0}};
  std::vector<Vector3> s = Path::GetCurved(five);
  std::vector<float> l = Path::GetCurvedLengths(five);
  ASSERT_EQ(l.size(), 4u);
  // Entry k covers segments 17k to 17k + 16, so the four entries end at segment 67, and segments
  // 68 and 69 make the sum below smaller than the whole length.
  for (size_t k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(l[k], SegmentSum(s, 17 * k, 17 * (k + 1))) << k;
  EXPECT_LT(l[0] + l[1] + l[2] + l[3], Path::GetCurvedLength(five));
  // 32 points: step 10, 34 runs for 31 entries; the last entry holds the last run alone.
  std::vector<Vector3> many;
  for (int i = 0; i < 32; ++i) many.push_back({static_cast<float>(i * i % 7), static_cast<float>(i), 0});
  std::vector<Vector3> ms = Path::GetCurved(many);
  std::vector<float> ml = Path::GetCurvedLengths(many);
  ASSERT_EQ(ml.size(), 31u);
  // Runs 30 to 33 all go to entry 30, each replacing the one before, which leaves segments 330 to
  // 339. Entry 29 is the last with a run of its own.
  EXPECT_FLOAT_EQ(ml[30], SegmentSum(ms, 330, 340));
  EXPECT_FLOAT_EQ(ml[29], SegmentSum(ms, 290, 300));
  EXPECT_THROW(Path::GetCurvedLengths({}), std::out_of_range);
  EXPECT_THROW(Path::GetCurvedLengths({{1, 1, 1}}), std::out_of_range);
}

class SwimPath : public ::testing::Test {
 protected:
  // Has to stay above path_, whose initialiser creates an object through this engine: members are
  // initialised in the order of their declaration.
  engine::Engine engine_;
  engine::LogCapture log_;
  Path* path_ = engine_.CreateGameObject("route7")->AddComponent<Path>();
};

TEST_F(SwimPath, DefaultRouteLengthsOpenClosedAndSmooth) {
  EXPECT_TRUE(path_->smooth);
  EXPECT_FALSE(path_->closed);
  // An empty route gets two nodes from init. The second call finds them there and adds none.
  path_->init();
  ASSERT_EQ(path_->points()->size(), 2u);
  EXPECT_EQ((*path_->points())[1].local_pos.x, 100);
  path_->init();
  EXPECT_EQ(path_->points()->size(), 2u);
  EXPECT_EQ(path_->getPathLength(), 100);
  // Closing the route adds the way back from the last node to the first, so 100 becomes 200.
  path_->closed = true;
  EXPECT_EQ(path_->getPathLength(), 200);
  path_->closed = false;
  // With smooth set, the length comes from sampled curve pieces, so rounding calls for a
  // tolerance. The straight lengths further down are compared exactly.
  EXPECT_NEAR(path_->pointsLength(), 100, 1e-3f);
  EXPECT_EQ(path_->length(), path_->pointsLength());
  auto smooth = path_->pointsDeltaLengths();
  ASSERT_TRUE(smooth);
  ASSERT_EQ(smooth->size(), 1u);
  EXPECT_NEAR((*smooth)[0], 100, 1e-3f);
  path_->smooth = false;
  auto straight = path_->pointsDeltaLengths();
  ASSERT_TRUE(straight);
  EXPECT_EQ(*straight, std::vector<float>{100});
  // The route has two nodes by now, but pointCount and getPathPoint do not follow them: the count
  // stays 0 and the positions tried here give the origin.
  EXPECT_EQ(path_->pointCount(), 0);
  for (float t : {0.0f, 0.5f, 1.0f}) EXPECT_EQ(path_->getPathPoint(t), Vector3(0, 0, 0));
  EXPECT_EQ(log_.Count(engine::LogLevel::Error), 0u);
}

// A straight route of one node has no gaps, so its length is 0. A smooth one needs two points for
// its curve: pointsLength lets the exception out, while pointsDeltaLengths turns it into a missing
// array.
TEST_F(SwimPath, OneNodeRouteAndItsTwoLogLines) {
  path_->points()->push_back({0, {5, 5, 0}});
  path_->smooth = false;
  EXPECT_EQ(path_->getPathLength(), 0);
  EXPECT_EQ(path_->pointsLength(), 0);
  // An empty array and a missing one differ: empty means a route without gaps, missing means a
  // route with no nodes or one whose curve could not be sampled.
  ASSERT_TRUE(path_->pointsDeltaLengths());
  EXPECT_TRUE(path_->pointsDeltaLengths()->empty());
  path_->smooth = true;
  EXPECT_THROW(path_->pointsLength(), std::out_of_range);
  EXPECT_FALSE(path_->pointsDeltaLengths());
  std::vector<std::string> errors = log_.Texts(engine::LogLevel::Error);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_FALSE(errors[0].empty());
  EXPECT_EQ(errors[1], "route7路线没配置好");
  // No nodes: no array and nothing logged.
  path_->set_points(std::make_shared<std::vector<FishPath::point>>());
  EXPECT_FALSE(path_->pointsDeltaLengths());
  EXPECT_EQ(path_->pointsLength(), 0);
  EXPECT_EQ(log_.Count(engine::LogLevel::Error), 2u);
}

// Only a time above 0 counts. NaN compares false with every number and so counts as no stay. One
// node with 0.01 is enough to change the answer for the whole route.
TEST_F(SwimPath, StayTimes) {
  EXPECT_FALSE(path_->haveStayTime());
  path_->points()->push_back({0, {}});
  path_->points()->push_back({-1, {}});
  path_->points()->push_back({kNaN, {}});
  EXPECT_FALSE(path_->haveStayTime());
  path_->points()->push_back({0.01f, {}});
  EXPECT_TRUE(path_->haveStayTime());
}

class PathLists : public ::testing::Test {
 protected:
  Path* NewPath(const char* name) { return engine_.CreateGameObject(name)->AddComponent<Path>(); }
  engine::Engine engine_;
  PathList* list_ = engine_.CreateGameObject("list")->AddComponent<PathList>();
};

// Names are searched lazily: a search goes on from scanIndex, stores the pairs it passes in
// name2mono_map and stops after a match. Finding b moves the index to 2, a then comes from the map
// without moving it, and the unknown x runs to the end at 3.
TEST_F(PathLists, ScanOrderMapAndMisses) {
  Path *a = NewPath("a"), *b = NewPath("b"), *c = NewPath("c");
  list_->names = std::vector<std::string>{"a", "b", "c"};
  list_->monos = std::vector<engine::Handle<Path>>{a, b, c};
  EXPECT_EQ(list_->Get(std::string("b")), b);
  EXPECT_EQ(list_->scanIndex(), 2);
  EXPECT_EQ(list_->Get(std::string("a")), a);
  EXPECT_EQ(list_->scanIndex(), 2);
  EXPECT_EQ(list_->Get(std::string("x")), nullptr);
  EXPECT_EQ(list_->scanIndex(), 3);
  // The map holds just the three listed names; the failed search for x leaves no entry behind.
  EXPECT_EQ(list_->name2mono_map.size(), 3u);
  EXPECT_EQ(list_->Get(std::string("x")), nullptr);
  EXPECT_EQ(list_->Get(-1), nullptr);
  EXPECT_EQ(list_->Get(3), nullptr);
  EXPECT_EQ(list_->Length(), 3);
}

// A repeated name replaces its map entry when the scan gets to it. The first search stops at index
// 0 with p0, and the search for lonely passes index 1 and stores p1 instead. Index 2 has a name
// but no path.
TEST_F(PathLists, DuplicatesMoreNamesThanPathsAndADestroyedPath) {
  Path *p0 = NewPath("p0"), *p1 = NewPath("p1");
  list_->names = std::vector<std::string>{"dup", "dup", "lonely"};
  list_->monos = std::vector<engine::Handle<Path>>{p0, p1};
  EXPECT_EQ(list_->Get(std::string("dup")), p0);
  EXPECT_EQ(list_->Get(std::string("lonely")), nullptr);  // scans past the second "dup"
  EXPECT_EQ(list_->Get(std::string("dup")), p1);
  EXPECT_EQ(list_->Get(std::string("lonely")), nullptr);
  // The entry for dup now refers to a destroyed path and no longer counts. The new search goes on
  // from the end of the scan, so p0 is not found although it is still alive.
  engine_.DestroyImmediate(p1->gameObject());
  EXPECT_EQ(list_->Get(std::string("dup")), nullptr);  // looked for again: nothing left to scan
}

TEST_F(PathLists, MissingListsCountAsEmpty) {
  EXPECT_EQ(list_->Length(), 0);
  int first = 0;
  EXPECT_EQ(list_->Get(first), nullptr);
  EXPECT_EQ(list_->Get(std::string("a")), nullptr);
  // With names set and monos still missing, the scan passes a and moves the index to 1, even
  // though there is no path to return.
  list_->names = std::vector<std::string>{"a"};
  EXPECT_EQ(list_->Get(std::string("a")), nullptr);
  EXPECT_EQ(list_->scanIndex(), 1);
}

TEST(Emitters, DefaultsAndInvokeDo) {
  engine::Engine engine;
  engine::LogCapture log;
  auto* e = engine.CreateGameObject("emitter")->AddComponent<Emitter>();
  EXPECT_EQ(e->delaytime, 1);
  EXPECT_EQ(e->fish_count, 1);
  EXPECT_EQ(e->debugspeed, 50);
  EXPECT_EQ(e->maxTimeScale, 1);
  EXPECT_EQ(e->accelerateTickTime, 0.25f);
  EXPECT_EQ(e->maxSpeedFrame, 10);
  EXPECT_EQ(e->totalFrame, 50);
  EXPECT_EQ(e->frameCountEverySecond, 30);
  EXPECT_TRUE(e->Fishes()->empty());
  EXPECT_EQ(e->initDelay + e->speed + e->event_id + e->lively_ratio + e->minTimeScale + e->accelerate, 0);
  EXPECT_FALSE(e->path || e->fish || e->fish_parent || e->yunsu || e->limitType);

  int calls = 0;
  // InvokeDo calls the function, waits for the instruction it returns and calls it again, until it
  // returns none. The first call happens inside StartCoroutine, before the engine has taken a
  // step.
  engine::TaskHandle task = e->StartCoroutine(e->InvokeDo([&calls]() -> YieldInstruction {
    ++calls;
    if (calls <= 2) return engine::WaitForSeconds{1};
    return std::nullopt;
  }));
  EXPECT_EQ(calls, 1);
  // 130 steps of 1/60 s make about 2.17 s, enough for both one-second waits with a few frames to
  // spare. The third call returns nothing and ends the task.
  engine.Run(130, 1.0f / 60);
  EXPECT_EQ(calls, 3);
  EXPECT_TRUE(task.succeeded());
  // A missing function ends the task at once and logs the one error of this test.
  engine::TaskHandle none = e->StartCoroutine(e->InvokeDo(nullptr));
  EXPECT_TRUE(none.isDone());
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
}

// The default grid has 8 columns and 12 rows of unit cells, centred on the origin. The column is x
// + 4 and the row y + 6, both truncated, and the index is column + 8 * row: (0, 0) gives 4 + 8 * 6
// = 52.
TEST(MapGrid, PointToIndexTable) {
  engine::Engine engine;
  auto* g = engine.CreateGameObject("grid")->AddComponent<MapGrids>();
  g->grids = std::vector<int32_t>(96, 0);
  struct Case {
    float x, y;
    int index;
  } cases[] = {
      {0, 0, 52}, {-4, -6, 0}, {3.9f, 5.9f, 95}, {4, 0, 56}, {-4.5f, 0, 48}, {-5.5f, 0, 47},
  };
  // Columns are not limited to their row: x = 4 gives column 8, and 8 + 48 = 56 is the first cell
  // of the next row. Truncation goes towards zero, so x = -4.5 still lands in column 0, index 48,
  // while x = -5.5 gives column -1, index 47.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(g->WorldPoint2GridIndex(c.x, c.y), c.index);
  }
  // These two count from 1, so they are one above the column 4 and row 6 that enter the index.
  EXPECT_EQ(g->WorldPoint2GridCol(0, 0), 5);
  EXPECT_EQ(g->WorldPoint2GridRow(0, 0), 7);
  EXPECT_EQ(g->getGridInfoByIndex(-1), -1);
  EXPECT_EQ(g->getGridInfoByIndex(96), -1);
  EXPECT_FALSE(g->setGridInfoByIndex(-1, 3));
  EXPECT_FALSE(g->setGridInfoByIndex(96, 3));
  EXPECT_TRUE(g->setGridInfoByWorldPoint(0, 0, 3));
  // The result tells whether the cell changed. It already holds 3, so the answer is false, the
  // same as for an index outside the array.
  EXPECT_FALSE(g->setGridInfoByWorldPoint(0, 0, 3));
  EXPECT_EQ(g->getGridInfoByIndex(52), 3);
  // Ten columns put the origin in column 5 and lengthen each row, so the index becomes 65.
  // Changing col does not resize the array.
  g->col = 10;
  EXPECT_EQ(g->WorldPoint2GridIndex(0, 0), 5 + 10 * 6);
  EXPECT_EQ(g->grids->size(), 96u);
}

TEST(MapGrid, HostileInputsTouchNothing) {
  engine::Engine engine;
  auto* g = engine.CreateGameObject("grid")->AddComponent<MapGrids>();
  g->grids = std::vector<int32_t>(96, 7);
  struct Case {
    float x, y;
  } cases[] = {{kNaN, 0}, {0, kNaN}, {kInf, 0}, {-kInf, 0}, {1e30f, 0}, {0, -1e30f}, {3e9f, 3e9f}};
  // Each of these points has a coordinate that no int cell number can hold, so a read must give -1
  // and a write false.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(g->getGridInfoByWorldPoint(c.x, c.y), -1);
    EXPECT_FALSE(g->setGridInfoByWorldPoint(c.x, c.y, 1));
  }
  // A huge column count: the index is formed in 64 bits and lies beyond the array.
  g->col = std::numeric_limits<int>::max();
  // y = 5 gives row 11, and 11 * 2147483647 does not fit in 32 bits, where a wrapped product could
  // land on a real cell.
  EXPECT_EQ(g->getGridInfoByWorldPoint(0, 5), -1);
  EXPECT_FALSE(g->setGridInfoByWorldPoint(0, 5, 1));
  g->col = 8;
  g->gridSize = {0, 0};
  // Dividing by a cell size of zero gives infinity for 1 and NaN for 0, so both points are needed.
  EXPECT_EQ(g->getGridInfoByWorldPoint(1, 1), -1);
  EXPECT_EQ(g->getGridInfoByWorldPoint(0, 0), -1);
  for (int v : *g->grids) ASSERT_EQ(v, 7);
  g->gridSize = {1, 1};
  g->grids.reset();
  // A negative index is refused before the array is looked at, so it gets its usual answer without
  // one. Index 0 and the point (0, 0) need the array and throw.
  EXPECT_EQ(g->getGridInfoByIndex(-1), -1);
  EXPECT_FALSE(g->setGridInfoByIndex(-5, 1));
  EXPECT_THROW(g->getGridInfoByIndex(0), std::logic_error);
  EXPECT_THROW(g->setGridInfoByWorldPoint(0, 0, 1), std::logic_error);
}

// Puts both components on one object and makes them the Lua globals grid and sign, so a test can
// change them from a script and check the result through grid_ and sign_.
class LevelScripts : public lua_test::LuaStateTest {
 protected:
  LevelScripts() : LuaStateTest(&lua_test::BindSceneClasses) {}
  void SetUp() override {
    LuaStateTest::SetUp();
    StartState();
    engine::GameObject* o = engine_.CreateGameObject("level");
    grid_ = o->AddComponent<MapGrids>();
    sign_ = o->AddComponent<PositionSign>();
    Run("level = engine.GameObject.Find('level')");
    Run("grid = level:GetComponent('MapGrids'); sign = level:GetComponent('PositionSign')");
  }
  MapGrids* grid_ = nullptr;
  PositionSign* sign_ = nullptr;
};

TEST_F(LevelScripts, MapGridsFromLua) {
  EXPECT_EQ(Eval("grid.col .. ',' .. grid.row .. ',' .. grid.brushId .. ',' .. tostring(grid.showGraphs)"), "8,12,1,true");
  EXPECT_EQ(Eval("tostring(grid.grids)"), "nil");
  // The exception for the missing array reaches the script as an error that names the field, while
  // -1 is still answered without the array.
  EXPECT_NE(ErrorOf("grid:getGridInfoByIndex(0)").find("grids"), std::string::npos);
  EXPECT_EQ(Eval("grid:getGridInfoByIndex(-1)"), "-1");
  Run("local t = {} for i = 1, 96 do t[i] = 0 end grid.grids = t");
  ASSERT_TRUE(grid_->grids);
  EXPECT_EQ(grid_->grids->size(), 96u);
  EXPECT_EQ(Eval("grid:WorldPoint2GridIndex(0, 0)"), "52");
  EXPECT_EQ(Eval("tostring(grid:setGridInfoByWorldPoint(0, 0, 3))"), "true");
  // The call by world point has already put 3 into cell 52, so nothing changes here.
  EXPECT_EQ(Eval("tostring(grid:setGridInfoByIndex(52, 3))"), "false");
  EXPECT_EQ(Eval("grid:getGridInfoByWorldPoint(0.5, 0.5)"), "3");
  // Lua counts from 1, so entry 53 is the cell with index 52 in C++.
  EXPECT_EQ(Eval("grid.grids[53]"), "3");
  EXPECT_EQ(Eval("grid:getGridInfoByWorldPoint(0/0, 0)"), "-1");
  EXPECT_EQ(Eval("tostring(grid == level:GetComponent('MapGrids'))"), "true");
  EXPECT_EQ(Eval("tostring(grid)"), "level (MapGrids)");
}

TEST_F(LevelScripts, SignInfoAndTheSharedSignsList) {
  Run("s0 = AppFramework.SignInfo.New()");
  // An unset name is nil in Lua, not an empty string. The three zeros of the position are joined
  // without separators, hence 000.
  EXPECT_EQ(Eval("tostring(s0.name) .. ' ' .. s0.localPosition.x .. s0.localPosition.y .. s0.localPosition.z"), "nil 000");
  EXPECT_EQ(ErrorOf("AppFramework.SignInfo.New(1)"), "invalid arguments to ctor method: SignInfo.New");
  Run("local s = AppFramework.SignInfo.New() s.name = 'gate' s.localPosition = engine.Vector3.New(1, 2, 3) sign.Signs:Add(s)");
  ASSERT_EQ(sign_->Signs()->size(), 1u);
  EXPECT_EQ((*sign_->Signs())[0]->name, "gate");
  EXPECT_EQ((*sign_->Signs())[0]->localPosition.y, 2);
  // Get hands out the entry that the list holds, not a copy, so clearing the name in Lua clears it
  // in C++ too.
  Run("sign.Signs:Get(0).name = nil");
  EXPECT_FALSE((*sign_->Signs())[0]->name);
  EXPECT_EQ(Eval("sign.Signs.Count"), "1");
  // The entry is added after the list has been assigned. A copy taken at the assignment would
  // still be empty, so the size of 1 needs both sides to hold the same list.
  Run("local l = AppFramework.SignInfoList.New() sign.Signs = l l:Add(AppFramework.SignInfo.New())");
  EXPECT_EQ(sign_->Signs()->size(), 1u);
  EXPECT_FALSE((*sign_->Signs())[0]->name);
  EXPECT_EQ(Eval("tostring(sign == level:GetComponent('PositionSign'))"), "true");
  Run("sign.objectSettingsFoldout = true");
  EXPECT_TRUE(sign_->objectSettingsFoldout());
  EXPECT_EQ(Eval("tostring(sign)"), "level (PositionSign)");
  EXPECT_NE(Eval("tostring(AppFramework.SignInfo.New())"), "");
}

}  // namespace
}  // namespace AppFramework
