// Util: folders, device facts, value conversions, scene-object lookups, logging, text bytes.
#include "resources/util.h"

#include <cctype>
#include <cfloat>
#include <charconv>
#include <chrono>
#include <cmath>
#include <mutex>
#include <stdexcept>

#include "base/app_const.h"
#include "platform/engine/base/ascii.h"
#include "platform/engine/base/log.h"
#include "platform/engine/base/random.h"
#include "platform/engine/files/device.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/game_object.h"
#include "platform/engine/objects/transform.h"
#include "resources/utf_text.h"

namespace AppFramework {
namespace {

using engine::Device;
using engine::RuntimePlatform;

// The application name in lower case (ASCII letters only; other bytes stay as they are).
std::string LowerAppName() { return engine::AsciiLower(AppConst::AppName); }

// The folder rule shared by DataPath, TempPath, DownLoadPath and ConfigPath. The mobile test
// comes first: a phone never goes by its platform identity.
std::string FolderFor(const std::string& name) {
  const Device& device = Device::Current();
  if (device.isMobilePlatform()) return device.persistentDataPath() + "/" + name + "/";
  if (device.platform() == RuntimePlatform::OSXEditor) {
    // The parent of the application data folder, with its trailing slash.
    const std::string& data = device.dataPath();
    const size_t slash = data.rfind('/');
    return (slash == std::string::npos ? std::string() : data.substr(0, slash + 1)) + name + "/";
  }
  // Desktop targets keep the fixed drive folder "c:/<name>/". This machine has no drives, where
  // the text would be relative to the working folder: the drive is a folder of the device
  // root, so the host stays inside the device and the path still reads ".../c:/<name>/".
  std::string root = device.root().string();
  while (!root.empty() && root.back() == '/') root.pop_back();
  return root + "/c:/" + name + "/";
}

// Round half to even, independent of the floating-point rounding mode.
double RoundHalfEven(double v) {
  const double f = std::floor(v);
  const double frac = v - f;  // exact
  if (frac > 0.5) return f + 1;
  if (frac < 0.5) return f;
  return std::fmod(f, 2.0) == 0 ? f : f + 1;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string NumberText(double v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// A decimal integer with an optional sign and surrounding white space.
template <class T>
T ParseInteger(const char* op, std::string_view text) {
  std::string_view s = engine::Trim(text);
  auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; };
  // One sign at most: "+5" and "-5", not "+-5".
  const size_t first_digit = !s.empty() && (s.front() == '+' || s.front() == '-') ? 1 : 0;
  const bool digits_follow = s.size() > first_digit && digit(s[first_digit]);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);  // from_chars takes "-" only
  T value{};
  if (digits_follow) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value, 10);
    if (ec == std::errc::result_out_of_range) {
      throw std::runtime_error(std::string(op) + ": value out of range: " + Quoted(text));
    }
    if (ec == std::errc() && end == s.data() + s.size()) return value;
  }
  throw std::runtime_error(std::string(op) + ": not an integer: " + Quoted(text));
}

template <class T>
T RoundToInteger(const char* op, double value, double lowest, double limit) {
  if (std::isnan(value)) throw std::runtime_error(std::string(op) + ": not a number");
  const double r = RoundHalfEven(value);
  // [lowest, limit): both bounds are powers of two, exact in a double.
  if (!(r >= lowest && r < limit)) {
    throw std::runtime_error(std::string(op) + ": value out of range: " + NumberText(value));
  }
  return static_cast<T>(r);
}

std::mutex g_hook_mutex;
std::function<void()>& LuaGcHook() {
  static std::function<void()> hook;
  return hook;
}

engine::GameObject* FindBelow(engine::Transform* transform, std::string_view path) {
  engine::Transform* found = transform->Find(path);
  return found ? found->gameObject() : nullptr;
}

engine::Transform* TransformOf(engine::GameObject* object, const char* op) {
  if (!object) throw std::runtime_error(std::string(op) + ": the object is nothing");
  return object->transform();
}

engine::Transform* TransformOf(engine::Transform* object, const char* op) {
  if (!object) throw std::runtime_error(std::string(op) + ": the object is nothing");
  return object;
}

engine::GameObject* PeerOf(engine::Transform* transform, std::string_view path) {
  engine::Transform* parent = transform->parent();
  if (!parent) {
    throw std::runtime_error("Util.Peer: the object \"" + transform->gameObject()->name() +
                             "\" has no parent");
  }
  return FindBelow(parent, path);
}

}  // namespace

// ---- folders

std::string Util::DataPath() { return FolderFor(LowerAppName()); }
std::string Util::TempPath() { return FolderFor("temp"); }
std::string Util::DownLoadPath() { return FolderFor("download"); }
std::string Util::ConfigPath() { return FolderFor("config"); }

std::string Util::AppContentPath() {
  const Device& device = Device::Current();
  switch (device.platform()) {
    case RuntimePlatform::IPhonePlayer:
      return device.dataPath() + "/Raw/";
    case RuntimePlatform::AndroidPlayer:
      return "jar:file://" + device.dataPath() + "!/assets/";
    default:
      return device.dataPath() + "/" + AppConst::AssetDir + "/";
  }
}

