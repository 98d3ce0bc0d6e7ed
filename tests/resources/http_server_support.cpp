/*
 * Accepts loopback connections on one thread and gives each its own worker, which reads a single
 * request, records it, calls the handler and writes the answer. Tests look at the recorded
 * requests through Seen() and can park a handler in WaitFor() until they call Signal(). One mutex
 * guards the stop flag, the workers, the records and the signals, and one condition variable wakes
 * held connections and waiting handlers. The destructor sets the stop flag first, since the waits
 * end on it and the joins depend on that.
 */
#include "http_server_support.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <stdexcept>

namespace resources_test {
namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Reads one request (head and a Content-Length body); false when the peer went away.
bool ReadRequest(int fd, HttpExchange& out) {
  std::string data;
  char buf[16384];
  size_t head_end;
  // TCP may deliver the head in pieces, so the whole text is searched again after each read; that
  // also finds a blank line split between two reads.
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    data.append(buf, static_cast<size_t>(n));
  }
  size_t line_end = data.find("\r\n");
  std::string request_line = data.substr(0, line_end);
  size_t sp1 = request_line.find(' ');
  size_t sp2 = request_line.find(' ', sp1 + 1);
  out.method = request_line.substr(0, sp1);
  out.target = request_line.substr(sp1 + 1, sp2 - sp1 - 1);
  size_t length = 0;
  out.head = Lower(data.substr(0, head_end));
  // The head is lower-cased, so the header matches in any case, and the leading line break keeps
  // the match at the start of a line. The searched text is 17 characters long, and std::stoul
  // skips the space after it. Without the header the length stays 0.
  if (size_t at = out.head.find("\r\ncontent-length:"); at != std::string::npos)
    length = std::stoul(out.head.substr(at + 17));
  // The reads above may already have taken in part of the body.
  out.body = data.substr(head_end + 4);
  while (out.body.size() < length) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) return false;
    out.body.append(buf, static_cast<size_t>(n));
  }
  return true;
}

void SendAll(int fd, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    // send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a write to a closed
    // connection into an error instead of a SIGPIPE that would end the test process.
    ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) return;
    sent += static_cast<size_t>(n);
  }
}

sockaddr_in Loopback(int port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(static_cast<uint16_t>(port));
  return addr;
}

}  // namespace

HttpServer::HttpServer(Handler handler) : handler_(std::move(handler)) {
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // Port 0 lets the system pick a free port, which is read back below before the thread starts, so
  // Url() is right as soon as the constructor returns.
  sockaddr_in addr = Loopback(0);
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, 16) != 0)
    throw std::runtime_error("test server: cannot listen on loopback");
  socklen_t len = sizeof addr;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  acceptor_ = std::thread([this] { AcceptLoop(); });
}

HttpServer::~HttpServer() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  cv_.notify_all();
  ::shutdown(listen_fd_, SHUT_RDWR);
  ::close(listen_fd_);
  // The acceptor is joined first because it adds to workers_; after that the list can be walked
  // without the lock.
  acceptor_.join();
  for (std::thread& t : workers_) t.join();
}

std::string HttpServer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<HttpExchange> HttpServer::Seen() const {
  std::lock_guard lock(mutex_);
  return seen_;
}

void HttpServer::Signal(const std::string& name) {
  {
    std::lock_guard lock(mutex_);
    signals_.insert(name);
  }
  cv_.notify_all();
}

void HttpServer::WaitFor(const std::string& name) {
  std::unique_lock lock(mutex_);
  // Signals are never taken back, so one raised before the wait still counts. Stopping ends the
  // wait too, or the destructor's join would hang.
  cv_.wait(lock, [&] { return stopping_ || signals_.count(name) > 0; });
}

int HttpServer::ClosedPort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr = Loopback(0);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

void HttpServer::AcceptLoop() {
  for (;;) {
    int fd = ::accept(listen_fd_, nullptr, nullptr);
    if (fd < 0) return;
    // Checking the flag and adding the worker under one lock means no worker is added once
    // stopping is set.
    std::lock_guard lock(mutex_);
    if (stopping_) {
      ::close(fd);
      return;
    }
    workers_.emplace_back([this, fd] { Serve(fd); });
  }
}

void HttpServer::Serve(int fd) {
  HttpExchange exchange;
  if (ReadRequest(fd, exchange)) {
    {
      std::lock_guard lock(mutex_);
      // Recorded before the handler runs, so a test can see a request whose answer is still held
      // back. The handler is then called without the lock, on several threads at once if
      // connections overlap.
      seen_.push_back(exchange);
    }
    HttpAnswer answer = handler_(exchange);
    if (answer.hold) {
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [&] { return stopping_; });
    } else {
      std::string out = "HTTP/1.1 " + std::to_string(answer.status) + " " + answer.reason + "\r\n";
      for (const auto& [name, value] : answer.headers) out += name + ": " + value + "\r\n";
      out += "Content-Length: " + std::to_string(answer.body.size()) + "\r\nConnection: close\r\n\r\n";
      // A HEAD answer states the body's length but leaves the body out, as HTTP requires.
      if (exchange.method != "HEAD") out += answer.body;
      SendAll(fd, out);
    }
  }
  ::shutdown(fd, SHUT_WR);
  ::close(fd);
}

}  // namespace resources_test
