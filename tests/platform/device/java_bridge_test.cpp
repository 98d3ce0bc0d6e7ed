#include "platform/device/java_bridge.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <thread>
#include <utility>
#include <stdexcept>
#include <string>

#include "platform/device/luaj.h"

using device::JavaBridge;
using device::JavaException;
using device::JavaValue;

namespace {

constexpr const char* kFake = "com.example.Fake";

class JavaBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override { JavaBridge::Reset(); }
  // Resetting afterwards as well drops the registered lambdas, some of which capture the fixture
  // or locals of a test and must not outlive it in the static bridge.
  void TearDown() override { JavaBridge::Reset(); }
};

// Returns the text of the JavaException that call throws. If nothing is thrown, it records a
// non-fatal failure and returns an empty string, so the caller goes on to its own comparison.
// Other exception types pass through to gtest.
std::string ErrorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const JavaException& e) {
    return e.what();
  }
  ADD_FAILURE() << "no JavaException";
  return {};
}

TEST_F(JavaBridgeTest, LuaJavaBridgeClassIsBuiltInAndItsInitIsRecorded) {
  EXPECT_TRUE(JavaBridge::HasClass(JavaBridge::kLuaJavaBridgeClass));
  EXPECT_FALSE(JavaBridge::LuaJavaBridgeReady());
  JavaBridge::CallStatic(JavaBridge::kLuaJavaBridgeClass, "init", "()V");
  EXPECT_TRUE(JavaBridge::LuaJavaBridgeReady());
  auto calls = JavaBridge::Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].class_name, JavaBridge::kLuaJavaBridgeClass);
  EXPECT_EQ(calls[0].method, "init");
  EXPECT_EQ(calls[0].signature, "()V");

  // Even the built-in class can be removed; Reset must bring it back and also forget that init was
  // called.
  JavaBridge::RemoveClass(JavaBridge::kLuaJavaBridgeClass);
  EXPECT_FALSE(JavaBridge::HasClass(JavaBridge::kLuaJavaBridgeClass));
  JavaBridge::Reset();
  EXPECT_TRUE(JavaBridge::HasClass(JavaBridge::kLuaJavaBridgeClass));
  EXPECT_FALSE(JavaBridge::LuaJavaBridgeReady());
  EXPECT_TRUE(JavaBridge::Calls().empty());
}

TEST_F(JavaBridgeTest, TheJournalHoldsTheNewestCallsWithinItsBoundsAndCountsThemAll) {
  JavaBridge::RegisterStaticMethod(kFake, "n", "(I)V", [](const std::vector<JavaValue>&) -> JavaValue { return {}; });
  JavaBridge::RegisterStaticMethod(kFake, "s", "(Ljava/lang/String;)V",
                                   [](const std::vector<JavaValue>&) -> JavaValue { return {}; });
  // Ten calls more than the journal holds: the arguments run from 0 to total - 1, so 0 to 9 are
  // dropped and the oldest one left carries 10. CallCount still includes the dropped ones.
  const int total = static_cast<int>(JavaBridge::kJournalCalls) + 10;
  for (int i = 0; i < total; ++i) JavaBridge::CallStatic(kFake, "n", "(I)V", {int32_t{i}});
  auto calls = JavaBridge::Calls();
  ASSERT_EQ(calls.size(), JavaBridge::kJournalCalls);
  EXPECT_EQ(std::get<int32_t>(calls.front().args[0]), 10);
  EXPECT_EQ(std::get<int32_t>(calls.back().args[0]), total - 1);
  EXPECT_EQ(JavaBridge::CallCount(), static_cast<uint64_t>(total));

  // Long texts: the text bound lets go of the oldest, yet the newest stays whatever its size.
  const size_t mib = size_t{1} << 20;
  // Ten texts of 1 MiB each, filled with 'a' to 'j', so the first letter tells which call an entry
  // came from.
  for (int i = 0; i < 10; ++i) JavaBridge::CallStatic(kFake, "s", "(Ljava/lang/String;)V", {std::string(mib, 'a' + i)});
  calls = JavaBridge::Calls();
  size_t held = 0;
  for (const auto& c : calls)
    if (auto* t = std::get_if<std::string>(&c.args[0])) held += t->size();
  EXPECT_LE(held, JavaBridge::kJournalBytes);
  // The lower bound catches a journal that drops more than it has to.
  EXPECT_GE(held, JavaBridge::kJournalBytes - 2 * mib);
  EXPECT_EQ(std::get<std::string>(calls.back().args[0])[0], 'j');
  // This single text is larger than the whole bound, so it pushes out all the others and yet stays
  // itself.
  JavaBridge::CallStatic(kFake, "s", "(Ljava/lang/String;)V", {std::string(JavaBridge::kJournalBytes + 1, 'z')});
  calls = JavaBridge::Calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(std::get<std::string>(calls[0].args[0]).size(), JavaBridge::kJournalBytes + 1);
  // Ten 1 MiB calls and the oversized one add 11.
  EXPECT_EQ(JavaBridge::CallCount(), static_cast<uint64_t>(total) + 11);

  // Unlike trimming, ClearCalls also sets the running count back to zero.
  JavaBridge::ClearCalls();
  EXPECT_TRUE(JavaBridge::Calls().empty());
  EXPECT_EQ(JavaBridge::CallCount(), 0u);
}

