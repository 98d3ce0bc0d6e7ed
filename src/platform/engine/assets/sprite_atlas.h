#pragma once
// The engine's sprite-atlas request event.
//
// When the engine needs a sprite atlas it has not been given yet, it raises "atlas
// requested" with the atlas's tag and a function through which whoever has the atlas hands
// it over (or hands over null). Handlers subscribe and unsubscribe by id; RaiseAtlasRequested
// is how the engine (and tests standing in for it) raises the event.
//
// A raise calls the handlers in subscription order. A handler subscribed during a raise is
// called from the next raise on; one unsubscribed during a raise is not called after that.
// An exception thrown by a handler is logged at Exception level and the raise goes on with
// the next handler.
//
// Process-wide; main thread only.
#include <cstddef>
#include <functional>
#include <string>

#include "platform/engine/assets/asset.h"

namespace engine {

class SpriteAtlasManager {
 public:
  using Give = std::function<void(SpriteAtlas*)>;
  using Handler = std::function<void(const std::string& tag, const Give& give)>;

  // Returns the subscription's id (never 0). An empty handler is not subscribed (0).
  static int SubscribeAtlasRequested(Handler handler);
  // Unknown and repeated ids are ignored.
  static void UnsubscribeAtlasRequested(int id);
  // Calls every handler with the tag and `give`; returns how many were called.
  static int RaiseAtlasRequested(const std::string& tag, const Give& give);
  static size_t atlasRequestedHandlerCount();
};

}  // namespace engine
