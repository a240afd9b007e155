#pragma once
// A plain HTTP/1.1 GET to a server on this machine (Chrome's remote-debugging port, a local
// stand-in server). It never goes through a proxy: the environment's proxy settings must not
// send a request meant for 127.0.0.1 anywhere else.
#include <chrono>
#include <stdexcept>
#include <string>

namespace pinemoth::chrome {

struct HttpReply {
  int status = 0;
  std::string body;
};

class HttpError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole exchange (connect, request, reply) must end within `timeout`. Any failure (refused,
// time-out, malformed reply) throws HttpError; a reply of any status is returned as it is.
HttpReply http_get(const std::string& host, int port, const std::string& target,
                   std::chrono::milliseconds timeout);

}  // namespace pinemoth::chrome
