/*
 * Throws copies of an item along random curves that end on a common target, with one coroutine per
 * copy and a main task that waits for them all. Each curve is fixed once at spawn time from a
 * random initial velocity and the flight time, then evaluated from the elapsed time, so frame
 * length does not bend it. Arrivals are gathered in a shared list, which the main task passes to
 * FinishEffect for the ending.
 */
#include "scene/random_speed_collect.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <utility>

#include "platform/engine/base/random.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/time.h"
#include "scene/collect_effect.h"

namespace AppFramework {
namespace {

using engine::GameObject;
using engine::Handle;
using engine::Transform;
using engine::Vector3;

// The speeds are factors per axis for the random direction. timeToCollect is the flight's length
// in game time, while deltaTime is the real-time stagger step between copies.
struct Flight {
  Vector3 from, to;
  float speedx, speedy, speedz;
  float timeToCollect;
  float deltaTime;
};

engine::Task ItemTask(int index, Flight flight, Handle<GameObject> itemtemplate, Handle<Transform> parentOfCurrency,
                      Handle<GameObject> bursttemplate, collect::CopyListRef currencyObj) {
  // Made ahead of the stagger, so the early returns below also leave with the mark in scope.
  collect::ArrivalMark arrival(currencyObj);
  if (flight.deltaTime > 0) {
    engine::WaitForSecondsRealtime stagger{flight.deltaTime * static_cast<float>(index)};
    co_await stagger;
  }
  Handle<GameObject> obj = collect::Spawn(itemtemplate, parentOfCurrency, flight.from);
  if (!obj) co_return;

  const Vector3 from = flight.from, to = flight.to;
  const float T = flight.timeToCollect;
  Vector3 r = engine::Random::insideUnitSphere();
  // The random point has a length of at most 1, so each speed factor is the upper limit for its
  // axis, and a factor of 0 gives no initial velocity there.
  Vector3 bV{flight.speedx * r.x, flight.speedy * r.y, flight.speedz * r.z};
  if (T > 0) {  // not NaN
    // An endless flight (T infinite) never arrives: the curve's acceleration tends to 0 and
    // the copy goes on at its initial velocity.
    const bool endless = std::isinf(T);
    // Solves from + bV * T + a * T * T / 2 = to for a. With from 0, to 100, bV -50 and T 2, a is
    // (100 + 100) * 2 / 4 = 100: the copy is back at 0 after 1 second and at 100 after 2. The
    // endless case is split off because infinity divided by infinity would give NaN.
    Vector3 a = endless ? Vector3{0, 0, 0}
                        : Vector3{(to.x - from.x - bV.x * T) * 2 / (T * T), (to.y - from.y - bV.y * T) * 2 / (T * T),
                                  (to.z - from.z - bV.z * T) * 2 / (T * T)};
    float timer = 0;
    while (timer < T) {
      // The clamp makes the final timer equal T exactly, which the equality test below needs. With
      // an infinite T that equality is never met, and the loop goes on until the copy is gone.
      timer = std::min(timer + engine::Time::deltaTime(), T);
      // Tested in each round, since the copy may have been destroyed during the wait for the next
      // frame.
      if (!obj) co_return;
      float tt = timer * timer;
      // The last step puts the copy on `to` itself: the formula there is off by rounding.
      obj->transform()->set_position(timer == T ? to
                                                : Vector3{from.x + bV.x * timer + a.x * 0.5f * tt,
                                                          from.y + bV.y * timer + a.y * 0.5f * tt,
                                                          from.z + bV.z * timer + a.z * 0.5f * tt});
      co_await engine::NextFrame{};
    }
  } else {
    obj->transform()->set_position(to);
  }
  if (!obj) co_return;
  // The burst copy takes its position from the item, so it appears where the flight ended.
  collect::Spawn(bursttemplate, parentOfCurrency, obj->transform()->position());
  obj->SetActive(false);
  arrival.Arrive(obj->transform());
}

engine::Task MainTask(RandomSpeedCollect* self, Handle<GameObject> flytemplate, Handle<GameObject> bombtemplate,
                      Handle<Transform> parentOfCurrency, Flight flight, int count, std::function<void()> callback) {
  collect::EffectObjects made;
  made.holder = parentOfCurrency ? parentOfCurrency->gameObject() : nullptr;
  auto arrived = std::make_shared<collect::CopyList>();
  made.item_template = collect::MakeTemplate(flytemplate.get(), "RandomSpeedCollect", "item object");
  made.burst_template = collect::MakeTemplate(bombtemplate.get(), "RandomSpeedCollect", "burst object");
  // All tasks start in this loop and do their own waiting by index. Both templates must last until
  // the final copy has spawned and burst, so neither is destroyed here.
  for (int i = 0; i < count; ++i)
    self->StartCoroutine(ItemTask(i, flight, made.item_template, parentOfCurrency, made.burst_template, arrived));
  co_await collect::FinishEffect(*self, arrived, count, made, callback, "RandomSpeedCollect");
}

}  // namespace

RandomSpeedCollect* RandomSpeedCollect::getRandomSpeedCollect(GameObject* object) {
  // Without this test the call below would go through a null pointer.
  if (!object) throw std::invalid_argument("getRandomSpeedCollect: no scene object given");
  return object->GetOrAddComponent<RandomSpeedCollect>();
}

void RandomSpeedCollect::BoombToCollectCurrency(GameObject* flytemplate, GameObject* bombtemplate, int count,
                                                Vector3 from, Vector3 to, float speedx, float speedy, float speedz,
                                                float usetime, float deltaTime, std::function<void()> callback) {
  const int copies = collect::Count(count, "RandomSpeedCollect");
  GameObject* holder = collect::MakeHolder(*this, from);
  // usetime is passed on unchanged, unlike deltaTime, because ItemTask gives zero, negative, NaN
  // and infinite flight times their own meaning.
  Flight flight{from, to, speedx, speedy, speedz, usetime, collect::Seconds(deltaTime)};
  engine::TaskHandle effect = StartCoroutine(
      MainTask(this, flytemplate, bombtemplate, holder->transform(), flight, copies, std::move(callback)));
  if (!effect) engine::Destroy(holder);  // refused: the host is inactive or going away
}

}  // namespace AppFramework
