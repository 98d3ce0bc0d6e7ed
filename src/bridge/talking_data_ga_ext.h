#pragma once
// TalkingDataGAExt: scripts report custom events with named parameters to the game-analytics
// SDK, whose event call wants a host map from texts to values, which a script cannot build.
//
// OnEventLua(L) reads the event identifier (a text, index 1) and the parameters (a table,
// index 2), converts every pair of the table (keys must be texts; values numbers, texts or
// booleans) and calls the SDK's custom-event operation once. The table is checked while it is
// walked without converting any key (a number key stays a number, so the walk is not
// disturbed), and a table that does not convert sends nothing: a key that is not a text, or a
// value the SDK cannot take (a table, a function, an object), throws std::invalid_argument
// naming the key. An empty table sends the event with no parameters. Main thread only.
#include <lua.hpp>

#include <string>

#include "platform/device/analytics_sdk.h"

namespace AppFramework {

class TalkingDataGAExt {
 public:
  // The parameters of the table at `index`, or std::invalid_argument (see above).
  static device::TalkingDataGA::Parameters ToParameters(lua_State* L, int index);
  static void OnEventLua(lua_State* L);
};

}  // namespace AppFramework
