/*
 * Runs web requests: http and https addresses go through one shared curl multi handle, file and
 * package addresses are read in one go. SendWebRequest records the sending frame and registers the
 * request with the driver; polling the operation or asking isDone then advances the driver, which
 * lets curl call back with data and finishes requests sent in an earlier frame. An outcome passes
 * through Finish, which sets the result, the error text and done_. The driver holds bare pointers,
 * so a request must be off its lists before it dies. Settings can change only until the request is
 * sent.
 */
#include "platform/engine/files/web_request.h"

#include <curl/curl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/engine/base/ascii.h"
#include "platform/engine/files/package_archive.h"
#include "platform/engine/objects/engine.h"
#include "platform/engine/objects/time.h"

namespace engine {

namespace {

// A long because curl_easy_setopt is variadic and reads this option's value as a long; an int
// would be passed with the wrong type.
constexpr long kBufferSize = 256 * 1024;
constexpr size_t kMaxReserve = 64u << 20;  // a Content-Length is a hint, not a promise

// Used both when curl cannot connect and when a local file or package cannot be found or opened,
// so the two look alike to a caller.
const char kNoConnection[] = "Cannot connect to destination host";

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (AsciiLower(text[i]) != AsciiLower(prefix[i])) return false;
  return true;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && StartsWithNoCase(a, b);
}

// An HTTP token (RFC 9110 "tchar"): what method and header names are made of.
bool IsToken(std::string_view text) {
  if (text.empty()) return false;
  for (unsigned char c : text) {
    if (std::isalnum(c)) continue;
    // strchr counts the terminating zero as part of the string and would accept a NUL, hence the
    // separate test.
    if (!std::strchr("!#$%&'*+-.^_`|~", c) || c == 0) return false;
  }
  return true;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = AsciiLower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Decodes %XX escapes; a '%' not followed by two hex digits stays as it is. Returns false
// when the result would hold a NUL byte (never a valid path or entry name).
bool PercentDecode(std::string_view text, std::string& out) {
  out.clear();
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Needs both digits inside the text: "%41" has i + 2 = 2 < 3 and gives 'A' (4 * 16 + 1 = 65),
    // while a trailing "%4" is copied unchanged.
    if (c == '%' && i + 2 < text.size()) {
      int hi = HexValue(text[i + 1]), lo = HexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        c = static_cast<char>(hi * 16 + lo);
        i += 2;
      }
    }
    if (c == '\0') return false;
    out.push_back(c);
  }
  return true;
}

const char* StandardReason(long code) {
  switch (code) {
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    default: return "";
  }
}

// "HTTP/1.1 404 Not Found": the status line as received; the standard reason phrase is added
// when the server sent none (HTTP/2 never does).
std::string StatusText(const std::string& status_line, long code) {
  std::string_view line = Trim(status_line);
  std::string text;
  if (line.starts_with("HTTP/")) {
    text = std::string(line);
  } else {
    text = "HTTP/1.1 " + std::to_string(code);
  }
  // Count the parts: version, code, reason.
  size_t first = text.find(' ');
  // With "HTTP/1.1 404" the first space is at 8 and there is no second, so " Not Found" is
  // appended. With "HTTP/1.1 404 Gone away" the second is at 12 and the server's own words stay.
  size_t second = first == std::string::npos ? std::string::npos : text.find(' ', first + 1);
  if (second == std::string::npos || Trim(std::string_view(text).substr(second)).empty()) {
    if (second != std::string::npos) text.resize(second);
    if (const char* reason = StandardReason(code); *reason) text += std::string(" ") + reason;
  }
  return text;
}

struct Failure {
  WebRequestResult result;
  std::string text;
};

