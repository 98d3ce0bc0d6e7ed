/*
 * Loads a folder's key-value pairs from JSON into a map when a Settings object is built, serves
 * reads and changes from that map, and writes the whole map back on a save. Changes set dirty_, a
 * successful save clears it, and the destructor saves only while it is set. Access to the map goes
 * through mutex_, which SaveLocked expects its caller to hold. Each value is stored under the name
 * of its kind, so Load can rebuild the variant type that SaveLocked wrote.
 */
#include "platform/engine/files/settings.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <vector>

#include "platform/engine/base/log.h"
#include "platform/engine/files/file_util.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// File layout: {"format": 1, "values": {key: {kind: value}}} with kind one of "int",
// "float", "text" (UTF-8) or "hex" (a text that is not UTF-8, as hex digits). Floats that
// JSON cannot carry (NaN, infinities) are stored as the texts "nan", "inf", "-inf".
constexpr int kFormat = 1;
constexpr const char* kTempInfix = ".tmp.";

// Walks the text one sequence at a time; lo and hi narrow the second byte to shut out overlong
// forms, surrogates and code points above U+10FFFF. For E0 80 80 the lead sets lo to A0, so the 80
// that follows is refused.
bool IsUtf8(std::string_view s) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) { ++i; continue; }
    size_t len;
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF) len = 2;
    else if (c >= 0xE0 && c <= 0xEF) { len = 3; if (c == 0xE0) lo = 0xA0; if (c == 0xED) hi = 0x9F; }
    else if (c >= 0xF0 && c <= 0xF4) { len = 4; if (c == 0xF0) lo = 0x90; if (c == 0xF4) hi = 0x8F; }
    else return false;
    // A sequence cut off by the end of the text fails here, before its missing bytes are read.
    if (i + len > n) return false;
    auto second = static_cast<unsigned char>(s[i + 1]);
    if (second < lo || second > hi) return false;
    for (size_t k = 2; k < len; ++k) {
      auto b = static_cast<unsigned char>(s[i + k]);
      if (b < 0x80 || b > 0xBF) return false;
    }
    i += len;
  }
  return true;
}

std::string ToHex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char ch : bytes) {
    // char may be signed; without the cast, byte 0xff would shift to a negative index.
    auto b = static_cast<unsigned char>(ch);
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Undoes ToHex, taking capitals too: "4a" gives 4 * 16 + 10 = 74. A throw here reaches Load's
// catch and makes the whole file count as unreadable.
std::string FromHex(const std::string& hex) {
  if (hex.size() % 2 != 0) throw std::runtime_error("odd number of hex digits");
  std::string out;
  out.reserve(hex.size() / 2);
  for (size_t i = 0; i < hex.size(); i += 2) {
    int a = HexDigit(hex[i]), b = HexDigit(hex[i + 1]);
    if (a < 0 || b < 0) throw std::runtime_error("bad hex digit");
    out += static_cast<char>(a * 16 + b);
  }
  return out;
}

std::string TempPrefix() { return std::string(Settings::kFileName) + kTempInfix; }

std::runtime_error SaveError(const fs::path& file, const std::string& what) {
  return std::runtime_error("Settings: cannot save " + file.string() + ": " + what);
}


}  // namespace

Settings::Settings(fs::path folder) : folder_(std::move(folder)) { Load(); }

Settings::~Settings() {
  std::lock_guard lock(mutex_);
  if (!dirty_) return;
  // An exception leaving the destructor would end the program, so a failed save is only logged.
  try {
    SaveLocked();
  } catch (const std::exception& e) {
    Log::Error(e.what());
  }
}

void Settings::Load() {
  std::lock_guard lock(mutex_);
  std::error_code ec;
  // A leftover temporary file is a save that never reached its rename: the settings file
  // still holds the last complete save, so the leftover is dropped.
  // (Saves made by older builds named theirs kFileName + ".tmp." + six characters.)
  const std::string prefix = TempPrefix();
  // A folder that does not exist sets ec, which ends the loop before it starts.
  for (fs::directory_iterator it(folder_, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with(prefix) || (name.starts_with(Settings::kFileName) && IsAtomicWriteTempName(name)))
      fs::remove(it->path(), ec);
  }

  const fs::path path = file();
  if (!fs::exists(path, ec)) return;
  // Filled on the side and moved into values_ only at the end, so a bad entry halfway leaves no
  // partial settings behind.
  std::map<std::string, Value, std::less<>> loaded;
  try {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open the file");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("read error");
    const json doc = json::parse(text);
    if (!doc.is_object() || doc.value("format", 0) != kFormat || !doc.contains("values") ||
        !doc["values"].is_object()) {
      throw std::runtime_error("not a settings file of format " + std::to_string(kFormat));
    }
    for (const auto& [key, entry] : doc["values"].items()) {
      if (!entry.is_object() || entry.size() != 1) throw std::runtime_error("bad entry \"" + key + "\"");
      const std::string& kind = entry.begin().key();
      const json& v = entry.begin().value();
      if (kind == "int" && v.is_number_integer()) {
        // An unsigned number above INT64_MAX would turn negative as int64_t: 18446744073709551615
        // would read as -1 and pass the range check. It is therefore tested as unsigned first.
        const bool too_big = v.is_number_unsigned() && v.get<uint64_t>() > uint64_t{INT32_MAX};
        const auto i = too_big ? int64_t{0} : v.get<int64_t>();
        if (too_big || i < INT32_MIN || i > INT32_MAX) throw std::runtime_error("integer out of range at \"" + key + "\"");
        loaded.emplace(key, static_cast<int>(i));
      } else if (kind == "float" && v.is_number()) {
        // Any JSON number will do, so a whole number such as 3 loads as 3.0.
        loaded.emplace(key, static_cast<float>(v.get<double>()));
      } else if (kind == "float" && v.is_string()) {
        const auto s = v.get<std::string>();
        if (s == "nan") loaded.emplace(key, NAN);
        else if (s == "inf") loaded.emplace(key, INFINITY);
        else if (s == "-inf") loaded.emplace(key, -INFINITY);
        else throw std::runtime_error("bad float at \"" + key + "\"");
      } else if (kind == "text" && v.is_string()) {
        loaded.emplace(key, v.get<std::string>());
      } else if (kind == "hex" && v.is_string()) {
        loaded.emplace(key, FromHex(v.get<std::string>()));
      } else {
        throw std::runtime_error("bad entry \"" + key + "\"");
      }
    }
  } catch (const std::exception& e) {
    fs::path keep = path;
    keep += ".corrupt";
    fs::copy_file(path, keep, fs::copy_options::overwrite_existing, ec);
    Log::Error("Settings: cannot read " + path.string() + " (" + e.what() +
               "); starting with empty settings; the file is kept until the next save" +
               (ec ? std::string() : ", a copy is at " + keep.string()));
    // dirty_ is still false, so destroying the object without a change does not overwrite the
    // unreadable file.
    return;
  }
  values_ = std::move(loaded);
}

