#include "engine/dataio/remote_fetch.hpp"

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

#include "engine/output/macdep.hpp"
#include "loopback_ftp.hpp"
#include "loopback_server.hpp"
#include "platform/voskextern/voskextern.h"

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
  EXPECT_EQ(fs::status(dest).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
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
      {"HTTP 404 with a login", "http://{user s3cr3t}" + server.url("/nothing.txt").substr(7)},
      {"no host after the login", "ftp://{user s3cr3t}/data.txt"},
  };
  for (const auto& r : rows) {
    std::string dest = (dir_ / "got.txt").string();
    vk::fetch_result res = vk::fetch_remote(r.url, dest);
    EXPECT_FALSE(res.ok) << r.what;
    EXPECT_FALSE(res.message.empty()) << r.what;
    EXPECT_EQ(res.message.find("s3cr3t"), std::string::npos) << r.what << ": " << res.message;
    EXPECT_FALSE(fs::exists(dest)) << r.what;
  }
  // An existing local file is never taken as the fetched one.
  std::string old = (dir_ / "old.txt").string();
  std::ofstream(old) << "old\n";
  EXPECT_FALSE(vk::fetch_remote(server.url("/data.txt"), old).ok);
  EXPECT_TRUE(vk::is_remote_name("FTP://host/x"));
  EXPECT_FALSE(vk::is_remote_name("data/ftp://x"));
}

// Remote names: the login in braces, the host, the folders between the
// first and the last "/" and the file after it.
TEST(RemoteName, PartsOfTheName) {
  struct row {
    const char* name;
    const char* scheme;
    bool login;
    const char* user;
    const char* password;
    const char* host;
    const char* dirs;
    const char* file;
  } rows[] = {
      {"ftp.example.org/data.txt", "ftp", false, "", "", "ftp.example.org", "", "data.txt"},
      {"ftp.example.org/a/b/data.txt  ", "ftp", false, "", "", "ftp.example.org", "a/b",
       "data.txt"},
      {"{joe two words}host/pub/x.dat", "ftp", true, "joe", "two words", "host", "pub", "x.dat"},
      {"{anna}host/x.dat", "ftp", true, "anna", "", "host", "", "x.dat"},
      {"HTTP://{joe pw}h:8080/d/e/f.csv", "http", true, "joe", "pw", "h:8080", "d/e", "f.csv"},
      {"https://h/x", "https", false, "", "", "h", "", "x"},
  };
  for (const auto& r : rows) {
    vk::remote_name n = vk::parse_remote_name(r.name);
    EXPECT_EQ(n.error_line, "") << r.name;
    EXPECT_EQ(n.scheme, r.scheme) << r.name;
    EXPECT_EQ(n.has_login, r.login) << r.name;
    EXPECT_EQ(n.user, r.user) << r.name;
    EXPECT_EQ(n.password, r.password) << r.name;
    EXPECT_EQ(n.host, r.host) << r.name;
    EXPECT_EQ(n.dirs, r.dirs) << r.name;
    EXPECT_EQ(n.file, r.file) << r.name;
  }
  vk::remote_name bad = vk::parse_remote_name("{joe secret host/x.dat");
  EXPECT_EQ(bad.error_line, " ...ERROR..MISSING } FOR USER AND PASSWORD IN FTP");
}