// Turns a curl code into the result and text a caller sees. Failures to store or decode data count
// as DataProcessingError, the rest as ConnectionError, with curl's own wording for codes that have
// no case here.
Failure FailureOf(CURLcode code) {
  using R = WebRequestResult;
  switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST: return {R::ConnectionError, "Cannot resolve destination host"};
    case CURLE_COULDNT_RESOLVE_PROXY: return {R::ConnectionError, "Cannot resolve proxy"};
    case CURLE_COULDNT_CONNECT: return {R::ConnectionError, kNoConnection};
    case CURLE_OPERATION_TIMEDOUT: return {R::ConnectionError, "Request timeout"};
    case CURLE_UNSUPPORTED_PROTOCOL: return {R::ConnectionError, "Unsupported Protocol"};
    case CURLE_URL_MALFORMAT: return {R::ConnectionError, "Malformed URL"};
    case CURLE_TOO_MANY_REDIRECTS: return {R::ConnectionError, "Redirect limit exceeded"};
    case CURLE_SSL_CONNECT_ERROR: return {R::ConnectionError, "Unable to complete SSL connection"};
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE: return {R::ConnectionError, "SSL CA certificate error"};
    case CURLE_SEND_ERROR: return {R::ConnectionError, "Failed to transmit data"};
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE: return {R::ConnectionError, "Failed to receive data"};
    case CURLE_GOT_NOTHING: return {R::ConnectionError, "Received no data in response"};
    case CURLE_WRITE_ERROR:
    case CURLE_OUT_OF_MEMORY:
    case CURLE_BAD_CONTENT_ENCODING: return {R::DataProcessingError, "Cannot process the received data"};
    default: return {R::ConnectionError, curl_easy_strerror(code)};
  }
}

bool IsCertificateFailure(CURLcode code) {
  switch (code) {
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE: return true;
    default: return false;
  }
}

// Frames of the running engine. Without one (a tool, or an owner driving the operation
// itself) there are no frames: every poll advances, and only the send call itself never
// completes anything.
int64_t CurrentFrame() { return Engine::Current() ? Time::frameCount() : -1; }
// True when a request may show its outcome: one sent in frame 10 has to wait for frame 11. A
// change of engine counts as later, since frame numbers of two engines cannot be compared.
bool LaterFrame(const void* send_engine, int64_t send_frame, int64_t frame) {
  return !Engine::Current() || Engine::Current() != send_engine || frame > send_frame;
}

}  // namespace

const char* WebRequestResultName(WebRequestResult result) {
  switch (result) {
    case WebRequestResult::InProgress: return "InProgress";
    case WebRequestResult::Success: return "Success";
    case WebRequestResult::ConnectionError: return "ConnectionError";
    case WebRequestResult::ProtocolError: return "ProtocolError";
    case WebRequestResult::DataProcessingError: return "DataProcessingError";
  }
  return "InProgress";
}

// Orders names by their lower-case ASCII form, so "Accept" and "ACCEPT" are equivalent, and a
// prefix comes first: "Content" before "Content-Type". Bytes compare as unsigned so that the order
// does not depend on whether char is signed.
bool CaseInsensitiveLess::operator()(std::string_view a, std::string_view b) const {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    char x = AsciiLower(a[i]), y = AsciiLower(b[i]);
    if (x != y) return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  }
  return a.size() < b.size();
}

// ---------------------------------------------------------------------------------------
// The shared driver: one curl multi handle for every HTTP(S) request, plus the local reads
// waiting for their frame. Lives for the whole process (never destroyed, so requests that
// outlive static destruction still find it).

struct WebRequest::Transfer {
  CURL* easy = nullptr;
  curl_slist* headers = nullptr;
  // True while the multi handle knows the easy handle, which must be taken out before it is
  // cleaned up.
  bool in_multi = false;
  bool completed = false;  // curl reported it done; `code` holds how
  CURLcode code = CURLE_OK;
  char detail[CURL_ERROR_SIZE] = "";  // curl's own account of a failure
  // The easy handle goes first, because it still points to the header list and the detail buffer.
  ~Transfer() {
    if (easy) curl_easy_cleanup(easy);
    if (headers) curl_slist_free_all(headers);
  }
};

class WebRequestDriver {
 public:
  static WebRequestDriver& Instance() {
    static WebRequestDriver* driver = new WebRequestDriver;
    return *driver;
  }

  void AddPending(WebRequest* request) { pending_.push_back(request); }

  // The request joins the list only once curl has accepted its handle; on false the caller drops
  // the transfer and queues the request as pending.
  bool AddTransfer(WebRequest* request) {
    if (curl_multi_add_handle(multi_, request->transfer_->easy) != CURLM_OK) return false;
    request->transfer_->in_multi = true;
    transfers_.push_back(request);
    return true;
  }

