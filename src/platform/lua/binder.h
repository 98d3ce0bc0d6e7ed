#pragma once
// LuaBinder: registers the host's exposed classes into a state.
//
// The runtime's own binder has nothing to register: its Bind raises "Please generate
// MyLuaBinder files first!". The host derives its binder from it and overrides Bind.
// Constructing any binder makes it the current one (the newest wins); destroying the
// current one leaves none. States already bound are not affected by either.
namespace luart {

class LuaState;

class LuaBinder {
 public:
  LuaBinder();
  virtual ~LuaBinder();
  LuaBinder(const LuaBinder&) = delete;
  LuaBinder& operator=(const LuaBinder&) = delete;

  // The current binder, or null.
  static LuaBinder* Current();

  // Throws std::runtime_error("Please generate MyLuaBinder files first!").
  virtual void Bind(LuaState& state);
};

}  // namespace luart
