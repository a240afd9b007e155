#include "chrome/devtools_connection.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>

#include "chrome/devtools_endpoint.hpp"
#include "common/cancellation.hpp"
#include "common/json_form.hpp"

namespace pinemoth::chrome {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

namespace {

// Response bodies come back inside one protocol message; Chrome sends bodies of many megabytes.
constexpr std::size_t max_message_size = 512u * 1024 * 1024;
// What Chrome keeps of a tab's response bodies, so that bodies of a few hundred megabytes can still
// be read once they have finished loading (Chrome's own default drops bodies of about 20 MB).
constexpr int64_t max_resource_buffer = 256ll * 1024 * 1024;
constexpr int64_t max_total_buffer = 512ll * 1024 * 1024;
// How often a handler's own call looks at the stop signal while it waits, as the collection's
// waits do.
constexpr auto stop_poll_interval = std::chrono::milliseconds(250);

// The lifecycle events of a document that a navigation can wait for (Page::goto_url); Chrome
// sends a dozen others, which nobody asks about.
bool awaited_lifecycle_event(const std::string& name) {
  return name == "DOMContentLoaded" || name == "load";
}

std::size_t bytes_kept(const std::string& request_id, const std::string& url) {
  return request_id.size() + url.size();
}

std::string too_deep_text() {
  return "nested more than " + std::to_string(common::MAX_NETWORK_JSON_DEPTH) + " levels deep";
}

// Where the text of a reply's "result"."body" string starts (just after its opening quote), or npos
// when the message holds none where Chrome puts it. A message this walk does not follow is left to
// the parser, which reports what is wrong with it.
class BodyFinder {
 public:
  explicit BodyFinder(std::string_view text) : text_(text) {}

  // Walks the outer members up to the first "result" that is an object, then that object's own
  // members; a "body" nested deeper is passed over with the value that holds it. For
  // {"id":7,"result":{"body":"abc"}} it returns 26, the offset of the a.
  std::size_t find() {
    if (!open_object()) return npos;
    for (;;) {
      std::string_view key;
      if (!next_key(key)) return npos;
      if (key == "result" && at('{')) {
        if (!open_object()) return npos;
        for (;;) {
          if (!next_key(key)) return npos;
          if (key == "body" && at('"')) return pos_ + 1;
          if (!skip_value() || !after_member()) return npos;
        }
      }
      if (!skip_value() || !after_member()) return npos;
    }
  }

  static constexpr std::size_t npos = std::string_view::npos;

 private:
  void skip_blanks() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' ||
                                   text_[pos_] == '\r'))
      ++pos_;
  }
  bool at(char c) {
    skip_blanks();
    return pos_ < text_.size() && text_[pos_] == c;
  }
  bool open_object() {
    if (!at('{')) return false;
    ++pos_;
    return true;
  }
  // A member's key and its colon; false at the object's end or anything unexpected.
  bool next_key(std::string_view& key) {
    if (!at('"')) return false;
    const std::size_t start = pos_ + 1;
    if (!skip_string()) return false;
    // pos_ is already past the closing quote, hence the - 1. Escapes stay undecoded, so a key
    // spelled with escapes matches no name that find() looks for and is skipped like other keys.
    key = text_.substr(start, pos_ - 1 - start);
    if (!at(':')) return false;
    ++pos_;
    skip_blanks();
    return true;
  }
  bool after_member() {
    if (!at(',')) return false;
    ++pos_;
    return true;
  }
  // Expects pos_ on the opening quote and leaves it just past the closing one. The character after
  // a backslash is jumped over, so an escaped quote does not end the string. False when the text
  // ends first.
  bool skip_string() {
    for (++pos_; pos_ < text_.size(); ++pos_) {
      if (text_[pos_] == '\\') ++pos_;
      else if (text_[pos_] == '"') {
        ++pos_;
        return true;
      }
    }
    return false;
  }
  // Only depth is counted, not whether the kinds of brackets match; the parser judges that later.
  // Strings are skipped whole, so the brace in {"a":"}"} does not close the object. A number or
  // word ends before its comma, blank or closing bracket, which is left for after_member() to look
  // at.
  bool skip_value() {
    if (at('"')) return skip_string();
    std::size_t open = 0;
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '"') {
        if (!skip_string()) return false;
        continue;
      }
      if (c == '{' || c == '[') ++open;
      else if (c == '}' || c == ']') {
        if (open == 0) return true;
        if (--open == 0) {
          ++pos_;
          return true;
        }
      } else if (open == 0 && (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
        return true;
      }
      ++pos_;
    }
    return false;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

