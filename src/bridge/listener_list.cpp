#include "bridge/listener_list.h"

#include <utility>

#include "bridge/ext_behaviour.h"

namespace Extends {

template <class F>
void ListenerList::Update(F&& change) {
  std::shared_ptr<const List> old = list_.load();
  while (true) {
    auto next = std::make_shared<List>(*old);
    change(*next);
    if (list_.compare_exchange_weak(old, std::shared_ptr<const List>(std::move(next)))) return;
  }
}

ListenerList::Token ListenerList::Add(std::function<void()> action) {
  auto entry = std::make_shared<const Entry>(Entry{std::move(action), {}});
  Update([&](List& l) { l.push_back(entry); });
  return entry;
}

bool ListenerList::Remove(const Token& token) {
  bool found = false;
  Update([&](List& l) {
    found = false;
    for (auto it = l.begin(); it != l.end(); ++it)
      if (*it == token) {
        l.erase(it);
        found = true;
        return;
      }
  });
  return found;
}

ListenerList::Token ListenerList::AddLua(luart::LuaFunction fn) {
  auto entry = std::make_shared<const Entry>(Entry{{}, std::move(fn)});
  Update([&](List& l) { l.push_back(entry); });
  return entry;
}

bool ListenerList::RemoveLua(luart::LuaFunction fn) {
  Token removed;
  Update([&](List& l) {
    removed = nullptr;
    for (auto it = l.begin(); it != l.end(); ++it)
      if (!(*it)->action && (*it)->lua.Equals(fn)) {
        removed = *it;
        l.erase(it);
        return;
      }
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
