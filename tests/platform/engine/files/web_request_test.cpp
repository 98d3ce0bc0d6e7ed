/*
 * Sends web requests to a local HTTP server, a TLS server, plain files and zip packages, and
 * checks how each ends. Run sends a request and steps engine_ until its operation is done, because
 * completion is delivered in engine frames and not inside the send. On the server side, Route
 * picks the reply from the path. Failed exchanges show up in result() and error(), while misuse of
 * a request throws. Limits and headers are set before the send, since a sent request refuses
 * changes to its address and limits.
 */
#include "platform/engine/files/web_request.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/files/package_archive.h"
#include "platform/engine/objects/engine.h"
#include "support/http_server.h"
#include "support/test_certificates.h"

namespace fs = std::filesystem;
using engine::WebRequest;
using engine::WebRequestResult;
using test_support::HttpReply;
using test_support::HttpRequestSeen;
using test_support::HttpServer;
using test_support::PatternBody;

namespace {

// ---- test helpers

struct ZipEntry {
  std::string name;
  std::string content;
  bool stored = false;  // uncompressed
};

// The assertions in here return from this helper alone, so a failure is recorded but the calling
// test goes on.
void WriteZip(const fs::path& path, const std::vector<ZipEntry>& entries) {
  int error = 0;
  // ZIP_TRUNCATE drops the archive already at this path, which lets a test rewrite a package by
  // calling the helper again.
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  ASSERT_NE(archive, nullptr);
  for (const auto& e : entries) {
    // The last argument 0 leaves the buffer owned by the caller. libzip reads it no earlier than
    // zip_close, so `entries` must stay alive until then.
    zip_source_t* source = zip_source_buffer(archive, e.content.data(), e.content.size(), 0);
    zip_int64_t index = zip_file_add(archive, e.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    ASSERT_GE(index, 0);
    // A stored entry keeps its bytes readable in the archive, which the damaged-entry test relies
    // on to find and change them.
    if (e.stored) zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
  }
  // Nothing is written to disk before this call, so errors in compressing or writing the entries
  // surface here.
  ASSERT_EQ(zip_close(archive), 0);
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// 8u << 20 is 8388608 bytes, so a limit of 8 MiB fits this body exactly and 1 MiB does not.
std::string BigBody() { return PatternBody(8u << 20); }

// `server` is used by /late alone. The TLS server passes nullptr, so /late must not be requested
// from it.
HttpReply Route(HttpServer* server, const HttpRequestSeen& request) {
  const std::string& path = request.target;
  // The two cookie headers differ in case on purpose: the client has to treat them as one name and
  // join their values.
  if (path == "/hello") return {200, "OK", {{"X-Test", "yes"}, {"Set-Cookie", "a=1"}, {"set-cookie", "b=2"}}, "hello"};
  if (path == "/missing") return {404, "Not Found", {}, "no such page"};
  if (path == "/never") {
    HttpReply reply;
    // A held reply leaves the client waiting, which the timeout and abort tests need.
    reply.hold = true;
    return reply;
  }
  if (path == "/to-file") return {302, "Found", {{"Location", "file:///etc/hostname"}}, ""};
  if (path == "/to-hello") return {302, "Found", {{"Location", "/hello"}}, ""};
  if (path == "/big") {
    // Built on the first request and reused, so later ones pay just for the copy into the reply.
    static const std::string big = BigBody();
    return {200, "OK", {}, big};
  }
  if (path == "/big-unframed") {
    HttpReply reply{200, "OK", {}, BigBody()};
    // Without a length the client cannot tell the size in advance and has to count the bytes as
    // they come.
    reply.send_length = false;
    return reply;
  }
  if (path == "/late") {
    // The reply waits for the test's signal, so the order of completion does not depend on timing.
    server->WaitFor("release-late");
    return {200, "OK", {}, "late"};
  }
  if (path == "/echo") return {200, "OK", {}, request.body};
  return {500, "Internal Server Error", {}, ""};
}

// Records the order in which awaited requests finish.
class Host : public engine::Component {};

// The request and the name are taken by value, so they live in the coroutine's frame across the
// co_await. `order` is a plain pointer and must outlive the coroutine.
engine::Task SendAndRecord(std::shared_ptr<WebRequest> request, std::string name,
                           std::vector<std::string>* order) {
  co_await request->SendWebRequest();
  order->push_back(name + ":" + request->text());
}

class WebRequestTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder_ = fs::temp_directory_path() /
              ("gh-web-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  void TearDown() override { fs::remove_all(folder_); }

  // Steps 1/60 s frames until `done` holds; false when it still does not after a generous
  // wall-clock bound.
  bool StepUntil(const std::function<bool()>& done) {
    return test_support::StepUntil([this] { engine_.Step(1.0f / 60.0f); }, done);
  }
  // Sends and steps until the operation is done.
  std::shared_ptr<WebRequest> Run(std::shared_ptr<WebRequest> request) {
    auto operation = request->SendWebRequest();
    // Even a request that fails at once must not be done within the send. Callers can rely on
    // completion coming in a later frame.
    EXPECT_FALSE(operation->isDone());
    EXPECT_TRUE(StepUntil([&] { return operation->isDone(); })) << request->url();
    EXPECT_TRUE(request->isDone());
    return request;
  }

  engine::Engine engine_;
  // The handler takes the address of server_ when a request arrives, by which time the member is
  // constructed. Route needs it for the signal that /late waits for.
  HttpServer server_{[this](const HttpRequestSeen& r) { return Route(&server_, r); }};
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
  EXPECT_EQ(request->GetResponseHeader("x-TEST"), "yes");
  // Repeated headers are joined with a comma and a space, in the order they arrived.
  EXPECT_EQ(request->GetResponseHeader("Set-Cookie"), "a=1, b=2");
  // An absent header reads as an empty string and is not an error.
  EXPECT_EQ(request->GetResponseHeader("X-Absent"), "");
  EXPECT_FLOAT_EQ(request->downloadProgress(), 1.0f);
}

TEST_F(WebRequestTest, StatusFromFourHundredIsAProtocolErrorThatKeepsTheBody) {
  auto request = Run(WebRequest::Get(server_.Url("/missing")));
  EXPECT_EQ(request->result(), WebRequestResult::ProtocolError);
  EXPECT_EQ(request->responseCode(), 404);
  // For a status of 400 or more the error is the status line of the answer, in contrast to the
  // fixed texts used when no answer came.
  EXPECT_EQ(request->error(), "HTTP/1.1 404 Not Found");
  EXPECT_EQ(request->text(), "no such page");
}

struct FailureCase {
  const char* name;
  // gtest builds the parameters before any fixture exists, so the address is worked out from the
  // running server inside the test.
  std::function<std::string(const HttpServer&)> url;
  // Passed to SetTimeout; 0 sets no bound on the whole exchange.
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

// Two cases fail on the network: a port nobody listens on, and a reply that does not come within
// one second. The other two fail on the scheme, once through a redirect and once in the address
// itself, and must give the same error.
INSTANTIATE_TEST_SUITE_P(
    Cases, WebRequestFailure,
    ::testing::Values(
        FailureCase{"Refused",
                    [](const HttpServer&) { return "http://127.0.0.1:" + std::to_string(HttpServer::ClosedPort()) + "/"; },
                    0, "Cannot connect to destination host"},
        FailureCase{"Timeout", [](const HttpServer& s) { return s.Url("/never"); }, 1, "Request timeout"},
        // A server must not make the client read a local file.
        FailureCase{"RedirectToFile", [](const HttpServer& s) { return s.Url("/to-file"); }, 0,
                    "Unsupported Protocol"},
        FailureCase{"OtherScheme", [](const HttpServer&) { return std::string("ftp://127.0.0.1/x"); }, 0,
                    "Unsupported Protocol"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- HTTPS

// A TLS server whose certificate comes from a test CA. The host trusts that CA only when
// SSL_CERT_FILE names it (set for each case, restored afterwards).
class SecureRequestTest : public WebRequestTest {
 protected:
  void SetUp() override {
    WebRequestTest::SetUp();
    const char* was = std::getenv("SSL_CERT_FILE");
    // The value is copied because a later setenv may invalidate the pointer. nullopt records that
    // the variable was unset, so TearDown unsets it again and does not leave it defined.
    saved_ = was ? std::optional<std::string>(was) : std::nullopt;
    ca_.WriteCertificate(folder_ / "ca.pem");
    secure_ = std::make_unique<HttpServer>([](const HttpRequestSeen& r) { return Route(nullptr, r); },
                                           ca_.Issue(folder_, "server", {"IP:127.0.0.1"}));
  }
  void TearDown() override {
    // The server goes first, since the base TearDown deletes the folder its certificate was issued
    // into.
    secure_.reset();
    if (saved_) ::setenv("SSL_CERT_FILE", saved_->c_str(), 1);
    else ::unsetenv("SSL_CERT_FILE");
    WebRequestTest::TearDown();
  }
  test_support::TestCa ca_{"gamehost test CA"};
  std::unique_ptr<HttpServer> secure_;
  std::optional<std::string> saved_;
};

TEST_F(SecureRequestTest, TheTestCaIsTrustedOnlyWhereSslCertFileNamesIt) {
  ::setenv("SSL_CERT_FILE", (folder_ / "ca.pem").c_str(), 1);
  // The three requests run in one process with different settings of the variable, so its value
  // must be looked up anew and not remembered from the first request.
  auto trusted = Run(WebRequest::Get(secure_->Url("/hello")));
  EXPECT_EQ(trusted->result(), WebRequestResult::Success) << trusted->error();
  EXPECT_EQ(trusted->text(), "hello");

  ::unsetenv("SSL_CERT_FILE");  // the system's bundle only
  auto system = Run(WebRequest::Get(secure_->Url("/hello")));
  EXPECT_EQ(system->result(), WebRequestResult::ConnectionError);
  // rfind with position 0 matches just at the start, so this checks the prefix and leaves the rest
  // of the text open.
  EXPECT_EQ(system->error().rfind("SSL CA certificate error: ", 0), 0u) << system->error();

  ::setenv("SSL_CERT_FILE", (folder_ / "absent.pem").c_str(), 1);
  auto absent = Run(WebRequest::Get(secure_->Url("/hello")));
  EXPECT_EQ(absent->result(), WebRequestResult::ConnectionError);
  EXPECT_NE(absent->error().find("absent.pem"), std::string::npos) << absent->error();
  EXPECT_EQ(secure_->Seen().size(), 1u);  // only the trusted request got through
}

TEST_F(WebRequestTest, RedirectToAnotherHttpPathIsFollowed) {
  auto request = Run(WebRequest::Get(server_.Url("/to-hello")));
  EXPECT_EQ(request->result(), WebRequestResult::Success);
  EXPECT_EQ(request->responseCode(), 200);
  EXPECT_EQ(request->text(), "hello");
  EXPECT_EQ(request->GetResponseHeader("Location"), "");  // the headers of the last answer only
  // The server sees both hops: /to-hello first, then the /hello it points to.
  ASSERT_EQ(server_.Seen().size(), 2u);
  EXPECT_EQ(server_.Seen()[1].target, "/hello");
}

TEST_F(WebRequestTest, LargeBodyArrivesWhole) {
  auto request = Run(WebRequest::Get(server_.Url("/big")));
  ASSERT_EQ(request->result(), WebRequestResult::Success);
  ASSERT_EQ(request->downloadedBytes(), 8u << 20);
  // A plain EXPECT_TRUE keeps a mismatch from printing two bodies of 8 MiB each.
  EXPECT_TRUE(request->text() == BigBody());
}

TEST_F(WebRequestTest, ABodyOverTheSizeLimitFailsAndIsLetGo) {
  std::ofstream(folder_ / "big.bin", std::ios::binary) << BigBody();
  const std::string file = "file://" + (folder_ / "big.bin").string();
  const uint64_t mib = uint64_t{1} << 20;
  struct Case {
    std::string url;
    std::string method;
    uint64_t limit;
    bool fits;
  };
  const Case cases[] = {
      {server_.Url("/big"), "GET", mib, false},            // told by the Content-Length
      {server_.Url("/big-unframed"), "GET", mib, false},   // found as the bytes arrive
      {file, "GET", mib, false},
      {server_.Url("/big"), "GET", 8 * mib, true},         // exactly the limit
      {server_.Url("/big-unframed"), "GET", 8 * mib, true},
      {server_.Url("/big"), "GET", 0, true},               // no limit
      {server_.Url("/big"), "HEAD", mib, true},            // a length without a body
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method + " " + c.url + " limit " + std::to_string(c.limit));
    auto request = WebRequest::Create(c.url, c.method);
    request->SetMaxBodySize(c.limit);
    Run(request);
    if (c.fits) {
      EXPECT_EQ(request->result(), WebRequestResult::Success);
      // HEAD announces 8 MiB against a limit of 1 MiB, yet it succeeds with 0 bytes: the limit
      // applies to a body that is received and not to an announced length alone.
      EXPECT_EQ(request->downloadedBytes(), c.method == "HEAD" ? 0u : 8 * mib);
    } else {
      EXPECT_EQ(request->result(), WebRequestResult::DataProcessingError);
      // Each failing case uses the 1 MiB limit, which is the 1048576 in the text.
      EXPECT_EQ(request->error(), "Response body exceeds the limit of 1048576 bytes");
      EXPECT_EQ(request->downloadedBytes(), 0u);
      // Zero capacity shows that the buffer was released and not merely cleared.
      EXPECT_EQ(request->data().capacity(), 0u);
    }
  }
  auto request = WebRequest::Get(server_.Url("/hello"));
  EXPECT_EQ(request->maxBodySize(), WebRequest::kDefaultMaxBodySize);
  EXPECT_EQ(request->stallTimeout(), WebRequest::kDefaultStallTimeout);
  request->SendWebRequest();
  // The limits are fixed once the request is sent. Changing them later throws, even while the
  // exchange is still under way.
  EXPECT_THROW(request->SetMaxBodySize(1), std::logic_error);
  EXPECT_THROW(request->SetStallTimeout(1), std::logic_error);
}

TEST_F(WebRequestTest, AnExchangeWithNoByteMovingForTheStallTimeoutEnds) {
  auto request = WebRequest::Get(server_.Url("/never"));
  // The bound is one second without a byte moving. The overall timeout stays 0, so nothing else
  // can end this request.
  request->SetStallTimeout(1);
  ASSERT_EQ(request->timeout(), 0);  // no bound on the whole exchange
  Run(request);
  EXPECT_EQ(request->result(), WebRequestResult::ConnectionError);
  EXPECT_EQ(request->error(), "Request timeout");
}

TEST_F(WebRequestTest, RequestsFinishInCompletionOrder) {
  // The coroutines are started on a component, so the test needs an object in the engine to carry
  // one.
  auto* host = engine_.CreateGameObject("host")->AddComponent<Host>();
  std::vector<std::string> order;
  host->StartCoroutine(SendAndRecord(WebRequest::Get(server_.Url("/late")), "first", &order));
  host->StartCoroutine(SendAndRecord(WebRequest::Get(server_.Url("/hello")), "second", &order));
  // /late is still held by the server here, so the request sent second is the one that can finish.
  ASSERT_TRUE(StepUntil([&] { return order.size() == 1; }));
  EXPECT_EQ(order, std::vector<std::string>({"second:hello"}));
  server_.Signal("release-late");
  ASSERT_TRUE(StepUntil([&] { return order.size() == 2; }));
  EXPECT_EQ(order, std::vector<std::string>({"second:hello", "first:late"}));
}

TEST_F(WebRequestTest, MethodBodyAndHeadersArrive) {
  // The explicit length keeps all six bytes, including the zero and the line break, so a body
  // handled as text would come back changed.
  const std::string binary("a\0b\r\nc", 6);
  struct Case {
    const char* method;
    std::string body;
    const char* content_type;  // as the server should see it
  };
  // PUT sets no content type and must get application/octet-stream by default. DELETE sends no
  // body, and its null content type skips that check.
  for (const Case& c : {Case{"POST", "x=1&y=2", "text/plain"}, Case{"PUT", binary, "application/octet-stream"},
                        Case{"DELETE", "", nullptr}}) {
    SCOPED_TRACE(c.method);
    auto request = WebRequest::Create(server_.Url("/echo"), c.method);
    request->SetRequestHeader("X-Custom", "value 1");
    // The name is given in lower case and must still take the place of the default type.
    if (c.content_type && std::string(c.content_type) == "text/plain")
      request->SetRequestHeader("content-type", "text/plain");
    if (!c.body.empty()) request->SetUploadData(c.body);
    Run(request);
    EXPECT_EQ(request->result(), WebRequestResult::Success);
    EXPECT_EQ(request->text(), c.body);
    // Run has waited for the reply, so the last request the server saw is the one from this round.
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
  // A line break in a value would end the header and start another one. The next checks refuse a
  // name with a space, a Content-Length set by hand, and a method that carries its own request
  // line.
  EXPECT_THROW(request->SetRequestHeader("X-Bad", "a\r\nInjected: yes"), std::invalid_argument);
  EXPECT_THROW(request->SetRequestHeader("Bad Name", "a"), std::invalid_argument);
  EXPECT_THROW(request->SetRequestHeader("Content-Length", "5"), std::invalid_argument);
  EXPECT_THROW(request->SetMethod("GET /x HTTP/1.1\r\n"), std::invalid_argument);
  // The refused calls above leave the request usable, and it can still be sent.
  Run(request);
  EXPECT_THROW(request->SetUrl("http://127.0.0.1/"), std::logic_error);
  // A request is sent once. A second send throws after completion, and again after Dispose.
  EXPECT_THROW(request->SendWebRequest(), std::logic_error);
  request->Dispose();
  EXPECT_THROW(request->SendWebRequest(), std::logic_error);
}

TEST_F(WebRequestTest, DisposeReleasesTheResponse) {
  auto request = Run(WebRequest::Get(server_.Url("/hello")));
  // Disposing a finished request frees its body and headers but does not turn its result into an
  // abort, as it does for one in flight.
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
  // Waiting until the server has seen the request makes sure the abort hits a transfer in
  // progress.
  ASSERT_TRUE(StepUntil([&] { return !server_.Seen().empty(); }));
  request->Dispose();
  // Dispose completes the request at once, without a frame in between.
  EXPECT_TRUE(request->isDone());
  EXPECT_EQ(request->result(), WebRequestResult::ConnectionError);
  EXPECT_EQ(request->error(), "Request aborted");
  // A further frame must cope with the aborted transfer and leave the operation done.
  engine_.Step(0.1f);
  EXPECT_TRUE(operation->isDone());

  {  // dropped while curl holds the connection: the transfer goes with it
    auto dropped = WebRequest::Get(server_.Url("/never"));
    auto dropped_operation = dropped->SendWebRequest();
    // The count includes the first /never request, so 2 means that this one has arrived as well.
    ASSERT_TRUE(StepUntil([&] { return server_.Seen().size() == 2; }));
  }
  // A new request after both aborts shows that transfers still work.
  auto after = Run(WebRequest::Get(server_.Url("/hello")));
  EXPECT_EQ(after->text(), "hello");
}

// ---- local files and the package

TEST_F(WebRequestTest, LocalFileIsServedInTheNextFrame) {
  std::ofstream(folder_ / "a b.txt", std::ios::binary) << "local";
  // %20 in the address stands for the space in the file's name, so the path has to be decoded
  // before the file is opened.
  auto request = WebRequest::Get("file://" + (folder_ / "a%20b.txt").string());
  auto operation = request->SendWebRequest();
  EXPECT_FALSE(request->isDone());  // never within the send
  // One frame is enough here, while the HTTP tests step until the reply has come.
  engine_.Step(0.1f);
  ASSERT_TRUE(request->isDone());
  EXPECT_TRUE(operation->isDone());
  EXPECT_EQ(request->result(), WebRequestResult::Success);
  EXPECT_EQ(request->responseCode(), 200);
  EXPECT_EQ(request->text(), "local");
}

TEST_F(WebRequestTest, LocalAndPackageAddresses) {
  const fs::path package = folder_ / "base.apk";
  // A name that ends in a slash makes a folder entry, which exists in the package but cannot be
  // served as a file.
  WriteZip(package, {{"assets/config.json", "{\"main_version\":3}"}, {"assets/dir/", ""}});
  std::ofstream(folder_ / "plain.txt", std::ios::binary) << "plain";
  // "!/" separates the path of the package from the name of the entry inside it.
  const std::string jar = "jar:file://" + package.string() + "!/";
  struct Case {
    std::string url;
    WebRequestResult result;
    std::string body_or_error;
  };
  const auto ok = WebRequestResult::Success;
  const auto bad = WebRequestResult::ConnectionError;
  // Missing files, folders and missing packages share one error. The address with "..", which
  // would lead to an existing entry if it were resolved, is refused with the same text. The last
  // address has no "!/" to split it at, so it is malformed.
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
      // No answer was produced, so the code stays 0, while a served file or entry reports 200 as a
      // web server would.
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
  // The same path now holds another archive, so the reply must not come from a copy opened for the
  // first request.
  WriteZip(package, {{"assets/v.txt", "second"}, {"assets/w.txt", "w"}});
  EXPECT_EQ(Run(WebRequest::Get(url))->text(), "second");
}

TEST_F(WebRequestTest, SeveralPackagesServedInTurnEachReadTheirOwnEntries) {
  // More packages than stay open, read in turn, one of them rewritten on the way.
  std::vector<fs::path> packages;
  for (int i = 0; i < 6; ++i) {
    packages.push_back(folder_ / ("p" + std::to_string(i) + ".apk"));
    // The two names differ in case alone and have different contents, so a lookup that ignores
    // case would return the wrong text.
    WriteZip(packages.back(), {{"assets/v.txt", "v" + std::to_string(i)}, {"assets/V.txt", "upper"}});
  }
  for (int round = 0; round < 3; ++round) {
    // The new archive has no V.txt, so in this round the second request for package 1 fails and
    // its text is empty.
    if (round == 2) WriteZip(packages[1], {{"assets/v.txt", "rewritten"}});
    for (int i = 0; i < 6; ++i) {
      SCOPED_TRACE(packages[i].string());
      const std::string jar = "jar:file://" + packages[i].string() + "!/assets/";
      EXPECT_EQ(Run(WebRequest::Get(jar + "v.txt"))->text(),
                round == 2 && i == 1 ? "rewritten" : "v" + std::to_string(i));
      EXPECT_EQ(Run(WebRequest::Get(jar + "V.txt"))->text(), round == 2 && i == 1 ? "" : "upper");
    }
  }
}

TEST_F(WebRequestTest, DamagedPackageEntryIsADataProcessingError) {
  const fs::path package = folder_ / "base.apk";
  // Stored, so that the payload can be found byte for byte in the archive file.
  WriteZip(package, {{"assets/a.txt", "PAYLOAD-PAYLOAD-PAYLOAD", true}});
  std::string bytes = ReadFile(package);
  size_t at = bytes.find("PAYLOAD-PAYLOAD-PAYLOAD");
  ASSERT_NE(at, std::string::npos);
  // Changing one byte leaves the sizes right, so the checksum is what gives the damage away.
  bytes[at] = 'X';
  std::ofstream(package, std::ios::binary | std::ios::trunc) << bytes;

  EXPECT_THROW(engine::PackageArchive(package).Read("assets/a.txt"), std::runtime_error);
  auto request = Run(WebRequest::Get("jar:file://" + package.string() + "!/assets/a.txt"));
  // The entry exists but its content does not hold, hence a different result from the
  // ConnectionError given for a missing entry.
  EXPECT_EQ(request->result(), WebRequestResult::DataProcessingError);
  EXPECT_EQ(request->text(), "");
}

TEST_F(WebRequestTest, PackageArchiveListsStatsAndReads) {
  const fs::path package = folder_ / "base.apk";
  WriteZip(package, {{"assets/b.txt", "bee"}, {"assets/sub/", ""}, {"assets/sub/c.txt", "sea!"}, {"other.txt", "o"}});
  engine::PackageArchive archive(package);
  // The list holds full names, reaches into subfolders, and leaves out folder entries and names
  // outside the prefix.
  EXPECT_EQ(archive.List("assets/"), std::vector<std::string>({"assets/b.txt", "assets/sub/c.txt"}));
  auto stat = archive.Stat("assets/sub/c.txt");
  ASSERT_TRUE(stat);
  EXPECT_EQ(stat->size, 4u);
  EXPECT_FALSE(stat->is_folder);
  EXPECT_TRUE(archive.Stat("assets/sub/")->is_folder);
  // Contains is about files: it says no to a folder that Stat does find.
  EXPECT_FALSE(archive.Contains("assets/sub/"));
  // Names are matched as stored in the archive, so a leading slash finds nothing.
  EXPECT_FALSE(archive.Stat("/assets/b.txt"));
  EXPECT_EQ(archive.Read("other.txt"), std::vector<uint8_t>({'o'}));
  // A missing entry gives an empty result and not an exception, which is kept for damaged data.
  EXPECT_FALSE(archive.Read("assets/none.txt"));
  // TryOpen returns null for a package that is not there, while the constructor below throws for a
  // file that is not an archive.
  EXPECT_EQ(engine::PackageArchive::TryOpen(folder_ / "none.apk"), nullptr);
  std::ofstream(folder_ / "junk.apk") << "not a zip";
  EXPECT_THROW(engine::PackageArchive(folder_ / "junk.apk"), std::runtime_error);
}

}  // namespace
