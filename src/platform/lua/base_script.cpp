// The runtime's base script, run once by LuaState::Start. It is part of the runtime and is
// never read through a locator. Chunk argument: the runtime's error reporter (logs a text).
// It returns the three dispatchers the looper calls: frame (dt, unscaled dt), late frame (),
// physics step (fixed dt).
#include "platform/lua/state_data.h"

namespace luart::detail {

const char kBaseScript[] = R"LUA(
local report = ...
local xpcall, pcall, traceback, type, error, setmetatable, getmetatable, tostring =
  xpcall, pcall, debug.traceback, type, error, setmetatable, getmetatable, tostring

-- A frame event: an ordered list of (function, self) listeners. Adding or removing builds a
-- new list, so a dispatch under way runs over the list as it was when it began; a listener
-- removed during a dispatch is not called any more.
local Event = {}
Event.__index = Event

local function new_event(name)
  return setmetatable({ name = name, list = {} }, Event)
end

function Event:Add(fn, obj)
  if type(fn) ~= "function" then
    error("bad argument #1 to 'Add' (function expected, got " .. type(fn) .. ")", 2)
  end
  local old, list = self.list, {}
  for i = 1, #old do list[i] = old[i] end
  list[#list + 1] = { fn = fn, obj = obj, live = true }
  self.list = list
end

function Event:Remove(fn, obj)
  local old, list, removed = self.list, {}, false
  for i = 1, #old do
    local e = old[i]
    if not removed and e.fn == fn and e.obj == obj then
      e.live = false
      removed = true
    else
      list[#list + 1] = e
    end
  end
  self.list = list
  return removed
end

function Event:Count()
  return #self.list
end

-- The text of an error: a string or number as it is, else its __tostring when that gives a
-- text, else its type (a failing __tostring must not stop the dispatch).
local function describe(err)
  local kind = type(err)
  if kind == "string" or kind == "number" then return err end
  local ok, text = pcall(tostring, err)
  if ok and (type(text) == "string" or type(text) == "number") and getmetatable(err) ~= nil then return text end
  return "(error object is a " .. kind .. " value)"
end

-- The message handler: a text error with the stack traceback below it, as debug.traceback
-- gives it, but whole (debug.traceback cuts a message at a NUL byte); any other error object
-- as it is. Level 2: the traceback starts where the error was raised, not in this handler.
local function with_traceback(err)
  local kind = type(err)
  if kind == "string" or kind == "number" then return err .. traceback("", 2) end
  if err == nil then return traceback(nil, 2) end
  return err
end

-- Each listener runs protected: an error is logged with its traceback and the others still run.
local function dispatch(event, ...)
  local list = event.list
  for i = 1, #list do
    local e = list[i]
    if e.live then
      local ok, err
      if e.obj ~= nil then
        ok, err = xpcall(e.fn, with_traceback, e.obj, ...)
      else
        ok, err = xpcall(e.fn, with_traceback, ...)
      end
      if not ok then report(event.name .. ": " .. describe(err)) end
    end
  end
end

local update, late_update, fixed_update = new_event("UpdateBeat"), new_event("LateUpdateBeat"),
                                          new_event("FixedUpdateBeat")
UpdateBeat, LateUpdateBeat, FixedUpdateBeat = update, late_update, fixed_update

return function(dt, unscaled_dt) dispatch(update, dt, unscaled_dt) end,
       function() dispatch(late_update) end,
       function(fixed_dt) dispatch(fixed_update, fixed_dt) end
)LUA";

}  // namespace luart::detail
