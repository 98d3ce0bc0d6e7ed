// Tasks: every kind of wait counted in frames and seconds, time scale, stopping and failure.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/base/log.h"
#include "platform/engine/objects/engine.h"

namespace {

using engine::Component;
using engine::GameObject;
using engine::Task;
using engine::TaskHandle;

// Journals its frame callbacks so that tests can see where in the frame a task resumed.
class Host : public Component {
 public:
  // Not owned. It stays null on a Host that a test makes for itself, and Note then records
  // nothing.
  std::vector<std::string>* journal = nullptr;
  int fixed_steps = 0;

 protected:
  void FixedUpdate() override { ++fixed_steps; }
  void Update() override { Note("Update"); }
  void LateUpdate() override { Note("LateUpdate"); }

 private:
  void Note(const char* what) {
    if (journal) journal->push_back(what);
  }
};

// Sets a flag when destroyed: shows that a stopped task's locals were destroyed.
struct Sentinel {
  // The flag must outlive the task, since the destructor writes through this pointer. The
  // fixture's engine outlasts the locals of a test body, so the tests that use guarded tasks have
  // them stopped before returning.
  bool* destroyed;
  ~Sentinel() { *destroyed = true; }
};

class Tasks : public ::testing::Test {
 protected:
  // Members are constructed before this body runs, so the engine already exists when
  // CreateGameObject, which takes no engine argument, needs one.
  Tasks() {
    go = engine::CreateGameObject("host");
    host = go->AddComponent<Host>();
    host->journal = &journal;
  }
  engine::Engine engine;
  GameObject* go;
  Host* host;
  std::vector<std::string> journal;
};

// Increments once more than it waits: with frames = 2 the counter is 1 after the start, 2 after
// the first frame and 3 after the second, when the task ends.
Task CountFrames(int* counter, int frames) {
  for (int i = 0; i < frames; ++i) {
    ++*counter;
    co_await engine::NextFrame{};
  }
  ++*counter;
}

TEST_F(Tasks, FirstStepRunsInsideStartThenOneStepPerFrame) {
  int counter = 0;
  TaskHandle h = host->StartCoroutine(CountFrames(&counter, 2));
  EXPECT_EQ(counter, 1);
  EXPECT_TRUE(h.running());
  engine.Step(0.01f);
  EXPECT_EQ(counter, 2);
  engine.Step(0.01f);
  EXPECT_EQ(counter, 3);
  EXPECT_TRUE(h.succeeded());
  // A finished task leaves the count although the test still holds its handle.
  EXPECT_EQ(engine.runningTaskCount(), 0u);
}

// The unnamed last parameter carries no data; its type selects the overload and so the kind of
// wait.
Task Mark(std::vector<std::string>* journal, const char* label, engine::NextFrame) {
  co_await engine::NextFrame{};
  journal->push_back(label);
}
Task Mark(std::vector<std::string>* journal, const char* label, engine::EndOfFrame) {
  co_await engine::EndOfFrame{};
  journal->push_back(label);
}

// The end-of-frame task is started first on purpose of the order check: if tasks resumed merely in
// starting order, "eof" would come before "next".
TEST_F(Tasks, ResumePointsInTheFrame) {
  // Started between frames, both resume within the next frame: next-frame waits after
  // Update, the end-of-frame wait after LateUpdate.
  host->StartCoroutine(Mark(&journal, "eof", engine::EndOfFrame{}));
  host->StartCoroutine(Mark(&journal, "next", engine::NextFrame{}));
  engine.Step(0.01f);
  EXPECT_EQ(journal, (std::vector<std::string>{"Update", "next", "LateUpdate", "eof"}));
}

TEST_F(Tasks, EndOfFrameEnteredDuringAFrameResumesInThatFrame) {
  // Starts a new task in each Update, so the test steps a single frame and then disables the
  // component. The journal pointer has no default and must be set before that step.
  struct Starter : Component {
    std::vector<std::string>* journal;
    void Update() override { StartCoroutine(Mark(journal, "eof", engine::EndOfFrame{})); }
  };
  auto* s = engine::CreateGameObject("starter")->AddComponent<Starter>();
  s->journal = &journal;
  engine.Step(0.01f);
  // The starter's Update runs after the host's; its wait ends at this frame's end.
  EXPECT_EQ(journal, (std::vector<std::string>{"Update", "LateUpdate", "eof"}));
  s->set_enabled(false);
}

// Writes the number of the frame in which the wait ended. The caller presets the target to -1, so
// a wait still pending can be told apart.
Task WaitSeconds(float seconds, bool realtime, int* done_at_frame) {
  if (realtime)
    co_await engine::WaitForSecondsRealtime{seconds};
  else
    co_await engine::WaitForSeconds{seconds};
  *done_at_frame = engine::Time::frameCount();
}

// A wait ends in the first frame whose summed time reaches the duration: 0.5 s at 0.2 s a frame
// has 0.4 after two frames and 0.6 after three, hence 3. Zero, negative and NaN durations still
// take one frame. In the cases of 10 and 60 frames, rounding in the summed frame times must not
// cost an additional frame.
TEST_F(Tasks, WaitForSecondsCountsFrames) {
  struct Case {
    float seconds;
    float frame;
    int expected_frame;  // the frame in which the task resumes
  };
  const Case cases[] = {
      {1.0f, 0.25f, 4}, {0.5f, 0.2f, 3}, {0.1f, 1.0f, 1}, {0.0f, 0.1f, 1}, {1.0f, 0.1f, 10}, {1.0f, 1.0f / 60, 60},
      {-1.0f, 0.1f, 1}, {std::nanf(""), 0.1f, 1},
  };
  for (const Case& c : cases) {
    for (bool realtime : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.seconds << "s at " << c.frame << "s a frame, realtime " << realtime);
      // While this inner engine lives, new objects go to it rather than to the fixture's engine,
      // so stepping e drives the task.
      engine::Engine e;  // a fresh clock
      Host* h = engine::CreateGameObject("h")->AddComponent<Host>();
      int base = engine::Time::frameCount();
      int done_at = -1;
      h->StartCoroutine(WaitSeconds(c.seconds, realtime, &done_at));
      // Allows two frames more than expected, so a late wait reports its real frame, while one
      // that hangs leaves done_at at -1 instead of looping on.
      for (int i = 0; i < c.expected_frame + 2 && done_at < 0; ++i) e.Step(c.frame);
      EXPECT_EQ(done_at - base, c.expected_frame);
    }
  }
}

