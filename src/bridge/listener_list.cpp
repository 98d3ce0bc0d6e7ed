#include "bridge/listener_list.h"

#include <lua.hpp>

#include <algorithm>
#include <utility>

#include "bridge/ext_behaviour.h"

namespace Extends {

template <class F>
void ListenerList::Update(F&& change) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Only the lock hands out references, so a count of one means nobody else sees the list.
  if (list_.use_count() > 1) list_ = std::make_shared<List>(*list_);
  change(*list_);
}

std::shared_ptr<const ListenerList::List> ListenerList::snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return list_;
}

size_t ListenerList::size() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return list_->size();
}

ListenerList::Token ListenerList::Add(std::function<void()> action) {
  auto entry = std::make_shared<const Entry>(Entry{std::move(action), {}});
  Update([&](List& l) { l.push_back(entry); });
  return entry;
}

bool ListenerList::Remove(const Token& token) {
  bool found = false;
  Update([&](List& l) {
    auto it = std::find(l.begin(), l.end(), token);
    if (it == l.end()) return;
    l.erase(it);
    found = true;
  });
  return found;
}

namespace {

// The address of the function `fn` references; nullptr when the handle is dead.
const void* Identity(const luart::LuaFunction& fn) {
  lua_State* L = fn.state();
  if (!L) return nullptr;
  fn.PushTo(L);
  const void* identity = lua_topointer(L, -1);
  lua_pop(L, 1);
  return identity;
}

}  // namespace

ListenerList::Token ListenerList::AddLua(luart::LuaFunction fn) {
  const void* identity = Identity(fn);
  auto entry = std::make_shared<const Entry>(Entry{{}, std::move(fn), identity});
  Update([&](List& l) { l.push_back(entry); });
  return entry;
}

bool ListenerList::RemoveLua(luart::LuaFunction fn) {
  const void* identity = Identity(fn);
  if (!identity) return false;  // a dead handle matches nothing
  Token removed;
  Update([&](List& l) {
    auto it = std::find_if(l.begin(), l.end(), [&](const Token& e) {
      return !e->action && e->identity == identity && e->lua.token() == fn.token() && e->lua.IsAlive();
    });
    if (it == l.end()) return;
    removed = *it;
    l.erase(it);
  });
  if (!removed) return false;
  Release(removed->lua);
  Release(std::move(fn));
  return true;
}

void ListenerList::Release(luart::LuaFunction fn) {
  if (raising_ > 0) deferred_.push_back(std::move(fn));
  else fn.Dispose();
}

void ListenerList::Raise() {
  std::shared_ptr<const List> list = snapshot();
  // The snapshot is given back under the lock: a change on another thread that then finds the
  // list unshared (use_count() 1) and edits it in place is ordered after this raise's reads.
  struct GiveBack {
    ListenerList& self;
    std::shared_ptr<const List>& list;
    ~GiveBack() {
      std::lock_guard<std::mutex> lock(self.mutex_);
      list.reset();
    }
  } give_back{*this, list};
  if (list->empty()) return;
  struct Depth {
    ListenerList& self;
    explicit Depth(ListenerList& s) : self(s) { ++self.raising_; }
    ~Depth() {
      if (--self.raising_ == 0) {
        auto due = std::move(self.deferred_);
        self.deferred_.clear();
        for (auto& fn : due) fn.Dispose();
      }
    }
  } depth(*this);
  for (const Token& entry : *list) {
    if (entry->action) entry->action();
    else CallLua(entry->lua);
  }
}

}  // namespace Extends
