/*
 * Gives tests their files and ports: a uniquely named folder that is removed with its owner,
 * whole-file reading and writing that throw on failure, a free loopback port and paths to
 * fixtures.
 */
#include "support/temp_dir.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace pinemoth::test {

TempDir::TempDir() {
  // A random name, created exclusively: create_directory answers false when it exists already.
  std::random_device random;
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::filesystem::path candidate = base / ("pinemoth-test-" + std::to_string(random()));
    // A name already taken leads to another try, up to 100; other failures throw at once.
    if (std::filesystem::create_directory(candidate)) {
      path_ = std::move(candidate);
      return;
    }
  }
  throw std::runtime_error("no fresh temporary folder under " + base.string());
}

TempDir::~TempDir() {
  std::error_code ignored;
  // A test may have taken its own rights to the folder away, which would block the removal. The
  // error codes keep the destructor from throwing.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void write_file(const std::filesystem::path& path, const std::string& content) {
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  // A failed open leaves the stream failed, so this check reports it too.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

int free_port() {
  namespace ip = boost::asio::ip;
  boost::asio::io_context io;
  // The acceptor closes on return, so the port is free to bind but not reserved.
  const ip::tcp::acceptor acceptor(io, ip::tcp::endpoint(ip::address_v4::loopback(), 0));
  return acceptor.local_endpoint().port();
}

std::filesystem::path fixture_path(const std::string& relative) {
  return std::filesystem::path(PINEMOTH_TEST_SOURCE_DIR) / relative;
}

}  // namespace pinemoth::test