TEST_F(Tasks, TimeScaleZeroFreezesGameTimeAndPhysicsNotRealTime) {
  int game_done = -1, real_done = -1;
  host->StartCoroutine(WaitSeconds(0.5f, false, &game_done));
  host->StartCoroutine(WaitSeconds(0.5f, true, &real_done));
  // Set after both tasks began waiting: the scale in force during each frame counts, not the one
  // at the start of the wait.
  engine::Time::set_timeScale(0);
  engine.Run(10, 0.1f);
  // Five frames of 0.1 s reach the 0.5 s, whatever the scale.
  EXPECT_EQ(real_done, 5);
  EXPECT_EQ(game_done, -1);
  EXPECT_EQ(host->fixed_steps, 0);
  EXPECT_EQ(engine::Time::time(), 0.0f);
  EXPECT_EQ(engine::Time::deltaTime(), 0.0f);
  EXPECT_NEAR(engine::Time::unscaledTime(), 1.0f, 1e-5f);
  // With no real clock installed, real time follows the frame times given to Run: ten times 0.1 s.
  EXPECT_NEAR(engine::Time::realtimeSinceStartup(), 1.0f, 1e-5f);

  engine::Time::set_timeScale(2);
  engine.Run(3, 0.1f);  // 0.2 s of game time a frame: 0.5 s reached in the third
  EXPECT_EQ(game_done, 13);
  EXPECT_EQ(host->fixed_steps, 30);  // 0.6 s at 0.02 s a step
}

// A refused value leaves the previous setting in place, here the defaults 1 and 0.02, and logs one
// error per call.
TEST_F(Tasks, InvalidTimeSettingsAreRefused) {
  engine::LogCapture log;
  engine::Time::set_timeScale(-1);
  engine::Time::set_fixedDeltaTime(0);
  EXPECT_EQ(engine::Time::timeScale(), 1.0f);
  EXPECT_EQ(engine::Time::fixedDeltaTime(), 0.02f);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 2u);
}

TEST_F(Tasks, RealClockDrivesRealtime) {
  double now = 100.0;
  // The clock's reading at this moment, 100, becomes the zero point, so 102.5 reads as 2.5 s
  // without a frame having run.
  engine.set_real_clock([&] { return now; });
  now = 102.5;
  EXPECT_NEAR(engine::Time::realtimeSinceStartup(), 2.5f, 1e-5f);
  engine.Step(0.01f);
  EXPECT_NEAR(engine::Time::unscaledTime(), 0.01f, 1e-6f);  // frame times still drive the rest
}