  // Forgets a request (aborted or destroyed); safe to call for one it does not know.
  void Remove(WebRequest* request) {
    std::erase(pending_, request);
    std::erase(transfers_, request);
    if (request->transfer_ && request->transfer_->in_multi) {
      curl_multi_remove_handle(multi_, request->transfer_->easy);
      request->transfer_->in_multi = false;
    }
  }

  // Advances everything at most once a frame. Completions are only made visible to requests
  // sent in an earlier frame; the rest wait for the next frame's poll.
  void Poll() {
    int64_t frame = CurrentFrame();
    Engine* engine = Engine::Current();
    // With an engine running, the first call in a frame does the work for all requests and later
    // ones return here. The engine is compared too, as a new one may be at the same frame number.
    // Without an engine the test fails and each call advances.
    if (engine && engine == last_engine_ && frame == last_frame_) return;
    last_engine_ = engine;
    last_frame_ = frame;

    if (!transfers_.empty()) {
      int running = 0;
      // Does what can be done without waiting; OnHeader and OnBody run inside this call.
      curl_multi_perform(multi_, &running);
      int left = 0;
      while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        WebRequest* request = nullptr;
        curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&request));
        if (!request || !request->transfer_) continue;
        // Only noted here: the request stays in transfers_ until LaterFrame allows it to finish,
        // so a fast answer is not seen in the frame that sent it.
        request->transfer_->completed = true;
        request->transfer_->code = msg->data.result;
        curl_multi_remove_handle(multi_, msg->easy_handle);
        request->transfer_->in_multi = false;
      }
    }

    // Finish in send order; copy first, as finishing edits the lists.
    std::vector<WebRequest*> ready;
    for (WebRequest* request : transfers_)
      if (request->transfer_->completed && LaterFrame(request->send_engine_, request->send_frame_, frame))
        ready.push_back(request);
    for (WebRequest* request : ready) {
      std::erase(transfers_, request);
      // The easy handle left the multi handle when its completion was noted, so FinishTransfer may
      // free it. The code is passed by value because it lives in the transfer which that call
      // frees.
      request->FinishTransfer(request->transfer_->code);
    }
    ready.clear();
    for (WebRequest* request : pending_)
      if (LaterFrame(request->send_engine_, request->send_frame_, frame)) ready.push_back(request);
    for (WebRequest* request : ready) {
      std::erase(pending_, request);
      request->ServeLocal();
    }
  }

 private:
  WebRequestDriver() {
    // Global set-up has to precede other curl calls; StartTransfer fetches the driver first, so
    // this runs before its curl_easy_init.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    multi_ = curl_multi_init();
  }

  CURLM* multi_ = nullptr;
  Engine* last_engine_ = nullptr;
  int64_t last_frame_ = -1;
  std::vector<WebRequest*> pending_;    // local reads and early failures, in send order
  std::vector<WebRequest*> transfers_;  // curl transfers, in send order
};

// ---------------------------------------------------------------------------------------
// WebRequest

WebRequest::WebRequest(std::string url, std::string method) : url_(std::move(url)) {
  SetMethod(std::move(method));
}

WebRequest::~WebRequest() {
  // Detaches from the driver first: its lists would otherwise keep a dangling pointer, and the
  // easy handle would be cleaned up while still in the multi handle.
  WebRequestDriver::Instance().Remove(this);
  transfer_.reset();
}

// Requests live in a shared_ptr because SendWebRequest calls shared_from_this, which throws for an
// object without one.
std::shared_ptr<WebRequest> WebRequest::Create(std::string url, std::string method) {
  return std::shared_ptr<WebRequest>(new WebRequest(std::move(url), std::move(method)));
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) { return Create(std::move(url), "GET"); }

std::shared_ptr<WebRequest> WebRequest::Post(std::string url, std::string_view body,
                                             std::string content_type) {
  auto request = Create(std::move(url), "POST");
  request->SetUploadData(body);
  if (!content_type.empty()) request->SetRequestHeader("Content-Type", content_type);
  return request;
}

// Guards the setters: after sending, curl already has the address, the options and a pointer into
// upload_, so a late change would be missed or would alter the body in flight. Dispose is tested
// first, so its message wins when both apply.
void WebRequest::RequireUnsent(const char* what) const {
  if (disposed_) throw std::logic_error(std::string("WebRequest: ") + what + " after Dispose");
  if (sent_) throw std::logic_error(std::string("WebRequest: ") + what + " after the request was sent");
}

