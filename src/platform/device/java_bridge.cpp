/*
 * Runs calls on fake Java classes kept in one process-wide registry. A call first has its
 * signature parsed and its arguments checked; then, in one locked step, the method is found, the
 * call is journaled and an injected failure is picked up. The method's C++ function runs after the
 * lock is released, and its result is checked against the signature. Objects sit in a table keyed
 * by reference id and are shared by pointer, so a running call keeps its object even if the
 * reference is deleted meanwhile.
 */
#include "platform/device/java_bridge.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace device {
namespace {

// At most one of the two functions is set, because each registration fills one side and replaces
// the whole entry. A static and an instance method with the same name and signature in one class
// therefore cannot coexist: the later one wins. With both empty, the entry is a static method that
// does nothing.
struct Method {
  JavaBridge::StaticMethod fn;        // static methods
  JavaBridge::InstanceMethod member;  // instance methods and constructors
};

struct Failure {
  std::string message;
  // Calls still to fail. Lookup counts a positive value down and erases the entry when it reaches
  // 0; a negative value is left alone, so that failure stays until it is replaced or cleared.
  int times;
};

struct Registry {
  // Guards the fields below. It is not recursive, so code holding it must not call a JavaBridge
  // function that locks, and a fake must never run under it.
  std::mutex mutex;
  // class -> (method name + signature) -> method; constructors are "<init>" + signature.
  std::map<std::string, std::map<std::string, Method, std::less<>>, std::less<>> classes;
  // Kept apart from `classes`, so a failure can be injected before its class is registered and
  // survives RemoveClass.
  std::map<std::string, Failure, std::less<>> failures;  // class + "." + method
  // The newest calls, oldest first, within JavaBridge::kJournalCalls and kJournalBytes.
  std::deque<JavaBridge::Call> calls;
  // Must change together with `calls`; Journal and ClearJournal are the places that do so.
  size_t call_bytes = 0;     // text held by `calls`
  uint64_t call_count = 0;   // every call since the last clear, also those no longer held
  std::unordered_map<uint64_t, std::shared_ptr<JavaObject>> refs;
  // Starts at 1 because id 0 is null. Reset leaves it alone, so a reference kept from before a
  // Reset resolves to nothing instead of to a newer object.
  uint64_t next_ref = 1;
};

// Atomic and outside the registry's mutex, since the fake init sets it while no lock is held.
std::atomic<bool> g_lua_bridge_ready{false};

// The text a journaled call holds: its names and its String arguments.
size_t CallBytes(const JavaBridge::Call& c) {
  // Class "a.B", method "log", signature "(Ljava/lang/String;)V" and argument "hello" give 3 + 3 +
  // 21 + 5 = 32. A reference argument adds nothing, as the journal holds its id and not the
  // object. The result must be the same when the call is dropped as when it was added, so a
  // journaled call must not be modified.
  size_t n = c.class_name.size() + c.method.size() + c.signature.size();
  for (const JavaValue& a : c.args)
    if (auto* t = std::get_if<std::string>(&a)) n += t->size();
  return n;
}

// Appends a call and lets go of the oldest ones past the journal's bounds (the newest call is
// always kept), so a game that calls the bridge every frame holds a flat amount of memory.
void Journal(Registry& r, JavaBridge::Call call) {
  ++r.call_count;
  r.call_bytes += CallBytes(call);
  r.calls.push_back(std::move(call));
  // With 4096 calls held, one more makes 4097 and the oldest goes. A single call larger than
  // kJournalBytes pushes out the others and stays alone until the next call arrives, which then
  // evicts it.
  while (r.calls.size() > 1 &&
         (r.calls.size() > JavaBridge::kJournalCalls || r.call_bytes > JavaBridge::kJournalBytes)) {
    r.call_bytes -= CallBytes(r.calls.front());
    r.calls.pop_front();
  }
}

void ClearJournal(Registry& r) {
  r.calls.clear();
  r.call_bytes = 0;
  r.call_count = 0;
}

std::string KeyText(const JavaValue& v);

// Writes to the registry directly rather than through RegisterMember: Reset runs this with the
// mutex held, and the first TheRegistry call runs it before the registry is available.
void AddBuiltins(Registry& r) {
  r.classes[JavaBridge::kLuaJavaBridgeClass]["init()V"].fn = [](const std::vector<JavaValue>&) -> JavaValue {
    g_lua_bridge_ready.store(true);
    return {};
  };
  auto& string_class = r.classes[JavaBridge::kStringClass];
  string_class["<init>(Ljava/lang/String;)V"].member = [](JavaObject& self, const std::vector<JavaValue>& a) -> JavaValue {
    self.text = KeyText(a[0]);
    return {};
  };
  string_class["length()I"].member = [](JavaObject& self, const std::vector<JavaValue>&) -> JavaValue {
    return static_cast<int32_t>(self.text.size());
  };
  auto& map_class = r.classes[JavaBridge::kHashMapClass];
  map_class["<init>()V"].member = [](JavaObject&, const std::vector<JavaValue>&) -> JavaValue { return {}; };
  map_class["put(Ljava/lang/Object;Ljava/lang/Object;)Ljava/lang/Object;"].member =
      [](JavaObject& self, const std::vector<JavaValue>& a) -> JavaValue {
    // Both texts are read before the map is touched, so a null key or value throws and leaves the
    // map unchanged.
    std::string key = KeyText(a[0]);
    std::string value = KeyText(a[1]);
    auto it = std::find_if(self.map.begin(), self.map.end(), [&](const auto& e) { return e.first == key; });
    if (it == self.map.end()) {
      self.map.emplace_back(std::move(key), std::move(value));
      return JavaRef{};
    }
    // The entry keeps its place in the insertion order. After put of "a" to "1" and then "a" to
    // "2", the map holds "2" and the caller gets a new reference to "1", which it must delete.
    std::string previous = std::exchange(it->second, std::move(value));
    return JavaBridge::NewString(previous);
  };
  map_class["size()I"].member = [](JavaObject& self, const std::vector<JavaValue>&) -> JavaValue {
    return static_cast<int32_t>(self.map.size());
  };
}

Registry& TheRegistry() {
  static Registry* registry = [] {
    auto* r = new Registry;  // never destroyed: SDK threads may still call at exit
    AddBuiltins(*r);
    return r;
  }();
  return *registry;
}

// The text of a String argument: the text itself, or the text of a String object.
std::string KeyText(const JavaValue& v) {
  if (const auto* s = std::get_if<std::string>(&v)) return *s;
  if (const auto* ref = std::get_if<JavaRef>(&v)) {
    // Resolve takes the registry's lock, which is one reason the built-in fakes have to run
    // without it. A deleted reference ends in the same exception as null.
    if (auto object = JavaBridge::Resolve(*ref)) return object->text;
    throw JavaException("java.lang.NullPointerException: null key or value");
  }
  throw JavaException("java.lang.IllegalArgumentException: object expected");
}

const char* TypeName(char letter) {
  switch (letter) {
    case 'Z': return "boolean";
    case 'I': return "int";
    case 'F': return "float";
    case 'S': return "java.lang.String";
    case 'L': return "java.lang.Object";
    default: return "void";
  }
}

std::string Dotted(std::string_view class_name) {
  std::string out(class_name);
  std::replace(out.begin(), out.end(), '/', '.');
  return out;
}

void CheckArguments(std::string_view method, std::string_view signature, const JavaSignature& sig,
                    const std::vector<JavaValue>& args) {
  if (sig.params.size() != args.size()) {
    throw JavaException("java.lang.IllegalArgumentException: " + std::string(method) + std::string(signature) +
                        " takes " + std::to_string(sig.params.size()) + " arguments, got " +
                        std::to_string(args.size()));
  }
  for (size_t i = 0; i < args.size(); ++i) {
    // A plain text does not fit an 'L' parameter, so HashMap's put needs references, for example
    // from NewString. The reverse is accepted: a reference passes for an 'S' parameter without its
    // class being looked at.
    char have = JavaTypeOf(args[i]);
    char want = sig.params[i];
    // A reference fits any object parameter, Strings included (Java's null among them).
    bool fits = have == want || (have == 'L' && want == 'S');
    if (!fits) {
      throw JavaException("java.lang.IllegalArgumentException: argument " + std::to_string(i + 1) + " of " +
                          std::string(method) + std::string(signature) + " must be " + TypeName(want) + ", got " +
                          TypeName(have));
    }
  }
}

void CheckResult(std::string_view method, std::string_view signature, const JavaSignature& sig,
                 const JavaValue& result) {
  // A void method's fake must return an empty JavaValue, and one declared to return a String may
  // give a text or a reference. Any other mismatch is reported as the fake's error, after its side
  // effects have happened.
  char have = JavaTypeOf(result);
  bool fits = have == sig.result || (have == 'L' && sig.result == 'S');
  if (!fits) {
    throw JavaException("java.lang.IllegalStateException: " + std::string(method) + std::string(signature) +
                        " returned " + TypeName(have));
  }
}

// Finds the method, journals the call and takes an injected failure, all under the lock.
// Returns the method, or throws.
Method Lookup(Registry& r, const std::string& class_name, std::string_view method, std::string_view signature,
              const std::vector<JavaValue>& args, bool is_static, std::optional<std::string>* failure) {
  std::lock_guard lock(r.mutex);
  auto cls = r.classes.find(class_name);
  if (cls == r.classes.end()) throw JavaException("java.lang.ClassNotFoundException: " + class_name);
  std::string key = std::string(method) + std::string(signature);
  auto m = cls->second.find(key);
  // A static call also accepts an entry with neither function set, which CallStatic answers with
  // an empty value. An instance call needs a real function, because its callers invoke `member`
  // unchecked.
  bool present = m != cls->second.end() && (is_static ? static_cast<bool>(m->second.fn) || !m->second.member
                                                      : static_cast<bool>(m->second.member));
  if (!present) throw JavaException("java.lang.NoSuchMethodError: " + key);
  // Journaled before the failure is looked up, so a call that is made to fail still shows. Unknown
  // classes and methods have already thrown and leave no entry.
  Journal(r, JavaBridge::Call{class_name, std::string(method), std::string(signature), args,
                              std::this_thread::get_id(), is_static});
  // The key has no signature, so one injected failure covers every overload, and the overloads
  // share its count.
  auto f = r.failures.find(class_name + "." + std::string(method));
  if (f != r.failures.end()) {
    *failure = f->second.message;
    if (f->second.times > 0 && --f->second.times == 0) r.failures.erase(f);
  }
  // Returned by value: once the lock is gone, another thread may replace or remove the method
  // while this copy is still running.
  return m->second;
}

// Runs a fake outside the lock and turns its failures into Java exceptions.
template <class F>
JavaValue RunFake(F&& body) {
  try {
    // JavaException is itself a std::exception, so its handler has to come first or its text would
    // gain a second prefix. Something thrown that is not a std::exception passes through
    // unchanged.
    return body();
  } catch (const JavaException&) {
    throw;
  } catch (const std::exception& e) {
    throw JavaException(std::string("java.lang.RuntimeException: ") + e.what());
  }
}

JavaRef AddRef(Registry& r, std::shared_ptr<JavaObject> object) {
  std::lock_guard lock(r.mutex);
  JavaRef ref{r.next_ref++};
  r.refs.emplace(ref.id, std::move(object));
  return ref;
}

void RegisterMember(std::string_view class_name, std::string key, std::string_view signature, Method method) {
  // Parsed only to reject a bad signature, before the registry is touched, so a failed
  // registration does not leave an empty class behind.
  JavaSignature::Parse(signature);
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  r.classes[Dotted(class_name)][std::move(key)] = std::move(method);
}

}  // namespace