// The lambda captures a plain pointer and owns nothing, unlike the predicates in
// WaitOwningPredicate, which are held in named wait objects.
Task WaitPredicate(const int* value, int* resumed_at) {
  co_await engine::WaitUntil{[value] { return *value >= 3; }};
  *resumed_at = engine::Time::frameCount();
}

TEST_F(Tasks, WaitUntilIsPolledOncePerFrameAndNeverResumesAtOnce) {
  int value = 5, resumed = -1;
  host->StartCoroutine(WaitPredicate(&value, &resumed));
  EXPECT_EQ(resumed, -1);  // true already, yet it waits for the next frame
  engine.Step(0.01f);
  EXPECT_EQ(resumed, 1);

  value = 0;
  resumed = -1;
  host->StartCoroutine(WaitPredicate(&value, &resumed));
  // Frames 2 to 4 poll a false predicate. The value then changes between frames, and frame 5 is
  // the first poll to see it.
  engine.Run(3);
  value = 3;
  engine.Step(0.01f);
  EXPECT_EQ(resumed, 5);
}

// A predicate that owns heap memory, made as a named wait object (see task.h on temporaries
// in co_await expressions): it is destroyed exactly once (ASan shows a double free).
Task WaitOwningPredicate(const bool* ready, int* resumed_at) {
  // 64 characters exceed the small buffer inside common std::string implementations, so the
  // predicate really owns heap memory, as the vector in the next wait does.
  engine::WaitUntil until([ready, owned = std::string(64, 'x')] { return *ready && owned.size() == 64; });
  co_await until;
  engine::WaitWhile still([ready, owned = std::vector<int>(16, 1)] { return !*ready || owned.empty(); });
  co_await still;
  *resumed_at = engine::Time::frameCount();
}

TEST_F(Tasks, PredicatesOwningMemoryAreDestroyedOnce) {
  bool ready = false;
  int resumed = -1;
  host->StartCoroutine(WaitOwningPredicate(&ready, &resumed));
  engine.Run(2);
  ready = true;
  engine.Run(3);
  // Frames 1 and 2 run while ready is false. Frame 3 ends the first wait, and the second begins
  // with its condition already met, yet it takes a frame of its own, which gives 4.
  EXPECT_EQ(resumed, 4);
}

// Completes on the poll whose number equals the constructor argument. That argument must be at
// least 1: starting from 0, the first poll would take left_ to -1, past the test for 0.
class CountdownOperation : public engine::AsyncOperation {
 public:
  explicit CountdownOperation(int polls) : left_(polls), total_(polls) {}

 protected:
  void Poll() override {
    --left_;
    // The cast avoids integer division, which would drop the fraction: with three polls the
    // progress goes 1/3, 2/3, 1.
    SetProgress(1.0f - static_cast<float>(left_) / total_);
    if (left_ == 0) Complete();
  }

 private:
  int left_, total_;
};

// Takes the shared pointer by value, so the coroutine's frame keeps the operation alive while it
// waits.
Task AwaitOperation(std::shared_ptr<CountdownOperation> op, int* resumed_at) {
  co_await op;
  *resumed_at = engine::Time::frameCount();
}

TEST_F(Tasks, AsyncOperationIsPolledOnceAFrame) {
  auto op = std::make_shared<CountdownOperation>(3);
  int resumed = -1;
  host->StartCoroutine(AwaitOperation(op, &resumed));
  engine.Step(0.01f);
  EXPECT_NEAR(op->progress(), 1.0f / 3, 1e-6f);
  EXPECT_FALSE(op->isDone());
  engine.Run(2);
  EXPECT_TRUE(op->isDone());
  // The third poll completes the operation, and the awaiting task resumes within that same frame.
  EXPECT_EQ(resumed, 3);
}

// Holds no ownership, so the caller can destroy the operation in the middle of the wait. The
// failure then arrives as an exception at the co_await.
Task AwaitByReference(engine::AsyncOperation* op, std::string* error) {
  try {
    co_await *op;
  } catch (const std::exception& e) {
    *error = e.what();
  }
}

// The operation is constructed while another engine is current and outlives it. It needs a single
// poll, so resuming in frame 1 shows that the engine running the awaiting task did the polling.
TEST_F(Tasks, OperationMadeUnderAnEngineThatIsGoneIsPolledByTheOneAwaitingIt) {
  std::shared_ptr<CountdownOperation> op;
  {
    engine::Engine old;
    op = std::make_shared<CountdownOperation>(1);
  }
  int resumed = -1;
  host->StartCoroutine(AwaitOperation(op, &resumed));
  engine.Run(2);
  EXPECT_EQ(resumed, 1);
}

