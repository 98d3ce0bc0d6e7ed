#pragma once
// The runner's input file (`gamehost run --input FILE`): timed pointer events in screen pixels,
// handed to the UI event system (platform/engine/ui/event_system.h) as the run reaches their time.
//
//   { "events": [
//       { "time": 0.5, "type": "down", "x": 540, "y": 960 },
//       { "time": 0.6, "type": "move", "x": 560, "y": 960, "pointer": 0 },
//       { "time": 0.7, "type": "up",   "x": 560, "y": 960 } ] }
//
// time: seconds of unscaled run time (the sum of the frame times so far) at which the event
//       happens; an event is dispatched before the first frame that starts at or after it,
//       events of the same time in file order;
// type: "down", "move" or "up";
// x, y: pixels from the lower left corner of the screen;
// pointer: which pointer (a touch id), 0 to 9; 0 when left out.
// No other keys, in an event or beside "events". Numbers must be finite and times at least 0; the file may hold at most 100,000 events and
// 16 MiB. A file that breaks these rules is refused as a whole with the reason.
#include <filesystem>
#include <string>
#include <vector>

#include "platform/engine/base/math.h"

namespace gamehost {

struct PointerInput {
  enum class Type { Down, Move, Up };
  double time = 0;
  Type type = Type::Down;
  engine::Vector2 position;
  int pointer = 0;
};

// Reads and checks an input file; the events come back sorted by time (file order within one
// time). Throws std::runtime_error naming the file and the problem.
std::vector<PointerInput> LoadPointerInput(const std::filesystem::path& file);

// Dispatches the events due by `now` (unscaled run time), from `next` on; advances `next`.
void DispatchDueInput(const std::vector<PointerInput>& events, size_t& next, double now);

}  // namespace gamehost
