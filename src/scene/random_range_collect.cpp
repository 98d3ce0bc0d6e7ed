/*
 * Runs a two-phase collect effect as coroutines: one main task starts a burst task per copy, waits
 * for them, then starts a collect task per copy. The tasks communicate through two shared lists,
 * one for copies at rest and one for copies collected, and the order of the first decides the
 * order of the second phase. Objects are held by handles that are tested again after waits,
 * because a copy can vanish while its task is suspended.
 */
#include "scene/random_range_collect.h"

#include <algorithm>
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

// Passed by value, so each task has its own copy in its frame. deltaTime is the stagger step
// between copies, not the frame time.
struct Settings {
  Vector3 from, to;
  float range, speedToBoom, timeToStop, speedToCollect, deltaTime;
};

// With a step of 0.1, index 3 waits 0.3 seconds of real time. A step of 0 skips the wait for all
// copies.
engine::Task Stagger(float deltaTime, int index) {
  if (deltaTime > 0) {
    engine::WaitForSecondsRealtime wait{deltaTime * static_cast<float>(index)};
    co_await wait;
  }
}

engine::Task BurstTask(int index, Settings s, Handle<GameObject> itemtemplate, Handle<Transform> parentOfCurrency,
                       collect::CopyListRef currencyObj) {
  // Created before the first wait, so it is in scope on each way out of the task, including the
  // early returns.
  collect::ArrivalMark rest(currencyObj);
  co_await Stagger(s.deltaTime, index);
  Handle<GameObject> obj = collect::Spawn(itemtemplate, parentOfCurrency, s.from);
  if (!obj) co_return;
  engine::Vector2 p = engine::Random::insideUnitCircle();
  // The random point lies in the unit disc, so scaling it keeps the rest point within range. From
  // (10, 0, 0) with range 50, the point (0.6, 0.8) gives (40, 40, 0); at speed 100 the distance of
  // 50 takes 0.5 seconds.
  Vector3 to = s.from + Vector3{p.x * s.range, p.y * s.range, 0};
  // A speed of 0 gives infinity, or NaN when the distance is 0 too. Glides sorts out which times
  // are played as a movement.
  float timeToBoom = Vector3::Distance(to, s.from) / s.speedToBoom;
  if (collect::Glides(timeToBoom)) {
    float timer = 0;
    while (timer < timeToBoom) {
      timer += engine::Time::deltaTime();
      if (!obj) co_return;
      // The last step puts the copy on its rest point itself, not where the rounding of
      // the interpolation would.
      obj->transform()->set_position(timer >= timeToBoom ? to : Vector3::Lerp(s.from, to, timer / timeToBoom));
      co_await engine::NextFrame{};
    }
  } else {
    obj->transform()->set_position(to);
  }
  if (!obj) co_return;
  // Reports the copy in the order of coming to rest, which need not be the order of index.
  rest.Arrive(obj->transform());
}

engine::Task CollectTask(int index, Settings s, Handle<Transform> obj, Handle<GameObject> bursttemplate,
                         Handle<Transform> parentOfCurrency, collect::CopyListRef finishObj) {
  collect::ArrivalMark collected(finishObj);
  co_await Stagger(s.deltaTime, index);
  if (!obj) co_return;
  // Read after the stagger, so the glide starts where the copy is at that moment.
  Vector3 from = obj->position();
  float timeToCollect = Vector3::Distance(s.to, from) / s.speedToCollect;
  if (collect::Glides(timeToCollect)) {
    float timer = 0;
    while (timer < timeToCollect) {
      // Clamping makes the last timer value equal timeToCollect exactly. The equality test below
      // relies on this, and the fraction stays at or below 1, so the unclamped interpolation
      // cannot overshoot.
      timer = std::min(timer + engine::Time::deltaTime(), timeToCollect);
      if (!obj) co_return;
      obj->set_position(timer == timeToCollect ? s.to : Vector3::LerpUnclamped(from, s.to, timer / timeToCollect));
      co_await engine::NextFrame{};
    }
  } else {
    obj->set_position(s.to);
  }
  if (!obj) co_return;
  collect::Spawn(bursttemplate, parentOfCurrency, obj->position());
  // The copy is only hidden, so its transform can still be handed to the mark in the next step.
  obj->gameObject()->SetActive(false);
  collected.Arrive(obj.get());
}

engine::Task MainTask(RandomRangeCollect* self, Handle<GameObject> flytemplate, Handle<GameObject> bombtemplate,
                      Handle<Transform> parentOfCurrency, Settings s, int count, std::function<void()> callback) {
  collect::EffectObjects made;
  made.holder = parentOfCurrency ? parentOfCurrency->gameObject() : nullptr;
  auto currencyObj = std::make_shared<collect::CopyList>();
  made.item_template = collect::MakeTemplate(flytemplate.get(), "RandomRangeCollect", "item object");
  made.burst_template = collect::MakeTemplate(bombtemplate.get(), "RandomRangeCollect", "burst object");
  for (int i = 0; i < count; ++i)
    self->StartCoroutine(BurstTask(i, s, made.item_template, parentOfCurrency, currencyObj));
  engine::TaskHandle rested = self->StartCoroutine(collect::WaitForCount(currencyObj, count));
  co_await rested;
  // All burst tasks have reported by now and the collect phase moves existing copies, so this
  // template has no further use.
  engine::Destroy(made.item_template.get());
  engine::WaitForSeconds pause{s.timeToStop};
  co_await pause;

  auto finishObj = std::make_shared<collect::CopyList>();
  for (int c = 0; c < count; ++c) {
    // Lost copies can leave the list shorter than count. An empty handle fills the gap, so count
    // tasks still start, matching the number given to FinishEffect.
    Handle<Transform> copy = c < static_cast<int>(currencyObj->size()) ? (*currencyObj)[c] : Handle<Transform>();
    self->StartCoroutine(CollectTask(c, s, copy, made.burst_template, parentOfCurrency, finishObj));
  }
  // The item template went when the copies came to rest; this takes the burst template.
  co_await collect::FinishEffect(*self, finishObj, count, made, callback, "RandomRangeCollect");
}

}  // namespace

RandomRangeCollect* RandomRangeCollect::getRandomRangeCollect(GameObject* object) {
  if (!object) throw std::invalid_argument("getRandomRangeCollect: no scene object given");
  return object->GetOrAddComponent<RandomRangeCollect>();
}

void RandomRangeCollect::BoombToCollectCurrency(GameObject* flytemplate, GameObject* bombtemplate, int count,
                                                Vector3 from, Vector3 to, float range, float speedToBoom,
                                                float timeToStop, float speedToCollect, float deltaTime,
                                                std::function<void()> callback) {
  const int copies = collect::Count(count, "RandomRangeCollect");
  GameObject* holder = collect::MakeHolder(*this, from);
  // The two durations are normalised here; the speeds go in as given, because Glides judges the
  // times computed from them.
  Settings s{from, to, range, speedToBoom, collect::Seconds(timeToStop), speedToCollect, collect::Seconds(deltaTime)};
  engine::TaskHandle effect =
      StartCoroutine(MainTask(this, flytemplate, bombtemplate, holder->transform(), s, copies, std::move(callback)));
  if (!effect) engine::Destroy(holder);  // refused: the host is inactive or going away
}

}  // namespace AppFramework
