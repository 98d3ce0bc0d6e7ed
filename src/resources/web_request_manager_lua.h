#pragma once
// What scripts see of the HTTP request helpers and of the engine's web request object.
//
//   AppFramework.WebRequestManager
//     Instanse                          the live manager or nil (read-only)
//     mgr:Request(request, func)        exactly three values; func(request) is called once
//                                       when the request has finished, then the request is
//                                       disposed
//
//   engine.WebRequest                   building a request
//     WebRequest.New([url [, method]]), WebRequest.Get(url),
//     WebRequest.Post(url, body [, contentType])       (body: string or byte array)
//     method, url, timeout (seconds, 0: none)          read-write until sent
//     req:SetRequestHeader(name, value), req:GetRequestHeader(name)
//     req:SetUploadData(body)                          the body to send (string or byte array)
//     req:SendWebRequest()              sends it itself and returns the operation
//                                       (isDone, progress, webRequest); scripts that hand the
//                                       request to WebRequestManager do not call it
//   engine.WebRequest                   after completion
//     isSent, isDone, isDisposed, responseCode, result (engine.WebRequestResult.Success, ...),
//     error (nil on success), downloadProgress, req:GetResponseHeader(name) (nil when absent),
//     req:GetResponseHeaders() (a table), downloadHandler (an object with `text`, the body as
//     a string, and `data`, the body as a byte array), req:Dispose()
//
// Misuse (setting fields after the send, a bad method or header) raises a Lua error with the
// engine's message.
namespace luart {
class LuaState;
}

namespace AppFramework {

void BindWebRequestManager(luart::LuaState& state);

}  // namespace AppFramework
