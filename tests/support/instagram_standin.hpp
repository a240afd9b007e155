#pragma once
// A local stand-in for Instagram's web origin: a small HTTP server on a free loopback port that
// serves "/reels/" and "/" as feed pages and answers the pages' GraphQL requests with bodies that
// a test chooses. Point the system at it with common::set_instagram_origin(standin.origin()).
//
// The feed page holds "article" elements of a known height, inside a scroll container or (in a
// variant) directly in the window. While the document loads it fetches the first GraphQL body;
// each scroll event fetches the next one and appends more articles, so the feed never runs out of
// room to scroll. Chromium dispatches scroll events with a page's animation frames, which stop
// while the page is hidden (its window covered or minimised): then, as Instagram's feed does, the
// page fetches no more. Once the chosen bodies are used up every request gets a body without reels.
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/json.hpp"

namespace pinemoth::test {

using common::Json;

// A media object shaped like Instagram's, published `age_hours` before now.
Json standin_media(const std::string& code, double age_hours, std::int64_t likes = 100,
                   const std::string& username = "standin.user");

// A GraphQL body holding the media as Instagram's clips connection does (edges of nodes).
Json standin_body(const std::vector<Json>& media);

class InstagramStandin {
 public:
  enum class Layout { container, window };
  enum class Document {
    complete,          // the feed page loads normally
    stalled_script,    // parsed ("interactive"), but a deferred script never arrives
    never_finishes,    // the document's bytes stop half way: it stays "loading"
  };
  struct Options {
    Layout layout = Layout::container;
    Document document = Document::complete;
    std::string graphql_path = "/graphql/query";
    int article_height = 400;
    // How long the server holds each GraphQL answer back.
    std::chrono::milliseconds graphql_delay{0};
    // Each load of a feed page starts the bodies from the first again, as Instagram serves its
    // feed anew to a page that loads; the page's scroll requests go on from there.
    bool feed_restarts_on_load = false;
  };

  InstagramStandin();
  explicit InstagramStandin(Options options);
  ~InstagramStandin();
  InstagramStandin(const InstagramStandin&) = delete;
  InstagramStandin& operator=(const InstagramStandin&) = delete;

  // The bodies answered to the GraphQL requests in order, as JSON values or as raw texts (which
  // need not be JSON).
  void set_graphql_bodies(const std::vector<Json>& bodies);
  void set_graphql_texts(std::vector<std::string> texts);

  int port() const;
  // "http://127.0.0.1:" and the port, without a trailing "/".
  std::string origin() const;
  // GraphQL requests received so far.
  int graphql_requests() const;
  // Every request target in arrival order, e.g. "/reels/".
  std::vector<std::string> requested_targets() const;

  struct Server;  // the server itself, private to the implementation file

 private:
  std::unique_ptr<Server> server_;
};

}  // namespace pinemoth::test
