// Class registration, conversions, overloads and the error boundary, as scripts see them.
#include <gtest/gtest.h>

#include <map>

#include "platform/lua/luart.h"
#include "platform/lua/lua_test_support.h"

namespace {

using luart::LuaState;
using luart::Module;
using luart_test::ErrorOf;
using luart_test::Eval;
using luart_test::Thing;

// ---- a small host API ----

struct Calc {
  // The Pick functions are registered under one name, and each result begins with a word that
  // tells which was chosen, so a test can read the choice from the text.
  static std::string PickInts(int a, int b) { return "ints " + std::to_string(a + b); }
  static std::string PickText(std::string_view s) { return "text " + std::string(s); }
  // The sum is truncated to an int: (1, 2, 3) gives "vector 6".
  static std::string PickVector(engine::Vector3 v) { return "vector " + std::to_string(static_cast<int>(v.x + v.y + v.z)); }
  // An optional accepts a missing argument as well as nil, so both Pick() and Pick(nil) end here
  // with "flag none".
  static std::string PickOptional(std::optional<bool> b) { return b ? (*b ? "flag on" : "flag off") : "flag none"; }
  static std::string PickFunction(luart::LuaFunction f) { return f.empty() ? "no function" : "function"; }
};

// Counts live instances, copies included, so the count returns to 0 only if each one was
// destroyed. Tests use it to show that C++ frames were unwound before the script saw an error.
struct Counter {
  static inline int live = 0;
  Counter() { ++live; }
  Counter(const Counter&) { ++live; }
  ~Counter() { --live; }
};

std::string Throws(std::string text) {
  Counter held;  // must be destroyed before the Lua error is raised
  // A heap block that would leak if the frame were left without running destructors.
  std::vector<int> buffer(1000, 7);
  throw std::runtime_error("host failure: " + text);
}

// A raw method raising a Lua error itself, with a C++ object alive in its frame.
int RawRaises(lua_State* L) {
  // luaL_error does not return, so this object is destroyed only if the error unwinds the C++
  // stack instead of jumping over it.
  Counter held;
  return luaL_error(L, "raw failure %d", 7);
}

// Functions of numbers only (one signature each).
double Mix(double tens, int ones) { return tens * 10 + ones; }
// Store returns nothing, so the test reads the received value from here.
float g_stored = 0;
void Store(float v) { g_stored = v; }
// Returns its argument unchanged; the branch that matters is the negative one, which throws while
// held is alive.
double Root(double x) {
  Counter held;
  if (x < 0) throw std::domain_error("no root of " + std::to_string(static_cast<int>(x)));
  return x;
}

// Calls back into Lua; the Lua error inside passes through the host as LuaException.
double CallBack(luart::LuaFunction f) { return f.Invoke<double>(); }

// The two variables are static and keep their values from one test to the next, unlike the Lua
// state.
struct Settings {
  static inline bool debug = true;
  static inline std::string name = "AppFramework";
  static std::string Root() { return "/root/" + name; }
};

class Shape {
 public:
  virtual ~Shape() = default;
  virtual std::string Kind() const { return "shape"; }
  // Calls the virtual Kind, so a Square described through this base method is "a square".
  std::string Describe() const { return "a " + Kind(); }
  int sides = 0;
};
class Square : public Shape {
 public:
  Square() { sides = 4; }
  explicit Square(int s) : side(s) { sides = 4; }
  std::string Kind() const override { return "square"; }
  int Area() const { return side * side; }
  int side = 1;
};
// The static type is Shape even for a Square, so a test can check that scripts see the object's
// dynamic class. The side of 3 gives an area of 9.
std::shared_ptr<Shape> MakeShape(bool square) {
  return square ? std::shared_ptr<Shape>(std::make_shared<Square>(3)) : std::make_shared<Shape>();
}
// A free function whose first parameter is the object; it is registered as the method Sides.
int SidesOf(const Shape& s) { return s.sides; }

// The values are neither consecutive nor based on 0, so a 5 seen in a script must be the enum's
// value and not its position.
enum class Mood { Calm = 1, Angry = 5 };
Mood Flip(Mood m) { return m == Mood::Calm ? Mood::Angry : Mood::Calm; }

luart::LuaByteBuffer Echo(luart::LuaByteBuffer b) { return b; }
std::vector<uint8_t> Bytes(std::string_view s) { return {s.begin(), s.end()}; }
size_t CountBytes(std::vector<uint8_t> b) { return b.size(); }
std::vector<std::string> Split(std::string s) {
  std::vector<std::string> out;
  size_t start = 0;
  // Runs one step past the last character so that the final piece is pushed too. "a,bb,ccc" gives
  // three pieces, and an empty string gives one empty piece.
  for (size_t i = 0; i <= s.size(); ++i)
    if (i == s.size() || s[i] == ',') {
      out.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  return out;
}
std::map<std::string, int> Lengths(std::vector<std::string> words) {
  std::map<std::string, int> m;
  for (auto& w : words) m[w] = static_cast<int>(w.size());
  return m;
}
// A tuple reaches Lua as separate results, not as a table.
std::tuple<int, std::string> Pair() { return {7, "seven"}; }

// Does not own the object: a test points it at a Thing of its own and clears it once that is
// destroyed.
Thing* g_thing = nullptr;
Thing* GetThing() { return g_thing; }
// Forms told apart by an explicit nil.
std::string Sync(std::string name) { return "sync " + name; }
// Load('a', nil) lands here, while Load('a') takes the one-argument form and Load('a', print) the
// callback form.
std::string Queued(std::string name, luart::Nil) { return "queued " + name; }
std::string WithCallback(std::string name, luart::LuaFunction) { return "callback " + name; }
// Takes an explicit nil and answers NoMatch, which turns the call into a no-match error. It is
// listed before Strict because a LuaFunction parameter would otherwise accept the nil as an empty
// handle, as PickFunction does.
luart::NoMatch Refused(luart::Nil) { return {}; }
std::string Strict(luart::LuaFunction) { return "function"; }

// Checks for null because a destroyed object passed as an ordinary argument arrives as a null
// pointer.
std::string ThingName(Thing* t) { return t ? t->name() : "none"; }
// Needs no null check: it is registered as a method, and a destroyed object as its self is refused
// before the call.
double Scale(Thing* t, double f) { return t->value * f; }

// Registers the host API anew in a fresh Lua state for each test, so script globals do not carry
// over.
class BindingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Module app(state, "AppFramework");
    // The functions listed in one StaticMethod are overloads, tried in that order.
    app.Class<Calc>("Calc")
        .StaticMethod<&Calc::PickInts, &Calc::PickText, &Calc::PickVector, &Calc::PickOptional>("Pick")
        .StaticMethod<&Calc::PickFunction>("PickFunction")
        .StaticMethod<&Throws>("Throws")
        .StaticMethod<&CallBack>("CallBack")
        .StaticMethod<&Mix>("Mix")
        .StaticMethod<&Store>("Store")
        .StaticMethod<&Root>("Root")
        .RawStaticMethod<&RawRaises>("RawRaises");
    // The first template argument is the getter and the second the setter. With a getter alone the
    // property is read-only, as for Root here and for Shape's sides below.
    app.Class<Settings>("Settings")
        .StaticProperty<&Settings::debug, &Settings::debug>("DebugMode")
        .StaticProperty<&Settings::name, &Settings::name>("AppName")
        .StaticProperty<&Settings::Root>("Root");
    app.Class<Shape>("Shape")
        .Constructor<luart::Ctor<>>()
        .Method<&Shape::Describe>("Describe")
        .Method<&SidesOf>("Sides")
        .Property<&Shape::sides>("sides")
        .StaticMethod<&MakeShape>("Make");
    // The second template argument names the base class, through which a Square also has Describe,
    // Sides and sides.
    app.Class<Square, Shape>("Square")
        .Constructor<luart::Ctor<>, luart::Ctor<int>>()
        .Method<&Square::Area>("Area")
        .Property<&Square::side, &Square::side>("side");
    app.Enum<Mood>("Mood").Value("Calm", Mood::Calm).Value("Angry", Mood::Angry);
    app.Function<&Flip>("Flip")
        .Function<&Echo>("Echo")
        .Function<&Bytes>("Bytes")
        .Function<&CountBytes>("CountBytes")
        .Function<&Split>("Split")
        .Function<&Lengths>("Lengths")
        .Function<&Pair>("Pair")
        .Function<&Sync, &Queued, &WithCallback>("Load")
        .Function<&Refused, &Strict>("Strict");
    // Registered in the engine module, so scripts reach it as engine.Thing and not under
    // AppFramework.
    Module(state, luart::kEngineModule)
        .Class<Thing>("Thing")
        .Property<&Thing::Value, &Thing::SetValue>("value")
        .Method<&Scale>("Scale")
        .StaticMethod<&GetThing>("Get")
        .StaticMethod<&ThingName>("NameOf");
  }
  LuaState state;
};

