/*
 * Exercises web requests end to end, against real sockets on a loopback HTTP server run by the
 * test and against local files and zip packages written to a per-test folder. A request is
 * created, configured and sent, and it then completes while the test steps engine frames, which is
 * what the fixture's stepping helpers do. The server answers on its own threads from a fixed
 * routing function. Test and server threads share a locked request log and a set of named signals,
 * so a test can see what arrived and hold one answer back until another is delivered.
 */
#include "platform/engine/web_request.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/engine/package_archive.h"

namespace fs = std::filesystem;
using engine::WebRequest;
using engine::WebRequestResult;

namespace {

// ---- a small threaded HTTP/1.1 server on 127.0.0.1 for the tests

struct HttpRequestSeen {
  std::string method;
  std::string target;
  // A header repeated in the request keeps its last value only, since parsing assigns by name.
  std::map<std::string, std::string> headers;  // names lower-cased
  std::string body;
};

// Filled by position in Route: status, reason, headers, body. The server adds Content-Length and
// Connection itself, so handlers leave those out.
struct HttpReply {
  int status = 200;
  std::string reason = "OK";
  // Pairs rather than a map, so one name can be sent twice, as /hello does with Set-Cookie.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  bool never_answer = false;  // hold the connection open without a byte until the server stops
};

// One thread accepts connections and gives each a worker thread, which reads one request, replies
// and closes. mutex_ guards the stop flag, the worker list, the request log and the signals.
// Handlers run without the lock, so one may block in WaitFor while other connections are served.
class TestHttpServer {
 public:
  using Handler = std::function<HttpReply(const HttpRequestSeen&)>;

  // The socket is listening before the accept thread starts, so a client may connect as soon as
  // the constructor returns; the kernel queues it until accept runs.
  explicit TestHttpServer(Handler handler) : handler_(std::move(handler)) {
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, which getsockname reports below, so test runs in
    // parallel do not collide.
    addr.sin_port = 0;
    if (::bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(listen_fd_, 16) != 0)
      throw std::runtime_error("test server: cannot listen");
    socklen_t len = sizeof addr;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Started in the body, not the initializer list, because the loop uses members declared after
    // acceptor_, such as mutex_, which must exist by then.
    acceptor_ = std::thread([this] { AcceptLoop(); });
  }

