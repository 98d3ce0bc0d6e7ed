#pragma once
// The Lua binding runtime, in one include: states, locators, handles, conversions, class
// registration, the looper and the binder. See README.md in this folder.
#include "platform/lua/binder.h"
#include "platform/lua/bind.h"
#include "platform/lua/byte_buffer.h"
#include "platform/lua/exception.h"
#include "platform/lua/handles.h"
#include "platform/lua/locator.h"
#include "platform/lua/looper.h"
#include "platform/lua/registration.h"
#include "platform/lua/stack.h"
#include "platform/lua/state.h"
