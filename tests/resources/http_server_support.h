#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for the resources tests: one thread accepts, one thread
// per connection answers with what the handler returns, then closes the connection.
#include <condition_variable>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace resources_test {

struct HttpExchange {
  std::string method;
  std::string target;
  std::string head;  // the request line and headers, lower-cased
  std::string body;
};

struct HttpAnswer {
  int status = 200;
  std::string reason = "OK";
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool hold = false;  // send nothing and keep the connection open until the server stops
};

class HttpServer {
 public:
  using Handler = std::function<HttpAnswer(const HttpExchange&)>;

  explicit HttpServer(Handler handler);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  std::string Url(const std::string& path) const;
  std::vector<HttpExchange> Seen() const;

  // Lets a handler wait, on its connection's thread, until the test raises a signal.
  void Signal(const std::string& name);
  void WaitFor(const std::string& name);

  // A loopback port that nothing listens on.
  static int ClosedPort();

 private:
  void AcceptLoop();
  void Serve(int fd);

  Handler handler_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  mutable std::mutex mutex_;
  std::condition_variable cv_;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
  std::vector<HttpExchange> seen_;
  std::set<std::string> signals_;
};

}  // namespace resources_test
