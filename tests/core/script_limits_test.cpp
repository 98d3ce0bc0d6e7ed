// Limits that keep a hostile script from crashing or stalling the host: recursion through
// host calls, tiny physics steps, and the number arguments of the linked Lua modules.
#include <pthread.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "core/lua_host_support.h"
#include "platform/engine/objects/time.h"
#include "platform/lua/bind.h"

namespace {

using AppFramework::LuaManager;
using lua_host_test::LuaHostTest;
using lua_host_test::WriteFile;

// Runs `body` on a thread whose stack is `bytes` long and waits for it.
// The stack the recursion tests run on: 1 MiB, a small thread stack. ThreadSanitizer's frames
// are several times larger, so under it the same nesting limit needs a bigger stack.
#if defined(__SANITIZE_THREAD__)
constexpr size_t kSmallStack = 4 << 20;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
constexpr size_t kSmallStack = 4 << 20;
#else
constexpr size_t kSmallStack = 1 << 20;
#endif
#else
constexpr size_t kSmallStack = 1 << 20;
#endif

void OnStackOf(size_t bytes, const std::function<void()>& body) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, bytes), 0);
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&body)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

class ScriptLimits : public LuaHostTest {
 protected:
  void SetUp() override {
    LuaHostTest::SetUp();
    dir_ = UseDebugFolder();
    host_ = AddHost();
    host_->InitStart();
    host_->state()->DoString("mgr = AppFramework.LuaManager.Instanse");
  }
  std::string Error(std::string_view chunk) { return ErrorOf(host_, chunk); }
  std::string Value(std::string_view expression) { return Eval(host_, expression); }

  lua_host_test::fs::path dir_;
  LuaManager* host_ = nullptr;
};

// ---- recursion through host calls

TEST_F(ScriptLimits, RecursionThroughHostCallsIsALuaErrorOnAOneMebibyteStack) {
  WriteFile(dir_ / "Self.lua", "depth = depth + 1; mgr:DoFile('Self')");
  WriteFile(dir_ / "Plain.lua", "depth = depth + 1; dofile('Plain')");
  const std::vector<std::string> recursions = {
      "function f() depth = depth + 1; return mgr:CallFunction('f') end; f()",
      "mgr:DoFile('Self')",
      "dofile('Plain')",
      "local t = setmetatable({}, {__tostring = function(self) depth = depth + 1; engine.Debug.Log(self); return 'x' end})"
      " engine.Debug.Log(t)",
  };
  OnStackOf(kSmallStack, [&] {
    for (const std::string& chunk : recursions) {
      host_->state()->DoString("depth = 0");
      // pcall through the host frames of every level: the error reaches the outermost one.
      EXPECT_EQ(Error(chunk), "C stack overflow") << chunk;
      const int depth = std::stoi(Value("depth"));
      EXPECT_GE(depth, luart::kMaxNestedHostCalls / 3) << chunk;
      EXPECT_LE(depth, luart::kMaxNestedHostCalls + 1) << chunk;
      // Every level unwound: the host calls work again.
      EXPECT_EQ(Value("mgr:CallFunction('tostring', 5)[1]"), "5") << chunk;
    }
  });
  // The library functions that call Lua from C count the same way.
  const std::vector<std::string> library_recursions = {
      "local function f() depth = depth + 1; ('x'):gsub('.', f) end; f()",
      "local function f() depth = depth + 1; table.sort({1, 2, 3}, function(a, b) f(); return a < b end) end; f()",
      "local function f() depth = depth + 1; coroutine.wrap(f)() end; f()",
      "local function f() depth = depth + 1; assert(coroutine.resume(coroutine.create(f))) end; f()",
      "local lpeg = require('lpeg'); local p; p = lpeg.Cmt(lpeg.P(0), function() depth = depth + 1;"
      " return lpeg.match(p, 'x') ~= nil end); lpeg.match(p, 'x')",
  };
  OnStackOf(kSmallStack, [&] {
    for (const std::string& chunk : library_recursions) {
      host_->state()->DoString("depth = 0");
      EXPECT_NE(Error(chunk).find("C stack overflow"), std::string::npos) << chunk;
      // gsub and LPeg count for several levels each (their native frames are larger).
      EXPECT_GE(std::stoi(Value("depth")), luart::kMaxNestedHostCalls / 10) << chunk;
    }
  });

  // With a pcall on every level, each level goes on after the error of the one below.
  OnStackOf(kSmallStack, [&] {
    host_->state()->DoString("depth = 0; function g() depth = depth + 1; return mgr:CallFunction('pcall', g) end; g()");
    EXPECT_EQ(Value("depth"), std::to_string(luart::kMaxNestedHostCalls + 1));
  });
  EXPECT_EQ(luart::detail::nested_host_calls, 0);
  // A depth below the limit works.
  host_->state()->DoString("function count(n) if n > 0 then return mgr:CallFunction('count', n - 1)[1] + 1 end return 0 end");
  EXPECT_EQ(Value("count(40)"), "40");
}

