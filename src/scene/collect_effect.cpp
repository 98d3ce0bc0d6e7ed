/*
 * Builds, counts and clears away the copies of a collect effect. Templates are inactive objects
 * that Spawn clones under one holder, so destroying the holder takes the clones with it. Copies
 * report through ArrivalMark into a shared list, and its length alone tells FinishEffect when to
 * go on. EffectObjects covers the case where the main task ends sooner.
 */
#include "scene/collect_effect.h"

#include <cmath>
#include <exception>
#include <stdexcept>
#include <string>

#include "platform/engine/base/log.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/object_copy.h"

namespace AppFramework::collect {

using engine::GameObject;
using engine::Handle;
using engine::Transform;

GameObject* MakeHolder(engine::Component& host, engine::Vector3 from) {
  GameObject* holder = engine::CreateGameObject("parentOfCurrency");
  holder->transform()->SetParent(host.transform(), false);
  // Set after parenting, because SetParent with false keeps the local values: placed first, the
  // holder would end up at `from` relative to the host.
  holder->transform()->set_position(from);
  return holder;
}

Handle<GameObject> MakeTemplate(GameObject* original, const char* effect, const char* what) {
  if (!original) {
    engine::Log::Warning(std::string(effect) + ": no " + what + " to copy; its copies count as arrived at once");
    return {};
  }
  GameObject* copy = engine::Instantiate(original);
  if (copy) copy->SetActive(false);
  return copy;
}

GameObject* Spawn(const Handle<GameObject>& tmpl, const Handle<Transform>& holder, engine::Vector3 at) {
  if (!tmpl || !holder) return nullptr;
  GameObject* copy = engine::Instantiate(tmpl.get());
  if (!copy) return nullptr;
  copy->SetActive(true);
  copy->transform()->SetParent(holder.get(), false);
  copy->transform()->set_position(at);
  return copy;
}

engine::Task WaitForCount(CopyListRef list, int count) {
  while (static_cast<int>(list->size()) < count) co_await engine::NextFrame{};
}

ArrivalMark::~ArrivalMark() {
  if (!marked_) list_->push_back({});
}

void ArrivalMark::Arrive(Transform* copy) {
  // A second entry for the same copy would let WaitForCount end while another copy is still under
  // way.
  if (marked_) return;
  marked_ = true;
  list_->push_back(copy);
}

EffectObjects::~EffectObjects() {
  if (finished_) return;
  engine::Destroy(item_template.get());
  engine::Destroy(burst_template.get());
  engine::Destroy(holder.get());
}

void RunCallback(const std::function<void()>& callback, const char* effect) {
  if (!callback) return;
  try {
    callback();
  } catch (const std::exception& e) {
    engine::Log::Exception(std::string(effect) + ": the callback failed: " + e.what());
  }
}

engine::Task FinishEffect(engine::Component& host, const CopyListRef& done, int count, EffectObjects& made,
                          std::function<void()>& callback, const char* effect) {
  engine::TaskHandle all = host.StartCoroutine(WaitForCount(done, count));
  co_await all;
  // The templates have to last until the list is full, since Spawn returns nullptr once its
  // template is gone.
  engine::Destroy(made.item_template.get());
  engine::Destroy(made.burst_template.get());
  RunCallback(callback, effect);
  // Emptied before the wait, so that what the callback captured is let go now and not a second
  // later.
  callback = nullptr;
  engine::WaitForSeconds cleanup{1};
  co_await cleanup;
  engine::Destroy(made.holder.get());
  // Comes last: if the task is stopped during the wait, `finished_` is still false and the
  // destructor of EffectObjects destroys the holder.
  made.Finish();
}

int Count(int count, const char* effect) {
  // 10000 passes, 10001 throws and -3 becomes 0. With 0, WaitForCount finds 0 < 0 false and ends
  // without waiting a frame.
  if (count > kMaxCopies)
    throw std::invalid_argument(std::string(effect) + ".BoombToCollectCurrency: " + std::to_string(count) +
                                " copies asked for, at most " + std::to_string(kMaxCopies) + " are made");
  return count > 0 ? count : 0;
}
// The finite test is needed for infinity, which would pass `> 0`; NaN fails both tests.
float Seconds(float seconds) { return std::isfinite(seconds) && seconds > 0 ? seconds : 0.0f; }
bool Glides(float seconds) { return std::isfinite(seconds) && seconds > 0; }

}  // namespace AppFramework::collect
