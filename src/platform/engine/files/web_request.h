#pragma once
// The engine's web request: one HTTP(S) exchange, or one read of a local file or of an entry
// of the installed package, completed asynchronously on the main thread.
//
//   auto request = engine::WebRequest::Get("https://example.com/config.json");
//   request->SetRequestHeader("Accept", "application/json");
//   request->SetTimeout(10);
//   co_await request->SendWebRequest();            // inside a task
//   if (request->result() == engine::WebRequestResult::Success) Use(request->text());
//   request->Dispose();
//
// Addresses
//   http://, https://  sent with libcurl through one multi handle shared by every request.
//                      Certificates and host names are checked against the system's CA
//                      bundle and folder; as with OpenSSL's tools, SSL_CERT_FILE names a
//                      bundle file in place of the system's bundle and SSL_CERT_DIR a hashed
//                      folder in place of its folder (read at each send);
//                      only http and https are spoken, and redirects (at most
//                      kMaxRedirects) are followed only to http or https addresses: a
//                      redirect elsewhere ends the request with "Unsupported Protocol".
//   file:///path       read from the file system (the host part must be empty or
//                      "localhost"). %XX escapes in the path are decoded.
//   jar:file:///package.zip!/assets/name
//                      the entry "assets/name" of the zip archive /package.zip (the installed
//                      package), read with libzip. %XX escapes are decoded in both parts.
//   Local reads serve the content for every method and send nothing anywhere; they complete
//   with response code 200 and no response headers.
//
// Completion
//   SendWebRequest() returns an operation (an engine AsyncOperation) and never completes
//   within the frame it was called in: the earliest completion is in the next frame. All
//   work is driven from polls on the main thread, never by a thread of its own: each frame
//   the engine polls every unfinished operation, and a poll runs curl_multi_perform and
//   curl_multi_info_read at most once per frame for all requests together. isDone() polls as
//   well, so a request whose operation was dropped still advances while someone asks.
//   Local reads happen in the first poll of a frame after the send.
//
// Limits
//   A response body larger than maxBodySize() (default kDefaultMaxBodySize, 256 MiB) ends
//   the request as a DataProcessingError, "Response body exceeds the limit of N bytes", as
//   soon as a Content-Length or the bytes received pass it, and lets go of what came; a
//   local file larger than it fails the same way. An HTTP exchange in which no byte moves for
//   stallTimeout() seconds (default kDefaultStallTimeout, 60) ends with "Request timeout",
//   however long the whole exchange may take (timeout(), unlimited by default, bounds that).
//
// Outcome (once isDone()):
//   result()  Success, ConnectionError (nothing usable came back: refused, unresolved,
//             timed out, disallowed redirect, aborted, local file or entry missing),
//             ProtocolError (the server answered with a status >= 400; the answer's body and
//             headers are kept) or DataProcessingError (the body could not be stored or is
//             over the size limit, or a package entry is damaged).
//   error()   empty on success; for a status >= 400 the status line as
//             "HTTP/1.1 404 Not Found" (the server's reason phrase, or the standard one when
//             the server sent none); otherwise a short text such as
//             "Cannot connect to destination host", "Cannot resolve destination host",
//             "Request timeout", "Unsupported Protocol", "Redirect limit exceeded",
//             "Request aborted". A refused certificate (or an unreadable CA file) reads
//             "SSL CA certificate error: " + curl's reason ("SSL certificate problem:
//             certificate has expired"); a failed handshake "Unable to complete SSL
//             connection: " + the reason. A missing local file or package entry reads
//             "Cannot connect to destination host" with response code 0.
//   responseCode()  the HTTP status of the last response (0 when none came).
//   GetResponseHeader(name)  case-insensitive; repeated headers are joined with ", ".
//   text(), data()  the body as bytes (text() is the same bytes, not re-encoded).
//   downloadProgress()  received / Content-Length while known, 0 while unknown, 1 once done.
//
// Errors of use throw: setting request fields after the send (std::logic_error), sending
// twice or after Dispose (std::logic_error), an invalid method or header name or value
// (std::invalid_argument: names must be HTTP tokens, values must not hold CR, LF or NUL;
// Content-Length and Transfer-Encoding are computed and may not be set).
//
// Ownership and lifetime
//   Requests are shared (std::shared_ptr); the operation returned by SendWebRequest holds its
//   request. The running transfer belongs to the request: destroying or disposing a request
//   in flight aborts it, removing its curl handle from the multi handle before anything is
//   freed. curl touches a request only inside the shared poll, whose callbacks only store
//   bytes and never call out, so no request can be destroyed while curl works on it.
//   Dispose() also releases the body, the response headers and the upload data; afterwards
//   isDisposed() is true, text()/data()/the response headers read empty, while result(),
//   error() and responseCode() keep telling how it ended. Dispose may be repeated.
//
// Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/objects/task.h"

namespace engine {

enum class WebRequestResult { InProgress, Success, ConnectionError, ProtocolError, DataProcessingError };

// "InProgress", "Success", "ConnectionError", "ProtocolError", "DataProcessingError".
const char* WebRequestResultName(WebRequestResult result);

// Orders header names without regard to ASCII case.
struct CaseInsensitiveLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};
using WebHeaders = std::map<std::string, std::string, CaseInsensitiveLess>;

