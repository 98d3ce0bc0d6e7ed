#pragma once
// The stand-in game-analytics SDK: its custom-event call, which records every event it
// receives so that tests can read them back.
//
//   TalkingDataGA::OnEvent(id, parameters)   records the event (the identifier and a copy of
//                                            the parameters, text keys to numbers, texts or
//                                            booleans)
//   TalkingDataGA::Events()                  the events received so far, in order
//   TalkingDataGA::Reset()                   forgets them
// Thread-safe.
#include <map>
#include <string>
#include <variant>
#include <vector>

namespace device {

class TalkingDataGA {
 public:
  using Value = std::variant<double, std::string, bool>;
  using Parameters = std::map<std::string, Value>;
  struct Event {
    std::string id;
    Parameters parameters;
  };

  static void OnEvent(const std::string& id, const Parameters& parameters);
  static std::vector<Event> Events();
  static void Reset();
};

}  // namespace device