std::string error_text(const beast::error_code& error) {
  return error == beast::error::timeout ? std::string("timed out") : error.message();
}

}  // namespace

// Each connection runs an io_ of its own, so its socket makes no progress between calls into this
// class.
Connection::Connection(std::string where, std::chrono::milliseconds call_limit)
    : where_(std::move(where)), call_limit_(call_limit), socket_(io_) {}

// Closes the socket without a closing handshake; the polite way is close(). The pending read
// captures a bare this and therefore does not keep the connection alive.
Connection::~Connection() {
  beast::error_code ignored;
  beast::get_lowest_layer(socket_).socket().close(ignored);
}

std::shared_ptr<Connection> Connection::open(const std::string& endpoint,
                                             std::chrono::milliseconds call_limit) {
  // Taken before the address lookup, so the time the lookup needs comes off the handshake's share:
  // with a limit of 30 seconds, a lookup of 4 leaves 26.
  const Deadline deadline = Clock::now() + call_limit;
  const HostPort http = parse_http_endpoint(endpoint);
  const WebSocketAddress address = browser_websocket_address(http, call_limit);
  std::shared_ptr<Connection> connection(new Connection(endpoint, call_limit));
  connection->handshake(address.host, address.port, address.path, deadline);
  // Only after the handshake, which must have the socket to itself; from here on a read is kept
  // pending until the connection closes or breaks.
  connection->start_read();
  return connection;
}

void Connection::handshake(const std::string& host, int port, const std::string& path,
                           Deadline deadline) {
  beast::error_code result;
  bool finished = false;
  // Turns one asynchronous operation into a blocking one: starts it with a handler that records
  // the outcome, then runs io_ until that handler has run or the deadline passes. An operation
  // that has not finished by then is reported as timed out.
  auto step = [&](auto start) {
    finished = false;
    start([&](beast::error_code error, auto&&...) {
      result = error;
      finished = true;
    });
    // An io_context that ran out of work stays stopped, and would return at once without running
    // the next step's handler.
    io_.restart();
    while (!finished && io_.run_one_until(deadline) > 0) {
    }
    if (!finished) result = beast::error::timeout;
    if (result)
      throw DevToolsError("Cannot open the DevTools WebSocket of " + where_ + ": " +
                          error_text(result));
  };
  auto& tcp = beast::get_lowest_layer(socket_);
  asio::ip::tcp::resolver resolver(io_);
  beast::error_code resolve_error;
  const auto endpoints = resolver.resolve(host, std::to_string(port), resolve_error);
  if (resolve_error)
    throw DevToolsError("Cannot open the DevTools WebSocket of " + where_ + ": " +
                        resolve_error.message());
  tcp.expires_at(deadline);
  step([&](auto handler) { tcp.async_connect(endpoints, handler); });
  // No Origin header: Chrome refuses WebSocket clients that send one it does not know.
  socket_.read_message_max(max_message_size);
  // Each outgoing message goes out as a single frame instead of being split by Beast.
  socket_.auto_fragment(false);
  step([&](auto handler) {
    socket_.async_handshake(host + ":" + std::to_string(port), path, handler);
  });
  // From here on each call has its own limit; the socket itself never times out.
  tcp.expires_never();
  socket_.text(true);
}

// Runs at most one handler, so that wait_until() looks at its condition again after each one. The
// restart is needed when an earlier run left io_ stopped for lack of work.
void Connection::run_step(Deadline deadline, const std::function<bool()>& done) {
  if (done()) return;
  if (io_.stopped()) io_.restart();
  io_.run_one_until(deadline);
}

bool Connection::wait_until(Deadline deadline, const std::function<bool()>& done,
                            std::optional<Deadline> delivery_deadline) {
  for (;;) {
    deliver_finished_responses(delivery_deadline.value_or(deadline));
    if (done()) return true;
    throw_if_unusable();
    if (Clock::now() >= deadline) return false;
    if (!in_handler()) {
      run_step(deadline, done);
      continue;
    }
    // A handler's call (a body that does not come) must not hold up a run that is stopping.
    if (common::stop_requested()) return false;
    run_step(std::min(deadline, Clock::now() + stop_poll_interval), done);
  }
}

