#pragma once
// JavaBridge: the stand-in for the engine's bridge to the Android Java classes.
//
// A process-wide registry of fake Java classes. Each class is a set of static methods,
// instance methods and constructors, each known by its name and its JNI signature
// ("(Ljava/lang/String;I)V") and backed by a C++ function. Callers reach a method by class
// name (or an open class reference), method name and signature, as JNI does; tests register
// the fakes they need, inject failures and read back the journal of calls.
//
// Types that cross the bridge (JNI signature letter, JavaValue alternative):
//   V void (std::monostate, results only)   Z boolean (bool)   I int (int32_t)
//   F float (float)                          Ljava/lang/String; (std::string, or a JavaRef)
//   L<any other class>; ('L', a JavaRef: a local reference, 0 is Java's null)
// A String parameter also takes a JavaRef to a java.lang.String object or the null reference;
// the fake then sees the reference.
//
// Objects and local references. NewObject, NewString and FindClass return local references
// (JavaRef ids, never reused); an object result of a call is a new local reference too. Every
// local reference must be released with DeleteLocalRef (LocalRef does it on scope exit);
// LocalRefCount() tells tests whether something leaked. Objects live while a reference to
// them does.
//
// Built-in classes, present from the start and again after Reset():
//   "org.cocos2dx.lib.Cocos2dxLuaJavaBridge"  the Java side of the Lua-Java bridge:
//       init ()V   initialises the bridge for the host that calls it (LuaJavaBridgeReady()
//                  turns true)
//   "java.lang.String"   <init> (Ljava/lang/String;)V; length ()I
//   "java.util.HashMap"  <init> ()V; put (Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;
//                        (returns the previous value or null); size ()I; entries in insertion
//                        order through MapEntries (keys compared by their String text)
//
// Failures are thrown as JavaException, whose message starts with the Java exception's class:
//   "java.lang.ClassNotFoundException: <class>", "java.lang.NoSuchMethodError: <method><sig>",
//   "java.lang.IllegalArgumentException: ..." (arguments that do not fit the signature),
//   "java.lang.NullPointerException: ..." (a call on a null or deleted reference), an injected
//   failure's text, or whatever a fake method throws (a std::exception of a fake becomes a
//   JavaException with "java.lang.RuntimeException: " + its message).
//
// The journal records every call that reached a registered method (also when it then threw,
// or an injected failure replaced it), with the thread that made it. It holds the newest
// kJournalCalls calls within kJournalBytes of text, letting go of the oldest, and counts them
// all.
//
// Thread-safe: SDK callbacks arrive on their own threads. The fake methods run outside the
// registry's lock, so a fake may call the bridge itself.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

namespace device {

// A local reference to a Java object; id 0 is null.
struct JavaRef {
  uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const JavaRef&) const = default;
};

using JavaValue = std::variant<std::monostate, bool, int32_t, float, std::string, JavaRef>;

// JNI letter of a value's type: 'V', 'Z', 'I', 'F', 'S' (a text) or 'L' (a reference).
char JavaTypeOf(const JavaValue& value);

class JavaException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A parsed JNI method signature: parameter letters and the result letter, each one of
// 'Z', 'I', 'F', 'S' (java.lang.String), 'L' (any other class) and, for the result only, 'V'.
struct JavaSignature {
  std::vector<char> params;
  char result = 'V';
  // Throws JavaException("java.lang.IllegalArgumentException: invalid signature ...") for
  // anything else (other types, missing parentheses, trailing text).
  static JavaSignature Parse(std::string_view signature);
};

// A fake Java object: its class and what the built-in classes keep in it. Fakes of other
// classes may keep their own state in `fields`.
struct JavaObject {
  std::string class_name;
  std::string text;                                     // java.lang.String; java.lang.Class: the class name
  std::vector<std::pair<std::string, std::string>> map;  // java.util.HashMap (String keys and values)
  std::vector<std::pair<std::string, JavaValue>> fields;
};

class JavaBridge {
 public:
  using StaticMethod = std::function<JavaValue(const std::vector<JavaValue>& args)>;
  // Instance methods and constructors get the object itself.
  using InstanceMethod = std::function<JavaValue(JavaObject& self, const std::vector<JavaValue>& args)>;

  struct Call {
    std::string class_name;
    std::string method;  // "<init>" for constructors
    std::string signature;
    std::vector<JavaValue> args;
    std::thread::id thread;
    bool is_static = true;
  };