void WebRequest::SetMethod(std::string method) {
  RequireUnsent("setting the method");
  if (!IsToken(method)) throw std::invalid_argument("WebRequest: invalid method \"" + method + "\"");
  // Method names are kept in capitals, as StartTransfer compares them with "GET", "HEAD" and
  // "POST".
  for (auto& c : method) c = AsciiUpper(c);
  method_ = std::move(method);
}

void WebRequest::SetUrl(std::string url) {
  RequireUnsent("setting the address");
  url_ = std::move(url);
}

void WebRequest::SetTimeout(int seconds) {
  RequireUnsent("setting the timeout");
  // Negative values become 0, for which StartTransfer sets no limit.
  timeout_ = std::max(seconds, 0);
}

void WebRequest::SetStallTimeout(int seconds) {
  RequireUnsent("setting the stall timeout");
  stall_timeout_ = std::max(seconds, 0);
}

void WebRequest::SetMaxBodySize(uint64_t bytes) {
  RequireUnsent("setting the body size limit");
  max_body_size_ = bytes;
}

void WebRequest::SetRequestHeader(std::string_view name, std::string_view value) {
  RequireUnsent("setting a header");
  if (!IsToken(name))
    throw std::invalid_argument("WebRequest: invalid header name \"" + std::string(name) + "\"");
  // A line break would end the header and start another; a NUL would cut the text passed to curl.
  // The explicit length 3 keeps the NUL in the search set.
  if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos)
    throw std::invalid_argument("WebRequest: invalid value for header " + std::string(name));
  // The framing of the body is curl's to compute; a wrong one would corrupt the exchange.
  if (EqualsNoCase(name, "Content-Length") || EqualsNoCase(name, "Transfer-Encoding"))
    throw std::invalid_argument("WebRequest: header " + std::string(name) + " cannot be set");
  // emplace leaves an existing entry alone, so without the erase a second value for a name would
  // be ignored.
  request_headers_.erase(std::string(name));
  request_headers_.emplace(std::string(name), std::string(Trim(value)));
}

std::string WebRequest::GetRequestHeader(std::string_view name) const {
  auto it = request_headers_.find(name);
  return it == request_headers_.end() ? std::string() : it->second;
}

void WebRequest::SetUploadData(std::vector<uint8_t> data) {
  RequireUnsent("setting the body");
  upload_ = std::move(data);
}

void WebRequest::SetUploadData(std::string_view data) {
  SetUploadData(std::vector<uint8_t>(data.begin(), data.end()));
}

std::string WebRequest::GetResponseHeader(std::string_view name) const {
  auto it = response_headers_.find(name);
  return it == response_headers_.end() ? std::string() : it->second;
}

bool WebRequest::isDone() const {
  // Asking is what drives the work: the driver has no thread of its own, so a request that nobody
  // polls makes no progress unless another one is polled.
  if (sent_ && !done_) WebRequestDriver::Instance().Poll();
  return done_;
}

float WebRequest::downloadProgress() const {
  if (done_) return 1.0f;
  // -1 means no length was announced and 0 leaves nothing to divide by; both report 0 until done.
  // With 256 of 1024 bytes received the result is 0.25.
  if (expected_length_ <= 0) return 0.0f;
  return std::min(1.0f, static_cast<float>(static_cast<double>(body_.size()) /
                                            static_cast<double>(expected_length_)));
}

std::shared_ptr<WebRequestAsyncOperation> WebRequest::SendWebRequest() {
  if (disposed_) throw std::logic_error("WebRequest: SendWebRequest after Dispose");
  if (sent_) throw std::logic_error("WebRequest: SendWebRequest called twice");
  sent_ = true;
  send_frame_ = CurrentFrame();
  send_engine_ = Engine::Current();
  // The operation shares ownership, so the request lives at least as long as its operation even if
  // the caller lets go of it.
  auto operation = std::make_shared<WebRequestAsyncOperation>(shared_from_this());
  if (StartsWithNoCase(url_, "http://") || StartsWithNoCase(url_, "https://")) {
    StartTransfer();
  } else {
    WebRequestDriver::Instance().AddPending(this);
  }
  return operation;
}

