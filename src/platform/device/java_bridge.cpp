#include "platform/device/java_bridge.h"

#include <atomic>
#include <map>
#include <mutex>
#include <utility>

namespace device {
namespace {

struct Registry {
  std::mutex mutex;
  // class -> (method name + signature) -> method
  std::map<std::string, std::map<std::string, JavaBridge::StaticMethod, std::less<>>, std::less<>> classes;
  std::vector<JavaBridge::Call> calls;
};

std::atomic<bool> g_lua_bridge_ready{false};

void AddBuiltins(Registry& r) {
  r.classes[JavaBridge::kLuaJavaBridgeClass]["init()V"] = [](const std::vector<JavaValue>&) -> JavaValue {
    g_lua_bridge_ready.store(true);
    return {};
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

const char* TypeName(char letter) {
  switch (letter) {
    case 'Z': return "boolean";
    case 'I': return "int";
    case 'F': return "float";
    case 'S': return "java.lang.String";
    default: return "void";
  }
}

}  // namespace

char JavaTypeOf(const JavaValue& value) {
  switch (value.index()) {
    case 1: return 'Z';
    case 2: return 'I';
    case 3: return 'F';
    case 4: return 'S';
    default: return 'V';
  }
}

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
    if (signature.substr(i, kString.size()) == kString) {
      i += kString.size();
      return 'S';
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
  JavaSignature::Parse(signature);
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  r.classes[std::string(class_name)][std::string(method) + std::string(signature)] = std::move(fn);
}

void JavaBridge::RemoveClass(std::string_view class_name) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  auto it = r.classes.find(class_name);
  if (it != r.classes.end()) r.classes.erase(it);
}

bool JavaBridge::HasClass(std::string_view class_name) {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  return r.classes.find(class_name) != r.classes.end();
}

JavaValue JavaBridge::CallStatic(std::string_view class_name, std::string_view method, std::string_view signature,
                                 const std::vector<JavaValue>& args) {
  const JavaSignature sig = JavaSignature::Parse(signature);
  if (sig.params.size() != args.size()) {
    throw JavaException("java.lang.IllegalArgumentException: " + std::string(method) + std::string(signature) +
                        " takes " + std::to_string(sig.params.size()) + " arguments, got " +
                        std::to_string(args.size()));
  }
  for (size_t i = 0; i < args.size(); ++i) {
    if (JavaTypeOf(args[i]) != sig.params[i]) {
      throw JavaException("java.lang.IllegalArgumentException: argument " + std::to_string(i + 1) + " of " +
                          std::string(method) + std::string(signature) + " must be " + TypeName(sig.params[i]) +
                          ", got " + TypeName(JavaTypeOf(args[i])));
    }
  }
  StaticMethod fn;
  {
    Registry& r = TheRegistry();
    std::lock_guard lock(r.mutex);
    auto cls = r.classes.find(class_name);
    if (cls == r.classes.end()) throw JavaException("java.lang.ClassNotFoundException: " + std::string(class_name));
    std::string key = std::string(method) + std::string(signature);
    auto m = cls->second.find(key);
    if (m == cls->second.end()) throw JavaException("java.lang.NoSuchMethodError: " + key);
    fn = m->second;
    r.calls.push_back(Call{std::string(class_name), std::string(method), std::string(signature), args});
  }
  JavaValue result;
  try {
    result = fn ? fn(args) : JavaValue{};
  } catch (const JavaException&) {
    throw;
  } catch (const std::exception& e) {
    throw JavaException(std::string("java.lang.RuntimeException: ") + e.what());
  }
  if (JavaTypeOf(result) != sig.result) {
    throw JavaException("java.lang.IllegalStateException: " + std::string(method) + std::string(signature) +
                        " returned " + TypeName(JavaTypeOf(result)));
  }
  return result;
}

std::vector<JavaBridge::Call> JavaBridge::Calls() {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  return r.calls;
}

void JavaBridge::ClearCalls() {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  r.calls.clear();
}

bool JavaBridge::LuaJavaBridgeReady() { return g_lua_bridge_ready.load(); }

void JavaBridge::Reset() {
  Registry& r = TheRegistry();
  std::lock_guard lock(r.mutex);
  r.classes.clear();
  r.calls.clear();
  AddBuiltins(r);
  g_lua_bridge_ready.store(false);
}

}  // namespace device
