#pragma once
// The one WebSocket between a client instance and Chrome's browser endpoint, with the flattened
// sessions of the tabs that were used through it.
//
// Everything runs on the calling thread: the socket is driven only while a call waits for its
// reply (or for a page condition), so protocol events are read and handled only then. Network
// responses that have finished loading are queued and handed to their handlers from inside
// those waits, never re-entrantly from a handler's own calls. A handler's own calls (reading a
// body) share the deadline of the call that delivers; what that deadline leaves undelivered, or
// what is left once the stop signal is raised, waits for the next call.
#include <boost/asio/io_context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/websocket/stream.hpp>
#include <boost/multi_index/hashed_index.hpp>
#include <boost/multi_index/member.hpp>
#include <boost/multi_index/sequenced_index.hpp>
#include <boost/multi_index_container.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "chrome/devtools_client.hpp"

namespace pinemoth::chrome {

// A text member of a protocol object, or "" when it is missing or of another type.
inline std::string text_member(const Json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get<std::string>() : "";
}

using Clock = std::chrono::steady_clock;
using Deadline = Clock::time_point;

// The "body" text of a reply's result, decoded where its message was read and handed over with the
// buffer that holds it, so that a body of hundreds of megabytes is never copied out of it.
struct HeldText {
  boost::beast::flat_buffer buffer;
  std::size_t offset = 0;
  std::size_t size = 0;
  bool held = false;
  char* data() { return static_cast<char*>(buffer.data().data()) + offset; }
};

class Connection : public std::enable_shared_from_this<Connection> {
 public:
  // Attaches to the browser whose DevTools HTTP endpoint is `endpoint` ("http://127.0.0.1:9522").
  // `call_limit` bounds the attachment and every later call that has no limit of its own.
  static std::shared_ptr<Connection> open(const std::string& endpoint,
                                          std::chrono::milliseconds call_limit);
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  std::chrono::milliseconds call_limit() const { return call_limit_; }
  Deadline default_deadline() const { return Clock::now() + call_limit_; }

  // Sends a command and returns its result; a DevToolsError for an error reply, a lost
  // connection or the deadline passing. An empty session id addresses the browser itself.
  Json call(const std::string& method, const Json& params = Json::object(),
            const std::string& session_id = "", std::optional<Deadline> deadline = std::nullopt);
  // The same for a command whose result's "body" text may be very large: that text is left in
  // `body` (`held` set), and the result's "body" is then "".
  Json call(const std::string& method, const Json& params, const std::string& session_id,
            HeldText& body);
  // Sends a command whose reply nobody waits for.
  void send_only(const std::string& method, const Json& params, const std::string& session_id);
  // Drives the connection until `done` holds (true) or the deadline passes (false), delivering
  // finished responses to their handlers meanwhile, for as long as `delivery_deadline` (by default
  // the deadline) allows. Inside a handler the wait ends early (false) too once the stop signal is
  // raised.
  bool wait_until(Deadline deadline, const std::function<bool()>& done,
                  std::optional<Deadline> delivery_deadline = std::nullopt);

  // The flattened session of a tab, attached at its first use and again after it was lost.
  std::string session_for(const std::string& target_id, Deadline deadline);
  // How many documents the tab's main frame has committed since the session was attached.
  int64_t commit_count(const std::string& session_id) const;
  // Whether the main frame's document has fired the lifecycle event `name`, for the document of
  // `loader_id` or one committed after `commits_before` (a page that replaced itself by script).
  bool navigation_reached(const std::string& session_id, const std::string& loader_id,
                          int64_t commits_before, const std::string& name) const;
  // Why the tab's session ended (closed, detached, crashed), or empty while it lives.
  std::string session_lost_reason(const std::string& session_id) const;
  // The same for a tab by its target id: a lost tab stays lost for this connection.
  std::string target_lost_reason(const std::string& target_id) const;
  // True when the tab has response handlers but its current document was committed before they
  // were subscribed (it was there before this connection attached), so its responses reached none.
  bool document_predates_handlers(const std::string& target_id) const;
  void add_response_handler(const std::string& target_id, ResponseHandler handler);
  // Chrome lists its targets in no lasting order. This connection's order: the tabs seen first in
  // one listing ordered by their ids (so that every client agrees on them), each later one after
  // all tabs seen before it.
  std::vector<std::string> in_lasting_order(std::vector<std::string> target_ids);

