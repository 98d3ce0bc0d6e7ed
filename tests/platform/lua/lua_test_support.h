#pragma once
// Shared helpers of the Lua runtime tests.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/objects/object.h"
#include "platform/lua/luart.h"

namespace luart_test {

// A locator serving scripts from memory and recording what was asked of it.
class MemoryLocator : public luart::ScriptLocator {
 public:
  std::map<std::string, std::string, std::less<>> files;
  std::vector<std::string> reads;

  std::optional<std::string> ReadFile(std::string_view name) override {
    reads.emplace_back(name);
    auto it = files.find(name);
    if (it == files.end()) return std::nullopt;
    return it->second;
  }
};

// A plain engine object for binding tests.
class Thing : public engine::Object {
 public:
  explicit Thing(std::string name = "thing") : Object(std::move(name)) {}
  std::string TypeName() const override { return "Thing"; }
  double value = 0;
  double Value() const { return value; }
  void SetValue(double v) { value = v; }
};

// Runs the chunk and returns the message of the Lua error it must raise.
inline std::string ErrorOf(luart::LuaState& state, std::string_view chunk) {
  try {
    state.DoString(chunk);
  } catch (const luart::LuaException& e) {
    return e.message();
  }
  ADD_FAILURE() << "no error from: " << chunk;
  return {};
}

// Runs the chunk and returns its first result as text (tostring'd by Lua).
inline std::string Eval(luart::LuaState& state, std::string_view expression) {
  auto results = state.DoString("return tostring(" + std::string(expression) + ")");
  if (results.empty() || !results[0].AsString()) return "<none>";
  return *results[0].AsString();
}

}  // namespace luart_test