char JavaTypeOf(const JavaValue& value) {
  // The numbers are positions in the JavaValue variant, so reordering its alternatives means
  // changing this switch too.
  switch (value.index()) {
    case 1: return 'Z';
    case 2: return 'I';
    case 3: return 'F';
    case 4: return 'S';
    case 5: return 'L';
    default: return 'V';
  }
}

// Reads left to right with one cursor. For "(Ljava/lang/String;I)V" the cursor goes from 1 to 19
// for 'S' and to 20 for 'I', steps over the parenthesis to 21, reads 'V' and ends at 22, the full
// length.
JavaSignature JavaSignature::Parse(std::string_view signature) {
  auto invalid = [signature]() {
    return JavaException("java.lang.IllegalArgumentException: invalid signature '" + std::string(signature) + "'");
  };
  constexpr std::string_view kString = "Ljava/lang/String;";
  JavaSignature out;
  if (signature.empty() || signature.front() != '(') throw invalid();
  size_t i = 1;
  auto letter = [&](bool result) -> char {
    if (i >= signature.size()) throw invalid();
    char c = signature[i];
    if (c == 'Z' || c == 'I' || c == 'F' || (result && c == 'V')) {
      ++i;
      return c;
    }
    // Tested before the general class case, which would otherwise report String as 'L'.
    if (signature.substr(i, kString.size()) == kString) {
      i += kString.size();
      return 'S';
    }
    if (c == 'L') {
      size_t end = signature.find(';', i);
      if (end == std::string_view::npos || end == i + 1) throw invalid();
      std::string_view name = signature.substr(i + 1, end - i - 1);
      // Catches a missing semicolon that the search ran past: in "(Lfoo)Lbar;" the name found is
      // "foo)Lbar", and the parenthesis gives it away.
      if (name.find_first_of("();[") != std::string_view::npos) throw invalid();
      i = end + 1;
      return 'L';
    }
    throw invalid();
  };
  while (i < signature.size() && signature[i] != ')') out.params.push_back(letter(false));
  if (i >= signature.size()) throw invalid();
  ++i;  // ')'
  out.result = letter(true);
  if (i != signature.size()) throw invalid();
  return out;
}