// Our own close is named before a loss, since both can be set at once; an empty text means usable.
std::string Connection::unusable_reason() const {
  if (closed_) return "DevTools connection to " + where_ + " is closed";
  if (!broken_reason_.empty()) return "DevTools connection to " + where_ + " was lost: " + broken_reason_;
  return "";
}

void Connection::throw_if_unusable() const {
  if (std::string reason = unusable_reason(); !reason.empty())
    throw DevToolsConnectionLostError(reason);
}

// Beast allows one read at a time on a stream, which reading_ guards. After a close or a break
// nothing is read any more.
void Connection::start_read() {
  if (reading_ || closed_ || !broken_reason_.empty()) return;
  reading_ = true;
  read_message_part();
}

void Connection::read_message_part() {
  socket_.async_read_some(read_buffer_, 0, [this](beast::error_code error, std::size_t) {
    if (error) {
      reading_ = false;
      // Once closed_ is set, an error here is just the pending read being cancelled and is not
      // recorded as a loss.
      if (!closed_) break_connection(error_text(error));
      return;
    }
    if (!socket_.is_message_done()) {
      // Room for the rest of the frame at once, as its header gives it: a buffer grown by doubling
      // would copy a body of many megabytes again and again and end up to twice its size.
      read_buffer_.reserve(read_buffer_.size() + socket_.read_size_hint(1));
      read_message_part();
      return;
    }
    reading_ = false;
    // Parsed where it was read, and the buffer let go of at once: a message that carries a body
    // of many megabytes must not stay in memory twice.
    const auto data = read_buffer_.data();
    on_message(static_cast<char*>(data.data()), data.size());
    // Only now, because on_message() decodes the body in this very memory and may move the buffer
    // into held_texts_. The start_read() below does nothing if the message broke the connection.
    read_buffer_.consume(read_buffer_.size());
    read_buffer_.shrink_to_fit();
    start_read();
  });
}

void Connection::on_message(char* data, std::size_t size) {
  // A response body is decoded where it lies, and the rest of the message parsed without it.
  std::string_view text(data, size);
  std::string rest;
  std::optional<std::pair<std::size_t, std::size_t>> body;  // offset and size in `data`
  if (const std::size_t open = BodyFinder(text).find(); open != BodyFinder::npos) {
    std::size_t length = 0;
    std::size_t close = 0;
    try {
      close = open + common::decode_json_string_in_place(data + open, size - open, length);
    } catch (const std::exception& error) {
      break_connection(std::string("malformed DevTools message: ") + error.what());
      return;
    }
    // Everything but the body's text, so the parser never sees the megabytes: a message of
    // 100,000,200 bytes whose body takes 100,000,000 leaves 200 to parse.
    rest.reserve(open + size - close);
    rest.append(data, open).append(data + close, size - close);
    text = rest;
    body.emplace(open, length);
  }
  // Puts the decoded body back where it was cut out, for messages whose body is not handed over in
  // the buffer itself. This makes a copy.
  auto restore_body = [&](Json& message) {
    if (!body) return;
    const auto result = message.find("result");
    if (result != message.end() && result->is_object())
      (*result)["body"] = std::string(data + body->first, body->second);
  };
  Json message;
  bool too_deep = false;
  try {
    // The shallow part of a too deep message is kept: a reply still names the call it fails.
    message = common::parse_json_text_cut(text, common::MAX_NETWORK_JSON_DEPTH, too_deep);
  } catch (const std::exception& error) {
    break_connection(std::string("malformed DevTools message: ") + error.what());
    return;
  }
  if (!message.is_object()) {
    break_connection("malformed DevTools message: not a JSON object");
    return;
  }
  if (auto id = message.find("id"); id != message.end()) {
    if (!id->is_number_integer()) {
      break_connection("malformed DevTools message: the reply's id is no number");
      return;
    }
    const int64_t number = id->get<int64_t>();
    if (awaited_.erase(number) == 0) return;  // sent without waiting, or given up on: dropped
    if (too_deep) {
      // The oversized reply becomes an error reply, so only the call that asked fails and the
      // connection stays usable; an event too deep to parse has no such call and breaks the
      // connection further down.
      message = Json{{"error", {{"message", "Chrome's reply is " + too_deep_text()}}}};
    } else if (body && holding_calls_.count(number) > 0) {
      // The caller gets the receive buffer itself, with the place of the decoded body in it,
      // instead of a copy. Offset and size count from the buffer's start and so stay right when it
      // is moved. The parsed reply keeps its other members.
      HeldText& held = held_texts_[number];
      held.offset = body->first;
      held.size = body->second;
      held.held = true;
      held.buffer = std::move(read_buffer_);
    } else {
      restore_body(message);
    }
    replies_[number] = std::move(message);
    return;
  }
  restore_body(message);
  if (too_deep) {
    break_connection("malformed DevTools message: an event " + too_deep_text());
    return;
  }
  const auto method = message.find("method");
  if (method == message.end() || !method->is_string()) {
    break_connection("malformed DevTools message: neither a reply nor an event");
    return;
  }
  const auto params = message.find("params");
  const auto session = message.find("sessionId");
  on_event(method->get<std::string>(),
           params != message.end() && params->is_object() ? *params : Json::object(),
           session != message.end() && session->is_string() ? session->get<std::string>() : "");
}

