#include "resources/timer_manager_lua.h"

#include <memory>

#include "platform/lua/luart.h"
#include "resources/timer_manager.h"

namespace AppFramework {
namespace {

// The record holds a reference of its own to the function and calls it with the runtime's
// cheapest call (the walk may fire many timers a frame). A closed state is skipped silently;
// a Lua error comes back as luart::LuaException and leaves the walk.
std::shared_ptr<TimerEntry> AddSchedule(TimerManager* manager, float second, int32_t looptime,
                                        luart::LuaFunction func) {
  if (func.empty()) return manager->addSchedule(second, looptime, TimerEntry::Callback{});
  return manager->addSchedule(second, looptime, func);
}

float EntrySecond(TimerEntry* e) { return e->second(); }
int32_t EntryLooptime(TimerEntry* e) { return e->looptime(); }
float EntryCountdown(TimerEntry* e) { return e->Countdown_time(); }
float EntryLastCountdown(TimerEntry* e) { return e->Last_Countdown_time(); }

// New(second, looptime, func, isunscale): exactly four arguments of exactly these types. The
// nil form comes first, so a nil function is refused rather than read as an empty handle;
// with two forms, numbers must be numbers.
std::shared_ptr<CountTimerInfo> NewCountTimerInfo(float second, int32_t looptime, luart::LuaFunction func,
                                                  bool isunscale) {
  return std::make_shared<CountTimerInfo>(second, looptime, std::move(func), isunscale);
}
luart::NoMatch RefuseNilFunction(float, int32_t, luart::Nil, bool) { return {}; }

}  // namespace

void BindTimerManager(luart::LuaState& state) {
  luart::Module app(state, "AppFramework");
  app.Class<TimerManager>("TimerManager")
      .StaticProperty<&TimerManager::Instanse>("Instanse")
      .Method<&AddSchedule>("addSchedule");
  app.Class<TimerEntry>("TimerEntry")
      .Property<&EntrySecond>("second")
      .Property<&EntryLooptime>("looptime")
      .Property<&EntryCountdown>("Countdown_time")
      .Property<&EntryLastCountdown>("Last_Countdown_time")
      .Method<&TimerEntry::Stop>("Stop");

  luart::Module(state, "Extends")
      .Class<CountTimerInfo>("CountTimerInfo")
      .StaticMethod<&RefuseNilFunction, &NewCountTimerInfo>("New")
      .Method<&CountTimerInfo::remove>("remove")
      .Property<&CountTimerInfo::second, &CountTimerInfo::second>("second")
      .Property<&CountTimerInfo::looptime, &CountTimerInfo::looptime>("looptime")
      .Property<&CountTimerInfo::Countdown_time, &CountTimerInfo::Countdown_time>("Countdown_time")
      .Property<&CountTimerInfo::Last_Countdown_time, &CountTimerInfo::Last_Countdown_time>("Last_Countdown_time")
      .Property<&CountTimerInfo::func, &CountTimerInfo::func>("func")
      .Property<&CountTimerInfo::isunscale, &CountTimerInfo::isunscale>("isunscale");
}

}  // namespace AppFramework