  // What is kept of responses that a peer may announce without end, a tab's unfinished ones and
  // the finished ones not yet delivered: beyond either bound the oldest are forgotten. A Chrome
  // tab has a few hundred responses loading at the most.
  static constexpr std::size_t max_responses_kept = 4096;
  static constexpr std::size_t max_response_bytes_kept = 16u * 1024 * 1024;  // addresses and ids

  // Detaches: the socket closes, Chrome and its tabs stay; handlers are released (they may hold
  // the objects that hold this connection).
  void close();
  bool is_closed() const { return closed_; }
  // A DevToolsConnectionLostError when the connection was closed or lost.
  void throw_if_unusable() const;
  // Its text, or empty while the connection can be used.
  std::string unusable_reason() const;

 private:
  struct LoadingResponse {
    std::string request_id;
    std::string url;
    int status = 0;
  };
  // Oldest first, and by request id.
  using LoadingResponses = boost::multi_index_container<
      LoadingResponse,
      boost::multi_index::indexed_by<
          boost::multi_index::sequenced<>,
          boost::multi_index::hashed_unique<boost::multi_index::member<
              LoadingResponse, std::string, &LoadingResponse::request_id>>>>;
  struct TabSession {
    std::string target_id;
    std::string lost_reason;
    bool network_enabled = false;
    LoadingResponses responses_loading;
    std::size_t loading_bytes = 0;
    std::string lifecycle_loader;
    std::set<std::string> lifecycle_names;  // only those a navigation waits for
    int64_t commits = 0;
    std::string committed_loader;
    bool document_watched = false;  // response handlers existed when the document was committed
  };
  struct FinishedResponse {
    std::string session_id;
    std::string request_id;
    std::string url;
    int status = 0;
    bool redirect = false;
  };

  Connection(std::string where, std::chrono::milliseconds call_limit);
  void handshake(const std::string& host, int port, const std::string& path, Deadline deadline);
  void run_step(Deadline deadline, const std::function<bool()>& done);
  void start_read();
  void read_message_part();
  void on_message(char* data, std::size_t size);
  Json call_holding(const std::string& method, const Json& params, const std::string& session_id,
                    std::optional<Deadline> deadline, HeldText* body);
  void lose_tab(const std::string& target_id, const std::string& reason);
  void on_event(const std::string& method, const Json& params, const std::string& session_id);
  void send_text(std::string text);
  void start_write();
  void break_connection(const std::string& reason);
  void deliver_finished_responses(Deadline deadline);
  void queue_finished(FinishedResponse finished);
  bool in_handler() const { return delivery_deadline_.has_value(); }
  void enable_network(const std::string& session_id, Deadline deadline);

  std::string where_;  // the endpoint, for error texts
  std::chrono::milliseconds call_limit_;
  boost::asio::io_context io_;
  boost::beast::websocket::stream<boost::beast::tcp_stream> socket_;
  boost::beast::flat_buffer read_buffer_;
  bool reading_ = false;
  std::deque<std::string> outgoing_;
  bool writing_ = false;
  bool closed_ = false;
  std::string broken_reason_;

  int64_t next_id_ = 1;
  std::map<int64_t, std::string> awaited_;  // call id -> the session it addresses
  std::map<int64_t, Json> replies_;
  std::set<int64_t> holding_calls_;        // calls whose result's "body" stays in its buffer
  std::map<int64_t, HeldText> held_texts_;  // by call id, beside their replies

  std::map<std::string, std::string> session_of_target_;
  std::map<std::string, std::string> lost_targets_;  // target id -> why
  std::map<std::string, TabSession> sessions_;  // by session id
  std::map<std::string, std::vector<ResponseHandler>> handlers_of_target_;
  std::map<std::string, int64_t> rank_of_target_;
  std::deque<FinishedResponse> finished_responses_;
  std::size_t finished_bytes_ = 0;
  // While handlers run: the deadline of the call that delivers to them, which their calls share.
  std::optional<Deadline> delivery_deadline_;
};

}  // namespace pinemoth::chrome