TEST_F(JavaBridgeTest, CallsReachTheFakeWithTypedArguments) {
  // The fake reads each argument with std::get, which throws if the bridge delivers another type.
  // The float is scaled by ten and cut to an int, 1.5 to 15, to keep the decimals of
  // std::to_string out of the expected text.
  JavaBridge::RegisterStaticMethod(kFake, "join", "(Ljava/lang/String;IZF)Ljava/lang/String;",
                                   [](const std::vector<JavaValue>& a) -> JavaValue {
                                     return std::get<std::string>(a[0]) + ":" + std::to_string(std::get<int32_t>(a[1])) +
                                            ":" + (std::get<bool>(a[2]) ? "t" : "f") + ":" +
                                            std::to_string(static_cast<int>(std::get<float>(a[3]) * 10));
                                   });
  JavaValue r = JavaBridge::CallStatic(kFake, "join", "(Ljava/lang/String;IZF)Ljava/lang/String;",
                                       {std::string("a"), int32_t{7}, true, 1.5f});
  EXPECT_EQ(std::get<std::string>(r), "a:7:t:15");
}

TEST_F(JavaBridgeTest, FailuresAreJavaExceptions) {
  JavaBridge::RegisterStaticMethod(kFake, "f", "(I)V", [](const std::vector<JavaValue>&) -> JavaValue { return {}; });
  JavaBridge::RegisterStaticMethod(kFake, "boom", "()V", [](const std::vector<JavaValue>&) -> JavaValue {
    throw std::runtime_error("it broke");
  });
  // Declares an int result but returns an empty JavaValue, so the bridge has to check results
  // against the signature too.
  JavaBridge::RegisterStaticMethod(kFake, "liar", "()I", [](const std::vector<JavaValue>&) -> JavaValue { return {}; });
  // The rows cover the stages a call can fail at: the signature text, the class, the method, the
  // number and types of arguments, the body and the result. A signature is part of a method's
  // identity, so f(F)V is not found although f(I)V exists.
  struct Case {
    const char* cls;
    const char* method;
    const char* sig;
    std::vector<JavaValue> args;
    const char* prefix;
  } cases[] = {
      {"com.example.Missing", "f", "(I)V", {int32_t{1}}, "java.lang.ClassNotFoundException: com.example.Missing"},
      {kFake, "g", "(I)V", {int32_t{1}}, "java.lang.NoSuchMethodError: g(I)V"},
      {kFake, "f", "(F)V", {1.0f}, "java.lang.NoSuchMethodError: f(F)V"},
      {kFake, "f", "(I)V", {}, "java.lang.IllegalArgumentException: f(I)V takes 1 arguments, got 0"},
      {kFake, "f", "(I)V", {std::string("x")}, "java.lang.IllegalArgumentException: argument 1 of f(I)V must be int"},
      {kFake, "f", "(J)V", {int32_t{1}}, "java.lang.IllegalArgumentException: invalid signature '(J)V'"},
      {kFake, "f", "(I)", {int32_t{1}}, "java.lang.IllegalArgumentException: invalid signature"},
      {kFake, "boom", "()V", {}, "java.lang.RuntimeException: it broke"},
      {kFake, "liar", "()I", {}, "java.lang.IllegalStateException: liar()I returned void"},
  };
  for (const Case& c : cases) {
    std::string what = ErrorOf([&] { JavaBridge::CallStatic(c.cls, c.method, c.sig, c.args); });
    // rfind with position 0 matches at the start only, so this is a starts-with test; a prefix may
    // leave out the tail of the message.
    EXPECT_EQ(what.rfind(c.prefix, 0), 0u) << c.method << c.sig << ": " << what;
  }
  // Only the calls that reached a method are recorded, also when the method then threw.
  auto calls = JavaBridge::Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].method, "boom");
  EXPECT_EQ(calls[1].method, "liar");
}

