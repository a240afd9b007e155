#pragma once
// A small HTTP server on 127.0.0.1 for the chrome tests: fixed replies by path, raw bytes, or a
// reply that never finishes. Every connection is served asynchronously on one thread of the
// server's own, so that the destructor only has to stop that thread: no accept, read or write is
// left blocked, on Linux or under Wine.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/streambuf.hpp>
#include <boost/asio/write.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pinemoth::test {

struct TestReply {
  int status = 200;
  std::string content_type = "text/html";
  std::string body;
  std::string raw;            // sent as it is instead of a formed reply, when not empty
  bool never_finish = false;  // headers and body so far, then the connection is held open

  static TestReply of(int status, std::string content_type, std::string body) {
    TestReply reply;
    reply.status = status;
    reply.content_type = std::move(content_type);
    reply.body = std::move(body);
    return reply;
  }
  static TestReply bytes(std::string raw) {
    TestReply reply;
    reply.raw = std::move(raw);
    return reply;
  }
  static TestReply unfinished(std::string body_start) {
    TestReply reply;
    reply.body = std::move(body_start);
    reply.never_finish = true;
    return reply;
  }
};

class LocalTestServer {
 public:
  LocalTestServer() : acceptor_(io_, {boost::asio::ip::address_v4::loopback(), 0}) {
    port_ = acceptor_.local_endpoint().port();
    accept();
    thread_ = std::thread([this] { io_.run(); });
  }
  ~LocalTestServer() {
    // Stopping the loop leaves every pending operation unfinished; their sockets are closed when
    // the io_context lets go of them, after the thread has ended.
    io_.stop();
    thread_.join();
  }
  LocalTestServer(const LocalTestServer&) = delete;
  LocalTestServer& operator=(const LocalTestServer&) = delete;

  int port() const { return port_; }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  void route(const std::string& path, TestReply reply) {
    std::lock_guard lock(mutex_);
    routes_[path] = std::move(reply);
  }
  // Requests seen so far, as their paths.
  std::vector<std::string> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  using tcp = boost::asio::ip::tcp;
  using error_code = boost::system::error_code;

  struct Connection {
    explicit Connection(tcp::socket s) : socket(std::move(s)) {}
    tcp::socket socket;
    boost::asio::streambuf request;
    std::string reply;
    char ignored[4096];
  };

  void accept() {
    acceptor_.async_accept([this](error_code error, tcp::socket socket) {
      if (error) return;
      serve(std::make_shared<Connection>(std::move(socket)));
      accept();
    });
  }

  void serve(std::shared_ptr<Connection> connection) {
    boost::asio::async_read_until(
        connection->socket, connection->request, "\r\n\r\n",
        [this, connection](error_code error, std::size_t) {
          // A request cut short is still answered, as the path it names (or none).
          const TestReply reply = reply_for(request_path(connection->request, error));
          connection->reply = reply.raw;
          if (connection->reply.empty()) {
            const size_t announced = reply.never_finish ? reply.body.size() + 100000 : reply.body.size();
            connection->reply = "HTTP/1.1 " + std::to_string(reply.status) + " X\r\nContent-Type: " +
                                reply.content_type + "\r\nContent-Length: " + std::to_string(announced) +
                                "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + reply.body;
          }
          boost::asio::async_write(
              connection->socket, boost::asio::buffer(connection->reply),
              [this, connection, hold = reply.never_finish](error_code error, std::size_t) {
                if (!error && hold) return wait_for_peer_to_leave(connection);
                error_code ignored;
                connection->socket.shutdown(tcp::socket::shutdown_both, ignored);
                connection->socket.close(ignored);
              });
        });
  }

  // Keeps an unfinished reply's connection open until the client closes it or the server stops.
  void wait_for_peer_to_leave(std::shared_ptr<Connection> connection) {
    connection->socket.async_read_some(
        boost::asio::buffer(connection->ignored), [this, connection](error_code error, std::size_t) {
          if (!error) wait_for_peer_to_leave(connection);
        });
  }

  static std::string request_path(boost::asio::streambuf& buffer, error_code error) {
    if (error && error != boost::asio::error::eof) return "";
    const std::string request(boost::asio::buffers_begin(buffer.data()),
                              boost::asio::buffers_end(buffer.data()));
    const auto first_blank = request.find(' ');
    if (first_blank == std::string::npos) return "";
    const auto second_blank = request.find(' ', first_blank + 1);
    return request.substr(first_blank + 1, second_blank - first_blank - 1);
  }

  TestReply reply_for(const std::string& path) {
    std::lock_guard lock(mutex_);
    requests_.push_back(path);
    const auto found = routes_.find(path);
    return found != routes_.end() ? found->second : TestReply::of(404, "text/plain", "not found");
  }

  boost::asio::io_context io_;  // first member: the sockets below are gone before it
  tcp::acceptor acceptor_;
  int port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, TestReply> routes_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace pinemoth::test