  static constexpr const char* kLuaJavaBridgeClass = "org.cocos2dx.lib.Cocos2dxLuaJavaBridge";
  static constexpr const char* kStringClass = "java.lang.String";
  static constexpr const char* kHashMapClass = "java.util.HashMap";

  // Adds (or replaces) a static method; the class exists from its first method on. The
  // signature must parse (see JavaSignature).
  static void RegisterStaticMethod(std::string_view class_name, std::string_view method,
                                   std::string_view signature, StaticMethod fn);
  static void RegisterMethod(std::string_view class_name, std::string_view method, std::string_view signature,
                             InstanceMethod fn);
  // A constructor: `signature` returns V; fn initialises the new object.
  static void RegisterConstructor(std::string_view class_name, std::string_view signature, InstanceMethod fn);
  // Removes a class with all its methods (as if the application did not ship it).
  static void RemoveClass(std::string_view class_name);
  static bool HasClass(std::string_view class_name);

  // The next `times` calls (negative: every call) of the method (any signature) throw a
  // JavaException with `message` instead of running it; the calls are journaled.
  static void InjectFailure(std::string_view class_name, std::string_view method, std::string message,
                            int times = 1);
  static void ClearFailures();

  // Calls a static method. The arguments must match the signature's parameters in count and
  // type; the call is recorded (also when the method then throws). Returns the method's
  // result (std::monostate for void).
  static JavaValue CallStatic(std::string_view class_name, std::string_view method, std::string_view signature,
                              const std::vector<JavaValue>& args = {});
  // The same through a class reference from FindClass.
  static JavaValue CallStatic(JavaRef clazz, std::string_view method, std::string_view signature,
                              const std::vector<JavaValue>& args = {});
  static JavaValue CallMethod(JavaRef object, std::string_view method, std::string_view signature,
                              const std::vector<JavaValue>& args = {});

  // Opens a class by its name ("a.b.C" or "a/b/C"): a local reference to its class object.
  static JavaRef FindClass(std::string_view class_name);
  static JavaRef NewObject(std::string_view class_name, std::string_view signature,
                           const std::vector<JavaValue>& args = {});
  static JavaRef NewString(std::string_view text);
  static void DeleteLocalRef(JavaRef ref);
  // Local references not yet deleted.
  static size_t LocalRefCount();
  // The object behind a live reference (nullptr for null or deleted ones).
  static std::shared_ptr<JavaObject> Resolve(JavaRef ref);
  // The entries of a java.util.HashMap, in insertion order.
  static std::vector<std::pair<std::string, std::string>> MapEntries(JavaRef map);

  // The journal's bounds: the newest calls it holds, and the text (names and String
  // arguments) they may hold together; the newest call is held whatever its size.
  static constexpr size_t kJournalCalls = 4096;
  static constexpr size_t kJournalBytes = size_t{4} << 20;

  // The newest calls that reached a registered method, oldest first.
  static std::vector<Call> Calls();
  // Every call that reached a registered method since the last clear, also those the journal
  // no longer holds.
  static uint64_t CallCount();
  static void ClearCalls();

  // True once the Lua-Java bridge's init ran (since the last Reset).
  static bool LuaJavaBridgeReady();

  // Back to the built-in classes only, no recorded calls, no injected failures, no local
  // references, bridge not initialised.
  static void Reset();
};

// Owns one local reference and deletes it on scope exit (also when a call threw).
class LocalRef {
 public:
  LocalRef() = default;
  explicit LocalRef(JavaRef ref) : ref_(ref) {}
  LocalRef(LocalRef&& other) noexcept : ref_(std::exchange(other.ref_, JavaRef{})) {}
  LocalRef& operator=(LocalRef&& other) noexcept {
    if (this != &other) {
      reset();
      ref_ = std::exchange(other.ref_, JavaRef{});
    }
    return *this;
  }
  ~LocalRef() { reset(); }
  JavaRef get() const { return ref_; }
  // Gives the reference up to the caller, who must delete it.
  JavaRef release() { return std::exchange(ref_, JavaRef{}); }
  void reset() {
    if (ref_) JavaBridge::DeleteLocalRef(std::exchange(ref_, JavaRef{}));
  }

 private:
  JavaRef ref_;
};

}  // namespace device
