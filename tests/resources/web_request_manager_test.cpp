#include "resources/web_request_manager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/engine/base/log.h"
#include "platform/engine/files/web_request.h"
#include "platform/engine/objects/engine.h"
#include "platform/lua/luart.h"
#include "resources/web_request_manager_lua.h"
#include "support/http_server.h"
#include "support/test_certificates.h"

using AppFramework::WebRequestManager;
using AppFramework::WWWManager;
using test_support::HttpReply;
using test_support::HttpRequestSeen;
using test_support::HttpServer;
using test_support::PatternBody;

namespace {

std::string BigBody() { return PatternBody(3u << 20); }

HttpReply Route(HttpServer* server, const HttpRequestSeen& request) {
  const std::string& path = request.target;
  if (path == "/hello") return {200, "OK", {{"X-Test", "yes"}}, "hello", false};
  if (path == "/missing") return {404, "Not Found", {}, "no such page", false};
  if (path == "/hold") return {200, "OK", {}, "", true};
  if (path == "/to-file") return {302, "Found", {{"Location", "file:///etc/hostname"}}, "", false};
  if (path == "/echo") return {200, "OK", {}, request.method + ":" + request.body, false};
  if (path == "/big") {
    static const std::string big = BigBody();
    return {200, "OK", {}, big, false};
  }
  if (path == "/late") {
    server->WaitFor("release-late");
    return {200, "OK", {}, "late", false};
  }
  return {500, "Internal Server Error", {}, "", false};
}

// Scripts that record each answer in the global `answers` and keep the request object in
// `kept` to look at it after the callback.
constexpr const char kRecorder[] = R"(
  answers = {}
  kept = {}
  function record(name)
    return function(r)
      answers[#answers + 1] = {
        name = name, code = r.responseCode, result = r.result, err = r.error,
        text = r.downloadHandler.text, size = r.downloadHandler.data.Length,
        header = r:GetResponseHeader("X-Test"), absent = r:GetResponseHeader("X-Absent"),
        disposed = r.isDisposed,
      }
      kept[name] = r
    end
  end
  function ask(name, request) AppFramework.WebRequestManager.Instanse:Request(request, record(name)) end
)";

class WebRequestManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AppFramework::BindWebRequestManager(lua_);
    lua_.DoString(kRecorder);
  }

  // Steps 1/60 s frames until `done` holds; false when it still does not after a generous
  // wall-clock bound.
  bool StepUntil(const std::function<bool()>& done) {
    return test_support::StepUntil([this] { engine_.Step(1.0f / 60.0f); }, done);
  }
  int Answers() { return static_cast<int>(*lua_.DoString("return #answers").at(0).AsNumber()); }
  bool WaitForAnswers(int n) {
    return StepUntil([&] { return Answers() >= n; });
  }
  luart::LuaValue Eval(const std::string& expression) { return lua_.DoString("return " + expression).at(0); }
  std::string Text(const std::string& expression) {
    luart::LuaValue v = Eval(expression);
    return v.AsString() ? *v.AsString() : "<" + std::string(v.type_name()) + ">";
  }
  double Number(const std::string& expression) { return Eval(expression).AsNumber().value_or(-999); }

  engine::Engine engine_;
  engine::GameObject* host_ = engine_.CreateGameObject("GameManager");
  WebRequestManager* manager_ = host_->AddComponent<WebRequestManager>();
  luart::LuaState lua_;
  HttpServer server_{[this](const HttpRequestSeen& r) { return Route(&server_, r); }};
};

struct OutcomeCase {
  const char* name;
  std::function<std::string(const HttpServer&)> url;
  int timeout;
  int code;
  const char* result;  // name in engine.WebRequestResult
  const char* error;   // nullptr: nil
  const char* text;
};

