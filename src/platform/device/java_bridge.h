#pragma once
// JavaBridge: the stand-in for the engine's bridge to the Android Java classes.
//
// A process-wide registry of fake Java classes. Each class is a set of static methods, each
// known by its name and its JNI signature ("(Ljava/lang/String;I)V") and backed by a C++
// function. Callers reach a method by class name, method name and signature, as JNI does;
// tests register the fakes they need and read back the calls that were made.
//
// Types that cross the bridge (JNI signature letter, JavaValue alternative):
//   V void (std::monostate, results only)   Z boolean (bool)   I int (int32_t)
//   F float (float)                          Ljava/lang/String; (std::string)
//
// Built-in classes, present from the start and again after Reset():
//   "org.cocos2dx.lib.Cocos2dxLuaJavaBridge"  the Java side of the Lua-Java bridge:
//       init ()V   initialises the bridge for the host that calls it (LuaJavaBridgeReady()
//                  turns true)
//
// Failures are thrown as JavaException, whose message starts with the Java exception's class:
//   "java.lang.ClassNotFoundException: <class>", "java.lang.NoSuchMethodError: <method><sig>",
//   "java.lang.IllegalArgumentException: ..." (arguments that do not fit the signature), or
//   whatever a fake method throws (a std::exception of a fake becomes a JavaException with
//   "java.lang.RuntimeException: " + its message).
//
// Thread-safe: SDK callbacks arrive on their own threads. The fake methods run outside the
// registry's lock, so a fake may call the bridge itself.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace device {

using JavaValue = std::variant<std::monostate, bool, int32_t, float, std::string>;

// JNI letter of a value's type: 'V', 'Z', 'I', 'F' or 'S' (for java.lang.String).
char JavaTypeOf(const JavaValue& value);

class JavaException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A parsed JNI method signature: parameter letters and the result letter, each one of
// 'Z', 'I', 'F', 'S' (java.lang.String) and, for the result only, 'V'.
struct JavaSignature {
  std::vector<char> params;
  char result = 'V';
  // Throws JavaException("java.lang.IllegalArgumentException: invalid signature ...") for
  // anything else (other types, missing parentheses, trailing text).
  static JavaSignature Parse(std::string_view signature);
};

class JavaBridge {
 public:
  using StaticMethod = std::function<JavaValue(const std::vector<JavaValue>& args)>;

  struct Call {
    std::string class_name;
    std::string method;
    std::string signature;
    std::vector<JavaValue> args;
  };

  static constexpr const char* kLuaJavaBridgeClass = "org.cocos2dx.lib.Cocos2dxLuaJavaBridge";

  // Adds (or replaces) a static method; the class exists from its first method on. The
  // signature must parse (see JavaSignature).
  static void RegisterStaticMethod(std::string_view class_name, std::string_view method,
                                   std::string_view signature, StaticMethod fn);
  // Removes a class with all its methods (as if the application did not ship it).
  static void RemoveClass(std::string_view class_name);
  static bool HasClass(std::string_view class_name);

  // Calls a static method. The arguments must match the signature's parameters in count and
  // type; the call is recorded (also when the method then throws). Returns the method's
  // result (std::monostate for void).
  static JavaValue CallStatic(std::string_view class_name, std::string_view method, std::string_view signature,
                              const std::vector<JavaValue>& args = {});

  // Calls that reached a registered method, oldest first.
  static std::vector<Call> Calls();
  static void ClearCalls();

  // True once the Lua-Java bridge's init ran (since the last Reset).
  static bool LuaJavaBridgeReady();

  // Back to the built-in classes only, no recorded calls, bridge not initialised.
  static void Reset();
};

}  // namespace device