void Connection::on_event(const std::string& method, const Json& params,
                          const std::string& session_id) {
  auto text_of = [&params](const char* key) { return text_member(params, key); };
  if (method == "Target.detachedFromTarget") {
    const auto found = sessions_.find(text_of("sessionId"));
    if (found != sessions_.end()) lose_tab(found->second.target_id, "the tab was closed or detached");
    return;
  }
  if (method == "Target.targetDestroyed") {
    lose_tab(text_of("targetId"), "the tab was closed");
    return;
  }
  if (method == "Target.targetCrashed") {
    lose_tab(text_of("targetId"), "the tab's renderer crashed");
    return;
  }
  const auto found = sessions_.find(session_id);
  if (session_id.empty() || found == sessions_.end()) return;
  TabSession& session = found->second;
  if (method == "Inspector.targetCrashed") {
    lose_tab(session.target_id, "the tab's renderer crashed");
  } else if (method == "Inspector.detached") {
    lose_tab(session.target_id, "the tab was detached: " + text_of("reason"));
  } else if (method == "Page.frameNavigated") {
    const auto frame = params.find("frame");
    if (frame == params.end() || !frame->is_object() || frame->contains("parentId") ||
        text_member(*frame, "id") != session.target_id)
      return;
    ++session.commits;
    session.committed_loader = text_member(*frame, "loaderId");
    session.document_watched = session.network_enabled;
  } else if (method == "Page.lifecycleEvent") {
    if (text_of("frameId") != session.target_id) return;  // the main frame's id is the target's
    if (text_of("loaderId") != session.lifecycle_loader) {
      session.lifecycle_loader = text_of("loaderId");
      session.lifecycle_names.clear();
    }
    if (const std::string name = text_of("name"); awaited_lifecycle_event(name))
      session.lifecycle_names.insert(name);
  } else if (method == "Network.requestWillBeSent") {
    // A redirect is reported with the request that follows it; it has no body to wait for.
    const auto redirect = params.find("redirectResponse");
    if (redirect == params.end() || !redirect->is_object()) return;
    queue_finished({session_id, text_of("requestId"), text_member(*redirect, "url"),
                    redirect->value("status", 0), true});
  } else if (method == "Network.responseReceived") {
    const auto response = params.find("response");
    if (response == params.end() || !response->is_object()) return;
    auto& by_id = session.responses_loading.get<1>();
    if (const auto known = by_id.find(text_of("requestId")); known != by_id.end()) {
      session.loading_bytes -= bytes_kept(known->request_id, known->url);
      by_id.erase(known);
    }
    LoadingResponse loading{text_of("requestId"), text_member(*response, "url"),
                            response->value("status", 0)};
    session.loading_bytes += bytes_kept(loading.request_id, loading.url);
    session.responses_loading.push_back(std::move(loading));
    // Responses that never finish: the oldest are forgotten, and their end hands on nothing.
    while (session.responses_loading.size() > max_responses_kept ||
           session.loading_bytes > max_response_bytes_kept) {
      const LoadingResponse& oldest = session.responses_loading.front();
      session.loading_bytes -= bytes_kept(oldest.request_id, oldest.url);
      session.responses_loading.pop_front();
    }
  } else if (method == "Network.loadingFinished" || method == "Network.loadingFailed") {
    // A response is handed on once its body is complete (or can no longer come), so that the
    // handler can read it; a request that failed before any response is no response.
    auto& by_id = session.responses_loading.get<1>();
    const auto loading = by_id.find(text_of("requestId"));
    if (loading == by_id.end()) return;
    session.loading_bytes -= bytes_kept(loading->request_id, loading->url);
    queue_finished({session_id, loading->request_id, loading->url, loading->status, false});
    by_id.erase(loading);
  }
}

