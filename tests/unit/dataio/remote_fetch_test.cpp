#include "engine/files/remote_fetch.hpp"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// A one-thread HTTP server on 127.0.0.1: GET /data.txt answers the body,
// GET /short announces more bytes than it sends, anything else is 404.
class loopback_server {
 public:
  explicit loopback_server(std::string body) : body_(std::move(body)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    ::listen(fd_, 8);
    thread_ = std::thread([this] { serve(); });
  }
  ~loopback_server() {
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  void serve() {
    while (!stop_) {
      int c = ::accept(fd_, nullptr, nullptr);
      if (c < 0) return;
      std::string req;
      char buf[1024];
      while (req.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = ::read(c, buf, sizeof buf);
        if (n <= 0) break;
        req.append(buf, static_cast<std::size_t>(n));
      }
      std::string resp;
      if (req.rfind("GET /data.txt ", 0) == 0) {
        resp = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body_.size()) +
               "\r\nConnection: close\r\n\r\n" + body_;
      } else if (req.rfind("GET /short ", 0) == 0) {
        resp = "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\nConnection: close\r\n\r\npartial";
      } else {
        resp = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
      }
      ::send(c, resp.data(), resp.size(), MSG_NOSIGNAL);
      ::close(c);
    }
  }
  std::string body_;
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class RemoteFetch : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vk_fetch_test_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
};

TEST_F(RemoteFetch, ServedFileArrivesWhole) {
  std::string body = "X Y\n1 2\n3 4\n";
  loopback_server server(body);
  std::string dest = (dir_ / "got.txt").string();
  vk::fetch_result r = vk::fetch_remote(server.url("/data.txt"), dest);
  ASSERT_TRUE(r.ok) << r.message;
  std::ifstream f(dest);
  std::ostringstream s;
  s << f.rdbuf();
  EXPECT_EQ(s.str(), body);
  EXPECT_EQ(fs::status(dest).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(RemoteFetch, FailedFetchesLeaveNoFile) {
  loopback_server server("unused");
  int closed_port = 0;
  {
    loopback_server gone("x");
    closed_port = std::stoi(gone.url("").substr(std::string("http://127.0.0.1:").size()));
  }
  struct row {
    const char* what;
    std::string url;
  } rows[] = {
      {"HTTP 404", server.url("/nothing.txt")},
      {"transfer cut short", server.url("/short")},
      {"nobody listening", "http://127.0.0.1:" + std::to_string(closed_port) + "/data.txt"},
      {"scheme not allowed", "file:///etc/hostname"},
  };
  for (const auto& r : rows) {
    std::string dest = (dir_ / "got.txt").string();
    vk::fetch_result res = vk::fetch_remote(r.url, dest);
    EXPECT_FALSE(res.ok) << r.what;
    EXPECT_FALSE(res.message.empty()) << r.what;
    EXPECT_FALSE(fs::exists(dest)) << r.what;
  }
  // An existing local file is never taken as the fetched one.
  std::string old = (dir_ / "old.txt").string();
  std::ofstream(old) << "old\n";
  EXPECT_FALSE(vk::fetch_remote(server.url("/data.txt"), old).ok);
  EXPECT_TRUE(vk::is_remote_name("FTP://host/x"));
  EXPECT_FALSE(vk::is_remote_name("data/ftp://x"));
}

}  // namespace
