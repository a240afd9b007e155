#pragma once
// A stand-in for a broken DevTools endpoint: it answers /json/version with a browser WebSocket
// address of its own choosing and answers every command on the WebSocket in one faulty way.
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace pinemoth::test {

enum class FakeReply {
  never,      // commands are read and never answered
  garbage,    // a text that is no JSON
  truncated,  // the start of a frame, then the connection ends
  scripted,   // a script answers each command with the messages it chooses
};

// Called on the server's thread with the text of each command the client sends; returns the
// messages (replies and events) to send back, in order.
using FakeScript = std::function<std::vector<std::string>(const std::string& command)>;

class FakeDevToolsServer {
 public:
  // `announced_host` is the host of the WebSocket address that /json/version announces.
  explicit FakeDevToolsServer(FakeReply reply, std::string announced_host = "127.0.0.1")
      : reply_(reply), announced_host_(std::move(announced_host)),
        acceptor_(io_, {boost::asio::ip::make_address("127.0.0.1"), 0}) {
    port_ = acceptor_.local_endpoint().port();
    thread_ = std::thread([this] { accept_loop(); });
  }
  explicit FakeDevToolsServer(FakeScript script) : FakeDevToolsServer(FakeReply::scripted) {
    std::lock_guard lock(mutex_);
    script_ = std::move(script);
  }
  ~FakeDevToolsServer() {
    stopping_ = true;
    {
      // Wakes the blocked accept, and ends every connection that is still served.
      boost::asio::io_context io;
      boost::asio::ip::tcp::socket wake(io);
      boost::system::error_code ignored;
      wake.connect({boost::asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)},
                   ignored);
      std::lock_guard lock(mutex_);
      for (auto& socket : open_sockets_) socket->shutdown(boost::asio::socket_base::shutdown_both, ignored);
    }
    thread_.join();
    for (auto& worker : workers_) worker.join();
  }

  int port() const { return port_; }
  std::string endpoint() const { return "http://127.0.0.1:" + std::to_string(port_); }

 private:
  void accept_loop() {
    while (!stopping_) {
      auto socket = std::make_shared<boost::asio::ip::tcp::socket>(io_);
      boost::system::error_code error;
      acceptor_.accept(*socket, error);
      if (error) break;
      std::lock_guard lock(mutex_);
      // Checked under the lock: once the destructor has ended the open connections, a connection
      // accepted just before it began would be served with nobody left to end it.
      if (stopping_) break;
      open_sockets_.push_back(socket);
      workers_.emplace_back([this, socket] {
        serve(*socket);
        std::lock_guard lock(mutex_);  // the destructor may be ending it at the same time
        boost::system::error_code ignored;
        socket->close(ignored);
      });
    }
  }

  void serve(boost::asio::ip::tcp::socket& socket) {
    namespace beast = boost::beast;
    namespace http = beast::http;
    try {
      beast::flat_buffer buffer;
      http::request<http::string_body> request;
      http::read(socket, buffer, request);
      if (!beast::websocket::is_upgrade(request)) {
        http::response<http::string_body> response{http::status::ok, 11};
        response.set(http::field::content_type, "application/json");
        response.body() = R"({"Browser": "Fake/1.0", "webSocketDebuggerUrl": "ws://)" +
                          announced_host_ + ":" + std::to_string(port_) +
                          R"(/devtools/browser/fake"})";
        response.prepare_payload();
        http::write(socket, response);
        return;
      }
      beast::websocket::stream<boost::asio::ip::tcp::socket&> ws(socket);
      ws.accept(request);
      for (;;) {
        beast::flat_buffer message;
        ws.read(message);
        if (reply_ == FakeReply::scripted) {
          std::vector<std::string> answers;
          {
            std::lock_guard lock(mutex_);  // the script is set after the thread started
            answers = script_(beast::buffers_to_string(message.data()));
          }
          for (const auto& answer : answers) ws.write(boost::asio::buffer(answer));
        } else if (reply_ == FakeReply::garbage) {
          ws.write(boost::asio::buffer(std::string("this is { not JSON")));
        } else if (reply_ == FakeReply::truncated) {
          // A text frame header that promises 100 bytes, followed by fewer.
          const std::string partial = std::string("\x81\x64", 2) + R"({"id": 1, "resu)";
          boost::asio::write(socket, boost::asio::buffer(partial));
          socket.shutdown(boost::asio::ip::tcp::socket::shutdown_both);
          return;
        }
      }
    } catch (const std::exception&) {
      // the client went away, or the server is stopping
    }
  }

  FakeReply reply_;
  FakeScript script_;
  std::string announced_host_;
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::mutex mutex_;
  // Kept until the end, so that the destructor can end a connection that a worker still reads.
  std::vector<std::shared_ptr<boost::asio::ip::tcp::socket>> open_sockets_;
  std::vector<std::thread> workers_;
  std::thread thread_;
};

}  // namespace pinemoth::test