void Connection::queue_finished(FinishedResponse finished) {
  finished_bytes_ += bytes_kept(finished.request_id, finished.url);
  finished_responses_.push_back(std::move(finished));
  while (finished_responses_.size() > max_responses_kept ||
         finished_bytes_ > max_response_bytes_kept) {
    const FinishedResponse& oldest = finished_responses_.front();
    finished_bytes_ -= bytes_kept(oldest.request_id, oldest.url);
    finished_responses_.pop_front();
  }
}

void Connection::deliver_finished_responses(Deadline deadline) {
  if (in_handler()) return;  // a handler's own calls never deliver: no handler runs inside another
  delivery_deadline_ = deadline;
  struct Reset {
    std::optional<Deadline>& deadline;
    ~Reset() { deadline.reset(); }
  } reset{delivery_deadline_};
  // Each body that a handler reads costs time: what the deadline or a stop leaves waits for the
  // next call.
  while (!finished_responses_.empty() && !closed_ && Clock::now() < deadline &&
         !common::stop_requested()) {
    FinishedResponse finished = std::move(finished_responses_.front());
    finished_responses_.pop_front();
    finished_bytes_ -= bytes_kept(finished.request_id, finished.url);
    const auto session = sessions_.find(finished.session_id);
    if (session == sessions_.end()) continue;
    // A copy: a handler may subscribe further handlers.
    const auto handlers = handlers_of_target_[session->second.target_id];
    for (const auto& handler : handlers) {
      Response response(shared_from_this(), finished.session_id, finished.request_id,
                        finished.url, finished.status, finished.redirect);
      handler(response);
    }
  }
}

Json Connection::call(const std::string& method, const Json& params,
                      const std::string& session_id, std::optional<Deadline> deadline) {
  return call_holding(method, params, session_id, deadline, nullptr);
}

Json Connection::call(const std::string& method, const Json& params, const std::string& session_id,
                      HeldText& body) {
  return call_holding(method, params, session_id, std::nullopt, &body);
}

Json Connection::call_holding(const std::string& method, const Json& params,
                              const std::string& session_id, std::optional<Deadline> deadline,
                              HeldText* body) {
  throw_if_unusable();
  auto throw_if_tab_lost = [&] {
    if (const std::string lost = session_lost_reason(session_id); !lost.empty())
      throw DevToolsConnectionLostError(method + " failed: " + lost);
  };
  throw_if_tab_lost();
  const int64_t id = next_id_++;
  Json message = Json::object();
  message["id"] = id;
  message["method"] = method;
  message["params"] = params;
  if (!session_id.empty()) message["sessionId"] = session_id;
  awaited_[id] = session_id;
  if (body != nullptr) holding_calls_.insert(id);
  struct Forget {
    Connection& connection;
    int64_t id;
    ~Forget() {
      connection.holding_calls_.erase(id);
      connection.held_texts_.erase(id);
    }
  } forget{*this, id};
  send_text(message.dump());
  // A handler's call ends with the call that delivered to it.
  Deadline limit = deadline.value_or(default_deadline());
  if (delivery_deadline_) limit = std::min(limit, *delivery_deadline_);
  // A tab that crashes or goes away answers nothing more: its calls end as soon as Chrome says so.
  const bool answered = wait_until(limit, [&] {
    return replies_.count(id) > 0 || !session_lost_reason(session_id).empty();
  });
  if (replies_.count(id) == 0) {
    awaited_.erase(id);
    throw_if_tab_lost();
  }
  if (!answered && in_handler() && common::stop_requested())
    throw DevToolsError(method + " was given up: the run is stopping");
  if (!answered) throw DevToolsTimeoutError(method + " timed out: Chrome sent no reply in time");
  Json reply = std::move(replies_[id]);
  replies_.erase(id);
  if (const auto held = held_texts_.find(id); body != nullptr && held != held_texts_.end())
    *body = std::move(held->second);
  if (const auto error = reply.find("error"); error != reply.end()) {
    throw_if_tab_lost();  // the tab's end said by Chrome before its refusal: the loss is the cause
    std::string text = error->is_object() && error->contains("message") &&
                               (*error)["message"].is_string()
                           ? (*error)["message"].get<std::string>()
                           : error->dump();
    throw DevToolsError(method + " failed: " + text);
  }
  const auto result = reply.find("result");
  return result != reply.end() && result->is_object() ? std::move(*result) : Json::object();
}