void JavaBridge::RegisterStaticMethod(std::string_view class_name, std::string_view method, std::string_view signature,
                                      StaticMethod fn) {
  RegisterMember(class_name, std::string(method) + std::string(signature), signature, Method{std::move(fn), nullptr});
}

void JavaBridge::RegisterMethod(std::string_view class_name, std::string_view method, std::string_view signature,
                                InstanceMethod fn) {
  RegisterMember(class_name, std::string(method) + std::string(signature), signature, Method{nullptr, std::move(fn)});
}

void JavaBridge::RegisterConstructor(std::string_view class_name, std::string_view signature, InstanceMethod fn) {
  if (JavaSignature::Parse(signature).result != 'V') {
    throw JavaException("java.lang.IllegalArgumentException: a constructor returns void: '" + std::string(signature) +
                        "'");
  }
  RegisterMember(class_name, "<init>" + std::string(signature), signature, Method{nullptr, std::move(fn)});
}

// Objects of the class stay alive and resolvable, but calling a method on them now throws
// ClassNotFoundException. The stored functions are destroyed under the lock, so nothing they
// captured may call the bridge from its destructor.
void JavaBridge::RemoveClass(std::string_view class_name) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.classes.find(Dotted(class_name));
  if (it != r.classes.end()) r.classes.erase(it);
}