  // The order matters: raise the flag, wake the waiting workers, shut the listening socket so that
  // accept fails, then join the acceptor before the workers. Once the acceptor has ended nothing
  // appends to workers_, so the list can be walked without the lock.
  ~TestHttpServer() {
    {
      // Set under the lock, so a thread that has just tested its wait condition cannot miss the
      // notification that follows.
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    cv_.notify_all();
    ::shutdown(listen_fd_, SHUT_RDWR);
    ::close(listen_fd_);
    acceptor_.join();
    for (auto& t : workers_) t.join();
  }

  int port() const { return port_; }
  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Returns a copy taken under the lock, so callers can index it while workers keep appending.
  std::vector<HttpRequestSeen> Seen() const {
    std::lock_guard lock(mutex_);
    return seen_;
  }

  // Lets handlers wait, on the server's threads, for something the test or another
  // handler signals (for example: answer A only after B has been answered).
  void Signal(const std::string& name) {
    {
      // A signal stays set, so WaitFor returns at once if Signal came first.
      std::lock_guard lock(mutex_);
      signals_.insert(name);
    }
    cv_.notify_all();
  }
  void WaitFor(const std::string& name) {
    std::unique_lock lock(mutex_);
    // Stopping also ends the wait; otherwise the destructor would join a worker that never wakes.
    cv_.wait(lock, [&] { return stopping_ || signals_.count(name) > 0; });
  }

 private:
  void AcceptLoop() {
    for (;;) {
      // Fails once the destructor has shut the listening socket, which is how the loop ends.
      int fd = ::accept(listen_fd_, nullptr, nullptr);
      if (fd < 0) return;
      std::lock_guard lock(mutex_);
      // A connection accepted just as the server stops is closed here, as the destructor may be
      // about to join the worker list.
      if (stopping_) {
        ::close(fd);
        return;
      }
      workers_.emplace_back([this, fd] { Serve(fd); });
    }
  }

  // Receives until the blank line, parses the head, then receives until the body is as long as
  // Content-Length says. Returns false if the peer closes or an error comes first; Serve then
  // neither logs nor answers the request.
  static bool ReadRequest(int fd, HttpRequestSeen& out) {
    std::string data;
    char buf[16384];
    size_t header_end;
    // The whole buffer is searched again after each recv, so a blank line split across two reads
    // is still found.
    while ((header_end = data.find("\r\n\r\n")) == std::string::npos) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return false;
      data.append(buf, static_cast<size_t>(n));
    }
    std::istringstream head(data.substr(0, header_end));
    std::string line;
    std::getline(head, line);
    std::istringstream request_line(line);
    request_line >> out.method >> out.target;
    while (std::getline(head, line)) {
      // getline cuts at the LF and leaves the CR, except on the last header, whose CR was cut off
      // with the blank line.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      auto colon = line.find(':');
      if (colon == std::string::npos) continue;
      std::string name = line.substr(0, colon);
      // tolower is undefined for negative values other than EOF, which a plain char may hold,
      // hence the cast to unsigned char.
      for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      std::string value = line.substr(colon + 1);
      // Drops leading spaces. For a value that is empty or all spaces the search gives npos, and
      // erase then clears the whole string.
      value.erase(0, value.find_first_not_of(' '));
      out.headers[name] = value;
    }
    size_t length = 0;
    if (auto it = out.headers.find("content-length"); it != out.headers.end())
      length = std::stoul(it->second);
    // Skips the 4 bytes of the blank-line marker. Part of the body may have come with the head:
    // with a length of 7 and 3 bytes already here, the loop reads on for 4.
    out.body = data.substr(header_end + 4);
    while (out.body.size() < length) {
      ssize_t n = ::recv(fd, buf, sizeof buf, 0);
      if (n <= 0) return false;
      out.body.append(buf, static_cast<size_t>(n));
    }
    return true;
  }

  // send may take only part of the data, so the loop resumes at the offset reached. A failure ends
  // it quietly, as the client may have gone away.
  static void SendAll(int fd, const std::string& data) {
    size_t sent = 0;
    while (sent < data.size()) {
      // MSG_NOSIGNAL makes a write to a closed connection return an error instead of raising
      // SIGPIPE, which would end the test process.
      ssize_t n = ::send(fd, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) return;
      sent += static_cast<size_t>(n);
    }
  }