// For commands whose outcome does not matter. The id is not entered in awaited_, so the reply is
// dropped when it comes, an error included; on a closed or broken connection nothing is sent and
// nothing is thrown.
void Connection::send_only(const std::string& method, const Json& params,
                           const std::string& session_id) {
  if (closed_ || !broken_reason_.empty()) return;
  Json message = Json::object();
  message["id"] = next_id_++;
  message["method"] = method;
  message["params"] = params;
  if (!session_id.empty()) message["sessionId"] = session_id;
  send_text(message.dump());
}

void Connection::send_text(std::string text) {
  outgoing_.push_back(std::move(text));
  start_write();
}

void Connection::start_write() {
  // One write at a time, as Beast requires; texts queued meanwhile go out one after the other from
  // the completion handler.
  if (writing_ || outgoing_.empty() || closed_ || !broken_reason_.empty()) return;
  writing_ = true;
  // The buffer only refers to the text, so it must stay at the front of the queue until the write
  // has completed.
  socket_.async_write(asio::buffer(outgoing_.front()),
                      [this](beast::error_code error, std::size_t) {
                        writing_ = false;
                        outgoing_.pop_front();
                        if (error) {
                          if (!closed_) break_connection(error_text(error));
                          return;
                        }
                        start_write();
                      });
}

void Connection::break_connection(const std::string& reason) {
  // The first reason is kept: closing the socket makes the pending read and write fail too, and
  // their errors would hide the real cause.
  if (broken_reason_.empty()) broken_reason_ = reason;
  beast::error_code ignored;
  beast::get_lowest_layer(socket_).socket().close(ignored);
}

std::string Connection::session_for(const std::string& target_id, Deadline deadline) {
  if (const std::string lost = target_lost_reason(target_id); !lost.empty()) {
    throw_if_unusable();
    throw DevToolsConnectionLostError("The tab cannot be used: " + lost);
  }
  if (const auto known = session_of_target_.find(target_id); known != session_of_target_.end())
    return known->second;
  Json params = Json::object();
  params["targetId"] = target_id;
  params["flatten"] = true;
  const Json attached = call("Target.attachToTarget", params, "", deadline);
  const std::string session_id = text_member(attached, "sessionId");
  if (session_id.empty())
    throw DevToolsError("Target.attachToTarget failed: Chrome gave no session id");
  sessions_[session_id].target_id = target_id;
  session_of_target_[target_id] = session_id;
  call("Page.enable", Json::object(), session_id, deadline);
  // The tab renders as if it were in front, also while the user covers or minimises its window:
  // Chromium stops the animation frames of a hidden page, and with them its scroll events and
  // observers, on which a feed that loads more as it is scrolled depends. This lasts while the
  // session is attached.
  Json focus = Json::object();
  focus["enabled"] = true;
  call("Emulation.setFocusEmulationEnabled", focus, session_id, deadline);
  call("Inspector.enable", Json::object(), session_id, deadline);  // tells of a renderer crash
  Json lifecycle = Json::object();
  lifecycle["enabled"] = true;
  call("Page.setLifecycleEventsEnabled", lifecycle, session_id, deadline);
  if (handlers_of_target_.count(target_id) > 0) enable_network(session_id, deadline);
  return session_id;
}

// The flag is set only after Chrome's reply, so a failed attempt is repeated by the next handler.
// Once it is set, further handlers of the tab cost no call.
void Connection::enable_network(const std::string& session_id, Deadline deadline) {
  TabSession& session = sessions_.at(session_id);
  if (session.network_enabled) return;
  Json buffers = Json::object();
  buffers["maxTotalBufferSize"] = max_total_buffer;
  buffers["maxResourceBufferSize"] = max_resource_buffer;
  call("Network.enable", buffers, session_id, deadline);
  session.network_enabled = true;
}

