/*
 * Imitates an ad mediation SDK with two separate pieces of state: per-object sets of ready and
 * no-fill placements, and process-wide slots for the listeners and the current AdSdk, each piece
 * behind its own mutex. Load, Show and Hide settle the outcome at once under the object's lock,
 * then post a job to the worker queue. The job looks up the listener when it runs and calls it
 * with neither mutex held, so a callback may call back into the SDK.
 */
#include "platform/device/ad_sdk.h"

#include <nlohmann/json.hpp>

namespace device::ads {
namespace {

struct Slots {
  std::mutex mutex;
  std::shared_ptr<RewardedVideoListener> rewarded;
  std::shared_ptr<InterstitialListener> interstitial;
  std::shared_ptr<BannerListener> banner;
  std::shared_ptr<NativeListener> native;
  AdSdk* current = nullptr;
};

Slots& slots() {
  static Slots* s = new Slots;  // never destroyed: the SDK thread may read it at exit
  return *s;
}

template <class T>
void Store(std::shared_ptr<T> Slots::*slot, std::shared_ptr<T> listener) {
  std::shared_ptr<T> old;  // released after the lock
  // Declared after `old`, so it is destroyed first: the replaced listener's destructor then runs
  // unlocked and may use the slots itself without deadlocking.
  std::lock_guard lock(slots().mutex);
  old = std::exchange(slots().*slot, std::move(listener));
}

template <class T>
std::shared_ptr<T> Read(std::shared_ptr<T> Slots::*slot) {
  std::lock_guard lock(slots().mutex);
  // The returned copy shares ownership, so a listener stays alive through a callback even if its
  // slot is cleared meanwhile.
  return slots().*slot;
}

}  // namespace

ATCallbackInfo::ATCallbackInfo(std::string json) : json_(std::move(json)) {
  // With exceptions off, bad JSON gives a discarded value, which fails is_object() just as an
  // array or a bare number does. Below, a missing or wrongly typed key leaves its field alone.
  nlohmann::json parsed = nlohmann::json::parse(json_, nullptr, false);
  if (!parsed.is_object()) return;
  auto text = [&](const char* key, std::string& out) {
    auto it = parsed.find(key);
    if (it != parsed.end() && it->is_string()) out = it->get<std::string>();
  };
  text("adsource_id", adsource_id);
  text("adunit_id", adunit_id);
  text("currency", currency);
  if (auto it = parsed.find("network_firm_id"); it != parsed.end() && it->is_number_integer())
    network_firm_id = it->get<int32_t>();
  if (auto it = parsed.find("publisher_revenue"); it != parsed.end() && it->is_number())
    publisher_revenue = it->get<double>();
}

void AdSdk::SetRewardedVideoListener(std::shared_ptr<RewardedVideoListener> l) { Store(&Slots::rewarded, std::move(l)); }
void AdSdk::SetInterstitialListener(std::shared_ptr<InterstitialListener> l) { Store(&Slots::interstitial, std::move(l)); }
void AdSdk::SetBannerListener(std::shared_ptr<BannerListener> l) { Store(&Slots::banner, std::move(l)); }
void AdSdk::SetNativeListener(std::shared_ptr<NativeListener> l) { Store(&Slots::native, std::move(l)); }
std::shared_ptr<RewardedVideoListener> AdSdk::rewardedVideoListener() { return Read(&Slots::rewarded); }
std::shared_ptr<InterstitialListener> AdSdk::interstitialListener() { return Read(&Slots::interstitial); }
std::shared_ptr<BannerListener> AdSdk::bannerListener() { return Read(&Slots::banner); }
std::shared_ptr<NativeListener> AdSdk::nativeListener() { return Read(&Slots::native); }

AdSdk::AdSdk() {
  std::lock_guard lock(slots().mutex);
  // Live SDKs form a chain through previous_: with A and then B constructed, destroying B makes A
  // current again.
  previous_ = std::exchange(slots().current, this);
}

AdSdk::~AdSdk() {
  // Comes before the lock, since queued callbacks take the same mutex to read their listener.
  queue_.Flush();
  std::lock_guard lock(slots().mutex);
  if (slots().current == this) slots().current = previous_;
}

AdSdk* AdSdk::Current() {
  std::lock_guard lock(slots().mutex);
  return slots().current;
}

Info AdSdk::MakeInfo(const std::string& placement) {
  nlohmann::json j = {{"adunit_id", placement}, {"adsource_id", "stand-in"}, {"network_firm_id", 1},
                      {"publisher_revenue", 0.01}, {"currency", "USD"}};
  // Without the replace handler, dump() throws on a placement that is not valid UTF-8; with it the
  // bad bytes become U+FFFD, so adunit_id then differs from the placement.
  return std::make_shared<ATCallbackInfo>(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

void AdSdk::Load(AdKind kind, const std::string& placement) {
  bool fill;
  {
    std::lock_guard lock(mutex_);
    fill = no_fill_.count(placement) == 0;
    // Ready from here on, so IsReady() can be true before the loaded callback has fired.
    if (fill) ready_.insert({static_cast<int>(kind), placement});
  }
  // The job captures copies and not `this`; the listener getters it calls are static.
  queue_.Post([kind, placement, fill] {
    const Text id = placement, code = std::string(fill ? "" : "4001"), message = std::string("no fill");
    switch (kind) {
      case AdKind::RewardedVideo:
        if (auto l = rewardedVideoListener()) fill ? l->onRewardedVideoAdLoaded(id) : l->onRewardedVideoAdLoadFail(id, code, message);
        break;
      case AdKind::Interstitial:
        if (auto l = interstitialListener()) fill ? l->onInterstitialAdLoad(id) : l->onInterstitialAdLoadFail(id, code, message);
        break;
      case AdKind::Banner:
        if (auto l = bannerListener()) fill ? l->onAdLoad(id) : l->onAdLoadFail(id, code, message);
        break;
      case AdKind::Native:
        if (auto l = nativeListener()) fill ? l->onAdLoaded(id) : l->onAdLoadFail(id, code, message);
        break;
    }
  });
}

bool AdSdk::IsReady(AdKind kind, const std::string& placement) const {
  std::lock_guard lock(mutex_);
  return ready_.count({static_cast<int>(kind), placement}) != 0;
}

void AdSdk::Show(AdKind kind, const std::string& placement) {
  bool ready;
  {
    std::lock_guard lock(mutex_);
    // One erase both tests and uses up readiness, so of two simultaneous Show calls for a loaded
    // non-banner placement only one plays.
    ready = ready_.erase({static_cast<int>(kind), placement}) != 0;
    if (kind == AdKind::Banner && ready) ready_.insert({static_cast<int>(kind), placement});  // stays up
  }
  queue_.Post([kind, placement, ready] {
    const Text id = placement, code = std::string("4002"), message = std::string("not ready");
    const Info info = MakeInfo(placement);
    switch (kind) {
      case AdKind::RewardedVideo:
        if (auto l = rewardedVideoListener()) {
          if (!ready) return l->onRewardedVideoAdPlayFail(id, code, message);
          l->onRewardedVideoAdPlayStart(id, info);
          l->onReward(id, info);
          l->onRewardedVideoAdPlayEnd(id, info);
          l->onRewardedVideoAdPlayClosed(id, true, info);
        }
        break;
      case AdKind::Interstitial:
        if (auto l = interstitialListener()) {
          if (!ready) return l->onInterstitialAdFailedToShow(id);
          l->onInterstitialAdShow(id, info);
          l->onInterstitialAdStartPlayingVideo(id, info);
          l->onInterstitialAdEndPlayingVideo(id, info);
          l->onInterstitialAdClose(id, info);
        }
        break;
      case AdKind::Banner:
        if (auto l = bannerListener()) {
          // BannerListener has no callback for a failed show, so this is reported as a failed
          // refresh; the native case below uses its load failure.
          if (!ready) return l->onAdAutoRefreshFail(id, code, message);
          l->onAdImpress(id, info);
          l->onAdClick(id, info);
        }
        break;
      case AdKind::Native:
        if (auto l = nativeListener()) {
          if (!ready) return l->onAdLoadFail(id, code, message);
          l->onAdImpressed(id, info);
          l->onAdVideoStart(id);
          l->onAdVideoProgress(id, 50);
          l->onAdVideoProgress(id, 100);
          l->onAdVideoEnd(id);
        }
        break;
    }
  });
}

void AdSdk::Hide(AdKind kind, const std::string& placement) {
  {
    std::lock_guard lock(mutex_);
    ready_.erase({static_cast<int>(kind), placement});
  }
  // Hiding clears readiness for any kind, but only a banner reports it, and it does so even if it
  // was not ready.
  if (kind != AdKind::Banner) return;
  queue_.Post([placement] {
    if (auto l = bannerListener()) l->onAdClose(placement);
  });
}

}  // namespace device::ads
