/*
 * Runs an HTTP server on one background thread: the constructor binds the port, queues the first
 * accept and only then starts the thread that runs the handlers. Each accepted socket gets a
 * connection object that reads a request, answers it and reads again on keep-alive; the shared
 * pointer captured by its pending handler keeps it alive in between. Bodies, counters and targets
 * are shared with the test's thread under the server's mutex, while options and port are settled
 * before the thread starts and are read without it.
 */
#include "support/instagram_standin.hpp"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <ctime>
#include <mutex>
#include <thread>

namespace pinemoth::test {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// A body without any media: what the feed answers once the chosen bodies are used up.
const std::string exhausted_body = R"({"data": {"xdt_api__v1__clips__home__connection_v2": {"edges": [], "page_info": {"has_next_page": false}}}})";

std::string feed_page(const InstagramStandin::Options& options) {
  const bool container = options.layout == InstagramStandin::Layout::container;
  std::string page = "<!doctype html>\n<html><head><meta charset=\"utf-8\"><title>Reels</title>\n<style>\n";
  page += "body { margin: 0; font-family: sans-serif; }\n";
  // With border-box the 1px border counts within the height, so the first twelve articles at the
  // default 400 take exactly 4800px.
  page += "article { height: " + std::to_string(options.article_height) +
          "px; margin: 0; box-sizing: border-box; border-bottom: 1px solid #ccc; }\n";
  // Without this rule the feed grows with its content and the window is what scrolls, matching the
  // scroller chosen in the script.
  if (container) page += "#feed { height: 100vh; overflow-y: auto; }\n";
  page += "</style>\n";
  if (options.document == InstagramStandin::Document::stalled_script) {
    // Deferred scripts run before DOMContentLoaded: one that never arrives keeps the document
    // "interactive" without the event ever firing.
    page += "<script defer src=\"/stalled.js\"></script>\n";
  }
  page += "</head><body>\n<div id=\"feed\"></div>\n<script>\n(() => {\n";
  // Dumped as JSON, the path arrives in the script as a quoted and escaped string literal.
  page += "  const graphqlPath = " + Json(options.graphql_path).dump() + ";\n";
  page += "  const feed = document.getElementById('feed');\n";
  page += std::string("  const scroller = ") + (container ? "feed" : "window") + ";\n";
  // A failed fetch appends eight articles as well, so the page keeps room to scroll whatever the
  // server answers. Nothing holds back overlapping fetches: scroll events in quick succession each
  // use up a body.
  page += R"(  let articles = 0;
  function addArticles(count) {
    for (let i = 0; i < count; i++) {
      const article = document.createElement('article');
      article.textContent = 'Reel ' + (++articles);
      feed.appendChild(article);
    }
  }
  function fetchBatch() {
    const more = () => addArticles(8);
    fetch(graphqlPath, {cache: 'no-store'}).then(r => r.text()).then(more, more);
  }
  addArticles(12);
  fetchBatch();
  scroller.addEventListener('scroll', fetchBatch);
})();
</script>
</body></html>
)";
  return page;
}

}  // namespace

class StandinConnection;

Json standin_media(const std::string& code, double age_hours, std::int64_t likes,
                   const std::string& username) {
  // An age of 1.5 hours puts the time 5400 seconds back. The counts below use integer division:
  // 100 likes give 10 comments and 1 repost, 99 likes give 9 and 0.
  const double taken_at = static_cast<double>(std::time(nullptr)) - age_hours * 3600.0;
  return Json{{"code", code},
              {"pk", "pk_" + code},
              {"user", {{"username", username}, {"pk", "user_" + username}}},
              {"taken_at", static_cast<std::int64_t>(taken_at)},
              {"like_count", likes},
              {"comment_count", likes / 10},
              {"media_repost_count", likes / 100},
              {"caption", {{"text", "Caption of " + code}}},
              {"has_audio", true},
              {"media_type", 2}};
}

// An empty list still says has_next_page is true, which sets it apart from the exhausted body.
Json standin_body(const std::vector<Json>& media) {
  Json edges = Json::array();
  for (const auto& item : media) edges.push_back({{"node", {{"media", item}}}});
  return {{"data",
           {{"xdt_api__v1__clips__home__connection_v2",
             {{"edges", edges}, {"page_info", {{"has_next_page", true}}}}}}}};
}

struct InstagramStandin::Server {
  asio::io_context io;  // first member: destroyed after every socket and timer below
  Options options;
  tcp::acceptor acceptor{io};
  int port = 0;
  std::thread thread;

  mutable std::mutex mutex;  // guards what follows; tests read it from their own thread
  std::vector<std::string> bodies;
  int graphql_requested = 0;
  int feed_loaded_at = 0;  // graphql_requested when a feed page last loaded, with feed_restarts_on_load
  std::vector<std::string> targets;

  // Connections that are deliberately left unanswered; closed when the server stops.
  std::vector<std::shared_ptr<StandinConnection>> held;

  // Counts the request even when the bodies are used up. If three requests came before a feed load
  // that set feed_loaded_at to 3, the next one has index 0 and gets the first body again, while
  // the total goes on to 4.
  std::string next_graphql_body() {
    std::lock_guard lock(mutex);
    const auto index = static_cast<std::size_t>(graphql_requested++ - feed_loaded_at);
    return index < bodies.size() ? bodies[index] : exhausted_body;
  }

  void accept();
};

class StandinConnection : public std::enable_shared_from_this<StandinConnection> {
 public:
  StandinConnection(InstagramStandin::Server& server, tcp::socket socket)
      : server_(server), socket_(std::move(socket)), timer_(server.io) {}