  void Serve(int fd) {
    HttpRequestSeen request;
    if (ReadRequest(fd, request)) {
      {
        std::lock_guard lock(mutex_);
        // Logged before the handler runs, so a test can see that a request arrived while its
        // answer is still held back.
        seen_.push_back(request);
      }
      HttpReply reply = handler_(request);
      if (reply.never_answer) {
        std::unique_lock lock(mutex_);
        // The wait releases the lock while asleep, so other connections go on. Only the destructor
        // ends it, even if the client has already left.
        cv_.wait(lock, [&] { return stopping_; });
      } else {
        std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
        for (auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
        out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        out += "Connection: close\r\n\r\n";
        // A HEAD reply announces the body's length but must not carry the body.
        if (request.method != "HEAD") out += reply.body;
        SendAll(fd, out);
      }
    }
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
  }

  Handler handler_;
  int listen_fd_ = -1;
  int port_ = 0;
  std::thread acceptor_;
  // Mutable so that the const Seen can lock it.
  mutable std::mutex mutex_;
  // Serves both stopping and signals; each waiter rechecks its own condition on waking.
  std::condition_variable cv_;
  bool stopping_ = false;
  // Finished workers stay here until the destructor joins them.
  std::vector<std::thread> workers_;
  std::vector<HttpRequestSeen> seen_;
  std::set<std::string> signals_;
};

// ---- test helpers

// A port on loopback that nothing listens on.
int ClosedPort() {
  // The kernel picks a free port for the bind; closing the socket without ever calling listen
  // leaves a number with no listener behind it.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// A name ending in a slash, with empty content, stands for a folder.
struct ZipEntry {
  std::string name;
  std::string content;
  bool stored = false;  // uncompressed
};

// Creates the archive or empties an existing one, then adds the entries in order. Returns void
// because ASSERT macros need it; a failed one leaves this function, but the calling test goes on.
void WriteZip(const fs::path& path, const std::vector<ZipEntry>& entries) {
  int error = 0;
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  for (const auto& e : entries) {
    // libzip keeps a pointer to these bytes and reads them in zip_close, so the entries must stay
    // alive until then. The final 0 tells it not to free them.
    zip_source_t* source = zip_source_buffer(archive, e.content.data(), e.content.size(), 0);
    zip_int64_t index = zip_file_add(archive, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    ASSERT_GE(index, 0);
    if (e.stored) zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  ASSERT_EQ(zip_close(archive), 0);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Recomputable content, so a test can compare what arrived with a fresh copy. Byte 1 is 7919 >> 3
// = 989, which keeps its low 8 bits, 221. The pattern repeats after 2048 bytes, so the length has
// to be checked as well.
std::string BigBody() {
  std::string body(8u << 20, '\0');
  for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>((i * 7919u) >> 3);
  return body;
}

// Runs on the server's worker threads and matches the target exactly. An unknown path gets a 500,
// so a mistyped one fails quickly instead of hanging.
HttpReply Route(TestHttpServer* server, const HttpRequestSeen& request) {
  const std::string& path = request.target;
  if (path == "/hello") return {200, "OK", {{"X-Test", "yes"}, {"Set-Cookie", "a=1"}, {"set-cookie", "b=2"}}, "hello"};
  if (path == "/missing") return {404, "Not Found", {}, "no such page"};
  if (path == "/never") {
    HttpReply reply;
    reply.never_answer = true;
    return reply;
  }
  if (path == "/to-file") return {302, "Found", {{"Location", "file:///etc/hostname"}}, ""};
  if (path == "/to-hello") return {302, "Found", {{"Location", "/hello"}}, ""};
  if (path == "/big") {
    // Built on first use; the language makes one thread build it while others wait, and handlers
    // may run at the same time.
    static const std::string big = BigBody();
    return {200, "OK", {}, big};
  }
  if (path == "/late") {
    server->WaitFor("release-late");
    return {200, "OK", {}, "late"};
  }
  if (path == "/echo") return {200, "OK", {}, request.body};
  return {500, "Internal Server Error", {}, ""};
}

// Records the order in which awaited requests finish.
class Host : public engine::Component {};

// Request and name are taken by value so that they live in the coroutine across the suspension.
// The vector is only pointed to and must outlive it. An entry looks like second:hello.
engine::Task SendAndRecord(std::shared_ptr<WebRequest> request, std::string name,
                           std::vector<std::string>* order) {
  co_await request->SendWebRequest();
  order->push_back(name + ":" + request->text());
}

// Gives each test its own engine, running server and empty folder. Requests progress only while
// the engine is stepped, so a test that merely sleeps would not see one complete.
class WebRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = fs::temp_directory_path() /
              ("gh-web-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(folder_);
    // A parameterised test has a slash in its name, which makes this a nested path, so the parents
    // must be created too.
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Steps frames until `done` holds; false when it still does not hold after a generous
  // wall-clock bound (a safety net against hanging, not a measurement).
  bool StepUntil(const std::function<bool()>& done) {
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!done()) {
      if (std::chrono::steady_clock::now() > give_up) return false;
      engine_.Step(1.0f / 60.0f);
      // Gives the server threads time to work; the engine is told 1/60 s per step however long the
      // loop really takes.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  // Sends and steps until the operation is done.
  std::shared_ptr<WebRequest> Run(std::shared_ptr<WebRequest> request) {
    auto operation = request->SendWebRequest();
    // Sending must not finish the operation within the call, not even for a local file.
    EXPECT_FALSE(operation->isDone());
    EXPECT_TRUE(StepUntil([&] { return operation->isDone(); })) << request->url();
    EXPECT_TRUE(request->isDone());
    return request;
  }

  engine::Engine engine_;
  // The handler names server_ while it is still being built, which works because it runs only
  // after a client has connected. Declared after engine_, the server is destroyed first.
  TestHttpServer server_{[this](const HttpRequestSeen& r) { return Route(&server_, r); }};
  fs::path folder_;
};

// ---- HTTP

TEST_F(WebRequestTest, SuccessCarriesBodyAndCaseInsensitiveHeaders) {
  auto request = Run(WebRequest::Get(server_.Url("/hello")));
  EXPECT_EQ(request->result(), WebRequestResult::Success);
  EXPECT_EQ(request->error(), "");
  EXPECT_EQ(request->responseCode(), 200);
  EXPECT_EQ(request->text(), "hello");
  EXPECT_EQ(request->data(), std::vector<uint8_t>({'h', 'e', 'l', 'l', 'o'}));
  // Lookup ignores case, repeated headers are joined with a comma and a space in order of arrival,
  // and an absent one reads as empty.
  EXPECT_EQ(request->GetResponseHeader("x-TEST"), "yes");
  EXPECT_EQ(request->GetResponseHeader("Set-Cookie"), "a=1, b=2");
  EXPECT_EQ(request->GetResponseHeader("X-Absent"), "");
  EXPECT_FLOAT_EQ(request->downloadProgress(), 1.0f);
}

TEST_F(WebRequestTest, StatusFromFourHundredIsAProtocolErrorThatKeepsTheBody) {
  auto request = Run(WebRequest::Get(server_.Url("/missing")));
  EXPECT_EQ(request->result(), WebRequestResult::ProtocolError);
  EXPECT_EQ(request->responseCode(), 404);
  // The error text is the status line, with the server's own reason phrase.
  EXPECT_EQ(request->error(), "HTTP/1.1 404 Not Found");
  EXPECT_EQ(request->text(), "no such page");
}

struct FailureCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  // A function, because the server's port is known only once the fixture exists, after the table
  // of cases was built.
  std::function<std::string(const TestHttpServer&)> url;
  int timeout;
  const char* error;
};

class WebRequestFailure : public WebRequestTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(WebRequestFailure, EndsAsAConnectionError) {
  const FailureCase& c = GetParam();
  auto request = WebRequest::Get(c.url(server_));
  request->SetTimeout(c.timeout);
  Run(request);
  EXPECT_EQ(request->result(), WebRequestResult::ConnectionError);
  EXPECT_EQ(request->error(), c.error);
  EXPECT_EQ(request->text(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WebRequestFailure,
    ::testing::Values(
        FailureCase{"Refused",
                    [](const TestHttpServer&) { return "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/"; },
                    0, "Cannot connect to destination host"},
        FailureCase{"Timeout", [](const TestHttpServer& s) { return s.Url("/never"); }, 1, "Request timeout"},
        // A server must not make the client read a local file.
        FailureCase{"RedirectToFile", [](const TestHttpServer& s) { return s.Url("/to-file"); }, 0,
                    "Unsupported Protocol"},
        FailureCase{"OtherScheme", [](const TestHttpServer&) { return std::string("ftp://127.0.0.1/x"); }, 0,
                    "Unsupported Protocol"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebRequestTest, RedirectToAnotherHttpPathIsFollowed) {
  auto request = Run(WebRequest::Get(server_.Url("/to-hello")));
  EXPECT_EQ(request->result(), WebRequestResult::Success);
  EXPECT_EQ(request->responseCode(), 200);
  EXPECT_EQ(request->text(), "hello");
  EXPECT_EQ(request->GetResponseHeader("Location"), "");  // the headers of the last answer only
  // Two logged requests, /to-hello and then /hello, show that the redirect went back to the
  // server.
  ASSERT_EQ(server_.Seen().size(), 2u);
  EXPECT_EQ(server_.Seen()[1].target, "/hello");
}

TEST_F(WebRequestTest, LargeBodyArrivesWhole) {
  auto request = Run(WebRequest::Get(server_.Url("/big")));
  ASSERT_EQ(request->result(), WebRequestResult::Success);
  ASSERT_EQ(request->downloadedBytes(), 8u << 20);
  // Not EXPECT_EQ, which would print both 8 MiB strings on a mismatch.
  EXPECT_TRUE(request->text() == BigBody());
}

TEST_F(WebRequestTest, RequestsFinishInCompletionOrder) {
  auto* host = engine_.CreateGameObject("host")->AddComponent<Host>();
  std::vector<std::string> order;
  // This request is sent first, but its answer waits for the signal, so the second must finish
  // while the first is open. If requests ran one after another, the first wait would time out.
  host->StartCoroutine(SendAndRecord(WebRequest::Get(server_.Url("/late")), "first", &order));
  host->StartCoroutine(SendAndRecord(WebRequest::Get(server_.Url("/hello")), "second", &order));
  ASSERT_TRUE(StepUntil([&] { return order.size() == 1; }));
  EXPECT_EQ(order, std::vector<std::string>({"second:hello"}));
  server_.Signal("release-late");
  ASSERT_TRUE(StepUntil([&] { return order.size() == 2; }));
  EXPECT_EQ(order, std::vector<std::string>({"second:hello", "first:late"}));
}

TEST_F(WebRequestTest, MethodBodyAndHeadersArrive) {
  // The length of 6 keeps the NUL; without it the string would end after the first letter.
  const std::string binary("a\0b\r\nc", 6);
  struct Case {
    const char* method;
    std::string body;
    const char* content_type;  // as the server should see it
  };
  for (const Case& c : {Case{"POST", "x=1&y=2", "text/plain"}, Case{"PUT", binary, "application/octet-stream"},
                        Case{"DELETE", "", nullptr}}) {
    SCOPED_TRACE(c.method);
    auto request = WebRequest::Create(server_.Url("/echo"), c.method);
    request->SetRequestHeader("X-Custom", "value 1");
    // Only POST sets its own type. PUT sends a body without one and should arrive with the
    // octet-stream default.
    if (c.content_type && std::string(c.content_type) == "text/plain")
      request->SetRequestHeader("content-type", "text/plain");
    if (!c.body.empty()) request->SetUploadData(c.body);
    Run(request);
    EXPECT_EQ(request->result(), WebRequestResult::Success);
    EXPECT_EQ(request->text(), c.body);
    // The last entry belongs to this round, as Run has waited for its answer. It is a copy, so
    // operator[] can be used on its headers.
    HttpRequestSeen seen = server_.Seen().back();
    EXPECT_EQ(seen.method, c.method);
    EXPECT_EQ(seen.body, c.body);
    EXPECT_EQ(seen.headers["x-custom"], "value 1");
    if (c.content_type) {
      EXPECT_EQ(seen.headers["content-type"], c.content_type);
    }
  }
}

TEST_F(WebRequestTest, MisuseThrows) {
  auto request = WebRequest::Get(server_.Url("/hello"));
  // A line break in the value would start a header line of its own, so it is refused when set,
  // before anything is sent.
  EXPECT_THROW(request->SetRequestHeader("X-Bad", "a\r\nInjected: yes"), std::invalid_argument);
  EXPECT_THROW(request->SetRequestHeader("Bad Name", "a"), std::invalid_argument);
  EXPECT_THROW(request->SetRequestHeader("Content-Length", "5"), std::invalid_argument);
  EXPECT_THROW(request->SetMethod("GET /x HTTP/1.1\r\n"), std::invalid_argument);
  Run(request);
  // From here the arguments are fine but the state is wrong: a sent request can be neither changed
  // nor sent again.
  EXPECT_THROW(request->SetUrl("http://127.0.0.1/"), std::logic_error);
  EXPECT_THROW(request->SendWebRequest(), std::logic_error);
  request->Dispose();
  EXPECT_THROW(request->SendWebRequest(), std::logic_error);
}

TEST_F(WebRequestTest, DisposeReleasesTheResponse) {
  auto request = Run(WebRequest::Get(server_.Url("/hello")));
  request->Dispose();
  request->Dispose();  // repeatable
  EXPECT_TRUE(request->isDisposed());
  EXPECT_EQ(request->text(), "");
  EXPECT_TRUE(request->data().empty());
  EXPECT_TRUE(request->GetResponseHeaders().empty());
  EXPECT_EQ(request->result(), WebRequestResult::Success);  // how it ended stays readable
}

TEST_F(WebRequestTest, DisposeOrDestroyInFlightAbortsSafely) {
  auto request = WebRequest::Get(server_.Url("/never"));
  auto operation = request->SendWebRequest();
  // Waits until the server has the request, so Dispose meets a transfer that is under way and that
  // /never will not finish.
  ASSERT_TRUE(StepUntil([&] { return !server_.Seen().empty(); }));
  request->Dispose();
  EXPECT_TRUE(request->isDone());
  EXPECT_EQ(request->result(), WebRequestResult::ConnectionError);
  EXPECT_EQ(request->error(), "Request aborted");
  // Dispose ends the request at once; the operation is checked after one more frame.
  engine_.Step(0.1f);
  EXPECT_TRUE(operation->isDone());

  {  // dropped while curl holds the connection: the transfer goes with it
    auto dropped = WebRequest::Get(server_.Url("/never"));
    auto dropped_operation = dropped->SendWebRequest();
    ASSERT_TRUE(StepUntil([&] { return server_.Seen().size() == 2; }));
  }
  auto after = Run(WebRequest::Get(server_.Url("/hello")));
  EXPECT_EQ(after->text(), "hello");
}

// ---- local files and the package

TEST_F(WebRequestTest, LocalFileIsServedInTheNextFrame) {
  std::ofstream(folder_ / "a b.txt", std::ios::binary) << "local";
  // The %20 must be decoded to a space for the file to be found.
  auto request = WebRequest::Get("file://" + (folder_ / "a%20b.txt").string());
  auto operation = request->SendWebRequest();
  EXPECT_FALSE(request->isDone());  // never within the send
  engine_.Step(0.1f);
  ASSERT_TRUE(request->isDone());
  EXPECT_TRUE(operation->isDone());
  EXPECT_EQ(request->result(), WebRequestResult::Success);
  EXPECT_EQ(request->responseCode(), 200);
  EXPECT_EQ(request->text(), "local");
}

TEST_F(WebRequestTest, LocalAndPackageAddresses) {
  const fs::path package = folder_ / "base.apk";
  WriteZip(package, {{"assets/config.json", "{\"main_version\":3}"}, {"assets/dir/", ""}});
  std::ofstream(folder_ / "plain.txt", std::ios::binary) << "plain";
  const std::string jar = "jar:file://" + package.string() + "!/";
  struct Case {
    std::string url;
    WebRequestResult result;
    std::string body_or_error;
  };
  const auto ok = WebRequestResult::Success;
  const auto bad = WebRequestResult::ConnectionError;
  // A missing file, a folder and an absent entry fail alike. Entry names are matched as written,
  // so a path with .. fails even though it would resolve to an existing entry. Only an address
  // without the !/ separator is malformed.
  for (const Case& c : {
           Case{"file://" + (folder_ / "plain.txt").string(), ok, "plain"},
           Case{"file://localhost" + (folder_ / "plain.txt").string(), ok, "plain"},
           Case{jar + "assets/config.json", ok, "{\"main_version\":3}"},
           Case{"file://" + (folder_ / "absent.txt").string(), bad, "Cannot connect to destination host"},
           Case{"file://" + folder_.string(), bad, "Cannot connect to destination host"},
           Case{jar + "assets/absent.json", bad, "Cannot connect to destination host"},
           Case{jar + "assets/dir/", bad, "Cannot connect to destination host"},
           Case{jar + "assets/../assets/config.json", bad, "Cannot connect to destination host"},
           Case{"jar:file://" + (folder_ / "absent.apk").string() + "!/assets/config.json", bad,
                "Cannot connect to destination host"},
           Case{"jar:file://" + package.string() + "/assets/config.json", bad, "Malformed URL"},
       }) {
    SCOPED_TRACE(c.url);
    auto request = Run(WebRequest::Get(c.url));
    EXPECT_EQ(request->result(), c.result);
    if (c.result == ok) {
      EXPECT_EQ(request->responseCode(), 200);
      EXPECT_EQ(request->text(), c.body_or_error);
    } else {
      // Unlike an HTTP 404, a failed local read leaves the code at 0.
      EXPECT_EQ(request->responseCode(), 0);
      EXPECT_EQ(request->error(), c.body_or_error);
    }
  }
}

TEST_F(WebRequestTest, PackageRewrittenBetweenRequestsIsReadAfresh) {
  const fs::path package = folder_ / "base.apk";
  const std::string url = "jar:file://" + package.string() + "!/assets/v.txt";
  WriteZip(package, {{"assets/v.txt", "one"}});
  EXPECT_EQ(Run(WebRequest::Get(url))->text(), "one");
  // Replaces the package under the same path; an archive or directory kept from the first request
  // would not yield the new text.
  WriteZip(package, {{"assets/v.txt", "second"}, {"assets/w.txt", "w"}});
  EXPECT_EQ(Run(WebRequest::Get(url))->text(), "second");
}

TEST_F(WebRequestTest, DamagedPackageEntryIsADataProcessingError) {
  const fs::path package = folder_ / "base.apk";
  // Stored uncompressed, so the text appears literally in the file and can be found and altered.
  WriteZip(package, {{"assets/a.txt", "PAYLOAD-PAYLOAD-PAYLOAD", true}});
  std::string bytes = ReadFile(package);
  size_t at = bytes.find("PAYLOAD-PAYLOAD-PAYLOAD");
  ASSERT_NE(at, std::string::npos);
  // Only the data changes; the CRC-32 recorded in the zip still belongs to the old text, so
  // reading detects a mismatch.
  bytes[at] = 'X';
  std::ofstream(package, std::ios::binary | std::ios::trunc) << bytes;

  EXPECT_THROW(engine::PackageArchive(package).Read("assets/a.txt"), std::runtime_error);
  auto request = Run(WebRequest::Get("jar:file://" + package.string() + "!/assets/a.txt"));
  EXPECT_EQ(request->result(), WebRequestResult::DataProcessingError);
  EXPECT_EQ(request->text(), "");
}

TEST_F(WebRequestTest, PackageArchiveListsStatsAndReads) {
  const fs::path package = folder_ / "base.apk";
  WriteZip(package, {{"assets/b.txt", "bee"}, {"assets/sub/", ""}, {"assets/sub/c.txt", "sea!"}, {"other.txt", "o"}});
  engine::PackageArchive archive(package);
  // Files in subfolders are listed too, but folder entries are left out.
  EXPECT_EQ(archive.List("assets/"), std::vector<std::string>({"assets/b.txt", "assets/sub/c.txt"}));
  auto stat = archive.Stat("assets/sub/c.txt");
  ASSERT_TRUE(stat);
  EXPECT_EQ(stat->size, 4u);
  EXPECT_FALSE(stat->is_folder);
  EXPECT_TRUE(archive.Stat("assets/sub/")->is_folder);
  // Stat reports folder entries, whereas Contains answers true for files only.
  EXPECT_FALSE(archive.Contains("assets/sub/"));
  EXPECT_FALSE(archive.Stat("/assets/b.txt"));
  EXPECT_EQ(archive.Read("other.txt"), std::vector<uint8_t>({'o'}));
  // An absent entry gives an empty result; only damage throws.
  EXPECT_FALSE(archive.Read("assets/none.txt"));
  EXPECT_EQ(engine::PackageArchive::TryOpen(folder_ / "none.apk"), nullptr);
  std::ofstream(folder_ / "junk.apk") << "not a zip";
  EXPECT_THROW(engine::PackageArchive(folder_ / "junk.apk"), std::runtime_error);
}

}  // namespace