class WebRequestOutcome : public WebRequestManagerTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(WebRequestOutcome, CallbackSeesTheOutcomeOnceThenTheRequestIsDisposed) {
  const OutcomeCase& c = GetParam();
  lua_.DoString("local r = engine.WebRequest.Get('" + c.url(server_) + "') r.timeout = " +
                std::to_string(c.timeout) + " ask('one', r)");
  ASSERT_TRUE(WaitForAnswers(1));
  for (int i = 0; i < 3; ++i) engine_.Step(1.0f / 60.0f);
  EXPECT_EQ(Answers(), 1) << "answered once";
  EXPECT_EQ(Number("answers[1].code"), c.code);
  EXPECT_EQ(Number("answers[1].result"), Number(std::string("engine.WebRequestResult.") + c.result));
  EXPECT_EQ(Text("answers[1].err"), c.error ? c.error : "<nil>");
  EXPECT_EQ(Text("answers[1].text"), c.text);
  EXPECT_EQ(Number("answers[1].size"), std::string(c.text).size());
  EXPECT_EQ(Eval("answers[1].disposed").AsBool(), false);
  // After the callback the object is disposed: the body is gone, the outcome stays.
  EXPECT_EQ(Eval("kept.one.isDisposed").AsBool(), true);
  EXPECT_EQ(Text("kept.one.downloadHandler.text"), "");
  EXPECT_EQ(Number("kept.one.responseCode"), c.code);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WebRequestOutcome,
    ::testing::Values(
        OutcomeCase{"Success", [](const HttpServer& s) { return s.Url("/hello"); }, 0, 200, "Success", nullptr, "hello"},
        OutcomeCase{"NotFound", [](const HttpServer& s) { return s.Url("/missing"); }, 0, 404, "ProtocolError",
                    "HTTP/1.1 404 Not Found", "no such page"},
        OutcomeCase{"Refused",
                    [](const HttpServer&) {
                      return "http://127.0.0.1:" + std::to_string(HttpServer::ClosedPort()) + "/";
                    },
                    0, 0, "ConnectionError", "Cannot connect to destination host", ""},
        OutcomeCase{"Timeout", [](const HttpServer& s) { return s.Url("/hold"); }, 1, 0, "ConnectionError",
                    "Request timeout", ""},
        OutcomeCase{"RedirectToFileRefused", [](const HttpServer& s) { return s.Url("/to-file"); }, 0, 302,
                    "ConnectionError", "Unsupported Protocol", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// Secure requests: a TLS server presents one certificate per case; the host trusts the test CA
// through SSL_CERT_FILE. A refused certificate fails like any failed request: the callback
// gets the request once, with a connection error saying why.
struct SecureCase {
  const char* name;
  std::function<test_support::TlsIdentity(const test_support::TestCa& trusted, const std::filesystem::path& dir)> identity;
  const char* result;  // name in engine.WebRequestResult
  const char* error;   // the start of the error text; nullptr: nil
};

class SecureRequestOutcome : public WebRequestManagerTest, public ::testing::WithParamInterface<SecureCase> {
 protected:
  void SetUp() override {
    WebRequestManagerTest::SetUp();
    dir_ = std::filesystem::temp_directory_path() /
           ("gh-tls-" + std::to_string(::getpid()) + "-" + GetParam().name);
    std::filesystem::create_directories(dir_);
    trusted_.WriteCertificate(dir_ / "ca.pem");
    const char* was = std::getenv("SSL_CERT_FILE");
    saved_ = was ? std::optional<std::string>(was) : std::nullopt;
    ::setenv("SSL_CERT_FILE", (dir_ / "ca.pem").c_str(), 1);
  }
  void TearDown() override {
    if (saved_) ::setenv("SSL_CERT_FILE", saved_->c_str(), 1);
    else ::unsetenv("SSL_CERT_FILE");
    std::filesystem::remove_all(dir_);
  }
  test_support::TestCa trusted_{"gamehost test CA"};
  std::filesystem::path dir_;
  std::optional<std::string> saved_;
};

TEST_P(SecureRequestOutcome, TheCallbackSeesTheOutcomeOnce) {
  const SecureCase& c = GetParam();
  HttpServer secure([](const HttpRequestSeen& r) { return Route(nullptr, r); }, c.identity(trusted_, dir_));
  lua_.DoString("ask('one', engine.WebRequest.Get('" + secure.Url("/hello") + "'))");
  ASSERT_TRUE(WaitForAnswers(1));
  for (int i = 0; i < 3; ++i) engine_.Step(1.0f / 60.0f);
  EXPECT_EQ(Answers(), 1) << "answered once";
  EXPECT_EQ(Number("answers[1].result"), Number(std::string("engine.WebRequestResult.") + c.result));
  if (c.error) {
    EXPECT_EQ(Text("answers[1].err").rfind(c.error, 0), 0u) << Text("answers[1].err");
    EXPECT_EQ(Text("answers[1].text"), "");
    EXPECT_TRUE(secure.Seen().empty()) << "nothing was sent to a refused server";
  } else {
    EXPECT_EQ(Text("answers[1].err"), "<nil>");
    EXPECT_EQ(Text("answers[1].text"), "hello");
  }
  EXPECT_EQ(Eval("kept.one.isDisposed").AsBool(), true);
}

using test_support::kDay;
using test_support::TestCa;
using test_support::TlsIdentity;
namespace fs = std::filesystem;

INSTANTIATE_TEST_SUITE_P(
    Cases, SecureRequestOutcome,
    ::testing::Values(
        SecureCase{"Trusted", [](const TestCa& ca, const fs::path& d) { return ca.Issue(d, "s", {"IP:127.0.0.1"}); },
                   "Success", nullptr},
        SecureCase{"OtherCa",
                   [](const TestCa&, const fs::path& d) { return TestCa("another CA").Issue(d, "s", {"IP:127.0.0.1"}); },
                   "ConnectionError", "SSL CA certificate error: SSL certificate problem: unable to get local issuer"},
        SecureCase{"Expired",
                   [](const TestCa& ca, const fs::path& d) { return ca.Issue(d, "s", {"IP:127.0.0.1"}, -2 * kDay, -kDay); },
                   "ConnectionError", "SSL CA certificate error: SSL certificate problem: certificate has expired"},
        SecureCase{"NotYetValid",
                   [](const TestCa& ca, const fs::path& d) { return ca.Issue(d, "s", {"IP:127.0.0.1"}, kDay, 2 * kDay); },
                   "ConnectionError", "SSL CA certificate error: SSL certificate problem: certificate is not yet valid"},
        SecureCase{"OtherName",
                   [](const TestCa& ca, const fs::path& d) { return ca.Issue(d, "s", {"DNS:other.example"}); },
                   "ConnectionError",
                   "SSL CA certificate error: SSL: no alternative certificate subject name matches target host name "
                   "'127.0.0.1'"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WebRequestManagerTest, SuccessCarriesHeadersToTheScript) {
  lua_.DoString("ask('one', engine.WebRequest.Get('" + server_.Url("/hello") + "'))");
  ASSERT_TRUE(WaitForAnswers(1));
  EXPECT_EQ(Text("answers[1].header"), "yes");
  EXPECT_EQ(Text("answers[1].absent"), "<nil>");
}

TEST_F(WebRequestManagerTest, RequestTheScriptSentItselfIsAwaited) {
  lua_.DoString("local r = engine.WebRequest.Get('" + server_.Url("/hello") + R"(')
    op = r:SendWebRequest()
    same = op.webRequest == r
    ask('sent', r)
  )");
  ASSERT_TRUE(WaitForAnswers(1));
  EXPECT_EQ(Text("answers[1].text"), "hello");
  EXPECT_EQ(Eval("same and op.isDone and kept.sent.isDisposed").AsBool(), true);
  EXPECT_EQ(server_.Seen().size(), 1u) << "sent once";
}

TEST_F(WebRequestManagerTest, ScriptBuildsMethodHeadersAndBody) {
  lua_.DoString("local r = engine.WebRequest.New('" + server_.Url("/echo") + R"(', 'put')
    r:SetRequestHeader('X-Custom', 'value 1')
    r:SetUploadData('a\0b')
    built = r.method .. ' ' .. r:GetRequestHeader('x-custom')
    ask('put', r)
    ask('post', engine.WebRequest.Post(')" + server_.Url("/echo") + "', 'x=1'))");
  EXPECT_EQ(Text("built"), "PUT value 1");
  ASSERT_TRUE(WaitForAnswers(2));
  EXPECT_EQ(Number("#kept.put.downloadHandler.text"), 0) << "disposed";
  std::vector<std::string> texts = {Text("answers[1].text"), Text("answers[2].text")};
  std::sort(texts.begin(), texts.end());
  EXPECT_EQ(texts, std::vector<std::string>({std::string("POST:x=1"), std::string("PUT:a\0b", 7)}));
  bool saw_header = false;
  for (const HttpRequestSeen& e : server_.Seen())
    saw_header |= e.method == "PUT" && e.head.find("\r\nx-custom: value 1") != std::string::npos;
  EXPECT_TRUE(saw_header);
  // Misuse raises the engine's message as a Lua error.
  EXPECT_THROW(lua_.DoString("kept.put.url = 'http://127.0.0.1/'"), luart::LuaException);
}

TEST_F(WebRequestManagerTest, LargeBodyArrivesWholeAsTextAndBytes) {
  lua_.DoString("ask('big', engine.WebRequest.Get('" + server_.Url("/big") + "'))");
  ASSERT_TRUE(WaitForAnswers(1));
  EXPECT_EQ(Number("answers[1].size"), BigBody().size());
  EXPECT_TRUE(Text("answers[1].text") == BigBody());
}

TEST_F(WebRequestManagerTest, AnsweredInCompletionOrder) {
  lua_.DoString("ask('first', engine.WebRequest.Get('" + server_.Url("/late") + "'))" +
                "ask('second', engine.WebRequest.Get('" + server_.Url("/hello") + "'))");
  ASSERT_TRUE(WaitForAnswers(1));
  EXPECT_EQ(Text("answers[1].name"), "second");
  server_.Signal("release-late");
  ASSERT_TRUE(WaitForAnswers(2));
  EXPECT_EQ(Text("answers[2].name"), "first");
  EXPECT_EQ(Text("answers[2].text"), "late");
}

TEST_F(WebRequestManagerTest, ErroringCallbackStillReleasesTheRequestAndTheHandle) {
  engine::LogCapture log;
  auto fn = lua_.DoString(R"(
    calls = 0
    weak = setmetatable({}, {__mode = "k"})
    local f = function(r) calls = calls + 1 error("callback boom") end
    weak[f] = true
    return f
  )").at(0).AsFunction();
  auto request = engine::WebRequest::Get(server_.Url("/hello"));
  manager_->Request(request, fn);
  fn = {};
  ASSERT_TRUE(StepUntil([&] { return request->isDisposed(); }));
  for (int i = 0; i < 3; ++i) engine_.Step(1.0f / 60.0f);
  EXPECT_EQ(Number("calls"), 1);
  EXPECT_TRUE(log.Contains(engine::LogLevel::Exception, "callback boom"));
  lua_.DoString("collectgarbage() collectgarbage()");
  EXPECT_EQ(Eval("next(weak) == nil").AsBool(), true) << "the handle was released";
}

TEST_F(WebRequestManagerTest, ClosedStateIsNotCalledButTheRequestIsDisposed) {
  auto fn = lua_.DoString("return function() error('must not run') end").at(0).AsFunction();
  auto request = engine::WebRequest::Get(server_.Url("/hello"));
  manager_->Request(request, fn);
  lua_.Dispose();
  engine::LogCapture log;
  ASSERT_TRUE(StepUntil([&] { return request->isDisposed(); }));
  EXPECT_EQ(log.Count(engine::LogLevel::Exception), 0u);
}

TEST_F(WebRequestManagerTest, DestroyedManagerNeverAnswers) {
  EXPECT_EQ(Eval("AppFramework.WebRequestManager.Instanse == nil").AsBool(), false);
  lua_.DoString("ask('held', engine.WebRequest.Get('" + server_.Url("/hello") + "'))");
  engine::DestroyImmediate(manager_);
  EXPECT_EQ(WebRequestManager::Instanse(), nullptr);
  EXPECT_EQ(Eval("AppFramework.WebRequestManager.Instanse == nil").AsBool(), true);
  for (int i = 0; i < 20; ++i) engine_.Step(1.0f / 60.0f);
  EXPECT_EQ(Answers(), 0);
}

TEST_F(WebRequestManagerTest, NilRequestIsAScriptError) {
  EXPECT_THROW(lua_.DoString("AppFramework.WebRequestManager.Instanse:Request(nil, function() end)"),
               luart::LuaException);
  EXPECT_THROW(lua_.DoString("AppFramework.WebRequestManager.Instanse:Request(engine.WebRequest.New())"),
               luart::LuaException);
}

TEST_F(WebRequestManagerTest, WWWManagerAnswersOnceAndDisposes) {
  auto* www = host_->AddComponent<WWWManager>();
  EXPECT_EQ(WWWManager::Instanse(), www);
  auto request = engine::WebRequest::Get(server_.Url("/hello"));
  www->WWWRequest(request, lua_.DoString("return record('www')").at(0).AsFunction());
  ASSERT_TRUE(WaitForAnswers(1));
  EXPECT_EQ(Text("answers[1].text"), "hello");
  EXPECT_TRUE(request->isDisposed());
}

}  // namespace