TEST_F(JavaBridgeTest, RegisteringABadSignatureIsRefused) {
  // V is valid as a return type but not as a parameter. The refused registration must not leave
  // the class behind, which would turn a later class-not-found error into a method-not-found one.
  EXPECT_THROW(JavaBridge::RegisterStaticMethod(kFake, "f", "(V)V", nullptr), JavaException);
  EXPECT_FALSE(JavaBridge::HasClass(kFake));
}

// ---- the Lua face: luaj ----

class LuajTest : public JavaBridgeTest {
 protected:
  void SetUp() override {
    // The base reset has to come first, since it would wipe the fakes registered below.
    JavaBridgeTest::SetUp();
    L = luaL_newstate();
    luaL_openlibs(L);
    lua_pushcfunction(L, &luaopen_luaj);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0);
    // The returned table can be dropped because opening luaj also sets the global that the chunks
    // use.
    lua_pop(L, 1);
    JavaBridge::RegisterStaticMethod(kFake, "sum", "(II)I", [](const std::vector<JavaValue>& a) -> JavaValue {
      return std::get<int32_t>(a[0]) + std::get<int32_t>(a[1]);
    });
    // Writes what it received into the fixture's echoed member, as a void method has no result to
    // inspect.
    JavaBridge::RegisterStaticMethod(kFake, "echo", "(Ljava/lang/String;FZ)V",
                                     [this](const std::vector<JavaValue>& a) -> JavaValue {
                                       echoed = std::get<std::string>(a[0]) + "/" +
                                                std::to_string(std::get<float>(a[1])) + "/" +
                                                (std::get<bool>(a[2]) ? "true" : "false");
                                       return {};
                                     });
    // Throws a JavaException itself, so its text reaches the caller as it is, while other C++
    // exceptions are reported as java.lang.RuntimeException.
    JavaBridge::RegisterStaticMethod(kFake, "fail", "()V", [](const std::vector<JavaValue>&) -> JavaValue {
      throw JavaException("java.lang.IllegalStateException: not now");
    });
  }
  void TearDown() override {
    lua_close(L);
    JavaBridgeTest::TearDown();
  }
  // Runs the chunk and returns its results joined by "," (tostring'd), or "error: <message>".
  std::string Run(const std::string& chunk) {
    // The old stack height marks where the chunk's results begin, and both exits restore it, so
    // Run can be called repeatedly on one state.
    int top = lua_gettop(L);
    if (luaL_loadstring(L, chunk.c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
      std::string e = std::string("error: ") + lua_tostring(L, -1);
      lua_settop(L, top);
      return e;
    }
    std::string out;
    // Each round pops the string it made, so lua_gettop gives the same bound every time.
    for (int i = top + 1; i <= lua_gettop(L); ++i) {
      lua_getglobal(L, "tostring");
      lua_pushvalue(L, i);
      lua_call(L, 1, 1);
      if (!out.empty()) out += ",";
      out += lua_tostring(L, -1);
      lua_pop(L, 1);
    }
    lua_settop(L, top);
    return out;
  }
  lua_State* L = nullptr;
  std::string echoed;
};

TEST_F(LuajTest, CallStaticMethodWithExplicitAndDerivedSignatures) {
  EXPECT_EQ(Run("return luaj.callStaticMethod('com.example.Fake', 'sum', {2, 40.9}, '(II)I')"), "true,42");
  // With no signature given, one is derived from the Lua values: string, number as F, boolean as Z
  // and a void result, which matches echo. The class name may use slashes, and void comes back as
  // nil.
  EXPECT_EQ(Run("return luaj.callStaticMethod('com/example/Fake', 'echo', {'hi', 0.5, true})"), "true,nil");
  EXPECT_EQ(echoed, "hi/0.500000/true");
  EXPECT_EQ(Run("return package.loaded.luaj == luaj"), "true");
}

