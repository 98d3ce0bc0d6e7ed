#pragma once
// Messages from the platform's native (Java) half to a named scene object: the native side
// names the object, a method and passes one text (possibly Java's null).
//
// A component that takes such messages registers its method table under its object's name
// (NativeMessages::Register) and keeps the returned registration while it lives. Delivery
// (NativeMessages::Send) runs the method on the sending thread, synchronously, as the
// engine's native message delivery does; nothing of the scene is touched on the way, so a
// handler must itself stay clear of main-thread-only state.
//
//   - No registration for the object: a warning "SendMessage: no object named <name>", and
//     the message is dropped.
//   - The object takes no method of that name: a warning "SendMessage: <name> has no method
//     <method>", and the message is dropped.
//   - Several registrations under one name: the oldest live one receives the message.
//   - An exception thrown by the handler reaches the sender.
//
// Dropping a registration (or Unregister) waits for deliveries that other threads are still
// running into it, so that its handlers are never called once it is gone; a handler that
// drops its own registration does not wait for itself.
//
// Thread-safe: any thread may send, register and unregister.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace engine {

class NativeMessages {
 public:
  using Handler = std::function<void(const std::optional<std::string>& text)>;
  using Methods = std::map<std::string, Handler, std::less<>>;

  class Registration {
   public:
    ~Registration();
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    // Removes the registration now (the destructor does the same).
    void Unregister();

    struct Block;  // shared with deliveries in flight

   private:
    friend class NativeMessages;
    explicit Registration(std::shared_ptr<Block> block) : block_(std::move(block)) {}
    std::shared_ptr<Block> block_;
  };

  static std::unique_ptr<Registration> Register(std::string object_name, Methods methods);

  // Delivers the message; false when it was dropped (after the warning).
  static bool Send(std::string_view object_name, std::string_view method, const std::optional<std::string>& text);
};

}  // namespace engine