// A login in braces reaches the server as the user and password; without it
// the server refuses. An unclosed brace fetches nothing.
TEST_F(RemoteFetch, LoginInBracesIsSentToTheServer) {
  std::string body = "A\n7\n";
  loopback_server server(body);
  std::string address = server.url("/private.txt");
  std::string with_login = "http://{joe two words}" + address.substr(std::string("http://").size());
  std::string dest = (dir_ / "got.txt").string();
  vk::fetch_result r = vk::fetch_remote(with_login, dest);
  ASSERT_TRUE(r.ok) << r.message;
  std::ifstream f(dest);
  std::ostringstream s;
  s << f.rdbuf();
  EXPECT_EQ(s.str(), body);
  fs::remove(dest);

  struct row {
    const char* what;
    std::string name;
    std::string error_line;
  } rows[] = {
      {"no login", address, ""},
      {"wrong password", "http://{joe two}" + address.substr(7), ""},
      {"unclosed brace", "http://{joe two words" + address.substr(7),
       " ...ERROR..MISSING } FOR USER AND PASSWORD IN FTP"},
  };
  for (const auto& w : rows) {
    vk::fetch_result res = vk::fetch_remote(w.name, dest);
    EXPECT_FALSE(res.ok) << w.what;
    EXPECT_EQ(res.error_line, w.error_line) << w.what;
    EXPECT_EQ(res.message.find("two words"), std::string::npos) << w.what << ": " << res.message;
    EXPECT_FALSE(fs::exists(dest)) << w.what;
  }
}

// An ftp name logs in with the login in braces or the default user and
// password, changes into the folders between the first and the last "/",
// asks for a text transfer (FILE FTP) or an image transfer (FILE FTPB) and
// fetches the file.
TEST_F(RemoteFetch, FtpSessionFollowsTheName) {
  ::setenv("XDG_CONFIG_HOME", (dir_ / "cfg").c_str(), 1);
  vk_test::loopback_ftp server({{"a/b/data.txt", "X\n1\n"}, {"top.txt", "Y\n2\n"}});
  const std::string dest = (dir_ / "got.txt").string();
  auto fetch = [&](const std::string& name, bool binary, const std::string& body) {
    server.clear();
    vk::fetch_result r = vk::fetch_remote(name, dest, binary);
    EXPECT_TRUE(r.ok) << name << ": " << r.message;
    std::ifstream f(dest);
    std::ostringstream s;
    s << f.rdbuf();
    EXPECT_EQ(s.str(), body) << name;
    fs::remove(dest);
    std::vector<std::string> sent;
    for (const auto& c : server.commands())
      if (c.rfind("USER", 0) == 0 || c.rfind("PASS", 0) == 0 || c.rfind("CWD", 0) == 0 ||
          c.rfind("TYPE", 0) == 0 || c.rfind("RETR", 0) == 0)
        sent.push_back(c);
    return sent;
  };
  using cmds = std::vector<std::string>;
  EXPECT_EQ(fetch(server.host() + "/a/b/data.txt", false, "X\n1\n"),
            (cmds{"USER anonymous", "PASS guest", "CWD a", "CWD b", "TYPE A", "RETR data.txt"}));
  EXPECT_EQ(fetch("{joe two words}" + server.host() + "/top.txt", true, "Y\n2\n"),
            (cmds{"USER joe", "PASS two words", "TYPE I", "RETR top.txt"}));
  EXPECT_EQ(fetch("ftp://" + server.host() + "/top.txt", true, "Y\n2\n"),
            (cmds{"USER anonymous", "PASS guest", "TYPE I", "RETR top.txt"}));

  // The default user and password are settings of the key store.
  for (const auto& [value, text] :
       {std::pair{"VFTPUSER", "keeper"}, std::pair{"VFTPPASS", "kept pw"}}) {
    std::int32_t hkey = 0, status = 0;
    ASSERT_EQ(vk::XREGCK(VOSK_ROOT_CURRENT_USER,
                         std::string("SOFTWARE\\QUOR\\VOSKET110\\START\\") + value, hkey),
              0);
    vk::XREGSV(status, hkey, text);
  }
  EXPECT_EQ(fetch(server.host() + "/top.txt", true, "Y\n2\n"),
            (cmds{"USER keeper", "PASS kept pw", "TYPE I", "RETR top.txt"}));

  server.clear();
  EXPECT_FALSE(vk::fetch_remote(server.host() + "/a/none.txt", dest, true).ok);
  EXPECT_FALSE(fs::exists(dest));
  ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