TEST_F(LuajTest, FailuresComeBackAsCodes) {
  struct Case {
    const char* call;
    const char* expected;
  } cases[] = {
      {"'com.example.Fake', 'sum', {1}, '(II)I'", "false,-1"},
      {"'com.example.Fake', 'sum', {1, 'x'}, '(II)I'", "false,-1"},
      {"'com.example.Fake', 'sum', {1, 3e10}, '(II)I'", "false,-1"},
      {"'com.example.Fake', 'sum', {{}}", "false,-1"},
      {"'com.example.Fake', 'sum', {1, 2}, '(II'", "false,-2"},
      {"'com.example.Nope', 'sum', {1, 2}, '(II)I'", "false,-3"},
      {"'com.example.Fake', 'sum', {1, 2}", "false,-3"},
      {"'com.example.Fake', 'fail'", "false,-4"},
  };
  for (const Case& c : cases) {
    // Keeps the first two results only, because an exception adds its message as a third, checked
    // separately below.
    std::string chunk = std::string("local ok, code = luaj.callStaticMethod(") + c.call + ") return ok, code";
    EXPECT_EQ(Run(chunk), c.expected) << c.call;
  }
  EXPECT_EQ(Run("local ok, code, msg = luaj.callStaticMethod('com.example.Fake', 'fail') return msg"),
            "java.lang.IllegalStateException: not now");
  EXPECT_EQ(Run("return luaj.ERROR_ARGUMENTS, luaj.ERROR_SIGNATURE, luaj.ERROR_NOT_FOUND, luaj.ERROR_EXCEPTION"),
            "-1,-2,-3,-4");
}

// Wrong types for the call's own parameters raise a Lua error instead of returning a code. A
// number is not accepted as a class name, although Lua usually converts numbers to strings. A nil
// argument list counts as left out, so the last case complains about argument 4.
TEST_F(LuajTest, MisuseRaisesLuaErrors) {
  EXPECT_EQ(Run("luaj.callStaticMethod(1, 'x')"), "error: bad argument #1 to 'callStaticMethod' (string expected)");
  EXPECT_EQ(Run("luaj.callStaticMethod('a', 'x', 5)"), "error: bad argument #3 to 'callStaticMethod' (table expected)");
  EXPECT_EQ(Run("luaj.callStaticMethod('a', 'x', nil, 5)"),
            "error: bad argument #4 to 'callStaticMethod' (string expected)");
}

}  // namespace

// ---- objects, local references, injected failures, the journal ----

