/*
 * A plain, non-owning file-level pointer, set by the constructor and cleared by the matching
 * destructor, answers which binder is current.
 */
#include "platform/lua/binder.h"

#include <stdexcept>

namespace luart {
namespace {
LuaBinder* g_current = nullptr;
}

LuaBinder::LuaBinder() { g_current = this; }

LuaBinder::~LuaBinder() {
  if (g_current == this) g_current = nullptr;
}

LuaBinder* LuaBinder::Current() { return g_current; }

void LuaBinder::Bind(LuaState&) { throw std::runtime_error("Please generate MyLuaBinder files first!"); }

}  // namespace luart