// ---- physics steps

TEST_F(ScriptLimits, TinyPhysicsStepsAreRefusedAndStepsPerFrameCapped) {
  host_->state()->DoString("steps = 0; FixedUpdateBeat:Add(function() steps = steps + 1 end)");
  for (const char* bad : {"1e-30", "1e-7", "0", "-1", "0/0", "1/0"}) {
    host_->state()->DoString(std::string("engine.Time.fixedDeltaTime = ") + bad);
    EXPECT_EQ(Value("engine.Time.fixedDeltaTime"), "0.019999999552965") << bad;
  }
  EXPECT_TRUE(log_.Contains(engine::LogLevel::Error, "fixedDeltaTime must be a finite value >= 0.0001; ignored"));
  // The minimum itself is accepted; a long frame runs at most the cap and drops the rest.
  host_->state()->DoString("engine.Time.fixedDeltaTime = 0.0001");
  engine_.Step(1.0f);
  EXPECT_EQ(Value("steps"), std::to_string(engine::Time::kMaxFixedStepsPerFrame));
  engine_.Step(0.0f);
  EXPECT_EQ(Value("steps"), std::to_string(engine::Time::kMaxFixedStepsPerFrame));
  engine_.Step(0.00025f);
  EXPECT_EQ(Value("steps"), std::to_string(engine::Time::kMaxFixedStepsPerFrame + 2));
}

// ---- number arguments of LPeg and LuaSocket

