// The behaviour-tree driver: runs start and end around updates as a tree ticks a leaf.
#include "platform/engine/objects/behavior_tree.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

using behavior::TaskDriver;
using behavior::TaskStatus;

// A leaf that plays back a prepared list of statuses and writes down each hook as the driver calls
// it, so a test can compare the whole order of calls as one string.
class Script final : public behavior::Action {
 public:
  // Taken from the front, one for each update; once the list is empty, updates return Success.
  std::vector<TaskStatus> results;
  std::string calls;
  bool fail_update = false;

  void OnAwake() override { calls += "awake "; }
  void OnStart() override { calls += "start "; }
  TaskStatus OnUpdate() override {
    calls += "update ";
    // Thrown after the call is recorded and before a status is taken, so a failing update leaves
    // `results` as it was.
    if (fail_update) throw std::runtime_error("update failed");
    TaskStatus s = results.empty() ? TaskStatus::Success : results.front();
    if (!results.empty()) results.erase(results.begin());
    return s;
  }
  void OnLateUpdate() override { calls += "late "; }
  void OnEnd() override { calls += "end "; }
  void OnBehaviorComplete() override { calls += "complete "; }
};

TEST(BehaviorTree, ARunStartsOnceAndEndsWhenTheStatusIsFinal) {
  auto task = std::make_shared<Script>();
  task->results = {TaskStatus::Running, TaskStatus::Running, TaskStatus::Failure};
  TaskDriver d(task);
  EXPECT_EQ(d.Tick(), TaskStatus::Running);
  d.LateTick();
  EXPECT_EQ(d.Tick(), TaskStatus::Running);
  EXPECT_EQ(d.Tick(), TaskStatus::Failure);
  d.LateTick();  // not running
  EXPECT_FALSE(d.running());
  // The first tick gives "awake start update", the late tick "late", the second tick "update" and
  // the third "update end". The late tick after the end adds nothing.
  EXPECT_EQ(task->calls, "awake start update late update update end ");

  task->calls.clear();
  task->results = {TaskStatus::Running};
  d.Tick();
  d.Complete();  // ends the run first
  // A second run of the same task starts again but isn't awakened again.
  EXPECT_EQ(task->calls, "start update end complete ");
}

TEST(BehaviorTree, AFailingUpdateEndsTheRunWithFailureAndReachesTheCaller) {
  auto task = std::make_shared<Script>();
  task->fail_update = true;
  TaskDriver d(task);
  EXPECT_THROW(d.Tick(), std::runtime_error);
  // The exception leaves Tick without a returned status, so the driver's own state has to show
  // that the run is over.
  EXPECT_EQ(d.status(), TaskStatus::Failure);
  EXPECT_FALSE(d.running());
  task->fail_update = false;
  task->calls.clear();
  // The driver stays usable after the exception: with no statuses prepared, the next tick starts,
  // updates and ends a new run at once.
  EXPECT_EQ(d.Tick(), TaskStatus::Success);
  EXPECT_EQ(task->calls, "start update end ");
  EXPECT_THROW(TaskDriver(nullptr), std::invalid_argument);
}

}  // namespace
