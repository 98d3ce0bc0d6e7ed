/*
 * Keeps one process-wide list of atlas request handlers and calls them in subscription order.
 * Subscriptions are shared between that list and the copy each raise walks, so handlers can change
 * the list while being called.
 */
#include "platform/engine/assets/sprite_atlas.h"

#include <exception>
#include <memory>
#include <vector>

#include "platform/engine/base/log.h"

namespace engine {
namespace {

struct Subscription {
  int id;
  SpriteAtlasManager::Handler handler;
  bool removed = false;
};

struct AtlasEvent {
  // shared_ptr: a raise keeps the handler it is calling alive even when that handler
  // unsubscribes itself.
  std::vector<std::shared_ptr<Subscription>> subscriptions;
  int next_id = 1;
};

AtlasEvent& Event() {
  static AtlasEvent event;
  return event;
}

}  // namespace

int SpriteAtlasManager::SubscribeAtlasRequested(Handler handler) {
  if (!handler) return 0;
  auto& event = Event();
  // Ids count up from 1, which leaves 0 free to mean that nothing was subscribed.
  int id = event.next_id++;
  event.subscriptions.push_back(std::make_shared<Subscription>(Subscription{id, std::move(handler)}));
  return id;
}

void SpriteAtlasManager::UnsubscribeAtlasRequested(int id) {
  auto& subs = Event().subscriptions;
  for (auto it = subs.begin(); it != subs.end(); ++it) {
    // The removed flag reaches raises already running, whose copies still hold this subscription;
    // erasing it affects only later raises.
    if ((*it)->id == id) {
      (*it)->removed = true;
      subs.erase(it);
      return;
    }
  }
}

int SpriteAtlasManager::RaiseAtlasRequested(const std::string& tag, const Give& give) {
  // Walk a snapshot, so handlers may subscribe and unsubscribe while being called.
  const auto snapshot = Event().subscriptions;
  int called = 0;
  // If A, B and C are subscribed and A removes B and adds D, this raise calls A and C and returns
  // 2; D waits for the next one.
  for (const auto& sub : snapshot) {
    if (sub->removed) continue;
    // Counted before the call, so a handler that throws is included.
    ++called;
    try {
      sub->handler(tag, give);
    } catch (const std::exception& e) {
      Log::Exception(std::string("SpriteAtlasManager.atlasRequested('") + tag + "'): " + e.what());
    } catch (...) {
      Log::Exception("SpriteAtlasManager.atlasRequested('" + tag + "'): unknown exception");
    }
  }
  return called;
}

size_t SpriteAtlasManager::atlasRequestedHandlerCount() { return Event().subscriptions.size(); }

}  // namespace engine