bool JavaBridge::HasClass(std::string_view class_name) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  return r.classes.find(Dotted(class_name)) != r.classes.end();
}

void JavaBridge::InjectFailure(std::string_view class_name, std::string_view method, std::string message, int times) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  r.failures[Dotted(class_name) + "." + std::string(method)] = Failure{std::move(message), times};
}

void JavaBridge::ClearFailures() {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  r.failures.clear();
}

JavaValue JavaBridge::CallStatic(std::string_view class_name, std::string_view method, std::string_view signature,
                                 const std::vector<JavaValue>& args) {
  const JavaSignature sig = JavaSignature::Parse(signature);
  // Checked before Lookup, so a call with unfitting arguments is not journaled and does not use up
  // an injected failure.
  CheckArguments(method, signature, sig, args);
  std::optional<std::string> failure;
  Method m = Lookup(TheRegistry(), Dotted(class_name), method, signature, args, true, &failure);
  if (failure) throw JavaException(*failure);
  JavaValue result = RunFake([&]() -> JavaValue { return m.fn ? m.fn(args) : JavaValue{}; });
  CheckResult(method, signature, sig, result);
  return result;
}

JavaValue JavaBridge::CallStatic(JavaRef clazz, std::string_view method, std::string_view signature,
                                 const std::vector<JavaValue>& args) {
  std::shared_ptr<JavaObject> object = Resolve(clazz);
  if (!object || object->class_name != "java.lang.Class")
    throw JavaException("java.lang.NullPointerException: no class reference");
  // The reference carries just the class name, which is looked up afresh, so a class removed since
  // FindClass throws here.
  return CallStatic(object->text, method, signature, args);
}