TEST_F(Tasks, OperationDestroyedWhileAwaitedFailsTheWait) {
  // A hundred polls keep the operation far from finished in the two frames of this test, and the
  // unique pointer makes reset destroy it at once.
  auto op = std::make_unique<CountdownOperation>(100);
  std::string error;
  host->StartCoroutine(AwaitByReference(op.get(), &error));
  engine.Step(0.01f);
  op.reset();
  engine.Step(0.01f);
  EXPECT_EQ(error, "the awaited operation was destroyed");
}

Task Inner(std::vector<std::string>* log, int frames) {
  log->push_back("inner start");
  for (int i = 0; i < frames; ++i) co_await engine::NextFrame{};
  log->push_back("inner end");
}

// Awaits the Task itself rather than a handle, so Inner becomes part of this task instead of one
// the host started separately.
Task OuterNested(std::vector<std::string>* log) {
  log->push_back("outer start");
  co_await Inner(log, 2);
  log->push_back("outer after inner");
}

// Entering and leaving a nested task costs no frame. Inner begins within StartCoroutine, and when
// its second wait ends, the outer code goes on in the same step.
TEST_F(Tasks, NestedTaskRunsInlineAndReturns) {
  std::vector<std::string> log;
  TaskHandle h = host->StartCoroutine(OuterNested(&log));
  EXPECT_EQ(log, (std::vector<std::string>{"outer start", "inner start"}));
  engine.Step(0.01f);
  EXPECT_TRUE(h.running());
  engine.Step(0.01f);
  EXPECT_EQ(log, (std::vector<std::string>{"outer start", "inner start", "inner end", "outer after inner"}));
  EXPECT_TRUE(h.succeeded());
}

Task AwaitHandle(TaskHandle other, int* resumed_at) {
  co_await other;
  *resumed_at = engine::Time::frameCount();
}

// Here the awaited task runs independently under its own handle, so awaiting it before its end and
// after its end are separate cases.
TEST_F(Tasks, AwaitingAStartedTask) {
  std::vector<std::string> log;
  TaskHandle inner = host->StartCoroutine(Inner(&log, 2));
  int resumed = -1;
  host->StartCoroutine(AwaitHandle(inner, &resumed));
  engine.Step(0.01f);
  EXPECT_EQ(resumed, -1);
  engine.Step(0.01f);  // inner ends in frame 2; the awaiting task, later in the same pass
  EXPECT_EQ(resumed, 2);

  resumed = -1;
  host->StartCoroutine(AwaitHandle(inner, &resumed));  // already finished: next frame
  EXPECT_EQ(resumed, -1);
  engine.Step(0.01f);
  EXPECT_EQ(resumed, 3);
}

// ---- stopping ----

Task Guarded(bool* destroyed, int* steps) {
  Sentinel sentinel{destroyed};
  while (true) {
    ++*steps;
    co_await engine::NextFrame{};
  }
}

// Puts one Sentinel in each of two nested coroutine frames; stopping the outer task has to destroy
// both.
Task GuardedNested(bool* outer_destroyed, bool* inner_destroyed, int* steps) {
  Sentinel sentinel{outer_destroyed};
  co_await Guarded(inner_destroyed, steps);
}

TEST_F(Tasks, DestroyingTheOwnerStopsItsTasksAndRunsDestructors) {
  bool outer = false, inner = false;
  int steps = 0;
  TaskHandle h = host->StartCoroutine(GuardedNested(&outer, &inner, &steps));
  engine.Run(2);
  // One step at the start and one in each of the two frames.
  EXPECT_EQ(steps, 3);
  engine::Destroy(host);
  EXPECT_FALSE(outer);
  engine.Step(0.01f);  // the task still steps in this frame; destruction comes at its end
  EXPECT_EQ(steps, 4);
  EXPECT_TRUE(outer);
  EXPECT_TRUE(inner);
  EXPECT_TRUE(h.stopped());
  EXPECT_EQ(engine.runningTaskCount(), 0u);
}

// Disabling the component leaves its tasks running, while deactivating the object ends them before
// SetActive returns, with no frame in between. An inactive object also refuses new tasks: the
// handle comes back empty and an error naming the object is logged.
TEST_F(Tasks, DeactivationStopsTasksButDisablingDoesNot) {
  bool destroyed = false;
  int steps = 0;
  host->StartCoroutine(Guarded(&destroyed, &steps));
  host->set_enabled(false);
  engine.Step(0.01f);
  EXPECT_EQ(steps, 2);  // still running while disabled
  go->SetActive(false);
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(host->runningCoroutineCount(), 0u);

  engine::LogCapture log;
  TaskHandle refused = host->StartCoroutine(Guarded(&destroyed, &steps));
  EXPECT_TRUE(refused.empty());
  EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "'host' is inactive"));
}