namespace {

// Adds nothing to the fixture; it gives these tests a suite name of their own with the same
// resets.
class JavaObjectsTest : public JavaBridgeTest {};

TEST_F(JavaObjectsTest, HashMapPutKeepsEntriesInOrderAndEveryReferenceIsReleased) {
  using device::JavaRef;
  using device::LocalRef;
  {
    LocalRef map(JavaBridge::NewObject(JavaBridge::kHashMapClass, "()V"));
    const char* put = "(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;";
    // The third put reuses key b: it returns the old "1" and replaces the value in place, so b
    // stays ahead of a.
    for (auto [k, v] : {std::pair{"b", "1"}, std::pair{"a", "2"}, std::pair{"b", "3"}}) {
      LocalRef key(JavaBridge::NewString(k));
      LocalRef value(JavaBridge::NewString(v));
      // The value returned by put is a local reference as well and needs an owner; without one the
      // count after this block would not fall to zero.
      LocalRef previous(std::get<JavaRef>(JavaBridge::CallMethod(map.get(), "put", put, {key.get(), value.get()})));
      if (std::string(k) == "b" && std::string(v) == "3") {
        ASSERT_TRUE(previous.get());
        EXPECT_EQ(JavaBridge::Resolve(previous.get())->text, "1");
      } else {
        EXPECT_FALSE(previous.get());  // Java's null: no earlier value
      }
    }
    using Entries = std::vector<std::pair<std::string, std::string>>;
    EXPECT_EQ(JavaBridge::MapEntries(map.get()), (Entries{{"b", "3"}, {"a", "2"}}));
    EXPECT_EQ(std::get<int32_t>(JavaBridge::CallMethod(map.get(), "size", "()I")), 2);
    EXPECT_GT(JavaBridge::LocalRefCount(), 0u);
  }
  EXPECT_EQ(JavaBridge::LocalRefCount(), 0u);
  // A deleted reference is Java's null for a call.
  JavaRef gone = JavaBridge::NewString("x");
  JavaBridge::DeleteLocalRef(gone);
  EXPECT_EQ(ErrorOf([&] { JavaBridge::CallMethod(gone, "length", "()I"); }).rfind("java.lang.NullPointerException", 0),
            0u);
}

TEST_F(JavaObjectsTest, ClassesOpenByNameAndFakeInstanceMethodsSeeTheirObject) {
  // A constructor fills the object it is handed and returns nothing. Here it stores 21 as the
  // first field, which twice then reads by index, so twice depends on this constructor having run.
  JavaBridge::RegisterConstructor(kFake, "(I)V", [](device::JavaObject& self, const std::vector<JavaValue>& a) -> JavaValue {
    self.fields.emplace_back("n", a[0]);
    return {};
  });
  JavaBridge::RegisterMethod(kFake, "twice", "(Z)I", [](device::JavaObject& self, const std::vector<JavaValue>& a) -> JavaValue {
    int32_t n = std::get<int32_t>(self.fields.at(0).second);
    return std::get<bool>(a[0]) ? 2 * n : n;
  });
  JavaBridge::RegisterStaticMethod(kFake, "name", "()Ljava/lang/String;",
                                   [](const std::vector<JavaValue>&) -> JavaValue { return std::string("fake"); });
  device::LocalRef object(JavaBridge::NewObject("com/example/Fake", "(I)V", {int32_t{21}}));
  EXPECT_EQ(std::get<int32_t>(JavaBridge::CallMethod(object.get(), "twice", "(Z)I", {true})), 42);
  // A class reference can stand in for the class name in CallStatic.
  device::LocalRef clazz(JavaBridge::FindClass("com.example.Fake"));
  EXPECT_EQ(std::get<std::string>(JavaBridge::CallStatic(clazz.get(), "name", "()Ljava/lang/String;")), "fake");
  EXPECT_EQ(ErrorOf([] { JavaBridge::FindClass("com.example.Missing"); }),
            "java.lang.ClassNotFoundException: com.example.Missing");
  // An instance method is not a static one, nor the other way round.
  EXPECT_EQ(ErrorOf([] { JavaBridge::CallStatic(kFake, "twice", "(Z)I", {true}); }),
            "java.lang.NoSuchMethodError: twice(Z)I");
}

TEST_F(JavaObjectsTest, InjectedFailuresReplaceTheCallAndAreJournaledWithTheirThread) {
  int ran = 0;
  JavaBridge::RegisterStaticMethod(kFake, "f", "(Ljava/lang/String;)V", [&](const std::vector<JavaValue>&) -> JavaValue {
    ++ran;
    return {};
  });
  // The last argument is the number of calls to fail: of the three below, two throw without
  // running the fake and the third reaches it, so ran ends at 1.
  JavaBridge::InjectFailure(kFake, "f", "java.lang.IllegalStateException: injected", 2);
  std::thread::id worker;
  std::vector<std::string> errors;
  // Exceptions are caught inside the thread, because one that escaped it would end the process.
  std::thread t([&] {
    worker = std::this_thread::get_id();
    for (int i = 0; i < 3; ++i) {
      try {
        JavaBridge::CallStatic(kFake, "f", "(Ljava/lang/String;)V", {std::string("x")});
      } catch (const JavaException& e) {
        errors.push_back(e.what());
      }
    }
  });
  // worker, errors and ran are written on the other thread without a lock, so they may be read
  // only after this join.
  t.join();
  EXPECT_EQ(errors, (std::vector<std::string>(2, "java.lang.IllegalStateException: injected")));
  EXPECT_EQ(ran, 1);
  auto calls = JavaBridge::Calls();
  // Injected failures are in the journal too, so all three calls appear.
  ASSERT_EQ(calls.size(), 3u);
  for (const auto& c : calls) EXPECT_EQ(c.thread, worker);
  // A null String argument passes as the null reference.
  JavaBridge::CallStatic(kFake, "f", "(Ljava/lang/String;)V", {device::JavaRef{}});
  EXPECT_EQ(ran, 2);
}

}  // namespace
