/*
 * Receives the plugin's named messages and passes them to the registered listeners and callbacks.
 * The message methods are static and work on one ClassState behind a single lock, so they need no
 * live receiver; the component itself only manages the subscriptions to messages and log lines. Ad
 * and init messages copy their target under the lock and call it afterwards, while client messages
 * call their listener with the lock held. In the other direction, error log lines go through
 * ForwardErrorLog to the bridge singleton, once that exists.
 */
#include "sdk/apps_flyer_callback_manager.h"

#include <exception>
#include <utility>

#include "platform/engine/base/ascii.h"
#include "platform/engine/objects/class_description.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/scene_manager.h"
#include "sdk/apps_flyer_sdk.h"
#include "sdk/sdk_classes.h"

namespace AppFramework {
namespace {

// The mutex is recursive because client listeners are called while it is held and may come back
// into the setters and getters on the same thread. Such a listener must not wait for another
// thread that needs this lock.
struct ClassState {
  std::recursive_mutex mutex;
  AppsFlyerCallbackManager::PendingClientState pending;
  InitSuccessCallback init_success;
  InitFailedCallback init_failed;
  std::shared_ptr<ClientListener> client;
  std::shared_ptr<BannerAdListener> banner;
  std::shared_ptr<InterstitialAdListener> interstitial;
  std::shared_ptr<RewardedVideoAdListener> rewarded;
};

ClassState& state() {
  static ClassState* s = new ClassState;  // never destroyed: plugin threads may send during exit
  return *s;
}

// The prefix already ends in a space and another is added, so the line has two:
// "[AppsFlyerCallbackManager]  onReward...abc" for the text "abc". An absent text logs like an
// empty one.
void LogMessage(const char* name, const OptionalText& text) {
  engine::Log::Info(std::string(AppsFlyerCallbackManager::kLogPrefix) + " " + name + "..." + text.value_or(""));
}

// Returns a shared copy, which keeps the listener alive through the caller's use even if another
// thread replaces the slot meanwhile.
template <class T>
std::shared_ptr<T> Read(std::shared_ptr<T> ClassState::*slot) {
  std::lock_guard lock(state().mutex);
  return state().*slot;
}

// After the swap the parameter holds the old listener, and parameters outlive the local lock
// guard. A listener's destructor may run foreign code, which should not happen under the lock.
template <class T>
void Write(std::shared_ptr<T> ClassState::*slot, std::shared_ptr<T> value) {
  std::lock_guard lock(state().mutex);
  std::swap(state().*slot, value);
}  // the previous listener goes after the lock

// The shared path of the ad messages. Without a listener the message is logged and then lost;
// unlike the client values, nothing is held for a later registration. The call runs on the
// message's thread without the lock, so a listener that was just replaced may still get one last
// call.
template <class L>
void ToListener(const char* name, const OptionalText& text, std::shared_ptr<L> ClassState::*slot,
                void (L::*method)(const OptionalText&)) {
  LogMessage(name, text);
  if (std::shared_ptr<L> listener = Read(slot)) ((*listener).*method)(text);
}

// One flag per thread, so that an error logged on another thread during a report is still
// forwarded.
thread_local bool t_forwarding = false;

}  // namespace

AppsFlyerCallbackManager::~AppsFlyerCallbackManager() {
  // A receiver that is destroyed without OnDestroy (it never woke) subscribed to nothing.
  if (log_listener_) engine::Log::RemoveListener(log_listener_);
}

void AppsFlyerCallbackManager::Awake() {
  AppsFlyerCallbackManager* expected = nullptr;
  // The atomic exchange lets just one receiver claim the empty place, even if instance_ is read
  // from other threads at that moment.
  if (!instance_.compare_exchange_strong(expected, this, std::memory_order_acq_rel)) {
    // A receiver exists: this one removes itself (the component, not the object) and takes
    // neither messages nor log lines.
    engine::Destroy(this);
    // Leaves log_listener_ at 0 and messages_ empty, so the later teardown of this receiver has
    // nothing to unsubscribe.
    return;
  }
  // The plugin addresses its object by name for the whole run: no scene load replaces it.
  engine::SceneManager::DontDestroyOnLoad(gameObject());
  // The message methods are those of the class's description.
  messages_ = engine::NativeMessages::Register(
      gameObject()->name(), engine::NativeMessageMethods(*SdkClasses().Find<AppsFlyerCallbackManager>(), this));
  // The handler captures nothing and calls a static method, so a log line delivered on another
  // thread never touches this object. The returned id is kept for OnDestroy; 0 stands for no
  // subscription.
  log_listener_ = engine::Log::AddListener(
      [](const engine::LogLine& line) { ForwardErrorLog(line.text, line.stack_trace, line.level); });
}

void AppsFlyerCallbackManager::OnDestroy() {
  AppsFlyerCallbackManager* self = this;
  // Clears the place only if this receiver holds it: when a rejected duplicate is destroyed, the
  // comparison fails and the live receiver stays registered.
  instance_.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
  messages_.reset();  // waits for messages still running on other threads
  // Setting the id to 0 keeps the destructor from removing the same subscription again.
  if (log_listener_) engine::Log::RemoveListener(std::exchange(log_listener_, 0));
}

// The callback is copied under the lock and called outside it, so it may take its time or call
// Init again. It stays stored, so a second success message calls it again. The text is only
// logged.
void AppsFlyerCallbackManager::onPluginInitSuccess(const OptionalText& text) {
  LogMessage("onPluginInitSuccess", text);
  InitSuccessCallback callback;
  {
    std::lock_guard lock(state().mutex);
    callback = state().init_success;
  }
  if (callback) callback(std::make_shared<InitSuccessResult>());
}

void AppsFlyerCallbackManager::onPluginInitFailed(const OptionalText& text) {
  LogMessage("onPluginInitFailed", text);
  InitFailedCallback callback;
  {
    std::lock_guard lock(state().mutex);
    callback = state().init_failed;
  }
  // The code is the same for each failure; what differs is the plugin's text, which may be absent.
  if (callback) callback(std::make_shared<InitFailedResult>(100, text));
}

// Saves the new switch value, delivers it or marks it as pending, and then reports it to the
// plugin after the lock is released, so the bridge call does not hold up other messages.
void AppsFlyerCallbackManager::onStuffTurnChanged(const OptionalText& text) {
  LogMessage("onStuffTurnChanged", text);
  if (!text) {
    engine::Log::Error(std::string(kLogPrefix) + "onStuffTurnChanged without a text: ignored");
    return;
  }
  // "true", "True" and "TRUE" switch on; any other text, including "1" and an empty one, switches
  // off.
  const bool value = engine::EqualsIgnoreAsciiCase(*text, "true");
  {
    std::lock_guard lock(state().mutex);
    ClassState& s = state();
    s.pending.switch_value = value;
    // The local copy keeps the listener alive if it replaces or clears itself during the call.
    if (std::shared_ptr<ClientListener> listener = s.client) {
      listener->onStuffTurnChanged(value);
      // Once delivered live, the value is not replayed to a listener that registers later, though
      // pendingClientState still shows it. The flag changes only after the listener has returned,
      // so an exception from it leaves the flag as it was.
      s.pending.switch_pending = false;
    } else {
      s.pending.switch_pending = true;
    }
  }
  // The plugin learns the switch back. The bridge is made on the main thread at start-up; a
  // message before that has no bridge to report to (making one here would build scene
  // objects on the plugin's thread).
  if (AppsFlyerSDK::IsCreated()) AppsFlyerSDK::GetInstance()->LogEventStatus("PayPal_turn_on", value ? "1" : "0");
}

// Unlike the switch, an absent text is accepted here: it replaces the stored code and is delivered
// or held like any other. That is why a separate flag, not the presence of a code, says whether a
// replay is due.
void AppsFlyerCallbackManager::onInviteCode(const OptionalText& text) {
  LogMessage("onInviteCode", text);
  std::lock_guard lock(state().mutex);
  ClassState& s = state();
  s.pending.invite_code = text;
  if (std::shared_ptr<ClientListener> listener = s.client) {
    listener->onInviteCode(text);
    s.pending.invite_pending = false;
  } else {
    s.pending.invite_pending = true;
  }
}

// Slot and method must name the same listener interface, as ToListener deduces one type from both;
// pairing a banner method with the interstitial slot does not compile.
void AppsFlyerCallbackManager::onBannerShow(const OptionalText& t) {
  ToListener("onBannerShow", t, &ClassState::banner, &BannerAdListener::onBannerShow);
}
void AppsFlyerCallbackManager::onBannerClicked(const OptionalText& t) {
  ToListener("onBannerClicked", t, &ClassState::banner, &BannerAdListener::onBannerClicked);
}
void AppsFlyerCallbackManager::onBannerClose(const OptionalText& t) {
  ToListener("onBannerClose", t, &ClassState::banner, &BannerAdListener::onBannerClose);
}
void AppsFlyerCallbackManager::onInterstitialAdShow(const OptionalText& t) {
  ToListener("onInterstitialAdShow", t, &ClassState::interstitial, &InterstitialAdListener::onInterstitialAdShow);
}
void AppsFlyerCallbackManager::onInterstitialAdClicked(const OptionalText& t) {
  ToListener("onInterstitialAdClicked", t, &ClassState::interstitial, &InterstitialAdListener::onInterstitialAdClicked);
}
void AppsFlyerCallbackManager::onInterstitialAdClose(const OptionalText& t) {
  ToListener("onInterstitialAdClose", t, &ClassState::interstitial, &InterstitialAdListener::onInterstitialAdClose);
}
void AppsFlyerCallbackManager::onRewardedVideoAdPlayStart(const OptionalText& t) {
  ToListener("onRewardedVideoAdPlayStart", t, &ClassState::rewarded, &RewardedVideoAdListener::onRewardedVideoAdPlayStart);
}
void AppsFlyerCallbackManager::onRewardedVideoAdClosed(const OptionalText& t) {
  ToListener("onRewardedVideoAdClosed", t, &ClassState::rewarded, &RewardedVideoAdListener::onRewardedVideoAdClosed);
}
void AppsFlyerCallbackManager::onRewardedVideoAdPlayClicked(const OptionalText& t) {
  ToListener("onRewardedVideoAdPlayClicked", t, &ClassState::rewarded,
             &RewardedVideoAdListener::onRewardedVideoAdPlayClicked);
}
void AppsFlyerCallbackManager::onReward(const OptionalText& t) {
  ToListener("onReward", t, &ClassState::rewarded, &RewardedVideoAdListener::onReward);
}

// Storing and replaying form one step under the lock. If code "abc" arrives with no listener, the
// first listener to register gets "abc", and so does one that replaces it, until a code message
// reaches a listener directly and clears the flag. Declaring previous before the lock guard makes
// it go after the unlock.
void AppsFlyerCallbackManager::SetAppsFlyerClientListener(std::shared_ptr<ClientListener> listener) {
  std::shared_ptr<ClientListener> previous;  // released after the lock
  std::lock_guard lock(state().mutex);
  ClassState& s = state();
  previous = std::exchange(s.client, listener);
  // Clearing the listener leaves the held values alone; messages that arrive from now on become
  // pending again.
  if (!listener) return;
  // The replay keeps both pending flags: a later registration replays the same values.
  if (s.pending.switch_pending) listener->onStuffTurnChanged(s.pending.switch_value);
  if (s.pending.invite_pending) listener->onInviteCode(s.pending.invite_code);
}

void AppsFlyerCallbackManager::StoreClientListener(std::shared_ptr<ClientListener> l) { Write(&ClassState::client, std::move(l)); }
void AppsFlyerCallbackManager::SetBannerAdListener(std::shared_ptr<BannerAdListener> l) { Write(&ClassState::banner, std::move(l)); }
void AppsFlyerCallbackManager::SetInterstitialAdListener(std::shared_ptr<InterstitialAdListener> l) {
  Write(&ClassState::interstitial, std::move(l));
}
void AppsFlyerCallbackManager::SetRewardedVideoAdListener(std::shared_ptr<RewardedVideoAdListener> l) {
  Write(&ClassState::rewarded, std::move(l));
}

// Both callbacks change under one lock, so no message sees the new one beside the old. The
// replaced functions end up in the parameters and are destroyed after the unlock. An empty
// function turns its notification off.
void AppsFlyerCallbackManager::SetInitCallbacks(InitSuccessCallback onSuccess, InitFailedCallback onFailed) {
  std::lock_guard lock(state().mutex);
  std::swap(state().init_success, onSuccess);
  std::swap(state().init_failed, onFailed);
}

std::shared_ptr<ClientListener> AppsFlyerCallbackManager::AppsFlyerClientListener() { return Read(&ClassState::client); }
std::shared_ptr<BannerAdListener> AppsFlyerCallbackManager::AppsFlyerBannerAdListener() { return Read(&ClassState::banner); }
std::shared_ptr<InterstitialAdListener> AppsFlyerCallbackManager::AppsFlyerInterstitialAdListener() {
  return Read(&ClassState::interstitial);
}
std::shared_ptr<RewardedVideoAdListener> AppsFlyerCallbackManager::AppsFlyerRewardedVideoAdListener() {
  return Read(&ClassState::rewarded);
}

// Copies the values and their flags under one lock, so they belong to the same moment.
AppsFlyerCallbackManager::PendingClientState AppsFlyerCallbackManager::pendingClientState() {
  std::lock_guard lock(state().mutex);
  return state().pending;
}

// Builds one report from a log line and sends it through the bridge on the thread that logged.
// Lines of other levels are ignored, as are lines written before the bridge exists or during a
// report on the same thread. Without that guard, an error logged while reporting would start
// another report, without end.
void AppsFlyerCallbackManager::ForwardErrorLog(const std::string& condition, const std::string& stackTrace,
                                               engine::LogLevel type) {
  if (t_forwarding || !AppsFlyerSDK::IsCreated()) return;
  const char* prefix = nullptr;
  const char* title = nullptr;
  if (type == engine::LogLevel::Error) {
    prefix = "ERROR: ";
    title = "ERROR";
  } else if (type == engine::LogLevel::Exception) {
    prefix = "EXCEPTION: ";
    title = "EXCEPTION";
  } else {
    return;
  }
  t_forwarding = true;
  // Lowers the guard on each way out, also by an exception; a guard left up would silence this
  // thread's later errors for good.
  struct Reset {
    ~Reset() { t_forwarding = false; }
  } reset;
  try {
    // For level Error, "boom" with the trace "at f" gives "ERROR: boom", a line break, then "at
    // f|->EndReportError".
    AppsFlyerSDK::GetInstance()->ReportError(prefix + condition + "\n" + stackTrace + "|->EndReportError",
                                             std::string(title));
  } catch (const std::exception& e) {
    // Written with the guard up, so this line is not reported in its turn.
    engine::Log::Warning(std::string(kLogPrefix) + "an error report did not reach the plugin: " + e.what());
  }
}

// The members are swapped one by one because a mutex cannot be swapped. fresh_values is declared
// before the lock guard, so the old listeners and callbacks it ends up holding are destroyed after
// the unlock.
void AppsFlyerCallbackManager::ResetClassState() {
  ClassState fresh_values;  // swapped in piece by piece under the lock
  std::lock_guard lock(state().mutex);
  ClassState& s = state();
  s.pending = {};
  std::swap(s.init_success, fresh_values.init_success);
  std::swap(s.init_failed, fresh_values.init_failed);
  std::swap(s.client, fresh_values.client);
  std::swap(s.banner, fresh_values.banner);
  std::swap(s.interstitial, fresh_values.interstitial);
  std::swap(s.rewarded, fresh_values.rewarded);
}

void DescribeAppsFlyerCallbackManager(engine::ClassTable& table) {
  using M = AppsFlyerCallbackManager;
  // Awake builds the receiver's message table from this description, so a new message method must
  // be listed here to be reachable. The strings are the names the plugin sends: renaming a C++
  // method is harmless as long as its string stays.
  table.Describe<M, engine::Component>("AppsFlyerCallbackManager")
      .ScriptModule("AppsFlyerNS")
      .StaticMethod<&M::onPluginInitSuccess>("onPluginInitSuccess")
      .StaticMethod<&M::onPluginInitFailed>("onPluginInitFailed")
      .StaticMethod<&M::onStuffTurnChanged>("onStuffTurnChanged")
      .StaticMethod<&M::onInviteCode>("onInviteCode")
      .StaticMethod<&M::onBannerShow>("onBannerShow")
      .StaticMethod<&M::onBannerClicked>("onBannerClicked")
      .StaticMethod<&M::onBannerClose>("onBannerClose")
      .StaticMethod<&M::onInterstitialAdShow>("onInterstitialAdShow")
      .StaticMethod<&M::onInterstitialAdClicked>("onInterstitialAdClicked")
      .StaticMethod<&M::onInterstitialAdClose>("onInterstitialAdClose")
      .StaticMethod<&M::onRewardedVideoAdPlayStart>("onRewardedVideoAdPlayStart")
      .StaticMethod<&M::onRewardedVideoAdClosed>("onRewardedVideoAdClosed")
      .StaticMethod<&M::onRewardedVideoAdPlayClicked>("onRewardedVideoAdPlayClicked")
      .StaticMethod<&M::onReward>("onReward");
}

}  // namespace AppFramework