TEST_F(ScriptLimits, LinkedModulesRefuseNumbersTheyWouldMishandle) {
  host_->state()->DoString("lpeg = require('lpeg'); socket = require('socket.core'); P = lpeg.P");
  const std::string range = "(number out of range: at most 1048576 in magnitude)";
  struct Case {
    const char* chunk;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"lpeg.P(2^31)", "bad argument #1 to 'P' " + range},
      {"lpeg.P(-2^31)", "bad argument #1 to 'P' " + range},
      {"lpeg.P(-(2^31 - 1))", "bad argument #1 to 'P' " + range},
      {"lpeg.P(0/0)", "bad argument #1 to 'P' " + range},
      {"lpeg.match(2^31, 'x')", "bad argument #1 to 'match' " + range},
      {"P'a':match(2^31)", ""},  // a number subject is text: no pattern, no check
      {"lpeg.B(2^31)", "bad argument #1 to 'B' " + range},
      {"lpeg.C(2^31)", "bad argument #1 to 'C' " + range},
      {"lpeg.Cmt(-2^31, print)", "bad argument #1 to 'Cmt' " + range},
      {"lpeg.Ct(2^31)", "bad argument #1 to 'Ct' " + range},
      {"return P'a' + 2^31", "bad argument #2 to '__add' " + range},
      {"return 2^31 * P'a'", "bad argument #1 to '__mul' " + range},
      {"return P'a' - -2^31", "bad argument #2 to '__sub' " + range},
      {"return P'a' ^ 2^31", "bad argument #2 to '__pow' " + range},
      {"return P'a' ^ -2^31", "bad argument #2 to '__pow' " + range},
      {"return P'a' ^ (2^31 - 1)", "bad argument #2 to '__pow' " + range},
      {"return P(2^16) ^ 2^16", "bad argument #2 to '__pow' (the repeated pattern would be too large)"},
      {"return (P'a' ^ 2^20) ^ -2^20", "bad argument #2 to '__pow' (the repeated pattern would be too large)"},
      {"socket.skip(-1, 1, 2)", "bad argument #1 to 'skip' (number out of range: 0 to 2147483647)"},
      {"socket.skip(-100000000, 1)", "bad argument #1 to 'skip' (number out of range: 0 to 2147483647)"},
      {"socket.skip(0/0, 1)", "bad argument #1 to 'skip' (number expected, got NaN)"},
      {"socket.sleep(0/0)", "bad argument #1 to 'sleep' (number expected, got NaN)"},
      {"socket.sleep(1/0)", "bad argument #1 to 'sleep' (at most 60 seconds)"},
      {"socket.sleep(1e300)", "bad argument #1 to 'sleep' (at most 60 seconds)"},
      {"socket.sleep(2^31)", "bad argument #1 to 'sleep' (at most 60 seconds)"},
      {"require('socket.core').sleep(0/0)", "bad argument #1 to 'sleep' (number expected, got NaN)"},
      {"socket.select({}, {}, 0/0)", "bad argument #3 to 'select' (number expected, got NaN)"},
      {"socket.select({}, {}, -1)", "bad argument #3 to 'select' (with no socket the wait must be 0 to 60 seconds)"},
      {"socket.select({}, {})", "bad argument #3 to 'select' (with no socket the wait must be 0 to 60 seconds)"},
      {"socket.select(nil, nil, 1e300)", "bad argument #3 to 'select' (with no socket the wait must be 0 to 60 seconds)"},
      {"socket.udp():settimeout(0/0)", "bad argument #2 to 'settimeout' (number expected, got NaN)"},
      {"socket.tcp():setfd(1)", "setfd is not available to scripts"},
  };
  for (const Case& c : cases) {
    if (c.error.empty()) {
      EXPECT_NO_THROW(host_->state()->DoString(c.chunk)) << c.chunk;
    } else {
      EXPECT_EQ(Error(c.chunk), "[string \"chunk\"]:1: " + c.error) << c.chunk;  // where the call is
    }
  }
  // What the libraries do right still works through the checks.
  EXPECT_EQ(Value("lpeg.match(P(3), 'abcd')"), "4");
  EXPECT_EQ(Value("lpeg.match(-P(2), 'a')"), "1");
  EXPECT_EQ(Value("(P'a' ^ 1):match('aaab')"), "4");
  EXPECT_EQ(Value("lpeg.match(lpeg.C(P'a' ^ -2) * lpeg.Cp(), 'aaa')"), "aa");
  EXPECT_EQ(Value("lpeg.match(lpeg.Cmt(P(1), function(s, i) return i end) * 1, 'ab')"), "3");
  EXPECT_EQ(Value("lpeg.match(P(1e6), ('x'):rep(10))"), "nil");
  EXPECT_EQ(Value("select('#', socket.skip(1, 'a', 'b'))"), "1");
  EXPECT_EQ(Value("socket.skip(1, 'a', 'b')"), "b");
  EXPECT_NO_THROW(host_->state()->DoString("socket.sleep(0); socket.sleep(-1); socket.select({}, {}, 0)"));
  EXPECT_EQ(Value("socket.udp():settimeout(0.5)"), "1");
  // An error inside a match reaches the caller as it was raised.
  EXPECT_EQ(Value("(function() local e = {}; local ok, got = pcall(lpeg.match, lpeg.Cmt(1, function() error(e) end),"
                  " 'x'); return not ok and got == e end)()"),
            "true");
}

}  // namespace