TEST_F(BindingTest, OverloadsAreTriedInDeclaredOrderByCountAndType) {
  // A plain table with x, y and z passes as a Vector3, whereas the empty table tried further down
  // does not.
  struct Case {
    const char* call;
    const char* result;
  } cases[] = {
      {"Pick(1, 2)", "ints 3"},
      {"Pick('a')", "text a"},
      {"Pick(engine.Vector3.New(1, 2, 3))", "vector 6"},
      {"Pick({x = 1, y = 1, z = 1})", "vector 3"},
      {"Pick(true)", "flag on"},
      {"Pick(nil)", "flag none"},
      {"Pick()", "flag none"},
      {"PickFunction(print)", "function"},
      {"PickFunction(nil)", "no function"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(Eval(state, std::string("AppFramework.Calc.") + c.call), c.result) << c.call;

  // Each fails in its own way: Pick(1) has one number where two are needed, and a number is not
  // taken as text. Pick(print) finds no form that accepts a function.
  for (const char* bad : {"Pick(1)", "Pick(1, 'x')", "Pick(1, 2, 3)", "Pick({})", "Pick(print)"}) {
    EXPECT_EQ(ErrorOf(state, std::string("AppFramework.Calc.") + bad),
              "invalid arguments to method: AppFramework.Calc.Pick")
        << bad;
  }
  EXPECT_EQ(ErrorOf(state, "AppFramework.Calc.PickFunction(1)"),
            "invalid arguments to method: AppFramework.Calc.PickFunction");
  // As pcall shows it to scripts.
  EXPECT_EQ(Eval(state, "select(2, pcall(AppFramework.Calc.Pick, {}))"),
            "invalid arguments to method: AppFramework.Calc.Pick");
}

TEST_F(BindingTest, ANilParameterMatchesOnlyAnExplicitNil) {
  EXPECT_EQ(Eval(state, "AppFramework.Load('a')"), "sync a");
  EXPECT_EQ(Eval(state, "AppFramework.Load('a', nil)"), "queued a");
  EXPECT_EQ(Eval(state, "AppFramework.Load('a', print)"), "callback a");
  EXPECT_EQ(ErrorOf(state, "AppFramework.Load('a', 1)"), "invalid arguments to method: AppFramework.Load");
  // A form that refuses what it matched: a nil function is an error, not an empty handle.
  EXPECT_EQ(Eval(state, "AppFramework.Strict(print)"), "function");
  EXPECT_EQ(ErrorOf(state, "AppFramework.Strict(nil)"), "invalid arguments to method: AppFramework.Strict");
  EXPECT_EQ(ErrorOf(state, "AppFramework.Strict()"), "invalid arguments to method: AppFramework.Strict");
}

TEST_F(BindingTest, AHostExceptionBecomesALuaErrorAfterItsDestructorsRan) {
  // The counter is static, so it is reset to make the checks for 0 independent of earlier tests.
  Counter::live = 0;
  EXPECT_EQ(Eval(state, "select(2, pcall(AppFramework.Calc.Throws, 'x'))"), "host failure: x");
  EXPECT_EQ(Counter::live, 0);
  EXPECT_EQ(ErrorOf(state, "AppFramework.Calc.Throws('y')"), "host failure: y");
  // A Lua error inside a callback passes through the host unchanged, once.
  EXPECT_EQ(ErrorOf(state, "AppFramework.Calc.CallBack(function() error('deep', 0) end)"), "deep");
  EXPECT_EQ(Eval(state, "AppFramework.Calc.CallBack(function() return 2.5 end)"), "2.5");
  // A Lua error raised inside a guarded body is not taken for a C++ exception.
  EXPECT_NE(ErrorOf(state, "AppFramework.Calc.RawRaises()").find("raw failure 7"), std::string::npos);
  // Throws and RawRaises each held a Counter when they failed; 0 shows that those frames were
  // unwound.
  EXPECT_EQ(Counter::live, 0);
  // Failed calls must leave the Lua stack balanced.
  EXPECT_EQ(state.LuaGetTop(), 0);
}

// With one signature there is no overload to choose, so number parameters take what Lua
// converts to a number (as Lua's own functions do); overloads go by Lua type only.
TEST_F(BindingTest, NumericStringsCountAsNumbersOnlyWithoutOverloads) {
  // '1' converts to 1, which is Calm, and flipping it gives Angry, 5.
  EXPECT_EQ(Eval(state, "AppFramework.Flip('1')"), "5");
  EXPECT_EQ(ErrorOf(state, "AppFramework.Flip('one')"), "invalid arguments to method: AppFramework.Flip");
  // Pick has several forms, so strings stay strings: the form with two ints refuses them, and the
  // text form takes just one argument.
  EXPECT_EQ(ErrorOf(state, "AppFramework.Calc.Pick('1', '2')"), "invalid arguments to method: AppFramework.Calc.Pick");
  // Assigning to a number property converts as well: '3' becomes 3, and the area is 9.
  EXPECT_EQ(Eval(state, "(function() local s = AppFramework.Square.New() s.side = '3' return s:Area() end)()"), "9");
}

// A signature of numbers only: exactly its arguments, each a number or a numeric string (0
// included, which reads like a failed conversion until looked at again); anything else is the
// method's no-match error, a C++ exception its message, and the call is counted as nested.
TEST_F(BindingTest, NumberOnlyMethodsTakeExactlyTheirNumbers) {
  // Mix computes tens * 10 + ones with ones cut to an int, so Mix(1.5, 2.9) is 15 + 2 = 17. Spaces
  // around a numeral and hexadecimal are accepted: '0x10' is 16. A value too large for an int is
  // clamped, so 1e300 becomes 2147483647.
  struct Case {
    const char* call;
    const char* result;
  } cases[] = {
      {"Mix(1, 2)", "12"},    {"Mix('1', ' 2 ')", "12"}, {"Mix(0, 0)", "0"},
      {"Mix('0', '0x10')", "16"}, {"Mix(-0.0, 0)", "0"},   {"Mix(1.5, 2.9)", "17"},
      {"Mix(0, 1e300)", "2147483647"},
  };
  for (const auto& c : cases) EXPECT_EQ(Eval(state, std::string("AppFramework.Calc.") + c.call), c.result) << c.call;
  // select('#') counts results: a void function gives Lua no value at all, not a nil.
  EXPECT_EQ(Eval(state, "select('#', AppFramework.Calc.Store('2.5'))"), "0");
  EXPECT_EQ(g_stored, 2.5f);
  // NaN is the only number unequal to itself, so true here means it passed through as a number.
  EXPECT_EQ(Eval(state, "(function(x) return x ~= x end)(AppFramework.Calc.Mix(0 / 0, 1))"), "true");

  // A trailing nil still counts as an argument, so Mix(1, 2, nil) has three. An empty string is no
  // number, and false is not 0.
  for (const char* bad : {"Mix()", "Mix(1)", "Mix(1, 2, 3)", "Mix(1, 2, nil)", "Mix(nil, 1)", "Mix(1, '')", "Mix(1, 'x')",
                          "Mix(false, 0)", "Mix({}, 0)", "Store()", "Store(1, 2)"}) {
    // The expected method name is the text before the parenthesis: "Store(1, 2)" gives Store.
    EXPECT_EQ(ErrorOf(state, std::string("AppFramework.Calc.") + bad),
              "invalid arguments to method: AppFramework.Calc." + std::string(bad).substr(0, std::string(bad).find('(')))
        << bad;
  }

  Counter::live = 0;
  EXPECT_EQ(ErrorOf(state, "AppFramework.Calc.Root(-4)"), "no root of -4");
  EXPECT_EQ(Counter::live, 0);
  EXPECT_EQ(Eval(state, "AppFramework.Calc.Root(4)"), "4");

  // At the nesting limit a chunk still runs, but not the host function it calls.
  luart::detail::nested_host_calls = luart::kMaxNestedHostCalls;
  const std::string plain = Eval(state, "1 + 1");
  const std::string overflow = ErrorOf(state, "AppFramework.Calc.Mix(1, 2)");
  // The counter is global, so it is put back before the results are checked; left at the limit, it
  // would make later host calls fail.
  luart::detail::nested_host_calls = 0;
  EXPECT_EQ(plain, "2");
  EXPECT_EQ(overflow, "C stack overflow");
  EXPECT_EQ(state.LuaGetTop(), 0);
}

TEST_F(BindingTest, StaticPropertiesReadAndWrite) {
  Settings::debug = true;
  Settings::name = "AppFramework";
  EXPECT_EQ(Eval(state, "AppFramework.Settings.DebugMode"), "true");
  // The writes change the C++ variables themselves. Root is computed on each read, so it follows
  // the new name.
  state.DoString("AppFramework.Settings.DebugMode = false AppFramework.Settings.AppName = 'Other'");
  EXPECT_FALSE(Settings::debug);
  EXPECT_EQ(Eval(state, "AppFramework.Settings.Root"), "/root/Other");
  EXPECT_EQ(ErrorOf(state, "AppFramework.Settings.Root = 'x'"), "property AppFramework.Settings.Root is read-only");
  EXPECT_EQ(ErrorOf(state, "AppFramework.Settings.DebugMode = 1"),
            "invalid value for property DebugMode: boolean expected, got number");
  EXPECT_EQ(ErrorOf(state, "AppFramework.Settings.Nope = 1"),
            "field or property Nope does not exist in AppFramework.Settings");
  // Reading an unknown field gives nil, while writing one is an error.
  EXPECT_EQ(Eval(state, "AppFramework.Settings.Nope"), "nil");
}

TEST_F(BindingTest, ClassesWithBasesConstructorsAndSharedObjects) {
  auto r = state.DoString(R"(
    local S = AppFramework.Square
    local sq = S.New(5)
    local plain = AppFramework.Shape.New()
    local made = AppFramework.Shape.Make(true)
    return sq:Area(), sq:Describe(), sq.sides, sq:Sides(), plain:Describe(),
           made:Describe(), made:Area(), tostring(made), S.New():Area(), AppFramework.Shape.Describe(sq)
  )");
  ASSERT_EQ(r.size(), 10u);
  EXPECT_EQ(r[0].AsNumber(), 25.0);
  EXPECT_EQ(*r[1].AsString(), "a square");  // base method, virtual call
  EXPECT_EQ(r[2].AsNumber(), 4.0);
  EXPECT_EQ(r[3].AsNumber(), 4.0);
  EXPECT_EQ(*r[4].AsString(), "a shape");
  EXPECT_EQ(*r[5].AsString(), "a square");
  EXPECT_EQ(r[6].AsNumber(), 9.0);  // pushed as Shape, seen as its dynamic class Square
  EXPECT_EQ(*r[7].AsString(), "AppFramework.Square");
  // New() without an argument leaves side at 1.
  EXPECT_EQ(r[8].AsNumber(), 1.0);
  EXPECT_EQ(*r[9].AsString(), "a square");

  EXPECT_EQ(ErrorOf(state, "AppFramework.Shape.New().sides = 3"), "property AppFramework.Shape.sides is read-only");
  // The lookup goes from a class to its base and not the other way, so a plain Shape has no Area.
  EXPECT_NE(ErrorOf(state, "AppFramework.Shape.New():Area()").find("attempt to call method 'Area' (a nil value)"),
            std::string::npos);
  EXPECT_EQ(ErrorOf(state, "AppFramework.Square.New().color = 1"),
            "field or property color does not exist in AppFramework.Square");
  // Called as a plain function, Area still checks its self and refuses a Shape. The reverse,
  // Shape.Describe on a Square, succeeded above.
  EXPECT_EQ(ErrorOf(state, "AppFramework.Square.Area(AppFramework.Shape.New())"),
            "invalid arguments to method: AppFramework.Square.Area");
  EXPECT_EQ(ErrorOf(state, "AppFramework.Square.New('x')"), "invalid arguments to method: AppFramework.Square.New");
}

TEST_F(BindingTest, EnumsAreNumbers) {
  EXPECT_EQ(Eval(state, "AppFramework.Mood.Angry"), "5");
  // Enum values are plain numbers in Lua and convert back for a Mood parameter: Calm is 1, and the
  // flip gives 5.
  EXPECT_EQ(Eval(state, "AppFramework.Flip(AppFramework.Mood.Calm)"), "5");
}

TEST_F(BindingTest, BytesRoundTripWithNulBytes) {
  // Lua's \255 is decimal, the same byte as \xff in the expected strings. The array is indexed
  // from 0, so arr[1] is the first NUL.
  auto r = state.DoString(R"(
    local s = 'a\0b\0\255'
    local echoed = AppFramework.Echo(s)
    local arr = AppFramework.Bytes(s)
    arr[1] = 300
    return echoed, #echoed, arr.Length, arr[0], arr[1], arr[4], #arr, AppFramework.Echo(arr),
           AppFramework.CountBytes(s), AppFramework.CountBytes(arr), tostring(arr)
  )");
  ASSERT_EQ(r.size(), 11u);
  // The explicit length is needed because the literal contains NUL bytes.
  EXPECT_EQ(*r[0].AsString(), std::string("a\0b\0\xff", 5));
  EXPECT_EQ(r[1].AsNumber(), 5.0);
  EXPECT_EQ(r[2].AsNumber(), 5.0);
  EXPECT_EQ(r[3].AsNumber(), 97.0);
  EXPECT_EQ(r[4].AsNumber(), 44.0);  // 300 mod 256
  EXPECT_EQ(r[5].AsNumber(), 255.0);
  EXPECT_EQ(r[6].AsNumber(), 5.0);
  // Byte 1 was set to 44, which is the comma in ASCII, and the other bytes are unchanged.
  EXPECT_EQ(*r[7].AsString(), std::string("a\0b\0\xff", 5).replace(1, 1, ","));
  EXPECT_EQ(r[8].AsNumber(), 5.0);
  EXPECT_EQ(r[9].AsNumber(), 5.0);
  EXPECT_EQ(*r[10].AsString(), "ByteArray(5)");
  // Two bytes have the indexes 0 and 1 only; a fractional index is refused, not rounded.
  EXPECT_EQ(ErrorOf(state, "local a = AppFramework.Bytes('ab') return a[2]"), "index out of range");
  EXPECT_EQ(ErrorOf(state, "local a = AppFramework.Bytes('ab') a[-1] = 0"), "index out of range");
  EXPECT_EQ(ErrorOf(state, "local a = AppFramework.Bytes('ab') return a[0.5]"), "index out of range");
}

TEST_F(BindingTest, ListsMapsAndSeveralResults) {
  EXPECT_EQ(Eval(state, "table.concat(AppFramework.Split('a,bb,ccc'), '|')"), "a|bb|ccc");
  EXPECT_EQ(Eval(state, "AppFramework.Lengths({'one', 'three'}).three"), "5");
  // The position counts from 1, as Lua does, and a number inside a list is not converted to a
  // string.
  EXPECT_EQ(ErrorOf(state, "AppFramework.Lengths({'one', 2})"), "bad table element #2 (string expected)");
  auto r = state.DoString("return AppFramework.Pair()");
  ASSERT_EQ(r.size(), 2u);
  EXPECT_EQ(*r[1].AsString(), "seven");
}

TEST_F(BindingTest, ValueTypesRoundTripAndComputeLikeTheEngine) {
  // Returns whatever it is given, so each value makes the full trip into Lua and back.
  luart::LuaFunction id = state.DoString("return function(...) return ... end")[0].AsFunction();
  // A call made in steps: BeginPCall, one Push per argument, PCall, then the results by index from
  // 0. They are read before EndPCall closes the call.
  id.BeginPCall();
  id.Push(engine::Vector3(1, 2, 3));
  id.Push(engine::Quaternion::Euler(0, 90, 0));
  id.Push(engine::Color(1, 0.5f, 0, 1));
  id.Push(engine::Vector2(4, 5));
  id.Push(engine::Vector4(1, 2, 3, 4));
  id.PCall();
  EXPECT_EQ(id.Result<engine::Vector3>(0), engine::Vector3(1, 2, 3));
  EXPECT_EQ(id.Result<engine::Quaternion>(1), engine::Quaternion::Euler(0, 90, 0));
  EXPECT_EQ(id.Result<engine::Color>(2), engine::Color(1, 0.5f, 0, 1));
  EXPECT_EQ(id.Result<engine::Vector2>(3), engine::Vector2(4, 5));
  EXPECT_EQ(id.Result<engine::Vector4>(4), engine::Vector4(1, 2, 3, 4));
  EXPECT_THROW(id.Result<engine::Vector2>(0), std::invalid_argument);  // a Vector3 is no Vector2
  id.EndPCall();

  // Vector equality is approximate: a difference of 0.000001 still counts as equal, a difference
  // of 1 does not. A colour made from three numbers has alpha 1, and scaling by 0.5 halves the
  // alpha too.
  struct Case {
    const char* expression;
    const char* text;
  } cases[] = {
      {"V3.New(1, 2, 3) + V3.New(1, 1, 1)", "(2.00, 3.00, 4.00)"},
      {"V3.New(1, 2, 3) - V3.New(1, 1, 1)", "(0.00, 1.00, 2.00)"},
      {"V3.New(1, 2, 3) * 2", "(2.00, 4.00, 6.00)"},
      {"2 * V3.New(1, 2, 3)", "(2.00, 4.00, 6.00)"},
      {"V3.New(2, 4, 6) / 2", "(1.00, 2.00, 3.00)"},
      {"-V3.New(1, 2, 3)", "(-1.00, -2.00, -3.00)"},
      {"V3.New(1, 2, 3) == V3.New(1, 2, 3.000001)", "true"},
      {"V3.New(1, 2, 3) == V3.New(1, 2, 4)", "false"},
      {"V3.New(1, 2, 3).y", "2"},
      {"engine.Vector2.New(1, 2) + engine.Vector2.New(3, 4)", "(4.00, 6.00)"},
      {"engine.Quaternion.New()", "(0.00000, 0.00000, 0.00000, 1.00000)"},
      {"engine.Color.New(1, 0, 0) * 0.5", "RGBA(0.500, 0.000, 0.000, 0.500)"},
      {"engine.Color.New(1, 1, 1) * engine.Color.New(0.5, 0.5, 0.5, 0.5)", "RGBA(0.500, 0.500, 0.500, 0.500)"},
  };
  // Sets a Lua global, which the expressions below and the last check of this test rely on.
  state.DoString("V3 = engine.Vector3");
  for (const auto& c : cases) EXPECT_EQ(Eval(state, c.expression), c.text) << c.expression;

  // Rotation of a vector by a quaternion, as the engine does it.
  id.BeginPCall();
  id.Push(engine::Quaternion::Euler(0, 90, 0));
  id.PCall();
  id.EndPCall();
  luart::LuaFunction rotate = state.DoString("return function(q, v) return q * v end")[0].AsFunction();
  engine::Vector3 rotated = rotate.Invoke<engine::Vector3>(engine::Quaternion::Euler(0, 90, 0), engine::Vector3(1, 0, 0));
  // Compared with the engine's own product, so the test does not hard-code a rotation convention.
  EXPECT_EQ(rotated, engine::Quaternion::Euler(0, 90, 0) * engine::Vector3(1, 0, 0));
  // Vectors can be scaled by a number but not multiplied with each other.
  EXPECT_EQ(ErrorOf(state, "return V3.New(1, 2, 3) * V3.New(1, 2, 3)"),
            "invalid arguments to method: engine.Vector3.__mul");
}

TEST_F(BindingTest, EngineObjectsKeepIdentityAndHonourThePresenceTest) {
  auto thing = std::make_unique<Thing>("crate");
  thing->value = 2;
  g_thing = thing.get();
  // keep is deliberately a global: it holds the userdata after the chunk ends, so the later checks
  // can use it once the object is gone.
  auto r = state.DoString(R"(
    local a, b = engine.Thing.Get(), engine.Thing.Get()
    keep = a
    a.value = a.value + 1
    return rawequal(a, b), a == b, tostring(a), a:Scale(10), a.name, IsNull(a), IsNull(nil), a:GetInstanceID()
  )");
  ASSERT_EQ(r.size(), 8u);
  // Two calls of Get must give the same userdata, not just two that compare equal.
  EXPECT_EQ(r[0].AsBool(), true);
  EXPECT_EQ(r[1].AsBool(), true);
  EXPECT_EQ(*r[2].AsString(), "crate (Thing)");
  // The script raised value from 2 to 3, so scaling by 10 gives 30.
  EXPECT_EQ(r[3].AsNumber(), 30.0);
  EXPECT_EQ(*r[4].AsString(), "crate");
  EXPECT_EQ(r[5].AsBool(), false);
  EXPECT_EQ(r[6].AsBool(), true);
  EXPECT_EQ(r[7].AsNumber(), static_cast<double>(thing->instance_id()));
  EXPECT_EQ(thing->value, 3.0);
  state.DoString("keep.name = 'box'");
  EXPECT_EQ(thing->name(), "box");

  thing.reset();  // destroyed: the userdata now counts as absent
  // Cleared together with the object, so that Get returns nil and not a dangling pointer.
  g_thing = nullptr;
  EXPECT_EQ(Eval(state, "IsNull(keep)"), "true");
  EXPECT_EQ(Eval(state, "keep"), "null");
  EXPECT_EQ(Eval(state, "keep == engine.Thing.Get()"), "false");  // Get() is nil: no metamethod
  EXPECT_EQ(Eval(state, "engine.Thing.NameOf(keep)"), "none");     // a destroyed object reads null
  EXPECT_EQ(ErrorOf(state, "return keep.value"), "attempt to index value on a nil value");
  EXPECT_EQ(ErrorOf(state, "keep.value = 1"), "attempt to index value on a nil value");
  // The method call already fails while looking up Scale on the destroyed object; the direct call
  // after it skips that lookup and is refused by the argument check.
  EXPECT_EQ(ErrorOf(state, "keep:Scale(2)"), "attempt to index Scale on a nil value");
  EXPECT_EQ(ErrorOf(state, "engine.Thing.Scale(keep, 2)"), "invalid arguments to method: engine.Thing.Scale");
}

}  // namespace