  void read() {
    // Fields of the previous request on a kept-alive connection must not carry over. The buffer is
    // kept, since it may already hold bytes of the next request.
    request_ = {};
    http::async_read(socket_, buffer_, request_,
                     [self = shared_from_this()](beast::error_code error, std::size_t) {
                       if (!error) self->answer();
                     });
  }

 private:
  void answer() {
    const std::string target(request_.target());
    {
      std::lock_guard lock(server_.mutex);
      // Recorded with its query and before any answer goes out, so a test that sees the answer's
      // effect also finds the target.
      server_.targets.push_back(target);
    }
    const std::string path = target.substr(0, target.find('?'));
    const auto document = server_.options.document;
    if (path == "/" || path == "/reels/") {
      // Set before the page is sent, so that the page's own first fetch already counts from the
      // new start.
      if (server_.options.feed_restarts_on_load) {
        std::lock_guard lock(server_.mutex);
        server_.feed_loaded_at = server_.graphql_requested;
      }
      if (document == InstagramStandin::Document::never_finishes) return send_half_document();
      return send(http::status::ok, "text/html; charset=utf-8", feed_page(server_.options));
    }
    if (path == "/stalled.js") return hold();
    if (path == server_.options.graphql_path) {
      // The body is taken on arrival, not when the delay ends, so overlapping requests get their
      // bodies in the order in which they came in.
      auto body = server_.next_graphql_body();
      timer_.expires_after(server_.options.graphql_delay);
      timer_.async_wait([self = shared_from_this(), body = std::move(body)](beast::error_code error) {
        if (!error) self->send(http::status::ok, "application/json; charset=utf-8", body);
      });
      return;
    }
    send(http::status::not_found, "text/plain", "not found");
  }

  void send(http::status status, const std::string& type, std::string body) {
    // The write finishes after this method returns, so its handler shares ownership of the
    // response. The next read starts only then; without keep-alive nothing refers to the
    // connection any more and its socket closes.
    auto response = std::make_shared<http::response<http::string_body>>(status, request_.version());
    response->set(http::field::content_type, type);
    response->set(http::field::cache_control, "no-store");
    response->keep_alive(request_.keep_alive());
    response->body() = std::move(body);
    response->prepare_payload();
    http::async_write(socket_, *response,
                      [self = shared_from_this(), response](beast::error_code error, std::size_t) {
                        if (!error && response->keep_alive()) self->read();
                      });
  }

  // Announces a long document, sends its first bytes and then nothing more.
  void send_half_document() {
    // The announced 1000000 bytes never come, so the browser goes on waiting as long as the socket
    // stays open, which the hold below sees to.
    auto head = std::make_shared<std::string>(
        "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
        "Content-Length: 1000000\r\n\r\n<!doctype html><html><head><title>Reels</title></head>"
        "<body><p>Loading");
    asio::async_write(socket_, asio::buffer(*head),
                      [self = shared_from_this(), head](beast::error_code, std::size_t) {});
    hold();
  }

  // Without this reference the connection would go once its last handler is done, and the browser
  // would see a closed socket instead of a stall.
  void hold() {
    std::lock_guard lock(server_.mutex);
    server_.held.push_back(shared_from_this());
  }

  InstagramStandin::Server& server_;
  tcp::socket socket_;
  asio::steady_timer timer_;
  beast::flat_buffer buffer_;
  http::request<http::string_body> request_;
};

void InstagramStandin::Server::accept() {
  // Each accept queues the next one; an error ends the chain. The bare pointer is valid because
  // the destructor joins the thread before the server goes.
  acceptor.async_accept([this](beast::error_code error, tcp::socket socket) {
    if (error) return;
    std::make_shared<StandinConnection>(*this, std::move(socket))->read();
    accept();
  });
}

InstagramStandin::InstagramStandin() : InstagramStandin(Options{}) {}

InstagramStandin::InstagramStandin(Options options) : server_(std::make_unique<Server>()) {
  server_->options = std::move(options);
  // Port 0 lets the system pick a free port, which can be read back only after the bind.
  const tcp::endpoint loopback(asio::ip::make_address("127.0.0.1"), 0);
  server_->acceptor.open(loopback.protocol());
  server_->acceptor.set_option(asio::socket_base::reuse_address(true));
  server_->acceptor.bind(loopback);
  server_->acceptor.listen();
  server_->port = server_->acceptor.local_endpoint().port();
  // Must come before the thread starts: run() returns at once when there is no work.
  server_->accept();
  server_->thread = std::thread([server = server_.get()] { server->io.run(); });
}

InstagramStandin::~InstagramStandin() {
  // Ends run() without waiting for delayed answers or open connections. After the join no handler
  // can run, so the held connections are cleared without the lock.
  server_->io.stop();
  server_->thread.join();
  server_->held.clear();
}

// The request count is not reset: after two requests a new list is answered from its third entry,
// unless a feed load has restarted the count.
void InstagramStandin::set_graphql_texts(std::vector<std::string> texts) {
  std::lock_guard lock(server_->mutex);
  server_->bodies = std::move(texts);
}

void InstagramStandin::set_graphql_bodies(const std::vector<Json>& bodies) {
  std::vector<std::string> texts;
  for (const auto& body : bodies) texts.push_back(body.dump());
  set_graphql_texts(std::move(texts));
}

int InstagramStandin::port() const { return server_->port; }

std::string InstagramStandin::origin() const {
  return "http://127.0.0.1:" + std::to_string(port());
}

int InstagramStandin::graphql_requests() const {
  std::lock_guard lock(server_->mutex);
  return server_->graphql_requested;
}

std::vector<std::string> InstagramStandin::requested_targets() const {
  std::lock_guard lock(server_->mutex);
  return server_->targets;
}

}  // namespace pinemoth::test