JavaValue JavaBridge::CallMethod(JavaRef ref, std::string_view method, std::string_view signature,
                                 const std::vector<JavaValue>& args) {
  const JavaSignature sig = JavaSignature::Parse(signature);
  CheckArguments(method, signature, sig, args);
  // This shared pointer keeps the object alive through the call, even if the fake or another
  // thread deletes the reference.
  std::shared_ptr<JavaObject> object = Resolve(ref);
  if (!object) {
    throw JavaException("java.lang.NullPointerException: " + std::string(method) + std::string(signature) +
                        " on a null reference");
  }
  std::optional<std::string> failure;
  Method m = Lookup(TheRegistry(), object->class_name, method, signature, args, false, &failure);
  if (failure) throw JavaException(*failure);
  JavaValue result = RunFake([&]() -> JavaValue { return m.member(*object, args); });
  CheckResult(method, signature, sig, result);
  return result;
}

JavaRef JavaBridge::FindClass(std::string_view class_name) {
  std::string name = Dotted(class_name);
  if (!HasClass(name)) throw JavaException("java.lang.ClassNotFoundException: " + name);
  auto object = std::make_shared<JavaObject>();
  object->class_name = "java.lang.Class";
  object->text = std::move(name);
  return AddRef(TheRegistry(), std::move(object));
}

JavaRef JavaBridge::NewObject(std::string_view class_name, std::string_view signature,
                              const std::vector<JavaValue>& args) {
  const JavaSignature sig = JavaSignature::Parse(signature);
  CheckArguments("<init>", signature, sig, args);
  auto object = std::make_shared<JavaObject>();
  object->class_name = Dotted(class_name);
  std::optional<std::string> failure;
  Method m = Lookup(TheRegistry(), object->class_name, "<init>", signature, args, false, &failure);
  if (failure) throw JavaException(*failure);
  RunFake([&]() -> JavaValue { return m.member(*object, args); });
  // The reference is made only after the constructor succeeded, so a throwing one leaves nothing
  // to delete. The constructor's return value is ignored.
  return AddRef(TheRegistry(), std::move(object));
}

JavaRef JavaBridge::NewString(std::string_view text) {
  auto object = std::make_shared<JavaObject>();
  object->class_name = kStringClass;
  object->text = std::string(text);
  return AddRef(TheRegistry(), std::move(object));
}

// Null, unknown and already deleted references are ignored, so deleting twice is harmless; ids are
// not reused, so a second delete cannot hit another object.
void JavaBridge::DeleteLocalRef(JavaRef ref) {
  std::shared_ptr<JavaObject> gone;  // destroyed after the lock
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.refs.find(ref.id);
  if (it == r.refs.end()) return;
  gone = std::move(it->second);
  r.refs.erase(it);
}

size_t JavaBridge::LocalRefCount() {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  return r.refs.size();
}

std::shared_ptr<JavaObject> JavaBridge::Resolve(JavaRef ref) {
  if (!ref) return nullptr;
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.refs.find(ref.id);
  return it == r.refs.end() ? nullptr : it->second;
}

std::vector<std::pair<std::string, std::string>> JavaBridge::MapEntries(JavaRef map) {
  std::shared_ptr<JavaObject> object = Resolve(map);
  // A null or deleted reference gives the same empty result as an empty map.
  if (!object) return {};
  return object->map;  // like Java's HashMap, a map is not meant for two threads at once
}

std::vector<JavaBridge::Call> JavaBridge::Calls() {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  // A copy taken under the lock, so the caller can walk it while other threads go on calling.
  return {r.calls.begin(), r.calls.end()};
}

uint64_t JavaBridge::CallCount() {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  return r.call_count;
}

void JavaBridge::ClearCalls() {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  ClearJournal(r);
}

bool JavaBridge::LuaJavaBridgeReady() { return g_lua_bridge_ready.load(); }

void JavaBridge::Reset() {
  Registry& r = TheRegistry();
  // Declared before the lock guard, so it is destroyed after it and the objects are freed with the
  // mutex released.
  std::unordered_map<uint64_t, std::shared_ptr<JavaObject>> refs;  // released after the lock
  std::lock_guard lock(r.mutex);
  r.classes.clear();
  ClearJournal(r);
  r.failures.clear();
  refs.swap(r.refs);
  // Still under the same lock, so no other thread can see the registry without its built-in
  // classes.
  AddBuiltins(r);
  g_lua_bridge_ready.store(false);
}

}  // namespace device