void Connection::add_response_handler(const std::string& target_id, ResponseHandler handler) {
  throw_if_unusable();
  // Stored before the Network domain is switched on, so that responses arriving during that call
  // find the handler. For a new tab session_for() enables the domain itself, and the call below
  // then returns at once.
  handlers_of_target_[target_id].push_back(std::move(handler));
  const Deadline deadline = default_deadline();
  enable_network(session_for(target_id, deadline), deadline);
}

std::vector<std::string> Connection::in_lasting_order(std::vector<std::string> target_ids) {
  std::sort(target_ids.begin(), target_ids.end());
  // A known tab keeps its rank and a new one gets the next number. A first listing of C and A
  // ranks A 0 and C 1; when B appears later it gets 2, so the order is A, C, B. Sorting by id
  // beforehand makes the first ranks independent of the order in which Chrome lists the tabs.
  for (const auto& id : target_ids)
    rank_of_target_.try_emplace(id, static_cast<int64_t>(rank_of_target_.size()));
  std::stable_sort(target_ids.begin(), target_ids.end(),
                   [this](const std::string& a, const std::string& b) {
                     return rank_of_target_.at(a) < rank_of_target_.at(b);
                   });
  return target_ids;
}

// Taken before a navigation, this number lets navigation_reached() tell documents committed since
// from the one that was there. An unknown session counts as 0.
int64_t Connection::commit_count(const std::string& session_id) const {
  const auto found = sessions_.find(session_id);
  return found == sessions_.end() ? 0 : found->second.commits;
}

bool Connection::navigation_reached(const std::string& session_id, const std::string& loader_id,
                                    int64_t commits_before, const std::string& name) const {
  const auto found = sessions_.find(session_id);
  if (found == sessions_.end()) return false;
  const TabSession& session = found->second;
  // Either the events belong to the loader that was asked for, or to a document committed since
  // that took its place. With 2 commits before, loader L1 replaced by L2 gives 4 commits and
  // events of L2, which is accepted. With the count still at 2 the second case fails, so the old
  // document's events do not end the wait.
  const bool ours = session.lifecycle_loader == loader_id ||
                    (session.commits > commits_before && !session.committed_loader.empty() &&
                     session.lifecycle_loader == session.committed_loader);
  return ours && session.lifecycle_names.count(name) > 0;
}

std::string Connection::session_lost_reason(const std::string& session_id) const {
  const auto found = sessions_.find(session_id);
  return found == sessions_.end() ? "" : found->second.lost_reason;
}

// Kept by target and not by session, so it also covers tabs that were never attached.
std::string Connection::target_lost_reason(const std::string& target_id) const {
  const auto found = lost_targets_.find(target_id);
  return found == lost_targets_.end() ? "" : found->second;
}

// False without handlers, as there is nothing to miss. A tab with handlers but no session has had
// no document watched yet, hence true.
bool Connection::document_predates_handlers(const std::string& target_id) const {
  const auto handlers = handlers_of_target_.find(target_id);
  if (handlers == handlers_of_target_.end() || handlers->second.empty()) return false;
  const auto known = session_of_target_.find(target_id);
  return known == session_of_target_.end() || !sessions_.at(known->second).document_watched;
}

// The first reason stays: a tab that crashes and is then closed is still reported as crashed. The
// session is not removed, because calls that use its id must find the reason there.
void Connection::lose_tab(const std::string& target_id, const std::string& reason) {
  if (target_id.empty()) return;
  lost_targets_.try_emplace(target_id, reason);
  if (const auto known = session_of_target_.find(target_id); known != session_of_target_.end()) {
    TabSession& session = sessions_.at(known->second);
    if (session.lost_reason.empty()) session.lost_reason = reason;
  }
}

void Connection::close() {
  if (closed_) return;
  if (broken_reason_.empty()) {
    // A polite close, briefly: a Chrome that no longer answers must not hold the caller up.
    bool finished = false;
    socket_.async_close(websocket::close_code::normal,
                        [&finished](beast::error_code) { finished = true; });
    const Deadline deadline = Clock::now() + std::chrono::milliseconds(1000);
    io_.restart();
    while (!finished && io_.run_one_until(deadline) > 0) {
    }
  }
  closed_ = true;
  beast::error_code ignored;
  beast::get_lowest_layer(socket_).socket().close(ignored);
  io_.restart();
  io_.poll();  // lets the cancelled operations finish while their objects still exist
  handlers_of_target_.clear();
  finished_responses_.clear();
  finished_bytes_ = 0;
}

}  // namespace pinemoth::chrome
