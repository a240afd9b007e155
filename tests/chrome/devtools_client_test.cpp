#include "chrome/devtools_client.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "chrome/chrome_test_helpers.hpp"
#include "chrome/local_test_server.hpp"
#include "support/chromium_instance.hpp"
#include "support/eventually.hpp"

namespace pinemoth::chrome {
namespace {

using namespace std::chrono_literals;
using test::ChromiumInstance;
using test::LocalTestServer;
using test::TestReply;

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// One attachment to a fresh headless Chromium, working on the first tab.
struct Attached {
  // The order of these members matters: initializers run from top to bottom and use the member
  // above, and destruction runs in reverse, so the page, browser and client pointers are released
  // before Chromium goes away.
  ChromiumInstance chromium;
  std::shared_ptr<DevToolsClient> client = DevToolsClient::start();
  std::shared_ptr<Browser> browser = client->connect_over_cdp(chromium.endpoint());
  std::shared_ptr<Page> page = browser->contexts().at(0)->pages().at(0);
};

TEST(DevToolsClient, EvaluateReturnsPlainValuesAndPassesTheArgumentAsAValue) {
  Attached attached;
  const std::string tricky = "quote ' double \" back \\ end </script> ${x} `tick`";
  struct Case {
    const char* script;
    Json argument;  // a discarded value: no argument
    Json expected;
  } cases[] = {
      {"() => 1 + 1", Json::value_t::discarded, 2},
      {"(x) => x", tricky, tricky},
      {"(x) => x.b", Json::parse(R"({"a": 1, "b": [1, "two", null]})"),
       Json::parse(R"([1, "two", null])")},
      {"() => ({z: 1, a: {y: true}})", Json::value_t::discarded, Json::parse(R"({"z": 1, "a": {"y": true}})")},
      {"() => undefined", Json::value_t::discarded, nullptr},
      {"async () => 'later'", Json::value_t::discarded, "later"},
      {"function () { return this === window; }", Json::value_t::discarded, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    // A discarded value marks "no argument" because null would itself be a valid argument to pass.
    const Json result = c.argument.is_discarded() ? attached.page->evaluate(c.script)
                                                  : attached.page->evaluate(c.script, c.argument);
    EXPECT_EQ(result, c.expected);
    EXPECT_EQ(result.dump(), c.expected.dump());  // key order as the page made it
  }
  // Kept out of the table because NaN compares unequal even to itself, so EXPECT_EQ could not
  // check it.
  EXPECT_TRUE(std::isnan(attached.page->evaluate("() => NaN").get<double>()));
}

TEST(DevToolsClient, ScriptThatThrowsIsAnErrorWithItsMessage) {
  Attached attached;
  try {
    attached.page->evaluate("() => { throw new Error('boom in the page'); }");
    FAIL() << "no error";
  } catch (const DevToolsError& error) {
    EXPECT_TRUE(contains(error.what(), "boom in the page")) << error.what();
  }
  // An exception in the script must fail that one call and leave the tab attached.
  EXPECT_EQ(attached.page->evaluate("() => 'still usable'"), "still usable");
}

TEST(DevToolsClient, GotoLoadsAndFailsWithATellingText) {
  LocalTestServer server;
  server.route("/done", TestReply::of(200, "text/html", "<title>done</title><p>x"));
  // The reply stops in the middle of the document, so the parser never reaches its end and the
  // wait for domcontentloaded has to run into its limit.
  server.route("/endless", TestReply::unfinished("<title>endless</title><p>half a docu"));
  Attached attached;

  attached.page->goto_url(server.url("/done"));
  EXPECT_EQ(attached.page->url(), server.url("/done"));
  EXPECT_EQ(attached.page->evaluate("() => document.title"), "done");

  // Nothing is meant to listen on this port, so Chrome gets an immediate refusal rather than
  // silence.
  const std::string refused = "http://127.0.0.1:" + std::to_string(test::free_port()) + "/";
  try {
    attached.page->goto_url(refused);
    FAIL() << "no error";
  } catch (const DevToolsTimeoutError& error) {
    FAIL() << "a refusal is no time-out: " << error.what();
  } catch (const DevToolsError& error) {
    EXPECT_TRUE(contains(error.what(), "ERR_CONNECTION_REFUSED")) << error.what();
  }

  const auto started = std::chrono::steady_clock::now();
  try {
    attached.page->goto_url(server.url("/endless"), "domcontentloaded", 1500);
    FAIL() << "no error";
  } catch (const DevToolsTimeoutError& error) {
    EXPECT_TRUE(contains(error.what(), "timed out after 1500 ms")) << error.what();
  }
  const auto took = std::chrono::steady_clock::now() - started;
  // The lower bound leaves 100 ms of slack under the 1500 ms limit; the upper one shows that the
  // given limit was used, not some much longer one.
  EXPECT_GE(took, 1400ms);
  EXPECT_LT(took, 5s);
}

TEST(DevToolsClient, WaitForFunctionPollsUntilTrueOrTheLimit) {
  Attached attached;
  // A fresh tab may still commit its first document; a timer set in the one before would be lost.
  attached.page->goto_url("about:blank");
  // The script returns at once and sets the flag 300 ms later. Until then window.ready is
  // undefined, which counts as false, so the wait below has to poll more than once.
  attached.page->evaluate("() => { setTimeout(() => { window.ready = 'yes'; }, 300); }");
  attached.page->wait_for_function("() => window.ready", 5000);
  EXPECT_EQ(attached.page->evaluate("() => window.ready"), "yes");

  const auto started = std::chrono::steady_clock::now();
  // Zero is falsy in JavaScript, so the condition never holds and the 500 ms limit ends the wait.
  EXPECT_THROW(attached.page->wait_for_function("() => 0", 500), DevToolsTimeoutError);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

// The fetches start 300 ms after the script runs, which gives goto_url time to return before they
// begin. /c.txt stands last in the list, and the delivery test takes its request as the sign that
// the others were sent.
const char* fetching_page = R"(<title>feed</title><script>
  setTimeout(() => { for (const p of ['/a.json', '/b.bin', '/d.json', '/c.txt']) fetch(p).then(r => r.text()); }, 300);
</script>)";

// One route per way a body can turn out: JSON with a non-ASCII letter and keys out of alphabetical
// order, JSON served as binary, plain text that does not parse, and brackets nested 100000 deep.
void serve_feed(LocalTestServer& server) {
  server.route("/feed", TestReply::of(200, "text/html", fetching_page));
  server.route("/a.json", TestReply::of(200, "application/json", R"({"z": 1, "a": "é"})"));
  server.route("/b.bin", TestReply::of(200, "application/octet-stream", "[1, 2]"));
  server.route("/c.txt", TestReply::of(200, "text/plain", "no JSON here"));
  // Far deeper than any real body: refused before a value is built.
  server.route("/d.json", TestReply::of(200, "application/json", std::string(100000, '[') + std::string(100000, ']')));
}

// A hit means that Chrome has asked for the path, not that the answer has arrived, so a caller
// interested in the body has to wait a little longer.
bool requested(const LocalTestServer& server, const std::string& path) {
  for (const auto& seen : server.requests())
    if (seen == path) return true;
  return false;
}

TEST(DevToolsClient, ResponsesAreDeliveredOnlyInsideTheClientsCalls) {
  LocalTestServer server;
  serve_feed(server);
  Attached attached;
  std::map<std::string, std::string> bodies;  // path -> parsed body or the error
  std::vector<std::thread::id> handler_threads;
  attached.page->on("response", [&](Response& response) {
    handler_threads.push_back(std::this_thread::get_id());
    const std::string path = response.url().substr(server.url("").size());
    try {
      bodies[path] = response.json().dump();
    } catch (const DevToolsError& error) {
      bodies[path] = std::string("error: ") + error.what();
    }
  });
  attached.page->goto_url(server.url("/feed"));
  const size_t after_goto = handler_threads.size();

  // The fetches run and finish while this thread makes no call; nothing may be handed over
  // meanwhile, however long it waits.
  EXPECT_TRUE(test::eventually([&] { return requested(server, "/c.txt"); }));
  std::this_thread::sleep_for(700ms);
  EXPECT_EQ(handler_threads.size(), after_goto);
  EXPECT_EQ(bodies.count("/a.json"), 0u);

  // The next calls hand them over before they return.
  EXPECT_TRUE(test::calls_until(*attached.page, [&] {
    for (const char* path : {"/a.json", "/b.bin", "/c.txt", "/d.json"})
      if (bodies.count(path) == 0) return false;
    return true;
  }));
  EXPECT_EQ(bodies["/a.json"], R"({"z":1,"a":"é"})");
  EXPECT_EQ(bodies["/b.bin"], "[1,2]");  // a body Chrome passes in base64
  EXPECT_TRUE(contains(bodies["/c.txt"], "error: Response body of")) << bodies["/c.txt"];
  EXPECT_TRUE(contains(bodies["/c.txt"], "is not JSON")) << bodies["/c.txt"];
  EXPECT_TRUE(contains(bodies["/d.json"], "is not JSON")) << bodies["/d.json"].substr(0, 200);
  for (const auto& id : handler_threads) EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(DevToolsClient, TwoClientsOnTheSameTabBothWork) {
  LocalTestServer server;
  serve_feed(server);
  Attached first;
  auto second_client = DevToolsClient::start();
  auto second_page = second_client->connect_over_cdp(first.chromium.endpoint())
                         ->contexts().at(0)->pages().at(0);
  ASSERT_EQ(second_page->target_id(), first.page->target_id());

  int first_seen = 0, second_seen = 0;
  auto count_json = [](int& counter) {
    return [&counter](Response& response) {
      if (contains(response.url(), "/a.json") && response.json().contains("z")) ++counter;
    };
  };
  first.page->on("response", count_json(first_seen));
  second_page->on("response", count_json(second_seen));
  first.page->goto_url(server.url("/feed"));
  EXPECT_TRUE(test::calls_until(*first.page, [&] { return first_seen > 0; }));
  EXPECT_TRUE(test::calls_until(*second_page, [&] { return second_seen > 0; }));
  EXPECT_EQ(first_seen, 1);
  EXPECT_EQ(second_seen, 1);
  EXPECT_EQ(second_page->url(), server.url("/feed"));
}

TEST(DevToolsClient, DetachingLeavesChromeAndItsTabsRunning) {
  LocalTestServer server;
  server.route("/kept", TestReply::of(200, "text/html", "<title>kept</title>"));
  Attached attached;
  attached.page->goto_url(server.url("/kept"));
  const std::string tab = attached.page->target_id();
  attached.browser->close();
  attached.client->stop();
  // The page object outlives the connection, but using it must give an error rather than a stale
  // address.
  EXPECT_THROW(attached.page->url(), DevToolsError);

  // The client pointer is a temporary that is gone after this statement; the browser is used on
  // without the test holding its client.
  auto again = DevToolsClient::start()->connect_over_cdp(attached.chromium.endpoint());
  auto pages = again->contexts().at(0)->pages();
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0]->target_id(), tab);
  EXPECT_EQ(pages[0]->url(), server.url("/kept"));
}

TEST(DevToolsClient, TabsKeepTheirOrderAndNewOnesComeLast) {
  Attached attached;
  auto context = attached.browser->contexts().at(0);
  std::vector<std::string> created;
  for (int i = 0; i < 3; ++i) created.push_back(context->new_page()->target_id());
  std::vector<std::string> listed;
  for (const auto& page : context->pages()) listed.push_back(page->target_id());
  // The tab Chromium opened with plus the three created above.
  ASSERT_EQ(listed.size(), 4u);
  EXPECT_EQ(listed[0], attached.page->target_id());
  EXPECT_EQ(std::vector<std::string>(listed.begin() + 1, listed.end()), created);

  // Another client agrees on the first tab, whatever order Chrome lists them in.
  auto other = DevToolsClient::start()->connect_over_cdp(attached.chromium.endpoint());
  // This client was not attached when the tabs were created. Its first tab is expected to be the
  // one with the smallest target id, which need not be listed[0].
  std::vector<std::string> sorted = listed;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(other->contexts().at(0)->pages().at(0)->target_id(), sorted[0]);
}

// Beyond what Chrome keeps of a body by default, the tab's buffers are made larger.
TEST(DevToolsClient, ABodyOfTwentyFiveMebibytesIsRead) {
  LocalTestServer server;
  const std::string big_text(25 * 1024 * 1024, 'x');
  server.route("/big.json", TestReply::of(200, "application/json", Json::array({big_text}).dump()));
  server.route("/page", TestReply::of(200, "text/html",
                                      "<script>fetch('/big.json').then(r => r.text())</script>"));
  Attached attached;
  size_t received = 0;
  attached.page->on("response", [&](Response& response) {
    if (response.url().find("/big.json") != std::string::npos)
      received = response.json().at(0).get_ref<const std::string&>().size();
  });
  attached.page->goto_url(server.url("/page"));
  test::calls_until(*attached.page, [&] { return received > 0; });
  EXPECT_EQ(received, big_text.size());
}

TEST(DevToolsClient, GotoFollowsTheDocumentTheTabCommitsAndHandsOnRedirects) {
  LocalTestServer server;
  server.route("/moving", TestReply::of(200, "text/html", "<script>location.replace('/arrived')</script><p>moving"));
  server.route("/arrived", TestReply::of(200, "text/html", "<title>arrived</title>"));
  server.route("/redirect", TestReply::bytes("HTTP/1.1 302 Found\r\nLocation: /arrived\r\nContent-Length: 0\r\n"
                                             "Connection: close\r\n\r\n"));
  Attached attached;
  std::vector<std::pair<std::string, int>> responses;
  attached.page->on("response", [&](Response& response) {
    const std::string path = response.url().substr(server.url("").size());
    if (path != "/favicon.ico") responses.emplace_back(path, response.status());
  });

  const auto started = std::chrono::steady_clock::now();
  attached.page->goto_url(server.url("/moving"), "domcontentloaded", 15000);
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << "waited for the replaced document";
  EXPECT_TRUE(test::calls_until(*attached.page, [&] { return attached.page->url() == server.url("/arrived"); }));

  responses.clear();
  attached.page->goto_url(server.url("/redirect"));
  EXPECT_EQ(attached.page->url(), server.url("/arrived"));
  test::calls_until(*attached.page, [&] { return responses.size() >= 2; }, 5s);
  const std::vector<std::pair<std::string, int>> expected{{"/redirect", 302}, {"/arrived", 200}};
  EXPECT_EQ(responses, expected);
}

// Another client crashes the tab or closes it while this one waits for a function that never
// returns: the call ends at once, and so does every later one on that tab.
TEST(DevToolsClient, ATabThatCrashesOrClosesEndsItsCallsAtOnce) {
  for (const bool crash : {true, false}) {
    SCOPED_TRACE(crash ? "crashed" : "closed");
    // A new Chromium for each pass, since the previous one has lost its tab.
    Attached attached;
    attached.page->evaluate("() => 1");
    const std::string tab = attached.page->target_id();
    // The one-second delay lets the main thread enter its never-ending evaluate first. The crash
    // goes through a client of the thread's own, so the client under test learns of it from Chrome
    // alone.
    std::thread other([&] {
      std::this_thread::sleep_for(1s);
      if (crash) {
        auto page = DevToolsClient::start(5s)->connect_over_cdp(attached.chromium.endpoint())->contexts().at(0)->pages().at(0);
        try {
          // Navigating to this address crashes the tab's renderer, so the call is expected to
          // fail. The error is swallowed because an exception leaving a thread function would end
          // the program.
          page->goto_url("chrome://crash", "domcontentloaded", 3000);
        } catch (const DevToolsError&) {
        }
      } else {
        test::close_chrome_tab(attached.chromium.port(), tab);
      }
    });
    const auto started = std::chrono::steady_clock::now();
    // Chrome may refuse the pending call ("Inspected target navigated or closed") before it tells
    // of the tab's end; either way the call ends at once.
    EXPECT_THROW(attached.page->evaluate("() => new Promise(() => {})"), DevToolsError);
    other.join();
    // The time includes the join, and with it the other thread's delay and its goto_url of up to 3
    // s, hence the wide bound.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s);
    const auto later = std::chrono::steady_clock::now();
    // The pending call was allowed any DevToolsError, but from here on the tab's end is known and
    // the specific type is required.
    EXPECT_THROW(attached.page->evaluate("() => 1"), DevToolsConnectionLostError);
    EXPECT_THROW(attached.page->url(), DevToolsConnectionLostError);
    EXPECT_LT(std::chrono::steady_clock::now() - later, 1s);
    EXPECT_NE(attached.page->lost_reason(), "");
  }
}

TEST(DevToolsClient, ChromeKilledDuringACall) {
  LocalTestServer server;
  server.route("/endless", TestReply::unfinished("<title>endless</title>"));
  Attached attached;
  // Kills Chromium while goto_url is waiting for a document that never ends.
  std::thread killer([&] {
    std::this_thread::sleep_for(1s);
    attached.chromium.kill();
  });
  const auto started = std::chrono::steady_clock::now();
  try {
    attached.page->goto_url(server.url("/endless"), "domcontentloaded", 20000);
    ADD_FAILURE() << "no error";
  } catch (const DevToolsError& error) {
    // The text must name the lost connection: a time-out would also be an error, but would mean
    // the client had sat out its 20 s limit.
    EXPECT_TRUE(contains(error.what(), "was lost")) << error.what();
  }
  killer.join();
  EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
}

TEST(DevToolsClient, ChromeKilledUnderTheClient) {
  Attached attached;
  // No call is in progress here, so the loss has to show in the next one made.
  attached.chromium.kill();
  EXPECT_THROW(attached.page->url(), DevToolsError);
  EXPECT_THROW(attached.page->evaluate("() => 1"), DevToolsError);
  // Cleaning up after a dead browser must stay quiet, so that callers can close and stop without
  // knowing what happened to Chrome.
  EXPECT_NO_THROW(attached.browser->close());
  EXPECT_NO_THROW(attached.client->stop());
}

}  // namespace
}  // namespace pinemoth::chrome
