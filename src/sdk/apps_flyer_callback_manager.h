#pragma once
// AppsFlyerCallbackManager: the component on the scene object "AppsFlyerCallbackManager" that
// takes the platform plugin's messages, turns them into calls of the listeners and callbacks
// registered through the bridge, keeps the two client values (stuff switch and invite code)
// for a client listener that registers late, and forwards the engine's error and exception
// log lines to the plugin as error reports.
//
// Messages (engine/native_message.h) arrive on whatever thread the plugin sends them on, with
// one text each; every message first logs "[AppsFlyerCallbackManager]  <name>..." + text.
// "onStuffTurnChanged" with an absent text logs an error and changes nothing. The client
// listener is called synchronously on the message's thread; the listeners of the system relay
// their Lua calls to the main thread themselves.
//
// Class-wide state (one set per process, outliving any receiver): the listener slots, Init's
// callbacks and the pending client state. One lock guards them. The client slot, the pending
// state and the replay of SetAppsFlyerClientListener are handled under it, with the listener
// calls, so a switch or code that arrives while a listener registers reaches it exactly once
// and a replay never overtakes a newer value. (The lock admits the same thread again: a
// listener may register another from inside its call.) Ad and init messages call their
// listener outside the lock.
//
// Lifecycle: the first receiver to wake becomes Instance(), takes the messages and keeps its
// object across scene loads (DontDestroyOnLoad); a later one removes itself and subscribes to
// nothing. The receiver subscribes ForwardErrorLog to the
// engine's threaded log event and unsubscribes when destroyed.
#include <atomic>
#include <memory>
#include <mutex>

#include "platform/engine/base/log.h"
#include "platform/engine/base/native_message.h"
#include "platform/engine/objects/component.h"
#include "sdk/apps_flyer_base.h"

namespace engine {
class ClassTable;
}

namespace AppFramework {

class AppsFlyerCallbackManager : public engine::Component {
 public:
  static constexpr const char* kLogPrefix = "[AppsFlyerCallbackManager] ";

  struct PendingClientState {
    bool switch_value = false;
    OptionalText invite_code;
    bool switch_pending = false;
    bool invite_pending = false;
  };

  ~AppsFlyerCallbackManager() override;

  // The live receiver, or nullptr. Any thread may read it; only the main thread may use it.
  static AppsFlyerCallbackManager* Instance() { return instance_.load(std::memory_order_acquire); }

  // The message methods, by their wire names (the named native messages reach them through
  // the class's description).
  static void onPluginInitSuccess(const OptionalText& text);
  static void onPluginInitFailed(const OptionalText& text);
  static void onStuffTurnChanged(const OptionalText& text);
  static void onInviteCode(const OptionalText& text);
  static void onBannerShow(const OptionalText& text);
  static void onBannerClicked(const OptionalText& text);
  static void onBannerClose(const OptionalText& text);
  static void onInterstitialAdShow(const OptionalText& text);
  static void onInterstitialAdClicked(const OptionalText& text);
  static void onInterstitialAdClose(const OptionalText& text);
  static void onRewardedVideoAdPlayStart(const OptionalText& text);
  static void onRewardedVideoAdClosed(const OptionalText& text);
  static void onRewardedVideoAdPlayClicked(const OptionalText& text);
  static void onReward(const OptionalText& text);

  // Stores the client listener (nullptr clears it) and replays the held values.
  static void SetAppsFlyerClientListener(std::shared_ptr<ClientListener> listener);
  // Only stores (the editor variant does not replay).
  static void StoreClientListener(std::shared_ptr<ClientListener> listener);
  static void SetBannerAdListener(std::shared_ptr<BannerAdListener> listener);
  static void SetInterstitialAdListener(std::shared_ptr<InterstitialAdListener> listener);
  static void SetRewardedVideoAdListener(std::shared_ptr<RewardedVideoAdListener> listener);
  static void SetInitCallbacks(InitSuccessCallback onSuccess, InitFailedCallback onFailed);

  static std::shared_ptr<ClientListener> AppsFlyerClientListener();
  static std::shared_ptr<BannerAdListener> AppsFlyerBannerAdListener();
  static std::shared_ptr<InterstitialAdListener> AppsFlyerInterstitialAdListener();
  static std::shared_ptr<RewardedVideoAdListener> AppsFlyerRewardedVideoAdListener();
  static PendingClientState pendingClientState();

  // The handler of the engine's threaded log-message event: reports error and exception lines
  // to the plugin while the bridge singleton exists. Any thread; never re-entered on a thread
  // (a report that fails or logs does not come back here).
  static void ForwardErrorLog(const std::string& condition, const std::string& stackTrace, engine::LogLevel type);

  // Back to the initial class-wide state (tests).
  static void ResetClassState();

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  static inline std::atomic<AppsFlyerCallbackManager*> instance_{nullptr};
  int log_listener_ = 0;
  std::unique_ptr<engine::NativeMessages::Registration> messages_;
};

// Describes the receiver in the class table: no saved fields (a scene may carry it); the
// fourteen message methods, each taking one text or none.
void DescribeAppsFlyerCallbackManager(engine::ClassTable& table);

}  // namespace AppFramework
