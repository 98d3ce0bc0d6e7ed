#pragma once
// HTTP request helpers for scripts: run a request that a script has built with the engine's
// web request object, and call a Lua function once when it has finished.
//
//   WebRequestManager::Instanse()->Request(request, callback);
//
// Request starts one task of the component and returns at once. The task sends the request
// (or, when the script already sent it, waits for it) and waits until it has finished,
// successfully or not: network and HTTP errors are not handled here, the callback reads the
// outcome from the request object. Then, if the callback's Lua state is still open, it calls
// the function once with the request object as its only argument, and in every case releases
// the handle and disposes of the request object, so reading the response after the callback
// has returned finds it disposed. That holds when the function raises an error too: the
// error still ends the task and is logged by the engine, but the request and the handle are
// released first. A handle whose state has been closed is neither called nor released (there
// is nothing to release any more), and the request is still disposed.
//
// Requests are answered independently, in the order they complete. Destroying the component
// stops its tasks: those requests are never answered (their handles are dropped with the
// task, and the requests are left to whoever else holds them).
//
// WWWManager does the same through WWWRequest. The engine has one web request object, so it
// serves that too: it starts the request when nobody has sent it yet and waits until the
// request reports that it is done. Nothing installs WWWManager and scripts do not see it.
//
// Both are manager singletons: Instanse() is set when the component wakes and cleared when it
// is destroyed. Main thread only.
#include <memory>

#include "base/manager_singleton.h"
#include "platform/engine/files/web_request.h"
#include "platform/engine/objects/component.h"
#include "platform/lua/handles.h"

namespace AppFramework {

class WebRequestManager : public ManagerSingleton<WebRequestManager> {
 public:

  // Throws std::invalid_argument for a null request.
  void Request(std::shared_ptr<engine::WebRequest> uwr, luart::LuaFunction callback);

 protected:
  void OnDestroy() override;

 private:
};

class WWWManager : public ManagerSingleton<WWWManager> {
 public:

  // Throws std::invalid_argument for a null request.
  void WWWRequest(std::shared_ptr<engine::WebRequest> www, luart::LuaFunction callback);

 protected:
  void OnDestroy() override;

 private:
};

}  // namespace AppFramework