class WebRequest;

// The operation SendWebRequest returns: done when its request is done.
class WebRequestAsyncOperation : public AsyncOperation {
 public:
  explicit WebRequestAsyncOperation(std::shared_ptr<WebRequest> request);
  const std::shared_ptr<WebRequest>& webRequest() const { return request_; }

 protected:
  void Poll() override;

 private:
  std::shared_ptr<WebRequest> request_;
};

class WebRequest : public std::enable_shared_from_this<WebRequest> {
 public:
  static constexpr long kMaxRedirects = 10;
  static constexpr uint64_t kDefaultMaxBodySize = uint64_t{256} << 20;
  static constexpr int kDefaultStallTimeout = 60;

  static std::shared_ptr<WebRequest> Create(std::string url = {}, std::string method = "GET");
  static std::shared_ptr<WebRequest> Get(std::string url);
  // POST with the body and its Content-Type.
  static std::shared_ptr<WebRequest> Post(std::string url, std::string_view body,
                                          std::string content_type = "application/x-www-form-urlencoded");
  ~WebRequest();
  WebRequest(const WebRequest&) = delete;
  WebRequest& operator=(const WebRequest&) = delete;

  // ---- the request (settable until sent)
  const std::string& method() const { return method_; }
  void SetMethod(std::string method);  // upper-cased; "GET", "POST", "PUT", "HEAD", "DELETE", ...
  const std::string& url() const { return url_; }
  void SetUrl(std::string url);
  // Seconds for the whole exchange; 0 (or less) means no limit.
  int timeout() const { return timeout_; }
  void SetTimeout(int seconds);
  // Seconds an HTTP exchange may go without a byte moving; 0 (or less) means no limit.
  int stallTimeout() const { return stall_timeout_; }
  void SetStallTimeout(int seconds);
  // The largest response body kept, in bytes; 0 means no limit.
  uint64_t maxBodySize() const { return max_body_size_; }
  void SetMaxBodySize(uint64_t bytes);
  // Replaces an earlier value of the same name (any case).
  void SetRequestHeader(std::string_view name, std::string_view value);
  std::string GetRequestHeader(std::string_view name) const;  // "" when unset
  const WebHeaders& requestHeaders() const { return request_headers_; }
  // The body to send. A request with a body and no Content-Type header sends
  // "application/octet-stream".
  void SetUploadData(std::vector<uint8_t> data);
  void SetUploadData(std::string_view data);
  const std::vector<uint8_t>& uploadData() const { return upload_; }

  // Starts the exchange; see the header comment. Throws std::logic_error when already sent
  // or disposed.
  std::shared_ptr<WebRequestAsyncOperation> SendWebRequest();

  // ---- progress and outcome
  bool isSent() const { return sent_; }
  bool isDone() const;  // polls the shared transfers (at most once a frame)
  bool isDisposed() const { return disposed_; }
  WebRequestResult result() const { return result_; }
  const std::string& error() const { return error_; }
  long responseCode() const { return response_code_; }
  std::string GetResponseHeader(std::string_view name) const;  // "" when absent
  const WebHeaders& GetResponseHeaders() const { return response_headers_; }
  const std::vector<uint8_t>& data() const { return body_; }
  std::string text() const { return std::string(body_.begin(), body_.end()); }
  uint64_t downloadedBytes() const { return body_.size(); }
  float downloadProgress() const;

  // Aborts the exchange if it is still running and releases the response; see above.
  void Dispose();

 private:
  struct Transfer;
  friend class WebRequestDriver;

  WebRequest(std::string url, std::string method);
  void RequireUnsent(const char* what) const;
  void Abort();
  void Finish(WebRequestResult result, std::string error);
  void ServeLocal();
  void StartTransfer();
  void FinishTransfer(int curl_code);
  bool OverLimit(uint64_t bytes) const { return max_body_size_ > 0 && bytes > max_body_size_; }
  void FailOverLimit();
  static size_t OnBody(char* data, size_t size, size_t count, void* user);
  static size_t OnHeader(char* data, size_t size, size_t count, void* user);

  std::string url_;
  std::string method_;
  int timeout_ = 0;
  int stall_timeout_ = kDefaultStallTimeout;
  uint64_t max_body_size_ = kDefaultMaxBodySize;
  bool over_limit_ = false;  // the body passed max_body_size_; the transfer was stopped
  WebHeaders request_headers_;
  std::vector<uint8_t> upload_;

  bool sent_ = false;
  bool done_ = false;
  bool disposed_ = false;
  int64_t send_frame_ = 0;
  const void* send_engine_ = nullptr;  // the engine whose frames send_frame_ counts
  WebRequestResult result_ = WebRequestResult::InProgress;
  std::string error_;
  long response_code_ = 0;
  std::string status_line_;
  WebHeaders response_headers_;
  std::string last_header_;  // for continuation lines
  std::vector<uint8_t> body_;
  int64_t expected_length_ = -1;
  std::unique_ptr<Transfer> transfer_;
};

}  // namespace engine
