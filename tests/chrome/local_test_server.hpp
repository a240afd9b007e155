#pragma once
// A small HTTP server on 127.0.0.1 for the chrome tests: fixed replies by path, raw bytes, or a
// reply that never finishes. One thread per connection; everything stops in the destructor.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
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
  LocalTestServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener_, 64) != 0)
      throw std::runtime_error("test server cannot listen");
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] { accept_loop(); });
  }
  ~LocalTestServer() {
    stopping_ = true;
    acceptor_.join();
    std::vector<std::thread> workers;
    {
      std::lock_guard lock(mutex_);
      workers.swap(workers_);  // joined without the lock, which a worker may still be waiting for
    }
    for (auto& worker : workers) worker.join();
    ::close(listener_);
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
  bool wait_readable(int fd) const {
    while (!stopping_) {
      pollfd entry{fd, POLLIN, 0};
      if (::poll(&entry, 1, 20) > 0) return true;
    }
    return false;
  }

  void accept_loop() {
    while (wait_readable(listener_)) {
      const int connection = ::accept(listener_, nullptr, nullptr);
      if (connection < 0) continue;
      std::lock_guard lock(mutex_);
      workers_.emplace_back([this, connection] { serve(connection); });
    }
  }

  void serve(int connection) {
    std::string request;
    while (request.find("\r\n\r\n") == std::string::npos && wait_readable(connection)) {
      char chunk[4096];
      const ssize_t got = ::recv(connection, chunk, sizeof chunk, 0);
      if (got <= 0) break;
      request.append(chunk, static_cast<size_t>(got));
    }
    const auto first_blank = request.find(' ');
    const auto second_blank = request.find(' ', first_blank + 1);
    std::string path = first_blank == std::string::npos
                           ? ""
                           : request.substr(first_blank + 1, second_blank - first_blank - 1);
    TestReply reply = TestReply::of(404, "text/plain", "not found");
    {
      std::lock_guard lock(mutex_);
      requests_.push_back(path);
      if (auto found = routes_.find(path); found != routes_.end()) reply = found->second;
    }
    std::string bytes = reply.raw;
    if (bytes.empty()) {
      const size_t announced = reply.never_finish ? reply.body.size() + 100000 : reply.body.size();
      bytes = "HTTP/1.1 " + std::to_string(reply.status) + " X\r\nContent-Type: " +
              reply.content_type + "\r\nContent-Length: " + std::to_string(announced) +
              "\r\nCache-Control: no-store\r\nConnection: close\r\n\r\n" + reply.body;
    }
    ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (reply.never_finish) {
      while (!stopping_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::shutdown(connection, SHUT_RDWR);
    ::close(connection);
  }

  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  mutable std::mutex mutex_;
  std::map<std::string, TestReply> routes_;
  std::vector<std::string> requests_;
  std::vector<std::thread> workers_;
  std::thread acceptor_;
};

}  // namespace pinemoth::test