bool Settings::HasKey(std::string_view key) const {
  std::lock_guard lock(mutex_);
  return values_.find(key) != values_.end();
}

int Settings::GetInt(std::string_view key, int default_value) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return default_value;
  const int* v = std::get_if<int>(&it->second);
  // get_if gives null when the key holds another kind, which then counts as absent.
  return v ? *v : default_value;
}

float Settings::GetFloat(std::string_view key, float default_value) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return default_value;
  const float* v = std::get_if<float>(&it->second);
  return v ? *v : default_value;
}

std::string Settings::GetString(std::string_view key, std::string_view default_value) const {
  std::lock_guard lock(mutex_);
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(default_value);
  const std::string* v = std::get_if<std::string>(&it->second);
  return v ? *v : std::string(default_value);
}

namespace {
// Keys go into the JSON as they are, and dump throws on text that is not UTF-8, so one bad key let
// in here would make later saves fail.
void CheckKey(std::string_view key) {
  if (!IsUtf8(key)) throw std::invalid_argument("Settings: a key must be UTF-8 text");
}
}  // namespace

void Settings::SetInt(std::string_view key, int value) {
  CheckKey(key);
  std::lock_guard lock(mutex_);
  values_.insert_or_assign(std::string(key), Value(value));
  // Set even when the new value equals the old one.
  dirty_ = true;
}

void Settings::SetFloat(std::string_view key, float value) {
  CheckKey(key);
  std::lock_guard lock(mutex_);
  values_.insert_or_assign(std::string(key), Value(value));
  dirty_ = true;
}

void Settings::SetString(std::string_view key, std::string_view value) {
  CheckKey(key);
  std::lock_guard lock(mutex_);
  values_.insert_or_assign(std::string(key), Value(std::string(value)));
  dirty_ = true;
}

void Settings::DeleteKey(std::string_view key) {
  std::lock_guard lock(mutex_);
  // Deleting an absent key changes nothing, so it does not cause a save on destruction.
  if (auto it = values_.find(key); it != values_.end()) {
    values_.erase(it);
    dirty_ = true;
  }
}

void Settings::Save() {
  std::lock_guard lock(mutex_);
  SaveLocked();
}

// Save runs the hook with mutex_ held, so a hook that calls a locking method of the same object,
// such as GetInt, would deadlock.
void Settings::set_before_rename_hook(std::function<void(const fs::path&)> hook) {
  std::lock_guard lock(mutex_);
  before_rename_ = std::move(hook);
}

void Settings::SaveLocked() {
  const fs::path target = file();
  // Starts as an object because a default json is null: with no values stored, Load would refuse
  // the null.
  json values = json::object();
  for (const auto& [key, value] : values_) {
    if (const int* i = std::get_if<int>(&value)) {
      values[key] = {{"int", *i}};
    } else if (const float* f = std::get_if<float>(&value)) {
      // dump writes NaN and infinities as null, which Load would reject, so they become texts.
      // Finite values widen to double exactly and read back as the same float.
      if (std::isnan(*f)) values[key] = {{"float", "nan"}};
      else if (std::isinf(*f)) values[key] = {{"float", *f > 0 ? "inf" : "-inf"}};
      else values[key] = {{"float", static_cast<double>(*f)}};
    } else {
      const auto& s = std::get<std::string>(value);
      if (IsUtf8(s)) values[key] = {{"text", s}};
      else values[key] = {{"hex", ToHex(s)}};
    }
  }
  const std::string text = json{{"format", kFormat}, {"values", std::move(values)}}.dump(1) + "\n";

  std::error_code ec;
  fs::create_directories(folder_, ec);
  if (ec) throw SaveError(target, "cannot create the folder: " + ec.message());

  try {
    AtomicFile out(target.string());
    out.Write(text.data(), text.size());
    if (before_rename_) before_rename_(fs::path(out.temp_path()));
    out.Commit();
  } catch (const std::exception& e) {
    throw SaveError(target, e.what());
  }
  // Reached only after the commit, so a failed save stays dirty and the destructor tries again.
  dirty_ = false;
}

}  // namespace engine
