/*
 * Reads a JSON file of timed pointer events into a list sorted by time, and plays that list into
 * the UI event system as the run's clock advances. Run loads the whole file before it sets up the
 * device, so a bad file stops the run early with an error naming the place. It then calls
 * DispatchDueInput before each engine step, keeping the index of the next event itself. The
 * dispatch relies on the sorted order: it stops at the first event that is not due yet.
 */
#include "pointer_input.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/engine/base/log.h"
#include "platform/engine/ui/event_system.h"

namespace gamehost {
namespace {
constexpr size_t kMaxEvents = 100000;
// 16 times 1,048,576 bytes, 16,777,216 in all; a file of exactly that size is still read. The
// error texts repeat both limits in words.
constexpr std::uintmax_t kMaxBytes = 16u << 20;

double Number(const nlohmann::json& e, const char* key, const std::string& where) {
  auto it = e.find(key);
  if (it == e.end() || !it->is_number()) throw std::runtime_error(where + ": \"" + key + "\" must be a number");
  double v = it->get<double>();
  if (!std::isfinite(v)) throw std::runtime_error(where + ": \"" + key + "\" must be finite");
  return v;
}
// A key the file's format does not have is a mistake (a misspelt "pointer" would silently
// leave the default), not something to pass over.
void RefuseOtherKeys(const nlohmann::json& object, std::initializer_list<std::string_view> keys,
                     const std::string& where) {
  for (const auto& item : object.items())
    if (std::find(keys.begin(), keys.end(), item.key()) == keys.end())
      throw std::runtime_error(where + ": unknown key \"" + engine::ShownText(item.key()) + "\"");
}
}  // namespace

std::vector<PointerInput> LoadPointerInput(const std::filesystem::path& file) {
  const std::string name = "input file " + file.string();
  std::error_code ec;
  auto size = std::filesystem::file_size(file, ec);
  if (ec) throw std::runtime_error(name + ": cannot be read");
  if (size > kMaxBytes) throw std::runtime_error(name + ": larger than 16 MiB");
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(name + ": cannot be read");
  // With exceptions turned off, bad JSON comes back as a discarded value, so the error can name
  // the file.
  nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
  if (doc.is_discarded()) throw std::runtime_error(name + ": not valid JSON");
  // The order matters: operator[] on a document that is no object would throw the library's own
  // exception, and on a missing key it would insert one.
  if (!doc.is_object() || !doc.contains("events") || !doc["events"].is_array())
    throw std::runtime_error(name + ": expected {\"events\": [...]}");
  RefuseOtherKeys(doc, {"events"}, name);
  const auto& list = doc["events"];
  if (list.size() > kMaxEvents) throw std::runtime_error(name + ": more than 100000 events");
  std::vector<PointerInput> events;
  events.reserve(list.size());
  for (size_t i = 0; i < list.size(); ++i) {
    const auto& e = list[i];
    // Counted from 0, so the third event is events[2].
    std::string where = name + ": events[" + std::to_string(i) + "]";
    if (!e.is_object()) throw std::runtime_error(where + ": expected an object");
    RefuseOtherKeys(e, {"time", "type", "x", "y", "pointer"}, where);
    PointerInput p;
    p.time = Number(e, "time", where);
    if (p.time < 0) throw std::runtime_error(where + ": \"time\" must be at least 0");
    auto type = e.find("type");
    std::string t = type != e.end() && type->is_string() ? type->get<std::string>() : "";
    if (t == "down") p.type = PointerInput::Type::Down;
    else if (t == "move") p.type = PointerInput::Type::Move;
    else if (t == "up") p.type = PointerInput::Type::Up;
    else throw std::runtime_error(where + ": \"type\" must be \"down\", \"move\" or \"up\"");
    p.position = {static_cast<float>(Number(e, "x", where)), static_cast<float>(Number(e, "y", where))};
    // A finite double can still be too large for a float: 1e39 passes Number but lies beyond a
    // float's limit of about 3.4e38.
    if (!std::isfinite(p.position.x) || !std::isfinite(p.position.y))
      throw std::runtime_error(where + ": the position is out of range");
    if (e.contains("pointer")) {
      const auto& ptr = e["pointer"];
      // A number written as 1.0 is no integer to the library and is refused.
      if (!ptr.is_number_integer() || ptr.get<int64_t>() < 0 || ptr.get<int64_t>() > 9)
        throw std::runtime_error(where + ": \"pointer\" must be a whole number from 0 to 9");
      p.pointer = static_cast<int>(ptr.get<int64_t>());
    }
    events.push_back(p);
  }
  // Stable, so events of equal time keep their order in the file: a down and an up both at 0.5 do
  // not swap.
  std::stable_sort(events.begin(), events.end(),
                   [](const PointerInput& a, const PointerInput& b) { return a.time < b.time; });
  return events;
}

void DispatchDueInput(const std::vector<PointerInput>& events, size_t& next, double now) {
  // The small allowance covers rounding in the clock: at 0.4999999995 an event for 0.5 goes out
  // now, not a frame later. All events that came due since the last call go out in this one.
  while (next < events.size() && events[next].time <= now + 1e-9) {
    const PointerInput& e = events[next++];
    engine::EventSystem& es = engine::EventSystem::current();
    switch (e.type) {
      case PointerInput::Type::Down: es.PointerDown(e.position, e.pointer); break;
      case PointerInput::Type::Move: es.PointerMove(e.position, e.pointer); break;
      case PointerInput::Type::Up: es.PointerUp(e.position, e.pointer); break;
    }
  }
}

}  // namespace gamehost
