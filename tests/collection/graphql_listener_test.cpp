// The GraphQL listener on a real tab: which responses it counts and what reaches the parser.
#include "collection/graphql_listener.hpp"

#include <gtest/gtest.h>

#include <cstdint>

#include "chrome/chrome_test_helpers.hpp"
#include "chrome/fake_tab.hpp"
#include "live_feed.hpp"

namespace pinemoth::collection {
namespace {

using namespace std::chrono_literals;

// Makes client calls, inside each of which the client hands over what has arrived, until the
// listener has seen `responses` GraphQL responses.
void deliver_responses(chrome::Page& page, const GraphQLListener& listener, std::int64_t responses) {
  ASSERT_TRUE(test::calls_until(page, [&] { return listener.count() >= responses; }))
      << "the listener saw " << listener.count() << " of " << responses << " GraphQL responses";
}

TEST(GraphQLListener, CountsMixedCaseGraphQLAddressesAndParsesOnlyJsonBodies) {
  InstagramStandin::Options options;
  options.layout = InstagramStandin::Layout::window;
  options.graphql_path = "/api/GraphQL/Query";
  LiveFeed feed(options);
  feed.standin.set_graphql_texts({
      "<html>not json</html>",
      standin_body({standin_media("AAA", 1.0, 10, "anna.k"), standin_media("BBB", 2.0)}).dump()});
  auto parser = std::make_shared<GraphQLParser>(168);
  auto listener = std::make_shared<GraphQLListener>(feed.page, parser);
  EXPECT_EQ(listener->count(), 0);
  ReelsNavigator navigator(feed.page, quick_timings());

  common::ConsoleCapture console;
  listener->start();
  listener->start();  // already running: no second subscription, no line
  EXPECT_EQ(console.lines(),
            (std::vector<std::string>{"", "Installing GraphQL listener...", "GraphQL listener installed."}));
  EXPECT_TRUE(listener->is_running);

  feed.page->goto_url(feed.address("/reels/"));  // the document, its script and the first body
  deliver_responses(*feed.page, *listener, 1);
  EXPECT_EQ(listener->count(), 1);
  EXPECT_EQ(parser->count(), 0);  // the body was no JSON

  navigator.scroll_down();
  deliver_responses(*feed.page, *listener, 2);
  EXPECT_EQ(listener->count(), 2);
  EXPECT_EQ(parser->count(), 2);
  EXPECT_EQ(values_after(console.lines(), "GRAPHQL:"), (std::vector<std::string>{"1", "2"}));
  EXPECT_TRUE(has_line(console.lines(), "NEW REEL: anna.k | method: None | likes: 10"));

  // Stopping lowers the flag only: the subscription stays and keeps handling responses.
  listener->stop();
  EXPECT_TRUE(has_line(console.lines(), "GraphQL listener stopped."));
  EXPECT_FALSE(listener->is_running);
  navigator.scroll_down();
  deliver_responses(*feed.page, *listener, 3);
  EXPECT_EQ(listener->count(), 3);
  EXPECT_EQ(feed.standin.graphql_requests(), 3);
}

// An error out of the parser ends that body's handling quietly; what it recorded stays, and the
// next body is parsed as usual.
TEST(GraphQLListener, AnErrorOutOfTheParserIsSwallowed) {
  LiveFeed feed;
  const std::size_t levels = GraphQLParser::MAX_WALK_DEPTH + 10;
  const std::string too_deep = std::string(levels, '[') + std::string(levels, ']');
  feed.standin.set_graphql_texts(
      {R"({"data": [)" + standin_media("AAA", 1.0).dump() + ", " + too_deep + "]}",
       standin_body({standin_media("BBB", 1.0)}).dump()});
  auto parser = std::make_shared<GraphQLParser>(168);
  auto listener = std::make_shared<GraphQLListener>(feed.page, parser);
  ReelsNavigator navigator(feed.page, quick_timings());
  common::ConsoleCapture console;
  listener->start();

  // The page calls that deliver the failing body must not fail themselves.
  feed.page->goto_url(feed.address("/reels/"));
  deliver_responses(*feed.page, *listener, 1);
  EXPECT_EQ(listener->count(), 1);
  EXPECT_EQ(parser->count(), 1);  // the medium met before the nesting got too deep

  navigator.scroll_down();
  deliver_responses(*feed.page, *listener, 2);
  EXPECT_EQ(listener->count(), 2);
  EXPECT_EQ(parser->count(), 2);
}

TEST(GraphQLListener, TwoListenersOnOnePageEachHandleEveryResponse) {
  LiveFeed feed;
  feed.standin.set_graphql_bodies({standin_body({standin_media("AAA", 1.0)})});
  auto first_parser = std::make_shared<GraphQLParser>(168);
  auto second_parser = std::make_shared<GraphQLParser>(168);
  common::ConsoleCapture console;
  std::make_shared<GraphQLListener>(feed.page, first_parser)->start();  // kept by the subscription
  auto second = std::make_shared<GraphQLListener>(feed.page, second_parser);
  second->start();

  feed.page->goto_url(feed.address("/reels/"));
  deliver_responses(*feed.page, *second, 1);
  EXPECT_EQ(first_parser->count(), 1);
  EXPECT_EQ(second_parser->count(), 1);
  EXPECT_EQ(values_after(console.lines(), "GRAPHQL:"), (std::vector<std::string>{"1", "1"}));
}

// Against a fake tab that tells which bodies were asked for: only the GraphQL one is read, and one
// that Chrome no longer holds is named on the console.
TEST(GraphQLListener, ReadsOnlyGraphQLBodiesAndNamesOneThatCannotBeRead) {
  test::FakeTab tab;
  tab.before = [&tab](const Json& command, std::vector<std::string>& out) {
    if (command["method"] == "Runtime.evaluate" && tab.calls("Runtime.evaluate") == 1) {
      for (const auto& [id, url] : std::vector<std::pair<std::string, std::string>>{
               {"image", "https://fake.test/picture.jpg"},
               {"script", "https://fake.test/bundle.js"},
               {"readable", "https://fake.test/api/graphql"},
               {"evicted", "https://fake.test/graphql/query?b=2"}})
        for (auto& message : test::FakeTab::response(id, url)) out.push_back(std::move(message));
      return false;
    }
    if (command["method"] == "Network.getResponseBody" && command["params"]["requestId"] == "evicted") {
      out.push_back(Json{{"id", command["id"]},
                         {"error", {{"code", -32000}, {"message", "Request content was evicted from inspector cache"}}}}
                        .dump());
      return true;
    }
    if (command["method"] == "Network.getResponseBody") {
      out.push_back(test::FakeTab::reply(
          command, {{"body", standin_body({standin_media("AAA", 1.0)}).dump()}, {"base64Encoded", false}}));
      return true;
    }
    return false;
  };
  test::FakeDevToolsServer server(tab.script());
  auto client = chrome::DevToolsClient::start(std::chrono::seconds(10));
  auto page = client->connect_over_cdp(server.endpoint())->contexts().at(0)->pages().at(0);
  auto parser = std::make_shared<GraphQLParser>(168);
  common::ConsoleCapture console;
  std::make_shared<GraphQLListener>(page, parser)->start();

  page->evaluate("() => 1");  // the four responses arrive, and the handler runs for each
  std::vector<Json> read;
  for (const auto& command : tab.commands("Network.getResponseBody")) read.push_back(command["params"]["requestId"]);
  EXPECT_EQ(read, (std::vector<Json>{"readable", "evicted"}));
  EXPECT_EQ(parser->count(), 1);
  EXPECT_EQ(values_after(console.lines(), "GRAPHQL:"), (std::vector<std::string>{"1", "2"}));
  const auto unreadable = values_after(console.lines(), "GraphQL body could not be read:");
  ASSERT_EQ(unreadable.size(), 1u);
  EXPECT_NE(unreadable[0].find("graphql/query?b=2"), std::string::npos) << unreadable[0];
  EXPECT_NE(unreadable[0].find("evicted from inspector cache"), std::string::npos) << unreadable[0];
  client->stop();
}

}  // namespace
}  // namespace pinemoth::collection