void WebRequest::StartTransfer() {
  auto& driver = WebRequestDriver::Instance();
  transfer_ = std::make_unique<Transfer>();
  CURL* easy = transfer_->easy = curl_easy_init();
  // A NUL would silently shorten the address at c_str().
  if (!easy || url_.find('\0') != std::string::npos) {
    transfer_.reset();
    driver.AddPending(this);  // ServeLocal reports the failure in the next frame
    return;
  }
  curl_easy_setopt(easy, CURLOPT_URL, url_.c_str());
  // Lets Poll get from a finished easy handle back to this request.
  curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &WebRequest::OnBody);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &WebRequest::OnHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kBufferSize);
  // curl may write here for as long as the handle lives, so the buffer belongs to the same
  // Transfer.
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer_->detail);
  // Only http and https, also for redirects: a server must not make us read local files.
#if LIBCURL_VERSION_NUM >= 0x075500
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
  // Certificates and host names are checked against the system's CA bundle and folder
  // (curl's built-in defaults), or the ones the standard OpenSSL variables name.
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
  if (const char* file = std::getenv("SSL_CERT_FILE"); file && *file) curl_easy_setopt(easy, CURLOPT_CAINFO, file);
  if (const char* dir = std::getenv("SSL_CERT_DIR"); dir && *dir) curl_easy_setopt(easy, CURLOPT_CAPATH, dir);
  if (timeout_ > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT, static_cast<long>(timeout_));
  // A stall: under one byte a second, either way, for that many seconds in a row.
  if (stall_timeout_ > 0) {
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(stall_timeout_));
  }

  // The body (kept in upload_, which cannot change until the transfer is gone).
  static const char kEmpty[] = "";
  // With a null POSTFIELDS curl would ask a read callback for the body, so an empty body is passed
  // as a real empty string. curl does not copy it.
  const char* body = upload_.empty() ? kEmpty : reinterpret_cast<const char*>(upload_.data());
  auto body_size = static_cast<curl_off_t>(upload_.size());
  // GET and HEAD use curl's own modes only without a body. Methods other than POST, and those two
  // with a body, go through CUSTOMREQUEST, which sets the method name while POSTFIELDS supplies
  // the data.
  if (method_ == "GET" && upload_.empty()) {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else if (method_ == "HEAD" && upload_.empty()) {
    curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
  } else if (method_ == "POST") {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, body_size);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body);
  } else {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, method_.c_str());
    if (!upload_.empty()) {
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, body_size);
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body);
    }
  }

  curl_slist* headers = nullptr;
  // curl_slist_append returns null when memory runs out and leaves the old list intact; keeping
  // the old head means it can still be freed.
  auto add = [&](const std::string& line) {
    if (curl_slist* grown = curl_slist_append(headers, line.c_str())) headers = grown;
  };
  for (const auto& [name, value] : request_headers_)
    add(value.empty() ? name + ";" : name + ": " + value);  // "Name;" sends an empty value
  if (!upload_.empty() && !request_headers_.count("Content-Type"))
    add("Content-Type: application/octet-stream");
  // No "Expect: 100-continue" round trip before large bodies.
  if (!request_headers_.count("Expect")) add("Expect:");
  // curl uses the list without copying it, so the transfer owns it and frees it after the handle.
  transfer_->headers = headers;
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

  // The reset frees the handle and the list; ServeLocal then sees an http address and reports the
  // failure in a later frame.
  if (!driver.AddTransfer(this)) {
    transfer_.reset();
    driver.AddPending(this);
  }
}

void WebRequest::FinishTransfer(int curl_code) {
  auto code = static_cast<CURLcode>(curl_code);
  long status = 0;
  curl_easy_getinfo(transfer_->easy, CURLINFO_RESPONSE_CODE, &status);
  response_code_ = status;
  // Status and detail are copied out before the reset, as both live in the transfer.
  std::string detail = transfer_->detail;
  transfer_.reset();
  // Tested before the curl code, because going over the limit makes a callback return 0 and curl
  // reports just CURLE_WRITE_ERROR.
  if (over_limit_) {
    FailOverLimit();
  } else if (code != CURLE_OK) {
    Failure failure = FailureOf(code);
    // A refused certificate says why (not trusted, expired, another name, an unreadable CA
    // file): curl's text after the kind of failure.
    if (IsCertificateFailure(code) && !detail.empty()) failure.text += ": " + detail;
    Finish(failure.result, std::move(failure.text));
  } else if (status >= 400) {
    Finish(WebRequestResult::ProtocolError, StatusText(status_line_, status));
  } else {
    Finish(WebRequestResult::Success, {});
  }
}

