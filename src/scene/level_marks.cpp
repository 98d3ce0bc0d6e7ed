#include "scene/level_marks.h"

#include <stdexcept>

#include "platform/engine/base/log.h"

namespace AppFramework {

engine::Object* PathList::Get(int index) const {
  if (!monos || index < 0 || index >= static_cast<int>(monos->size())) return nullptr;
  return (*monos)[static_cast<size_t>(index)].get();
}

engine::Object* PathList::Get(const std::string& name) {
  auto it = name2mono_map.find(name);
  if (it != name2mono_map.end() && it->second) return it->second.get();
  return findObject(name);
}

engine::Object* PathList::findObject(const std::string& name) {
  int i = scan_index_;
  engine::Object* found = nullptr;
  bool matched = false;
  const int count = names ? static_cast<int>(names->size()) : 0;
  while (i < count) {
    const std::string& n = (*names)[static_cast<size_t>(i)];
    engine::Object* obj = Get(i);
    name2mono_map[n] = engine::Handle<engine::Object>(obj);
    i = i + 1;
    if (n == name) {
      found = obj;
      matched = true;
      break;
    }
  }
  scan_index_ = i;
  return matched ? found : nullptr;
}

engine::Task Emitter::InvokeDo(YieldAction action) {
  if (!action) {
    engine::Log::Error("Emitter.InvokeDo: no action to repeat");
    co_return;
  }
  for (;;) {
    YieldInstruction wait = action();
    if (!wait) co_return;
    co_await *wait;
  }
}

}  // namespace AppFramework
