#pragma once
// The platform plugin's bridge, as far as the start-up needs it: the client listener
// interface and the bridge singleton that holds the registered client listener.
#include <string>

namespace AppFramework {

// The plugin's client values: the stuff switch and an invite code.
class ClientListener {
 public:
  virtual ~ClientListener() = default;
  virtual void onStuffTurnChanged(bool isOpen) = 0;
  virtual void onInviteCode(const std::string& code) = 0;
};

class AppsFlyerSDK {
 public:
  // The singleton, made on first use and kept for the process.
  static AppsFlyerSDK& GetInstance();

  // Registers the client listener (replacing an earlier one); the plugin's client callbacks
  // go to it.
  void SetClientListener(ClientListener* listener) { client_listener_ = listener; }
  ClientListener* clientListener() const { return client_listener_; }

 private:
  AppsFlyerSDK() = default;
  ClientListener* client_listener_ = nullptr;
};

}  // namespace AppFramework