std::string Util::GetRelativePath() {
  const Device& device = Device::Current();
  if (device.isMobilePlatform() || device.isConsolePlatform()) return "file://" + DataPath();
  return "file:///" + DataPath();
}

// ---- device facts

bool Util::NetAvailable() {
  return Device::Current().internetReachability() != engine::NetworkReachability::NotReachable;
}

bool Util::IsWifi() {
  return Device::Current().internetReachability() == engine::NetworkReachability::ViaLocalAreaNetwork;
}

void Util::Vibrate() { Device::Current().Vibrate(); }

bool Util::PlayFullScreenMovie(const std::string& path) {
  return Device::Current().PlayFullScreenMovie(path);
}

bool Util::PlayFullScreenMovie(const std::string& path, const engine::Color& background) {
  return Device::Current().PlayFullScreenMovie(path, background);
}

// ---- values

int64_t Util::GetTime() {
  using namespace std::chrono;
  // system_clock counts from 1970-01-01 00:00:00 UTC; duration_cast cuts toward zero.
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string Util::Uid(std::string_view text) {
  const size_t underscore = text.rfind('_');
  if (underscore == std::string_view::npos) return std::string(text);
  return std::string(text.substr(underscore + 1));
}

int Util::Random(int min, int max) { return engine::Random::Range(min, max); }
float Util::Random(float min, float max) { return engine::Random::Range(min, max); }

int32_t Util::Int(double value) {
  return RoundToInteger<int32_t>("Util.Int", value, -2147483648.0, 2147483648.0);
}

int32_t Util::Int(std::string_view text) { return ParseInteger<int32_t>("Util.Int", text); }

int64_t Util::Long(double value) {
  return RoundToInteger<int64_t>("Util.Long", value, -9223372036854775808.0, 9223372036854775808.0);
}

int64_t Util::Long(std::string_view text) { return ParseInteger<int64_t>("Util.Long", text); }

float Util::Float(double value) {
  if (std::isnan(value) || std::isinf(value)) return static_cast<float>(value);
  if (std::fabs(value) > FLT_MAX) {
    throw std::runtime_error("Util.Float: value out of range: " + NumberText(value));
  }
  const float f = static_cast<float>(value);
  // A float times 100 needs at most 24 + 7 significant bits: exact in a double, so the
  // rounding sees the float's true value (1.005f is 1.00499999523..., which gives 1).
  const double scaled = static_cast<double>(f) * 100.0;
  return static_cast<float>(RoundHalfEven(scaled) / 100.0);
}

float Util::Float(std::string_view text) {
  std::string_view s = engine::Trim(text);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  // Decimal notation only: digits, one sign, a point and an exponent (no "inf", "nan", hex).
  bool plain = !s.empty() && s.front() != '+';
  for (char c : s) {
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '+' && c != 'e' &&
        c != 'E') {
      plain = false;
    }
  }
  double value = 0;
  if (plain) {
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec == std::errc::result_out_of_range) {
      throw std::runtime_error("Util.Float: value out of range: " + Quoted(text));
    }
    if (ec == std::errc() && end == s.data() + s.size()) return Float(value);
  }
  throw std::runtime_error("Util.Float: not a number: " + Quoted(text));
}

// ---- scene objects

engine::GameObject* Util::Child(engine::GameObject* object, std::string_view path) {
  return FindBelow(TransformOf(object, "Util.Child"), path);
}

engine::GameObject* Util::Child(engine::Transform* object, std::string_view path) {
  return FindBelow(TransformOf(object, "Util.Child"), path);
}

engine::GameObject* Util::Peer(engine::GameObject* object, std::string_view path) {
  return PeerOf(TransformOf(object, "Util.Peer"), path);
}

engine::GameObject* Util::Peer(engine::Transform* object, std::string_view path) {
  return PeerOf(TransformOf(object, "Util.Peer"), path);
}

void Util::ClearChild(engine::Transform* transform) {
  if (!transform) return;
  for (int i = transform->childCount() - 1; i >= 0; --i) {
    engine::Destroy(transform->GetChild(i)->gameObject());
  }
}

void Util::ClearMemory() {
  // Native memory is freed as it goes: there is no collector to run first.
  Device::Current().UnloadUnusedAssets();
  std::function<void()> hook;
  {
    std::lock_guard lock(g_hook_mutex);
    hook = LuaGcHook();
  }
  if (hook) hook();
}

void Util::SetLuaGcHook(std::function<void()> hook) {
  std::lock_guard lock(g_hook_mutex);
  LuaGcHook() = std::move(hook);
}

// ---- log and text bytes

void Util::Log(std::string_view text) { engine::Log::Info(text); }
void Util::LogWarning(std::string_view text) { engine::Log::Warning(text); }
void Util::LogError(std::string_view text) { engine::Log::Error(text); }

Bytes Util::UTF8GetBytes(std::string_view text) {
  // A text that reached here with ill-formed bytes holds U+FFFD in their place, as any
  // decoded text would.
  const std::string valid = utf_text::FromUtf8(text);
  return Bytes(valid.begin(), valid.end());
}

std::string Util::UTF8GetString(const Bytes& bytes) { return utf_text::FromUtf8(bytes); }

}  // namespace AppFramework
