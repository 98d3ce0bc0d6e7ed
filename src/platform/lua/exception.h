#pragma once
// The error type of the Lua runtime.
//
// A Lua error that ends a protected call made from C++ comes back as a LuaException: message()
// is the Lua error value as text (exactly what a Lua `pcall` would have returned), traceback()
// the Lua stack traceback taken where the error was raised (may be empty). what() joins both
// for logs, a NUL byte of the message shown as \0 (what() is a C string: a raw NUL would end
// the text there). When a LuaException crosses back into Lua (a bound C++ function lets it escape), the
// runtime raises message() again, so the text a script sees is never wrapped twice.
#include <stdexcept>
#include <string>

#include "platform/engine/base/log.h"

namespace luart {

class LuaException : public std::runtime_error {
 public:
  explicit LuaException(std::string message, std::string traceback = {})
      : std::runtime_error(Join(message, traceback)),
        message_(std::move(message)),
        traceback_(std::move(traceback)) {}

  const std::string& message() const noexcept { return message_; }
  const std::string& traceback() const noexcept { return traceback_; }

 private:
  static std::string Join(const std::string& message, const std::string& traceback) {
    std::string text = engine::ShownText(message);
    return traceback.empty() ? text : text + "\n" + engine::ShownText(traceback);
  }
  std::string message_;
  std::string traceback_;
};

}  // namespace luart
