/*
 * Keeps a process-wide list of named method tables and runs a table's handler on the thread that
 * sends to it. Send finds a block under the list's lock, enters its thread in the block under the
 * block's own lock, then calls the handler with neither held. Unregister takes the block off the
 * list, marks it removed and waits until no other thread is entered.
 */
#include "platform/engine/base/native_message.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/engine/base/log.h"

namespace engine {

struct NativeMessages::Registration::Block {
  std::string object_name;
  Methods methods;
  std::mutex mutex;
  std::condition_variable idle;
  bool removed = false;
  std::vector<std::thread::id> delivering;  // one entry per delivery in flight
};

namespace {

struct Targets {
  std::mutex mutex;
  std::vector<std::shared_ptr<NativeMessages::Registration::Block>> blocks;  // oldest first
};

Targets& targets() {
  static Targets* t = new Targets;  // never destroyed: native threads may send during exit
  return *t;
}

}  // namespace

std::unique_ptr<NativeMessages::Registration> NativeMessages::Register(std::string object_name, Methods methods) {
  auto block = std::make_shared<Registration::Block>();
  block->object_name = std::move(object_name);
  block->methods = std::move(methods);
  {
    std::lock_guard lock(targets().mutex);
    targets().blocks.push_back(block);
  }
  return std::unique_ptr<Registration>(new Registration(std::move(block)));
}

NativeMessages::Registration::~Registration() { Unregister(); }

void NativeMessages::Registration::Unregister() {
  if (!block_) return;
  std::shared_ptr<Block> block = std::move(block_);
  {
    // Later sends no longer find the block; one that already holds it is stopped by the removed
    // flag set below.
    std::lock_guard lock(targets().mutex);
    std::erase(targets().blocks, block);
  }
  std::unique_lock lock(block->mutex);
  block->removed = true;
  const std::thread::id self = std::this_thread::get_id();
  // Entries of the calling thread are let through, because a handler that drops its own
  // registration would otherwise wait for its own return.
  block->idle.wait(lock, [&] {
    return std::all_of(block->delivering.begin(), block->delivering.end(),
                       [&](const std::thread::id& id) { return id == self; });
  });
}

bool NativeMessages::Send(std::string_view object_name, std::string_view method,
                          const std::optional<std::string>& text) {
  std::shared_ptr<Registration::Block> block;
  {
    std::lock_guard lock(targets().mutex);
    for (const auto& b : targets().blocks) {
      if (b->object_name == object_name) {
        block = b;
        break;
      }
    }
  }
  if (!block) {
    Log::Warning("SendMessage: no object named " + std::string(object_name));
    return false;
  }
  // Read without the block's lock: the table is not changed once Register has put the block on the
  // list.
  auto handler = block->methods.find(method);
  if (handler == block->methods.end()) {
    Log::Warning("SendMessage: " + std::string(object_name) + " has no method " + std::string(method));
    return false;
  }
  const std::thread::id self = std::this_thread::get_id();
  bool removed = false;
  {
    std::lock_guard lock(block->mutex);
    removed = block->removed;
    if (!removed) block->delivering.push_back(self);
  }
  if (removed) {  // unregistered since it was found
    Log::Warning("SendMessage: no object named " + std::string(object_name));
    return false;
  }
  // Takes the entry out on return and on exception alike, or Unregister would wait forever after a
  // handler threw. Just one entry goes: a handler that sends to its own object again has its
  // thread listed twice.
  struct Done {
    Registration::Block& b;
    std::thread::id self;
    ~Done() {
      std::lock_guard lock(b.mutex);
      b.delivering.erase(std::find(b.delivering.begin(), b.delivering.end(), self));
      b.idle.notify_all();
    }
  } done{*block, self};
  handler->second(text);
  return true;
}

}  // namespace engine
