// The client's handling of what Chrome tells about a tab on its own: a tab that crashes or goes
// away, and responses that have arrived but not yet finished loading. A fake peer plays the tab,
// so that each event comes at a known moment.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "chrome/devtools_client.hpp"
#include "chrome/devtools_connection.hpp"
#include "chrome/fake_tab.hpp"

namespace pinemoth::chrome {
namespace {

using namespace std::chrono_literals;
using test::FakeDevToolsServer;
using test::FakeTab;
using Clock = std::chrono::steady_clock;

// The client goes back through the reference because the caller needs it longer than this call:
// each test stops it at its end. Taking the first context and its first page fits the fake's
// replies, which name one default context and one page in it.
std::shared_ptr<Page> first_tab(FakeDevToolsServer& server, std::shared_ptr<DevToolsClient>& client) {
  client = DevToolsClient::start(20s);
  return client->connect_over_cdp(server.endpoint())->contexts().at(0)->pages().at(0);
}

TEST(DevToolsTabEvents, ACrashedOrDetachedTabFailsItsPendingCallAndEveryLaterOne) {
  struct Case {
    const char* name;
    std::string event;
    const char* reason;
  } cases[] = {
      {"detached", FakeTab::browser_event("Target.detachedFromTarget", {{"sessionId", FakeTab::session}}),
       "closed or detached"},
      {"crashed", FakeTab::event("Inspector.targetCrashed", Json::object()), "renderer crashed"},
      {"crashed, told by the browser",
       FakeTab::browser_event("Target.targetCrashed",
                              {{"targetId", FakeTab::target}, {"status", "crashed"}, {"errorCode", 139}}),
       "renderer crashed"},
      {"destroyed", FakeTab::browser_event("Target.targetDestroyed", {{"targetId", FakeTab::target}}), "closed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTab tab;
    // The function never returns: the tab goes away instead.
    tab.before = [&c](const Json& command, std::vector<std::string>& out) {
      if (command["method"] != "Runtime.callFunctionOn") return false;
      out.push_back(c.event);
      return true;
    };
    FakeDevToolsServer server(tab.script());
    std::shared_ptr<DevToolsClient> client;
    auto page = first_tab(server, client);
    EXPECT_EQ(page->lost_reason(), "");

    const auto started = Clock::now();
    try {
      page->evaluate("() => new Promise(() => {})");
      ADD_FAILURE() << "no error";
    } catch (const DevToolsConnectionLostError& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
    }
    EXPECT_LT(Clock::now() - started, 5s) << "the pending call waited for its limit";

    const int sent = tab.calls("Runtime.evaluate") + tab.calls("Target.attachToTarget");
    const auto later = Clock::now();
    EXPECT_THROW(page->evaluate("() => 1"), DevToolsConnectionLostError);
    EXPECT_THROW(page->wait_for_function("() => true", 10000), DevToolsConnectionLostError);
    EXPECT_THROW(page->goto_url("https://fake.test/next"), DevToolsConnectionLostError);
    EXPECT_THROW(page->url(), DevToolsConnectionLostError);
    EXPECT_LT(Clock::now() - later, 1s);
    EXPECT_EQ(tab.calls("Runtime.evaluate") + tab.calls("Target.attachToTarget"), sent)
        << "a lost tab is neither asked again nor attached anew";
    EXPECT_NE(page->lost_reason().find(c.reason), std::string::npos) << page->lost_reason();
    client->stop();
  }
}

TEST(DevToolsTabEvents, AResponseIsHandedOnOnlyOnceItsLoadingHasFinished) {
  FakeTab tab;
  tab.before = [](const Json& command, std::vector<std::string>& out) {
    if (command["method"] == "Page.navigate") {
      // The headers arrive while the page loads; the body is still coming when the page is there.
      out.push_back(FakeTab::event("Network.responseReceived",
                                   {{"requestId", "r1"}, {"response", {{"url", "https://fake.test/graphql"}, {"status", 200}}}}));
      // Sent after the headers event, so the client has read the headers before it learns of the
      // navigation.
      out.push_back(FakeTab::reply(command, {{"frameId", FakeTab::target}, {"loaderId", "loader-1"}}));
      out.push_back(FakeTab::event("Page.lifecycleEvent",
                                   {{"frameId", FakeTab::target}, {"loaderId", "loader-1"}, {"name", "DOMContentLoaded"}}));
      return true;
    }
    // The end of loading is tied to a command that the later evaluate brings about, not the
    // navigation. It goes out ahead of that command's reply.
    if (command["method"] == "Runtime.evaluate" && command["params"]["expression"] == "globalThis") {
      out.push_back(FakeTab::event("Network.loadingFinished", {{"requestId", "r1"}}));
      return false;  // and the usual reply after it
    }
    return false;
  };
  FakeDevToolsServer server(tab.script());
  std::shared_ptr<DevToolsClient> client;
  auto page = first_tab(server, client);
  std::vector<std::string> delivered;
  page->on("response", [&](Response& response) { delivered.push_back(response.url()); });

  page->goto_url("https://fake.test/reels/");
  EXPECT_TRUE(delivered.empty()) << "handed on with its headers, before its body was there";
  page->evaluate("() => 1");
  // The finishing event carries only the id r1, so the address must come from the headers event
  // kept under the same id.
  EXPECT_EQ(delivered, std::vector<std::string>{"https://fake.test/graphql"});
  client->stop();
}

std::string numbered(const char* stem, std::size_t n) { return stem + std::to_string(n); }

Json response_received(const std::string& request_id, const std::string& url) {
  return {{"requestId", request_id}, {"response", {{"url", url}, {"status", 200}}}};
}

// A peer may start responses that never finish, or finish more of them than are delivered while a
// body is read: what is kept of them is bounded, the oldest being forgotten first.
TEST(DevToolsTabEvents, ResponsesAnnouncedWithoutEndAreForgottenOldestFirst) {
  constexpr std::size_t kept = Connection::max_responses_kept;
  const std::string long_address =
      "https://fake.test/" + std::string(Connection::max_response_bytes_kept / 2 + 1, 'a');
  struct Case {
    const char* name;
    std::vector<std::string> with_the_first_reply;  // events sent before a call's reply
    std::vector<std::string> with_the_first_body;   // events sent before the first body
    std::vector<std::string> delivered;             // the addresses handed on, in order
  };
  std::vector<Case> cases;
  {
    Case c{"more responses loading than are kept", {}, {}, {}};
    for (std::size_t n = 0; n <= kept; ++n)
      c.with_the_first_reply.push_back(FakeTab::event(
          "Network.responseReceived", response_received(numbered("r", n), numbered("https://fake.test/", n))));
    for (std::size_t n : {std::size_t{0}, std::size_t{1}, kept})
      c.with_the_first_reply.push_back(FakeTab::event("Network.loadingFinished", {{"requestId", numbered("r", n)}}));
    c.delivered = {numbered("https://fake.test/", 1), numbered("https://fake.test/", kept)};
    cases.push_back(std::move(c));
  }
  {
    Case c{"addresses loading longer than are kept", {}, {}, {}};
    for (const char* id : {"r0", "r1"})
      c.with_the_first_reply.push_back(
          FakeTab::event("Network.responseReceived", response_received(id, long_address + id)));
    for (const char* id : {"r0", "r1"})
      c.with_the_first_reply.push_back(FakeTab::event("Network.loadingFinished", {{"requestId", id}}));
    c.delivered = {long_address + "r1"};
    cases.push_back(std::move(c));
  }
  {
    Case c{"more responses finished while a body is read than are kept", {}, {}, {}};
    c.with_the_first_reply = FakeTab::response("r0", "https://fake.test/0");
    c.delivered.push_back("https://fake.test/0");
    for (std::size_t n = 1; n <= kept + 1; ++n) {
      for (auto& message : FakeTab::response(numbered("r", n), numbered("https://fake.test/", n)))
        c.with_the_first_body.push_back(std::move(message));
      if (n > 1) c.delivered.push_back(numbered("https://fake.test/", n));
    }
    cases.push_back(std::move(c));
  }
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTab tab;
    tab.before = [&](const Json& command, std::vector<std::string>& out) {
      const std::string method = command["method"];
      if (method == "Runtime.evaluate" && tab.calls(method) == 1) out = c.with_the_first_reply;
      if (method == "Network.getResponseBody" && tab.calls(method) == 1) out = c.with_the_first_body;
      return false;  // and the usual reply after them
    };
    FakeDevToolsServer server(tab.script());
    std::shared_ptr<DevToolsClient> client;
    auto page = first_tab(server, client);
    std::vector<std::string> delivered;
    page->on("response", [&](Response& response) {
      delivered.push_back(response.url());
      if (delivered.size() == 1) response.json();
    });
    page->wait_for_function("() => true", 60000);
    EXPECT_EQ(delivered.size(), c.delivered.size());
    EXPECT_TRUE(delivered == c.delivered) << "not the newest ones, in order";
    client->stop();
  }
}

// Chrome tells a dozen lifecycle events of each document, and a peer may tell any number of others:
// only those that a navigation waits for are kept.
TEST(DevToolsTabEvents, OnlyTheLifecycleEventsANavigationWaitsForAreKept) {
  const std::vector<std::string> names = {"init", "DOMContentLoaded", "made-up-1", "load", "made-up-2"};
  FakeTab tab;
  tab.before = [&](const Json& command, std::vector<std::string>& out) {
    if (command["method"] != "Runtime.evaluate") return false;
    for (const auto& name : names)
      out.push_back(FakeTab::event("Page.lifecycleEvent",
                                   {{"frameId", FakeTab::target}, {"loaderId", "loader-9"}, {"name", name}}));
    return false;
  };
  FakeDevToolsServer server(tab.script());
  auto connection = Connection::open(server.endpoint(), 20s);
  const std::string session = connection->session_for(FakeTab::target, connection->default_deadline());
  connection->call("Runtime.evaluate", {{"expression", "1"}}, session);
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    const bool awaited = name == "DOMContentLoaded" || name == "load";
    EXPECT_EQ(connection->navigation_reached(session, "loader-9", 0, name), awaited);
  }
  connection->close();
}

}  // namespace
}  // namespace pinemoth::chrome