// Both calls destroy the task's locals before they return, without a frame step, and StopCoroutine
// leaves the host's other task alone.
TEST_F(Tasks, StopCoroutineAndStopAll) {
  bool a = false, b = false;
  int steps = 0;
  TaskHandle ha = host->StartCoroutine(Guarded(&a, &steps));
  host->StartCoroutine(Guarded(&b, &steps));
  host->StopCoroutine(ha);
  EXPECT_TRUE(a);
  EXPECT_FALSE(b);
  host->StopAllCoroutines();
  EXPECT_TRUE(b);
}

// Its own frame can't be destroyed while the code in it is still running, so the stop takes effect
// at the second wait and the last increment is not reached.
Task StopsItself(Component* owner, bool* destroyed, int* after_stop) {
  Sentinel sentinel{destroyed};
  co_await engine::NextFrame{};
  owner->StopAllCoroutines();
  ++*after_stop;  // runs on to its next wait
  co_await engine::NextFrame{};
  ++*after_stop;
}

TEST_F(Tasks, TaskStoppingItselfEndsAtItsNextWait) {
  bool destroyed = false;
  int after = 0;
  TaskHandle h = host->StartCoroutine(StopsItself(host, &destroyed, &after));
  engine.Run(3);
  EXPECT_EQ(after, 1);
  EXPECT_TRUE(destroyed);
  EXPECT_TRUE(h.stopped());
}

// ---- failure ----

Task Fails(int frames) {
  for (int i = 0; i < frames; ++i) co_await engine::NextFrame{};
  throw std::runtime_error("broken pipe");
}

Task CatchesAwaited(TaskHandle other, std::string* caught) {
  try {
    co_await other;
  } catch (const std::runtime_error& e) {
    *caught = e.what();
  }
}

// Has no handler, so the failure of the awaited task becomes the failure of this one.
Task LetsAwaitedFailureThrough(TaskHandle other) { co_await other; }

// One throw reaches three tasks: the thrower, one that catches it and one that lets it through.
// Two of them end as failed, yet a single log line appears, naming the component type and object
// of the task that threw. The passer carries the same exception object.
TEST_F(Tasks, FailureIsLoggedOnceAndFailsTheAwaitingTask) {
  engine::LogCapture log;
  TaskHandle failing = host->StartCoroutine(Fails(1));
  std::string caught;
  TaskHandle catcher = host->StartCoroutine(CatchesAwaited(failing, &caught));
  TaskHandle passer = host->StartCoroutine(LetsAwaitedFailureThrough(failing));
  engine.Run(2);
  EXPECT_TRUE(failing.failed());
  EXPECT_EQ(caught, "broken pipe");
  EXPECT_TRUE(catcher.succeeded());
  EXPECT_TRUE(passer.failed());
  EXPECT_EQ(passer.error(), failing.error());  // the same exception object
  auto lines = log.Texts(engine::LogLevel::Exception);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "Exception in a task of Host on 'host': broken pipe");
}

Task CatchesNested(std::string* caught) {
  try {
    co_await Fails(1);
  } catch (const std::exception& e) {
    *caught = e.what();
  }
  // Placed after the handler because C++ doesn't allow co_await inside a catch block. It also
  // shows that the task can go on waiting after a caught failure.
  co_await engine::NextFrame{};
  *caught += " handled";
}

TEST_F(Tasks, NestedFailureReachesTheCallerLikeAnException) {
  engine::LogCapture log;
  std::string caught;
  TaskHandle h = host->StartCoroutine(CatchesNested(&caught));
  engine.Run(2);
  EXPECT_EQ(caught, "broken pipe handled");
  EXPECT_TRUE(h.succeeded());
  // Nothing is logged, since the exception was caught inside the task and never left it.
  EXPECT_EQ(log.Count(engine::LogLevel::Exception), 0u);

  // The exception doesn't escape to the caller of StartCoroutine: it ends up in the returned
  // handle and in the log.
  TaskHandle first_step = host->StartCoroutine(Fails(0));  // throws inside StartCoroutine
  EXPECT_TRUE(first_step.failed());
  EXPECT_EQ(log.Count(engine::LogLevel::Exception), 1u);
}

}  // namespace
