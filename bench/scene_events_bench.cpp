// Engine events forwarded to Lua by the Extends forwarders, against bare protected calls of a
// registry reference doing the same Lua work.
//
//   BM_UpdateLuaAgainstBareCall   the comparison (comparison.h): each iteration (a
//                                 repetition) times one frame of 5,000 objects whose
//                                 Update_Lua is set (obj:Update_Lua(fn)), one frame of 5,000
//                                 plain objects, and 5,000 bare calls (lua_rawgeti +
//                                 lua_pcall of the same function); per_object is the first
//                                 frame per object, per_object_net the difference of the two
//                                 frames per object, bare_call one bare call, ratio the median
//                                 per_object over the median bare_call (the whole frame is
//                                 charged)
//   BM_ContactsStaying            500 resting 2D contacts (a box on a ground box, 500 times,
//                                 far apart), each forwarded to OnCollisionStay2D_Lua: one frame
//                                 of exactly one physics step, and the same world without the
//                                 forwarders; per_contact is the step per contact, lua_per_contact
//                                 the difference per contact (record, userdata and the call)
// Aim: ratio at most 1.5.
// The parts are timed in CPU time of the benchmark's thread, so that the time the thread
// waits for a core on a loaded machine is charged to none of them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "core/lua_binder.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/physics/physics2d.h"
#include "platform/lua/luart.h"
#include "comparison.h"
#include "thread_clock.h"

namespace {

using Clock = bench::ThreadClock;
double Ns(Clock::duration d, double n) { return std::chrono::duration<double, std::nano>(d).count() / n; }

struct Scene {
  engine::Engine engine;
  luart::LuaState lua;
  Scene() {
    AppFramework::MyLuaBinder().Bind(lua);
    lua.DoString("n = 0 function tick() n = n + 1 end function stay(c) n = n + 1 end");
  }
  void Each(engine::GameObject* o, const std::string& chunk) {
    lua.DoString("return function(obj) " + chunk + " end")[0].AsFunction().Call(o);
  }
};

void BM_UpdateLuaAgainstBareCall(benchmark::State& state) {
  constexpr int kObjects = 5000;
  Scene forwarded, plain;
  for (int i = 0; i < kObjects; ++i) {
    forwarded.Each(forwarded.engine.CreateGameObject("o"), "obj:Update_Lua(tick)");
    plain.engine.CreateGameObject("o");
  }
  forwarded.engine.Step(1.0f / 60);
  plain.engine.Step(1.0f / 60);
  lua_State* L = plain.lua.L();
  lua_getglobal(L, "tick");
  int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  bench::Comparison cmp(state, kObjects);
  for (auto _ : state) {
    const double with = cmp.Time("per_object_ns", [&] { forwarded.engine.Step(1.0f / 60); });
    const double without = cmp.Time("plain_frame_ns", [&] { plain.engine.Step(1.0f / 60); });
    cmp.AddNs("per_object_net_ns", with - without);
    cmp.Time("bare_call_ns", [&] {
      for (int i = 0; i < kObjects; ++i) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
        if (lua_pcall(L, 0, 0, 0) != 0) lua_pop(L, 1);
      }
    });
  }
  luaL_unref(L, LUA_REGISTRYINDEX, ref);
  cmp.Report("per_object_ns", "bare_call_ns");
}

void BM_ContactsStaying(benchmark::State& state) {
  constexpr int kContacts = 500;
  Scene forwarded, silent;
  for (Scene* s : {&forwarded, &silent}) {
    for (int i = 0; i < kContacts; ++i) {
      float x = static_cast<float>(i) * 10;
      engine::GameObject* ground = s->engine.CreateGameObject("ground");
      ground->transform()->set_position({x, 0, 0});
      ground->AddComponent<engine::BoxCollider2D>()->set_size({4, 1});
      engine::GameObject* box = s->engine.CreateGameObject("box");
      box->transform()->set_position({x, 1, 0});
      box->AddComponent<engine::Rigidbody2D>();
      box->AddComponent<engine::BoxCollider2D>();
      if (s == &forwarded) s->Each(box, "obj:OnCollisionStay2D_Lua(stay)");
    }
    // Let the boxes settle onto the ground.
    s->engine.Run(120, s->engine.time().fixed_delta_time);
  }
  const float step = forwarded.engine.time().fixed_delta_time;
  if (engine::Physics2D::touchingPairCount() == 0) state.SkipWithError("no contacts");
  Clock::duration with{}, without{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    forwarded.engine.Step(step);
    auto t1 = Clock::now();
    silent.engine.Step(step);
    auto t2 = Clock::now();
    with += t1 - t0;
    without += t2 - t1;
  }
  const double n = static_cast<double>(state.iterations()) * kContacts;
  state.counters["per_contact_ns"] = Ns(with, n);
  state.counters["lua_per_contact_ns"] = Ns(with - without, n);
}

BENCHMARK(BM_UpdateLuaAgainstBareCall);
BENCHMARK(BM_ContactsStaying);

}  // namespace

BENCHMARK_MAIN();
