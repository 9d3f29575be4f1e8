#include "engine/files/remote_fetch.hpp"

#include "loopback_server.hpp"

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

using vk_test::loopback_server;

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
