#include "resources/web_request_manager.h"

#include <stdexcept>
#include <utility>

#include "platform/lua/luart.h"

namespace AppFramework {
namespace {

// Answers a finished request once. The guard releases the handle and disposes of the request
// on every path out, also when the Lua function raises an error (which then goes on to the
// engine, which logs it).
void Answer(const std::shared_ptr<engine::WebRequest>& request, luart::LuaFunction& callback) {
  struct Release {
    const std::shared_ptr<engine::WebRequest>& request;
    luart::LuaFunction& callback;
    ~Release() {
      callback.Dispose();
      request->Dispose();
    }
  } release{request, callback};
  if (callback.IsAlive()) callback.Invoke(request);
}

// The waits poll with NextFrame rather than `co_await engine::WaitUntil{[uwr] {...}}`: GCC 12
// destroys that braced temporary twice when its predicate owns something (here the captured
// shared_ptr), which corrupts the heap.
engine::Task RequestTask(std::shared_ptr<engine::WebRequest> uwr, luart::LuaFunction callback) {
  if (!uwr->isSent()) {
    std::shared_ptr<engine::WebRequestAsyncOperation> operation = uwr->SendWebRequest();
    co_await operation;
  } else {
    // Sent by the script itself: isDone() advances it while it is asked, once a frame.
    while (!uwr->isDone()) co_await engine::NextFrame{};
  }
  Answer(uwr, callback);
}

engine::Task WWWTask(std::shared_ptr<engine::WebRequest> www, luart::LuaFunction callback) {
  // The operation need not be kept: isDone() advances the request while it is asked.
  if (!www->isSent()) (void)www->SendWebRequest();
  while (!www->isDone()) co_await engine::NextFrame{};
  Answer(www, callback);
}

}  // namespace

void WebRequestManager::Request(std::shared_ptr<engine::WebRequest> uwr, luart::LuaFunction callback) {
  if (!uwr) throw std::invalid_argument("WebRequestManager.Request: the request is nothing");
  StartCoroutine(RequestTask(std::move(uwr), std::move(callback)));
}

void WebRequestManager::OnDestroy() {
  StopAllCoroutines();
  ManagerSingleton::OnDestroy();
}

void WWWManager::WWWRequest(std::shared_ptr<engine::WebRequest> www, luart::LuaFunction callback) {
  if (!www) throw std::invalid_argument("WWWManager.WWWRequest: the request is nothing");
  StartCoroutine(WWWTask(std::move(www), std::move(callback)));
}

void WWWManager::OnDestroy() {
  StopAllCoroutines();
  ManagerSingleton::OnDestroy();
}

}  // namespace AppFramework
