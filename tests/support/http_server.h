#pragma once
// Support for the tests of web requests: a small HTTP/1.1 server on 127.0.0.1 (one thread
// accepts, one thread per connection reads one request, answers with what the handler returns,
// then closes the connection; every request read is recorded), optionally over TLS with a
// certificate of test_certificates.h, a frame loop that waits for the answers, and a large
// patterned body.
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/test_certificates.h"

namespace test_support {

// One request as the server read it.
struct HttpRequestSeen {
  std::string method;
  std::string target;
  std::map<std::string, std::string> headers;  // names lower-cased, values as sent
  std::string head;                            // the request line and headers, lower-cased
  std::string body;
};

// What the handler answers; Content-Length and "Connection: close" are added.
struct HttpReply {
  int status = 200;
  std::string reason = "OK";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool hold = false;  // send nothing and keep the connection open until the server stops
  bool send_length = true;  // false: no Content-Length, the body ends as the connection closes
};

class HttpServer {
 public:
  // Runs on the connection's thread, once per request.
  using Handler = std::function<HttpReply(const HttpRequestSeen&)>;

  // Listens on a free loopback port; throws std::runtime_error when it cannot. With `tls` it
  // speaks HTTPS, presenting that certificate (a connection whose handshake fails, as when
  // the client refuses the certificate, is closed and records nothing).
  explicit HttpServer(Handler handler, std::optional<TlsIdentity> tls = std::nullopt);
  // Releases held connections and waiting handlers, then joins every thread.
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // "http://127.0.0.1:<port>" + path ("https://" with TLS).
  std::string Url(const std::string& path) const;
  // The requests read so far, in the order they were read.
  std::vector<HttpRequestSeen> Seen() const;

  // Lets a handler wait, on its connection's thread, until the test or another handler raises
  // a signal (for example: answer A only after B has been answered). A raised signal stays
  // raised; stopping the server releases every wait.
  void Signal(const std::string& name);
  void WaitFor(const std::string& name);

  // A loopback port that nothing listens on.
  static int ClosedPort();

 private:
  void AcceptLoop();
  void Serve(int fd);

  struct Tls;
  Handler handler_;
  std::unique_ptr<Tls> tls_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
  std::vector<HttpRequestSeen> seen_;
  std::set<std::string> signals_;
};

// Calls `step` (one frame of the code under test) until `done` holds, pausing a millisecond
// between frames so that the server's and the client's threads move on; false when `done`
// still does not hold after a generous wall-clock bound (a safety net against hanging, not a
// measurement).
bool StepUntil(const std::function<void()>& step, const std::function<bool()>& done);

// `size` bytes of a fixed pattern that takes every byte value (NUL included): a large body
// that must arrive whole.
std::string PatternBody(std::size_t size);

}  // namespace test_support
