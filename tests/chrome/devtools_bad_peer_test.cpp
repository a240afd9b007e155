// The client against endpoints that are not a working DevTools endpoint: every case must end in
// a DevToolsError with a telling text within the call's limit, never a hang or a crash.
#include <gtest/gtest.h>

#include <chrono>

#include "chrome/devtools_client.hpp"
#include "chrome/fake_devtools_server.hpp"
#include "chrome/fake_tab.hpp"
#include "chrome/local_test_server.hpp"
#include "support/temp_dir.hpp"

namespace pinemoth::chrome {
namespace {

using namespace std::chrono_literals;
using test::FakeDevToolsServer;
using test::FakeReply;
using test::LocalTestServer;
using test::TestReply;

std::string attach_error(const std::string& endpoint) {
  try {
    DevToolsClient::start(1000ms)->connect_over_cdp(endpoint);
  } catch (const DevToolsError& error) {
    return error.what();
  }
  return "no error";
}

TEST(DevToolsBadPeer, AttachingToSomethingElseFails) {
  LocalTestServer web_page;
  web_page.route("/json/version", TestReply::of(200, "text/html", "<html>a web page</html>"));
  LocalTestServer missing;
  FakeDevToolsServer elsewhere(FakeReply::never, "example.com");
  const std::string closed = "http://127.0.0.1:" + std::to_string(test::free_port());

  struct Case {
    std::string endpoint;
    std::string expected;
  } cases[] = {
      {web_page.url(""), "names no browser WebSocket address"},
      {missing.url(""), "HTTP status 404"},
      {elsewhere.endpoint(), "Refusing browser WebSocket address ws://example.com:"},
      {closed, "Cannot reach the DevTools endpoint"},
      {"127.0.0.1:9522", "Invalid DevTools endpoint: 127.0.0.1:9522"},
      {"http://127.0.0.1:95x22", "Invalid DevTools endpoint"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.endpoint);
    const std::string text = attach_error(c.endpoint);
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
  }
}

TEST(DevToolsBadPeer, FaultyRepliesEndTheCall) {
  struct Case {
    FakeReply reply;
    const char* expected;
  } cases[] = {
      {FakeReply::never, "Target.getBrowserContexts timed out"},
      {FakeReply::garbage, "malformed DevTools message"},
      {FakeReply::truncated, "was lost"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.expected);
    FakeDevToolsServer server(c.reply);
    auto client = DevToolsClient::start(1000ms);
    auto browser = client->connect_over_cdp(server.endpoint());
    const auto started = std::chrono::steady_clock::now();
    try {
      browser->contexts();
      ADD_FAILURE() << "no error";
    } catch (const DevToolsError& error) {
      EXPECT_NE(std::string(error.what()).find(c.expected), std::string::npos) << error.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
    // Later calls fail as well, and letting go of the connection is quiet.
    EXPECT_THROW(browser->contexts(), DevToolsError);
    EXPECT_NO_THROW(browser->close());
    EXPECT_NO_THROW(client->stop());
  }
}

// A peer that nests its messages a million levels deep: the reply fails the one call it answers,
// an event ends the connection; neither may bring the client down.
TEST(DevToolsBadPeer, MessagesNestedTooDeepFailTheirCallOrTheConnection) {
  const std::string deep = std::string(1'000'000, '[') + std::string(1'000'000, ']');
  test::FakeTab tab;
  tab.before = [&](const Json& command, std::vector<std::string>& out) {
    const int calls = tab.calls(command["method"]);
    if (command["method"] == "Target.getBrowserContexts" && calls == 1) {
      out.push_back(R"({"id": )" + command["id"].dump() + R"(, "result": {"defaultBrowserContextId": )" + deep + "}}");
      return true;
    }
    if (command["method"] == "Target.getTargets" && calls == 2) {
      out.push_back(R"({"method": "Target.targetInfoChanged", "params": {"targetInfo": )" + deep + "}}");
      return true;
    }
    return false;
  };
  FakeDevToolsServer server(tab.script());
  auto client = DevToolsClient::start(5000ms);
  auto browser = client->connect_over_cdp(server.endpoint());
  try {
    browser->contexts();
    ADD_FAILURE() << "no error";
  } catch (const DevToolsError& error) {
    EXPECT_NE(std::string(error.what()).find("nested more than"), std::string::npos) << error.what();
  }
  // The connection goes on: the next reply is read as usual.
  const auto context = browser->contexts().at(0);
  EXPECT_EQ(context->pages().size(), 1u);
  try {
    context->pages();
    ADD_FAILURE() << "no error";
  } catch (const DevToolsConnectionLostError& error) {
    EXPECT_NE(std::string(error.what()).find("nested more than"), std::string::npos) << error.what();
  }
  EXPECT_THROW(browser->contexts(), DevToolsConnectionLostError);
  client->stop();
}

// A response body is decoded where its message was read: escapes and base64 come out as the
// parser reads them, and a body that is no JSON string ends the connection as a malformed message.
TEST(DevToolsBadPeer, ResponseBodiesDecodedWhereTheyWereRead) {
  const std::string body = R"({"text": "caf\u00e9 \"quoted\" \\ \ud83d\ude00", "n": [1, 2]})";
  struct Case {
    std::string reply_result;  // the reply's result, as the peer writes it
    std::string expected;      // the parsed body's dump, or the start of the error
  } cases[] = {
      {R"({"base64Encoded": false, "body": )" + Json(body).dump() + "}", Json::parse(body).dump()},
      {R"({"body": "eyJhIjogWzFdfQ==", "base64Encoded": true})", R"({"a":[1]})"},
      {R"({"body" : "\u007b\"a\"\u003a2}", "base64Encoded": false})", R"({"a":2})"},
      {R"({"base64Encoded": false, "body": "{\x"})", "malformed DevTools message"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reply_result);
    test::FakeTab tab;
    tab.before = [&](const Json& command, std::vector<std::string>& out) {
      if (command["method"] == "Runtime.evaluate" && tab.calls("Runtime.evaluate") == 1) {
        for (auto& message : test::FakeTab::response("r1", "https://fake.test/graphql/query")) out.push_back(message);
        return false;
      }
      if (command["method"] != "Network.getResponseBody") return false;
      out.push_back(R"({"id": )" + command["id"].dump() + R"(, "result": )" + c.reply_result + "}");
      return true;
    };
    FakeDevToolsServer server(tab.script());
    auto client = DevToolsClient::start(5000ms);
    auto page = client->connect_over_cdp(server.endpoint())->contexts().at(0)->pages().at(0);
    std::string got;
    page->on("response", [&](Response& response) {
      try {
        got = response.json().dump();
      } catch (const DevToolsError& error) {
        got = error.what();
      }
    });
    try {
      page->evaluate("() => 1");
    } catch (const DevToolsConnectionLostError& error) {
      got += error.what();
    }
    EXPECT_NE(got.find(c.expected), std::string::npos) << got;
  }
}

}  // namespace
}  // namespace pinemoth::chrome
