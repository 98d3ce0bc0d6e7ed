/*
 * Runs a loopback server whose answers come from a test's handler. The constructor prepares TLS if
 * asked, binds, listens and then starts the accepting thread, which hands each connection to a
 * worker thread that reads, records, calls the handler and replies. One mutex guards the stop
 * flag, the recorded requests, the raised signals and the adding of workers, and one condition
 * variable wakes held connections and waiting handlers. Stopping sets the flag first, then ends
 * the accepting thread, then joins the workers.
 */
#include "support/http_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdint>
#include <stdexcept>

namespace test_support {

// Defined here so that the header needs no OpenSSL types. The unique_ptr holding it needs the
// complete type wherever it is destroyed, which is why the server's constructor and destructor are
// also in this file.
struct HttpServer::Tls {
  SSL_CTX* ctx = nullptr;
  ~Tls() { SSL_CTX_free(ctx); }
};

namespace {

// One accepted connection, plain or TLS. Recv and Send return the bytes moved, or a value
// <= 0 when the peer went away (or the TLS session failed).
struct Connection {
  // The descriptor and session are borrowed: Serve frees and closes them. A null ssl selects the
  // plain socket calls.
  int fd;
  SSL* ssl = nullptr;
  long Recv(char* buf, size_t n) {
    if (!ssl) return ::recv(fd, buf, n, 0);
    // OpenSSL takes an int length, so larger sizes are clamped; callers loop and cope with a short
    // count.
    return SSL_read(ssl, buf, static_cast<int>(std::min<size_t>(n, INT_MAX)));
  }
  long Send(const char* data, size_t n) {
    if (!ssl) return ::send(fd, data, n, MSG_NOSIGNAL);
    return SSL_write(ssl, data, static_cast<int>(std::min<size_t>(n, INT_MAX)));
  }
};

// The cast to unsigned char is needed because tolower is undefined for negative values other than
// EOF.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Reads one request (head and a Content-Length body); false when the peer went away first.
bool ReadRequest(Connection& conn, HttpRequestSeen& out) {
  std::string data;
  char buf[16384];
  size_t head_end;
  // Searching all the data again after each read finds a blank line that was split between two
  // reads.
  while ((head_end = data.find("\r\n\r\n")) == std::string::npos) {
    long n = conn.Recv(buf, sizeof buf);
    if (n <= 0) return false;
    data.append(buf, static_cast<size_t>(n));
  }
  const std::string head = data.substr(0, head_end);
  out.head = Lower(head);

  size_t line_end = head.find("\r\n");
  const std::string request_line = head.substr(0, line_end);
  // For "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from 4,
  // "/a". Without a second space the target runs to the end of the line.
  size_t sp1 = request_line.find(' ');
  size_t sp2 = request_line.find(' ', sp1 + 1);
  out.method = request_line.substr(0, sp1);
  out.target = sp1 == std::string::npos ? "" : request_line.substr(sp1 + 1, sp2 - sp1 - 1);

  // line_end is the end of the previous line, so each header starts 2 characters later, past the
  // CR LF. The head was cut before its final blank line, so the last header finds no CR LF and
  // ends the loop. A line without a colon is skipped, and a repeated name keeps its last value.
  while (line_end != std::string::npos) {
    size_t start = line_end + 2;
    line_end = head.find("\r\n", start);
    const std::string line = head.substr(start, line_end == std::string::npos ? std::string::npos : line_end - start);
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    out.headers[Lower(line.substr(0, colon))] = value;
  }

  size_t length = 0;
  if (auto it = out.headers.find("content-length"); it != out.headers.end()) length = std::stoul(it->second);
  // The reads above may already have taken part of the body, so it starts with what follows the
  // 4-character blank line.
  out.body = data.substr(head_end + 4);
  while (out.body.size() < length) {
    long n = conn.Recv(buf, sizeof buf);
    if (n <= 0) return false;
    out.body.append(buf, static_cast<size_t>(n));
  }
  return true;
}

// A send may move only part of the data, hence the loop. If the peer goes away the rest is dropped
// silently.
void SendAll(Connection& conn, const std::string& data) {
  size_t sent = 0;
  while (sent < data.size()) {
    long n = conn.Send(data.data() + sent, data.size() - sent);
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

HttpServer::HttpServer(Handler handler, std::optional<TlsIdentity> tls) : handler_(std::move(handler)) {
  if (tls) {
    // A TLS write to a peer that went away raises SIGPIPE (plain sends pass MSG_NOSIGNAL).
    std::signal(SIGPIPE, SIG_IGN);
    tls_ = std::make_unique<Tls>();
    tls_->ctx = SSL_CTX_new(TLS_server_method());
    if (!tls_->ctx || SSL_CTX_use_certificate_chain_file(tls_->ctx, tls->certificate_file.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(tls_->ctx, tls->key_file.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(tls_->ctx) != 1) {
      char reason[256] = "";
      ERR_error_string_n(ERR_get_error(), reason, sizeof reason);
      throw std::runtime_error(std::string("test server: cannot use the TLS identity: ") + reason);
    }
  }
  listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  // Port 0 lets the kernel choose a free port; getsockname below reads back which one.
  sockaddr_in addr = Loopback(0);
  if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listen_fd_, 16) != 0) {
    ::close(listen_fd_);
    // The destructor does not run when a constructor throws, so the socket had to be closed by
    // hand.
    throw std::runtime_error("test server: cannot listen on loopback");
  }
  socklen_t len = sizeof addr;
  ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
  port_ = ntohs(addr.sin_port);
  // Started last, since the thread uses the listening socket and the TLS context at once.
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
  // The acceptor is joined first: after that nothing can add to workers_, so the loop can walk it
  // without the lock.
  acceptor_.join();
  for (std::thread& t : workers_) t.join();
}

std::string HttpServer::Url(const std::string& path) const {
  return (tls_ ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(port_) + path;
}

std::vector<HttpRequestSeen> HttpServer::Seen() const {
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
  // Returns at once if the signal was raised earlier. It also returns when the server stops, and
  // the caller is not told which happened.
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
    // Held across both the stop check and the adding of the worker, so no worker starts once
    // stopping_ has been set.
    std::lock_guard lock(mutex_);
    if (stopping_) {
      ::close(fd);
      return;
    }
    workers_.emplace_back([this, fd] { Serve(fd); });
  }
}

void HttpServer::Serve(int fd) {
  Connection conn{fd};
  if (tls_) {
    conn.ssl = SSL_new(tls_->ctx);
    if (!conn.ssl || SSL_set_fd(conn.ssl, fd) != 1 || SSL_accept(conn.ssl) != 1) {
      // SSL_free accepts null, so this also covers a failed SSL_new. It does not close the
      // descriptor, which SSL_set_fd leaves to the caller.
      SSL_free(conn.ssl);
      ERR_clear_error();
      ::close(fd);
      return;
    }
  }
  HttpRequestSeen request;
  if (ReadRequest(conn, request)) {
    {
      std::lock_guard lock(mutex_);
      // Recorded before the handler runs, so a handler that calls Seen finds its own request
      // there.
      seen_.push_back(request);
    }
    // Called without the mutex, because a handler may call Signal, WaitFor or Seen, which lock it.
    HttpReply reply = handler_(request);
    if (reply.hold) {
      std::unique_lock lock(mutex_);
      cv_.wait(lock, [&] { return stopping_; });
    } else {
      std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
      for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
      if (reply.send_length) out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
      out += "Connection: close\r\n\r\n";
      // A HEAD reply keeps the Content-Length of the body it leaves out.
      if (request.method != "HEAD") out += reply.body;
      SendAll(conn, out);
    }
  }
  if (conn.ssl) {
    // Sends the TLS close notice while the socket is still open for writing, which lets a client
    // tell a finished body from a cut connection when no length was sent.
    SSL_shutdown(conn.ssl);
    SSL_free(conn.ssl);
    ERR_clear_error();
  }
  ::shutdown(fd, SHUT_WR);
  ::close(fd);
}

bool StepUntil(const std::function<void()>& step, const std::function<bool()>& done) {
  auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The condition is tested before the first step, so step may not run at all. The limit is 30
  // seconds.
  while (!done()) {
    if (std::chrono::steady_clock::now() > give_up) return false;
    step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::string PatternBody(std::size_t size) {
  std::string body(size, '\0');
  // The cast keeps the low 8 bits: index 1 gives 7919 >> 3 = 989, stored as 221, and index 2 gives
  // 1979, stored as 187.
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * 7919u) >> 3);
  return body;
}

}  // namespace test_support
