// The stand-in for Instagram's web origin, over plain HTTP: the other collection tests drive it
// through Chromium and rely on what is checked here.
#include "support/instagram_standin.hpp"

#include <gtest/gtest.h>

#include <ctime>

#include "chrome/local_http.hpp"
#include "common/json_form.hpp"

namespace pinemoth::test {
namespace {

using namespace std::chrono_literals;

// The five-second limit is for replies that do come; AHalfDocumentNeverEnds calls http_get itself
// to set a shorter one.
chrome::HttpReply get(const InstagramStandin& standin, const std::string& target) {
  return chrome::http_get("127.0.0.1", standin.port(), target, 5000ms);
}

TEST(InstagramStandin, ServesTheFeedPagesAndCountsNothingButGraphQL) {
  InstagramStandin standin;
  EXPECT_EQ(standin.origin(), "http://127.0.0.1:" + std::to_string(standin.port()));
  for (const std::string target : {"/", "/reels/"}) {
    const auto reply = get(standin, target);
    EXPECT_EQ(reply.status, 200) << target;
    EXPECT_NE(reply.body.find("<div id=\"feed\">"), std::string::npos) << target;
    // The quotes belong to the search: the address must stand in the page as a string literal,
    // here the default one because no options are given.
    EXPECT_NE(reply.body.find("\"/graphql/query\""), std::string::npos) << target;
  }
  EXPECT_EQ(get(standin, "/favicon.ico").status, 404);
  EXPECT_EQ(standin.graphql_requests(), 0);
  // All three requests are recorded in order, the 404 included, though none of them raised the
  // GraphQL count.
  EXPECT_EQ(standin.requested_targets(), (std::vector<std::string>{"/", "/reels/", "/favicon.ico"}));
}

TEST(InstagramStandin, AnswersTheChosenBodiesInOrderThenBodiesWithoutReels) {
  InstagramStandin::Options options;
  // An address other than the default, so the 404 at the end shows that it replaces the default
  // instead of joining it.
  options.graphql_path = "/api/GraphQL/Query";
  InstagramStandin standin(options);
  const Json first = standin_body({standin_media("AAA", 1.0), standin_media("BBB", 200.0)});
  // Texts instead of Json bodies, so that a malformed answer can be served exactly as given.
  standin.set_graphql_texts({first.dump(), "not json"});

  // The query string does not keep the request from matching the chosen path.
  const Json answered = common::parse_json_text(get(standin, "/api/GraphQL/Query?x=1").body);
  EXPECT_EQ(answered, first);
  EXPECT_EQ(get(standin, "/api/GraphQL/Query").body, "not json");
  // Both texts are used up by now, so this third answer must still be valid JSON, with an empty
  // list of edges.
  const Json exhausted = common::parse_json_text(get(standin, "/api/GraphQL/Query").body);
  EXPECT_TRUE(exhausted["data"]["xdt_api__v1__clips__home__connection_v2"]["edges"].empty());
  EXPECT_EQ(standin.graphql_requests(), 3);
  EXPECT_EQ(get(standin, "/graphql/query").status, 404);  // only the chosen address answers
}

TEST(InstagramStandin, MediaCarryInstagramsFields) {
  const Json media = standin_media("C4xYz12AbQ", 2.0, 1200, "anna.k");
  for (const char* key : {"code", "user", "taken_at", "like_count", "comment_count",
                          "media_repost_count", "caption", "has_audio", "media_type"}) {
    EXPECT_TRUE(media.contains(key)) << key;
  }
  EXPECT_EQ(media["user"]["username"], "anna.k");
  EXPECT_EQ(media["media_type"], 2);
  // An age of 2.0 hours is 7200 seconds; the tolerance covers the time between building the media
  // and reading the clock.
  const auto age_seconds = std::time(nullptr) - media["taken_at"].get<std::int64_t>();
  EXPECT_NEAR(static_cast<double>(age_seconds), 7200.0, 2.0);
}

TEST(InstagramStandin, AHalfDocumentNeverEnds) {
  InstagramStandin::Options options;
  options.document = InstagramStandin::Document::never_finishes;
  InstagramStandin standin(options);
  EXPECT_THROW(chrome::http_get("127.0.0.1", standin.port(), "/reels/", 500ms), chrome::HttpError);
}

}  // namespace
}  // namespace pinemoth::test
