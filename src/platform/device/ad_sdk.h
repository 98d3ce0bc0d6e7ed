#pragma once
// The stand-in ad mediation SDK: four ad kinds (rewarded video, interstitial, banner, native),
// each reporting to one registered listener, on the SDK's own thread.
//
// Texts may be null (std::nullopt), as the SDK's strings may. The callback-information object
// is built from a JSON text; a text that does not parse leaves its fields at their defaults.
//
// AdSdk (one per test or run) owns the SDK thread. While it lives:
//   Load(kind, placement)  answers "loaded", or "load failed" with code "4001" and message
//                          "no fill" for a placement set with set_no_fill; a loaded placement
//                          is ready.
//   IsReady(kind, placement)
//   Show(kind, placement)  plays the kind's show sequence (below) for a ready placement, or the
//                          kind's play or show failure ("4002", "not ready") otherwise; a shown
//                          placement is no longer ready.
//     rewarded video: play start, reward, play end, closed (isReward true)
//     interstitial:   show, start playing video, end playing video, close
//     banner:         impress, click (Show), close (Hide)
//     native:         impressed, video start, video progress 50 and 100, video end
// The listener slots are class-wide (set before an AdSdk exists too) and read when a
// callback fires; tests may also call a listener directly from any thread.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include "platform/device/worker_queue.h"

namespace device::ads {

using Text = std::optional<std::string>;

// What the SDK tells about the ad behind a callback.
class ATCallbackInfo {
 public:
  explicit ATCallbackInfo(std::string json);
  const std::string& json() const { return json_; }  // the text it was built from

  std::string adsource_id;
  int32_t network_firm_id = 0;
  std::string adunit_id;
  double publisher_revenue = 0;
  std::string currency;

 private:
  std::string json_;
};
using Info = std::shared_ptr<ATCallbackInfo>;

class RewardedVideoListener {
 public:
  virtual ~RewardedVideoListener() = default;
  virtual void onRewardedVideoAdLoaded(const Text& placementId) = 0;
  virtual void onRewardedVideoAdLoadFail(const Text& placementId, const Text& code, const Text& message) = 0;
  virtual void onRewardedVideoAdPlayStart(const Text& placementId, const Info& callbackInfo) = 0;
  virtual void onRewardedVideoAdPlayEnd(const Text& placementId, const Info& callbackInfo) = 0;
  virtual void onRewardedVideoAdPlayFail(const Text& placementId, const Text& code, const Text& message) = 0;
  virtual void onRewardedVideoAdPlayClosed(const Text& placementId, bool isReward, const Info& callbackInfo) = 0;
  virtual void onRewardedVideoAdPlayClicked(const Text& placementId, const Info& callbackInfo) = 0;
  virtual void onReward(const Text& placementId, const Info& callbackInfo) = 0;
};

class InterstitialListener {
 public:
  virtual ~InterstitialListener() = default;
  virtual void onInterstitialAdLoad(const Text& placementId) = 0;
  virtual void onInterstitialAdLoadFail(const Text& placementId, const Text& code, const Text& message) = 0;
  virtual void onInterstitialAdShow(const Text& placementId, const Info& callbackInfo) = 0;
  virtual void onInterstitialAdFailedToShow(const Text& placementId) = 0;
  virtual void onInterstitialAdClose(const Text& placementId, const Info& callbackInfo) = 0;
  virtual void onInterstitialAdClick(const Text& placementId, const Info& callbackInfo) = 0;
  virtual void onInterstitialAdStartPlayingVideo(const Text& placementId, const Info& callbackInfo) = 0;
  virtual void onInterstitialAdEndPlayingVideo(const Text& placementId, const Info& callbackInfo) = 0;
  virtual void onInterstitialAdFailedToPlayVideo(const Text& placementId, const Text& code, const Text& message) = 0;
};

class BannerListener {
 public:
  virtual ~BannerListener() = default;
  virtual void onAdLoad(const Text& placementId) = 0;
  virtual void onAdLoadFail(const Text& placementId, const Text& code, const Text& message) = 0;
  virtual void onAdImpress(const Text& placementId, const Info& callbackInfo) = 0;
  virtual void onAdClick(const Text& placementId, const Info& callbackInfo) = 0;
  virtual void onAdAutoRefresh(const Text& placementId, const Info& callbackInfo) = 0;
  virtual void onAdAutoRefreshFail(const Text& placementId, const Text& code, const Text& message) = 0;
  virtual void onAdClose(const Text& placementId) = 0;
  virtual void onAdCloseButtonTapped(const Text& placementId, const Info& callbackInfo) = 0;
};

class NativeListener {
 public:
  virtual ~NativeListener() = default;
  virtual void onAdLoaded(const Text& unitId) = 0;
  virtual void onAdLoadFail(const Text& unitId, const Text& code, const Text& message) = 0;
  virtual void onAdImpressed(const Text& unitId, const Info& callbackInfo) = 0;
  virtual void onAdClicked(const Text& unitId, const Info& callbackInfo) = 0;
  virtual void onAdVideoStart(const Text& unitId) = 0;
  virtual void onAdVideoEnd(const Text& unitId) = 0;
  virtual void onAdVideoProgress(const Text& unitId, int32_t progress) = 0;
  virtual void onAdCloseButtonClicked(const Text& unitId, const Info& callbackInfo) = 0;
};

enum class AdKind { RewardedVideo, Interstitial, Banner, Native };

class AdSdk {
 public:
  AdSdk();
  ~AdSdk();  // flushes the SDK thread
  AdSdk(const AdSdk&) = delete;
  AdSdk& operator=(const AdSdk&) = delete;

  // The listener slots (the SDK's set-listener operations); nullptr clears. Any thread.
  static void SetRewardedVideoListener(std::shared_ptr<RewardedVideoListener> listener);
  static void SetInterstitialListener(std::shared_ptr<InterstitialListener> listener);
  static void SetBannerListener(std::shared_ptr<BannerListener> listener);
  static void SetNativeListener(std::shared_ptr<NativeListener> listener);
  static std::shared_ptr<RewardedVideoListener> rewardedVideoListener();
  static std::shared_ptr<InterstitialListener> interstitialListener();
  static std::shared_ptr<BannerListener> bannerListener();
  static std::shared_ptr<NativeListener> nativeListener();

  // The SDK in use (the newest live one), or nullptr.
  static AdSdk* Current();

  void Load(AdKind kind, const std::string& placement);
  bool IsReady(AdKind kind, const std::string& placement) const;
  void Show(AdKind kind, const std::string& placement);
  void Hide(AdKind kind, const std::string& placement);  // banners: close
  void set_no_fill(const std::string& placement) {
    std::lock_guard lock(mutex_);
    no_fill_.insert(placement);
  }

  void Flush() { queue_.Flush(); }
  std::thread::id thread() const { return queue_.id(); }

  // The information object the SDK hands out for a placement.
  static Info MakeInfo(const std::string& placement);

 private:
  mutable std::mutex mutex_;
  std::set<std::pair<int, std::string>> ready_;
  std::set<std::string> no_fill_;
  AdSdk* previous_ = nullptr;
  WorkerQueue queue_{"ad SDK"};
};

}  // namespace device::ads
