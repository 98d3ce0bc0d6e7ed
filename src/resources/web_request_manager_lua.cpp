#include "resources/web_request_manager_lua.h"

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/files/web_request.h"
#include "platform/lua/luart.h"
#include "resources/web_request_manager.h"

namespace AppFramework {
namespace {

using engine::WebRequest;
using RequestPtr = std::shared_ptr<WebRequest>;

// The body of a finished request, as scripts reach it through `downloadHandler`.
struct DownloadHandler {
  RequestPtr request;
};

std::string DownloadText(DownloadHandler* d) { return d->request->text(); }
const std::vector<uint8_t>& DownloadData(DownloadHandler* d) { return d->request->data(); }

// ---- building
RequestPtr NewEmpty() { return WebRequest::Create(); }
RequestPtr NewWithUrl(std::string url) { return WebRequest::Create(std::move(url)); }
RequestPtr NewWithMethod(std::string url, std::string method) {
  return WebRequest::Create(std::move(url), std::move(method));
}
RequestPtr Get(std::string url) { return WebRequest::Get(std::move(url)); }
RequestPtr Post(std::string url, luart::LuaByteBuffer body) { return WebRequest::Post(std::move(url), body.view()); }
RequestPtr PostTyped(std::string url, luart::LuaByteBuffer body, std::string content_type) {
  return WebRequest::Post(std::move(url), body.view(), std::move(content_type));
}
void SetUploadData(WebRequest* r, luart::LuaByteBuffer body) { r->SetUploadData(std::move(body.buffer)); }
std::shared_ptr<engine::WebRequestAsyncOperation> Send(WebRequest* r) { return r->SendWebRequest(); }

// ---- outcome
std::optional<std::string> Error(WebRequest* r) {
  if (r->error().empty()) return std::nullopt;
  return r->error();
}
std::optional<std::string> ResponseHeader(WebRequest* r, std::string_view name) {
  const engine::WebHeaders& headers = r->GetResponseHeaders();
  auto it = headers.find(name);
  if (it == headers.end()) return std::nullopt;
  return it->second;
}
std::shared_ptr<DownloadHandler> Download(WebRequest* r) {
  return std::make_shared<DownloadHandler>(DownloadHandler{r->shared_from_this()});
}

// ---- the operation SendWebRequest returns
bool OperationDone(engine::WebRequestAsyncOperation* op) { return op->isDone(); }
float OperationProgress(engine::WebRequestAsyncOperation* op) { return op->progress(); }
RequestPtr OperationRequest(engine::WebRequestAsyncOperation* op) { return op->webRequest(); }

}  // namespace

void BindWebRequestManager(luart::LuaState& state) {
  luart::Module eng(state, luart::kEngineModule);
  eng.Enum<engine::WebRequestResult>("WebRequestResult")
      .Value("InProgress", engine::WebRequestResult::InProgress)
      .Value("Success", engine::WebRequestResult::Success)
      .Value("ConnectionError", engine::WebRequestResult::ConnectionError)
      .Value("ProtocolError", engine::WebRequestResult::ProtocolError)
      .Value("DataProcessingError", engine::WebRequestResult::DataProcessingError);
  eng.Class<DownloadHandler>("DownloadHandler")
      .Property<&DownloadText>("text")
      .Property<&DownloadData>("data");
  eng.Class<engine::WebRequestAsyncOperation>("WebRequestAsyncOperation")
      .Property<&OperationDone>("isDone")
      .Property<&OperationProgress>("progress")
      .Property<&OperationRequest>("webRequest");
  eng.Class<WebRequest>("WebRequest")
      .StaticMethod<&NewEmpty, &NewWithUrl, &NewWithMethod>("New")
      .StaticMethod<&Get>("Get")
      .StaticMethod<&Post, &PostTyped>("Post")
      .Property<&WebRequest::method, &WebRequest::SetMethod>("method")
      .Property<&WebRequest::url, &WebRequest::SetUrl>("url")
      .Property<&WebRequest::timeout, &WebRequest::SetTimeout>("timeout")
      .Method<&WebRequest::SetRequestHeader>("SetRequestHeader")
      .Method<&WebRequest::GetRequestHeader>("GetRequestHeader")
      .Method<&SetUploadData>("SetUploadData")
      .Method<&Send>("SendWebRequest")
      .Property<&WebRequest::isSent>("isSent")
      .Property<&WebRequest::isDone>("isDone")
      .Property<&WebRequest::isDisposed>("isDisposed")
      .Property<&WebRequest::responseCode>("responseCode")
      .Property<&WebRequest::result>("result")
      .Property<&Error>("error")
      .Property<&WebRequest::downloadProgress>("downloadProgress")
      .Method<&ResponseHeader>("GetResponseHeader")
      .Method<&WebRequest::GetResponseHeaders>("GetResponseHeaders")
      .Property<&Download>("downloadHandler")
      .Method<&WebRequest::Dispose>("Dispose");

  luart::Module(state, "AppFramework")
      .Class<WebRequestManager>("WebRequestManager")
      .StaticProperty<&WebRequestManager::Instanse>("Instanse")
      .Method<&WebRequestManager::Request>("Request");
}

}  // namespace AppFramework