void WebRequest::ServeLocal() {
  std::string_view url = url_;
  if (StartsWithNoCase(url, "http://") || StartsWithNoCase(url, "https://")) {
    // Only here when the transfer could not be set up.
    Finish(WebRequestResult::ConnectionError,
           url_.find('\0') != std::string::npos ? "Malformed URL" : "Unknown Error");
    return;
  }
  bool in_package = StartsWithNoCase(url, "jar:file://");
  if (!in_package && !StartsWithNoCase(url, "file://")) {
    Finish(WebRequestResult::ConnectionError, url.empty() ? "Malformed URL" : "Unsupported Protocol");
    return;
  }
  url.remove_prefix(in_package ? std::strlen("jar:file://") : std::strlen("file://"));
  if (StartsWithNoCase(url, "localhost/")) url.remove_prefix(std::strlen("localhost"));
  if (!url.starts_with("/")) {
    Finish(WebRequestResult::ConnectionError, "Malformed URL");
    return;
  }

  std::string path;
  if (!in_package) {
    std::error_code ec;
    if (!PercentDecode(url, path) || !std::filesystem::is_regular_file(path, ec)) {
      Finish(WebRequestResult::ConnectionError, kNoConnection);
      return;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> content;
    if (in) {
      in.seekg(0, std::ios::end);
      auto size = static_cast<std::streamoff>(in.tellg());
      in.seekg(0, std::ios::beg);
      // Checked before the resize, so an oversized file costs no memory.
      if (size > 0 && OverLimit(static_cast<uint64_t>(size))) {
        FailOverLimit();
        return;
      }
      if (size > 0) {
        content.resize(static_cast<size_t>(size));
        in.read(reinterpret_cast<char*>(content.data()), size);
        // The file may have shrunk since its size was taken: if 60 of 100 bytes arrive, the
        // content is cut to 60. Such a short read also sets eof, which the test below accepts,
        // while a failed open does not.
        content.resize(static_cast<size_t>(std::max<std::streamsize>(in.gcount(), 0)));
      }
    }
    if (!in && !in.eof()) {
      Finish(WebRequestResult::ConnectionError, kNoConnection);
      return;
    }
    body_ = std::move(content);
    response_code_ = 200;
    Finish(WebRequestResult::Success, {});
    return;
  }

  // The first "!/" parts package from entry: "/a/b.zip!/c/d" gives "/a/b.zip" and "c/d". The split
  // comes before decoding, so an escaped "%21/" stays part of a name.
  size_t bang = url.find("!/");
  std::string entry;
  if (bang == std::string_view::npos || !PercentDecode(url.substr(0, bang), path) ||
      !PercentDecode(url.substr(bang + 2), entry)) {
    Finish(WebRequestResult::ConnectionError, bang == std::string_view::npos ? "Malformed URL" : kNoConnection);
    return;
  }
  auto package = PackageArchive::OpenShared(path);
  if (!package) {
    Finish(WebRequestResult::ConnectionError, kNoConnection);
    return;
  }
  try {
    auto content = package->Read(entry);
    if (!content) {
      Finish(WebRequestResult::ConnectionError, kNoConnection);
      return;
    }
    body_ = std::move(*content);
  } catch (const std::exception&) {
    Finish(WebRequestResult::DataProcessingError, "Cannot read the package entry");
    return;
  }
  response_code_ = 200;
  Finish(WebRequestResult::Success, {});
}

void WebRequest::FailOverLimit() {
  // swap gives the memory back at once; clear would keep the capacity.
  std::vector<uint8_t>().swap(body_);
  Finish(WebRequestResult::DataProcessingError,
         "Response body exceeds the limit of " + std::to_string(max_body_size_) + " bytes");
}

void WebRequest::Finish(WebRequestResult result, std::string error) {
  result_ = result;
  error_ = std::move(error);
  done_ = true;
}

void WebRequest::Abort() {
  if (!sent_ || done_) return;
  // Has to come before the reset, since Remove needs the easy handle to take it out of the multi
  // handle.
  WebRequestDriver::Instance().Remove(this);
  transfer_.reset();
  Finish(WebRequestResult::ConnectionError, "Request aborted");
}

void WebRequest::Dispose() {
  if (disposed_) return;
  // Ends the transfer before upload_ is released below, because curl may still be reading from it.
  // The result, error and response code are left as they are.
  Abort();
  disposed_ = true;
  std::vector<uint8_t>().swap(body_);
  std::vector<uint8_t>().swap(upload_);
  response_headers_.clear();
  request_headers_.clear();
}

// curl's callbacks: they only store what arrives and never call out (see the header).
size_t WebRequest::OnBody(char* data, size_t size, size_t count, void* user) {
  auto* request = static_cast<WebRequest*>(user);
  size_t bytes = size * count;
  // Asks about the size the body would reach: 90 bytes held and 20 arriving make 110.
  if (request->OverLimit(request->body_.size() + uint64_t{bytes})) {
    request->over_limit_ = true;
    std::vector<uint8_t>().swap(request->body_);
    return 0;  // curl ends the transfer with CURLE_WRITE_ERROR; FinishTransfer says why
  }
  // An exception must not pass through curl's C code, so running out of memory becomes a return
  // value that differs from bytes.
  try {
    request->body_.insert(request->body_.end(), reinterpret_cast<uint8_t*>(data),
                          reinterpret_cast<uint8_t*>(data) + bytes);
  } catch (const std::bad_alloc&) {
    return 0;  // curl ends the transfer with CURLE_WRITE_ERROR
  }
  return bytes;
}

size_t WebRequest::OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* request = static_cast<WebRequest*>(user);
  size_t bytes = size * count;
  std::string_view line(data, bytes);
  try {
    if (line.starts_with("HTTP/")) {
      // A new response (after a redirect or an interim 1xx): only the last one counts.
      request->status_line_ = std::string(Trim(line));
      // After a 302 and then a 200, headers and body of the 302 would otherwise mix with those of
      // the 200.
      request->response_headers_.clear();
      request->last_header_.clear();
      request->body_.clear();
      request->expected_length_ = -1;
      return bytes;
    }
    if (Trim(line).empty()) return bytes;
    if (line.front() == ' ' || line.front() == '\t') {  // an obsolete continuation line
      // The line extends the last header; without one, the lookup fails and the line is dropped.
      auto it = request->response_headers_.find(request->last_header_);
      if (it != request->response_headers_.end()) {
        it->second += ' ';
        it->second += Trim(line);
      }
      return bytes;
    }
    size_t colon = line.find(':');
    if (colon == std::string_view::npos) return bytes;
    std::string name(Trim(line.substr(0, colon)));
    std::string_view value = Trim(line.substr(colon + 1));
    auto [it, inserted] = request->response_headers_.emplace(name, std::string(value));
    // A repeated header is joined: "a" and then "b" give "a, b".
    if (!inserted) {
      it->second += ", ";
      it->second += value;
    }
    request->last_header_ = name;
    if (EqualsNoCase(name, "Content-Length")) {
      int64_t length = -1;
      // stoll throws on text without a leading number or out of range; length then stays -1 and
      // counts as unknown.
      try {
        length = std::stoll(std::string(value));
      } catch (const std::exception&) {
      }
      // A HEAD answer tells the length of a body it does not carry.
      if (length >= 0 && request->method_ != "HEAD" && request->OverLimit(static_cast<uint64_t>(length))) {
        request->over_limit_ = true;
        return 0;  // nothing of the body is read
      }
      if (length >= 0) {
        request->expected_length_ = length;
        // Reserves at most 64 MiB ahead; a longer body still arrives, with the vector growing as
        // needed.
        request->body_.reserve(static_cast<size_t>(std::min<int64_t>(length, kMaxReserve)));
      }
    }
  } catch (const std::bad_alloc&) {
    return 0;
  }
  return bytes;
}

// ---------------------------------------------------------------------------------------
// WebRequestAsyncOperation

WebRequestAsyncOperation::WebRequestAsyncOperation(std::shared_ptr<WebRequest> request)
    : request_(std::move(request)) {}

void WebRequestAsyncOperation::Poll() {
  // isDone advances the shared driver, so this call can be the one that finishes the request.
  if (request_->isDone()) {
    Complete();
  } else {
    SetProgress(request_->downloadProgress());
  }
}

}  // namespace engine
