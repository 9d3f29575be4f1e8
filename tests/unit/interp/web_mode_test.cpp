// The engine run as a CGI program: request environment and body fabricated,
// the page read from standard output.
#include "engine/output/web_mode.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/entry.hpp"
#include "engine/runtime/units.hpp"
#include "platform/voskextern/voskextern.h"
#include "tests/unit/interp/entry_run.hpp"

namespace fs = std::filesystem;

namespace {

using vk_test::slurp;

const char* const cgi_names[] = {"PATH_INFO",    "REMOTE_ADDR",    "REMOTE_HOST", "HTTP_HOST",
                                 "CONTENT_TYPE", "CONTENT_LENGTH", "HTTP_COOKIE"};

const std::string page_head =
    "Content-Type: text/html\n"
    "\n"
    " <HTML><TITLE>VOSKET OUTPUT</TITLE>\n"
    " <BODY bgcolor=\"#FFFFFF\">\n"
    " <h3>VOSKET OUTPUT</h3><PRE>\n";

class WebRun : public vk_test::EntryRunBase {
 protected:
  void SetUp() override {
    EntryRunBase::SetUp();
    base_ = dir_ / "base";
    settings("");
  }
  void TearDown() override {
    for (const char* n : cgi_names) ::unsetenv(n);
    EntryRunBase::TearDown();
  }
  // The key store: the base folder and further lines of settings.
  void settings(const std::string& more) {
    std::ofstream(dir_ / "cfg" / "vosket" / "user.ini")
        << "[SOFTWARE\\QUOR\\VOSKET110\\WEB\\BASE]\n@=" << base_.string() << "\n"
        << more;
  }
  // One request: the CGI variables, the body on standard input; returns the
  // standard output.
  std::string request(const std::vector<std::pair<const char*, std::string>>& vars,
                      const std::string& body = "") {
    for (const char* n : cgi_names) ::unsetenv(n);
    for (const auto& [name, value] : vars) ::setenv(name, value.c_str(), 1);
    std::ofstream(dir_ / "stdin.txt", std::ios::binary) << body;
    std::int32_t code = 167;
    return run_entry(code, "", (dir_ / "stdin.txt").string());
  }
  std::string form(const std::string& path, const std::string& body,
                   const std::string& addr = "127.0.0.1") {
    return request({{"PATH_INFO", path},
                    {"REMOTE_ADDR", addr},
                    {"CONTENT_TYPE", "application/x-www-form-urlencoded"},
                    {"CONTENT_LENGTH", std::to_string(body.size())}},
                   body);
  }
  fs::path base_;
};

// The form encoding of command lines.
std::string form_body(const std::vector<std::string>& lines) {
  static const char hex[] = "0123456789ABCDEF";
  std::string b = "IX=";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) b += "%0D%0A";
    for (unsigned char c : lines[i]) {
      if (std::isalnum(c) || c == '.' || c == '*')
        b += static_cast<char>(c);
      else if (c == ' ')
        b += '+';
      else
        b += {'%', hex[c >> 4], hex[c & 15]};
    }
  }
  return b;
}

TEST_F(WebRun, StartWritesTheHeaderAndPageHeadOnly) {
  std::string out = request({{"PATH_INFO", "/start"}, {"REMOTE_ADDR", "127.0.0.1"}});
  EXPECT_EQ(out, page_head);
  // The base folder is made private.
  struct stat st {};
  ASSERT_EQ(::stat(base_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST_F(WebRun, AccessIsDecidedOnTheRemoteAddress) {
  const std::string refusal =
      "Content-Type: text/html\n\n ...ERROR..WEBVOSKET AUTHORIZATION FAILURE\n";
  settings("[SOFTWARE\\QUOR\\VOSKET110\\WEB\\ALLOW]\n@=10.0.0.7, 10.0.0.8\n");
  struct {
    std::vector<std::pair<const char*, std::string>> vars;
    bool allowed;
  } cases[] = {
      // The Host header is the client's to choose: it grants nothing.
      {{{"REMOTE_ADDR", "10.0.0.9"}, {"HTTP_HOST", "10.0.0.9"}}, false},
      {{{"REMOTE_ADDR", "10.0.0.9"}, {"HTTP_HOST", "localhost"}}, false},
      {{{"REMOTE_ADDR", "10.0.0.8"}}, true},
      {{{"REMOTE_ADDR", "::1"}}, true},
      {{}, false},
      // A client name with a blank or a quote, or a folder word, is refused.
      {{{"REMOTE_ADDR", "127.0.0.1"}, {"REMOTE_HOST", "a\"b"}}, false},
      {{{"REMOTE_ADDR", "127.0.0.1"}, {"REMOTE_HOST", ".."}}, false},
      {{{"REMOTE_ADDR", "127.0.0.1"}, {"REMOTE_HOST", "../x"}}, false},
  };
  for (const char* path : {"/start", "/html", "/cleanup"}) {
    for (auto& c : cases) {
      auto vars = c.vars;
      vars.emplace_back("PATH_INFO", path);
      std::string out = request(vars);
      if (c.allowed)
        EXPECT_EQ(out.substr(0, page_head.size()), page_head) << path;
      else
        EXPECT_EQ(out, refusal) << path;
    }
  }
  EXPECT_FALSE(fs::exists(dir_ / "x"));
}

TEST_F(WebRun, HtmlRequestRunsTheFormCommandsInsideThePage) {
  const std::string body =
      "IX=SET+ECHO%0D%0ATITLE+%3Cscript%3Ealert%28%27x%27%29%3C%2Fscript%3E+%26+more%0D%0A"
      "%24touch+shell_ran%0D%0ADOWNLOAD%0D%0ASTAT+X&B1=Run";
  // Old files of the client's folder go.
  fs::create_directories(base_ / "127.0.0.1");
  std::ofstream(base_ / "127.0.0.1" / "old.txt") << "x";
  std::string out = form("/html", body);
  EXPECT_EQ(out.substr(0, page_head.size()), page_head);
  EXPECT_FALSE(fs::exists(base_ / "127.0.0.1" / "old.txt"));
  EXPECT_EQ(slurp(base_ / "127.0.0.1" / "myhtml.vka"),
            "SET ECHO\nTITLE <script>alert('x')</script> & more\n$touch shell_ran\nDOWNLOAD\n"
            "STAT X\nSTOP\n");
  EXPECT_EQ(slurp(base_ / "127.0.0.1" / "orig.vka"), body + " \n");
  EXPECT_EQ(slurp(base_ / "remote.vka"), "127.0.0.1\n");
  EXPECT_EQ(slurp(base_ / "saveit.vka"), "127.0.0.1\n");
  // Engine text in the page is escaped; no raw script reaches it.
  EXPECT_NE(out.find("&lt;script&gt;alert('x')&lt;/script&gt; &amp; more"), std::string::npos)
      << out;
  EXPECT_EQ(out.find("<script>"), std::string::npos) << out;
  // The page names no server folder.
  EXPECT_EQ(out.find(base_.string()), std::string::npos) << out;
  EXPECT_NE(out.find("\n ...ERROR..SHELL COMMANDS NOT AVAILABLE FROM WWW\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(dir_ / "shell_ran"));
  EXPECT_FALSE(fs::exists(base_ / "127.0.0.1" / "shell_ran"));
  EXPECT_NE(out.find("|_DOWNLOAD\n DOWNLOAD Command not available from WWW\n"), std::string::npos)
      << out;
  EXPECT_NE(out.find("|_STAT X\n"), std::string::npos);
  // Files the commands name land in the client's folder.
  form("/html", form_body({"SMPL 1 2", "GENR X=1", "WRITE(w.txt) X"}));
  EXPECT_TRUE(fs::exists(base_ / "127.0.0.1" / "w.txt"));
  EXPECT_FALSE(fs::exists(dir_ / "w.txt"));
  // No name of theirs reaches outside it: absolute paths and ".." fail to open.
  // A temp folder's random part has no dot, so only the file can show this.
  std::ofstream(dir_ / "secret.txt") << "4242.5\n";
  out = form("/html", form_body({"SMPL 1 1", "READ(" + (dir_ / "secret.txt").string() + ") S",
                                 "READ(../../secret.txt) T", "GENR X=1",
                                 "WRITE(" + (dir_ / "planted.txt").string() + ") X",
                                 "WRITE(../planted.txt) X", "PRINT S T"}));
  EXPECT_FALSE(fs::exists(dir_ / "planted.txt"));
  EXPECT_FALSE(fs::exists(base_ / "planted.txt"));
  EXPECT_EQ(out.find("4242.5"), std::string::npos) << out;
}

TEST_F(WebRun, CommandsThatReachTheMachineAreRefused) {
  struct {
    std::vector<std::string> lines;
    const char* message;
  } cases[] = {
      {{"FILE DELETE " + (dir_ / "victim.txt").string()}, "FILE DIRECTORY AND DELETE OPERATIONS"},
      {{"FILE CD /"}, "FILE DIRECTORY AND DELETE OPERATIONS"},
      {{"FILE DIR " + dir_.string()}, "FILE DIRECTORY AND DELETE OPERATIONS"},
      {{"RENAME " + (dir_ / "victim.txt").string() + " " + (dir_ / "moved.txt").string()},
       "FILE RENAME"},
      {{"DUMP 1 5"}, "DUMP OF ADDRESSES AND STORED KEYS"},
      {{"DUMP KEY IPAR"}, "DUMP OF ADDRESSES AND STORED KEYS"},
      {{"SMPL 1 3", "GENR Y=1", "USER Y"}, "USER COMMAND"},
      {{"SMPL 1 3", "GENR Y=1", "GENR X=2", "PLOT Y X / OUTPUT=PFILE"},
       "PLOT OUTPUT, DEVICE, PORT AND FILE OPTIONS"},
      {{"SMPL 1 3", "GENR Y=1", "GENR X=2", "PLOT Y X / GNUPLOT COMMFILE=CFILE"},
       "PLOT OUTPUT, DEVICE, PORT AND FILE OPTIONS"},
      {{"SMPL 1 1", "READ(http://127.0.0.1:9/FILE.txt) X"}, "REMOTE FILES"},
      {{"FILE FTP http://127.0.0.1:9/FILE.txt"}, "REMOTE FILES"},
      {{"SMPL 1 1", "NLINEAR 1 / NCOEF=1 VOSKFUNC=NLX VOSKUSER=MODEL", "COEFFICI B1 0"},
       "OUTSIDE MODEL PROGRAMS"},
  };
  for (const auto& c : cases) {
    std::ofstream(dir_ / "victim.txt") << "x";
    std::string out = form("/html", form_body(c.lines));
    EXPECT_NE(out.find(std::string("\n ...ERROR..") + c.message + " NOT AVAILABLE FROM WWW\n"),
              std::string::npos)
        << c.lines.back() << "\n"
        << out;
    EXPECT_TRUE(fs::exists(dir_ / "victim.txt"));
    EXPECT_EQ(out.find("stdin.txt"), std::string::npos) << out;  // no listing of the folder
  }
  for (const fs::path& folder : {dir_, base_ / "127.0.0.1"})
    for (const auto& e : fs::directory_iterator(folder)) {
      std::string n = e.path().filename().string();
      EXPECT_TRUE(n.find("FILE") == std::string::npos && n.find("file") == std::string::npos) << n;
    }
}

TEST_F(WebRun, ResumeFindsTheDataBanksInTheClientFolder) {
  std::string out = form("/html", form_body({"SMPL 1 3", "GENR Y=TIME(0)*2", "STOP DB"}));
  EXPECT_TRUE(fs::exists(base_ / "127.0.0.1" / "Y.DB")) << out;
  EXPECT_TRUE(fs::exists(base_ / "127.0.0.1" / "COMMONDB.DC")) << out;
  EXPECT_FALSE(fs::exists(dir_ / "Y.DB"));
  out = form("/resume", form_body({"PRINT Y"}));
  EXPECT_NE(out.find("6.00000"), std::string::npos) << out;
  // Another client sees none of them.
  out = form("/resume", form_body({"PRINT Y"}), "10.0.0.7");
  EXPECT_EQ(out.find("6.00000"), std::string::npos) << out;
  // A data path of the client's choosing does not move the banks out of its folder.
  out = form("/html",
             form_body({"FILE PATH " + dir_.string() + "/", "SMPL 1 3", "GENR Z=1", "STOP DB"}));
  EXPECT_FALSE(fs::exists(dir_ / "Z.DB")) << out;
  EXPECT_FALSE(fs::exists(dir_ / "COMMONDB.DC")) << out;
}

TEST_F(WebRun, LogExemptClientsAreNotLogged) {
  settings("[SOFTWARE\\QUOR\\VOSKET110\\WEB\\NOLOG]\n@=127.0.0.1\n");
  form("/html", "IX=SET+ECHO");
  EXPECT_FALSE(fs::exists(base_ / "saveit.vka"));
}

TEST_F(WebRun, DumpShowsTheRequestWithoutCookies) {
  std::string out = request({{"PATH_INFO", "/dump"},
                             {"REMOTE_ADDR", "127.0.0.1"},
                             {"HTTP_HOST", "h<b>"},
                             {"HTTP_COOKIE", "session=secret"},
                             {"CONTENT_LENGTH", "0"}});
  EXPECT_NE(out.find("\n PATH_INFO:/dump\n CONTENT_LENGTH:0\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\n HTTP_HOST:h&lt;b&gt;\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("secret"), std::string::npos) << out;
  EXPECT_EQ(out.find("HTTP_COOKIE"), std::string::npos) << out;
}

TEST_F(WebRun, OtherPathsLeaveAConsoleRun) {
  EXPECT_EQ(request({{"PATH_INFO", "/other"}, {"REMOTE_ADDR", "127.0.0.1"}}).find("Content-Type"),
            std::string::npos);
  EXPECT_FALSE(fs::exists(base_));
}

TEST_F(WebRun, CleanupRemovesOnlyOldFoldersInsideTheBase) {
  fs::create_directories(base_ / "old" / "sub");
  fs::create_directories(base_ / "new");
  fs::create_directories(dir_ / "outside");
  fs::create_directory_symlink(dir_ / "outside", base_ / "link");
  const auto yesterday = fs::file_time_type::clock::now() - std::chrono::hours(48);
  fs::last_write_time(base_ / "old", yesterday);
  fs::last_write_time(dir_ / "outside", yesterday);
  std::string out = request({{"PATH_INFO", "/cleanup"}, {"REMOTE_ADDR", "127.0.0.1"}});
  EXPECT_NE(out.find("  &lt;DIR&gt;  old\n"), std::string::npos) << out;
  EXPECT_FALSE(fs::exists(base_ / "old"));
  EXPECT_TRUE(fs::exists(base_ / "new"));
  EXPECT_TRUE(fs::exists(dir_ / "outside"));
}

TEST_F(WebRun, DataUploadStoresTheBareNameInTheClientFolder) {
  const std::string body =
      "-----------------------------7d1\r\n"
      "Content-Disposition: form-data; name=\"f\"; filename=\"C:\\data\\..\\x.txt\"\r\n"
      "Content-Type: text/plain\r\n"
      "1 2   \r\n"
      "3 4\r\n"
      "-----------------------------7d1--\r\n";
  std::string out = request({{"PATH_INFO", "/data"},
                             {"REMOTE_ADDR", "127.0.0.1"},
                             {"CONTENT_TYPE", "multipart/form-data; boundary=---7d1"},
                             {"CONTENT_LENGTH", std::to_string(body.size())}},
                            body);
  EXPECT_NE(out.find(" FILE UPLOAD (120 CHARS MAX) FOR:x.txt\n"), std::string::npos) << out;
  // The page names the client's own file, never the server's folder.
  EXPECT_NE(out.find(" 2 LINES WRITTEN ON x.txt\n"), std::string::npos) << out;
  EXPECT_EQ(out.find(base_.string()), std::string::npos) << out;
  EXPECT_EQ(slurp(base_ / "127.0.0.1" / "x.txt"), "1 2\n3 4\n");

  // A name that is a folder word is refused.
  std::string bad = body;
  bad.replace(bad.find("x.txt"), 5, "..");
  out = request({{"PATH_INFO", "/data"},
                 {"REMOTE_ADDR", "127.0.0.1"},
                 {"CONTENT_TYPE", "multipart/form-data"},
                 {"CONTENT_LENGTH", std::to_string(bad.size())}},
                bad);
  EXPECT_NE(out.find(" ...ERROR..OPEN FILE ERROR:..\n"), std::string::npos) << out;
  EXPECT_EQ(out.find(base_.string()), std::string::npos) << out;
}

TEST_F(WebRun, DataUploadOfAPlainQuotedName) {
  const std::string body =
      "-----------------------------7d1\r\n"
      "Content-Disposition: form-data; name=\"f\"; filename=\"data.txt\"\r\n"
      "Content-Type: text/plain\r\n"
      "5 6\r\n"
      "-----------------------------7d1--\r\n";
  std::string out = request({{"PATH_INFO", "/data"},
                             {"REMOTE_ADDR", "127.0.0.1"},
                             {"CONTENT_TYPE", "multipart/form-data; boundary=---7d1"},
                             {"CONTENT_LENGTH", std::to_string(body.size())}},
                            body);
  EXPECT_NE(out.find(" FILE UPLOAD (120 CHARS MAX) FOR:data.txt\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("OPEN FILE ERROR"), std::string::npos) << out;
  EXPECT_EQ(slurp(base_ / "127.0.0.1" / "data.txt"), "5 6\n");
}

TEST_F(WebRun, ShortBodyIsReportedAndRunsNothing) {
  std::string out =
      request({{"PATH_INFO", "/html"}, {"REMOTE_ADDR", "127.0.0.1"}, {"CONTENT_LENGTH", "100"}},
              "IX=STAT+X");
  EXPECT_NE(out.find(" ...ERROR..END OF FILE ON INPUT\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("|_STAT"), std::string::npos) << out;
}

TEST_F(WebRun, BodyIsReadUpToTheBufferSize) {
  std::string body = "IX=STAT+X%0D%0A";
  body += std::string(262144 - body.size(), 'C') + "%0D%0ASTAT+Y";
  form("/html", body);
  EXPECT_EQ(fs::file_size(base_ / "127.0.0.1" / "orig.vka"), 262144u + 2u);
  std::string cmds = slurp(base_ / "127.0.0.1" / "myhtml.vka");
  EXPECT_EQ(cmds.find("STAT Y"), std::string::npos);
  EXPECT_EQ(cmds.substr(0, 7), "STAT X\n");
}

TEST_F(WebRun, PlotRedirectsToTheRecentPlotsPage) {
  const std::vector<std::pair<const char*, std::string>> local = {{"PATH_INFO", "/plot"},
                                                                  {"REMOTE_ADDR", "127.0.0.1"}};
  EXPECT_EQ(request(local),
            "Pragma: no-cache\nContent-Type: text/html\n\n No Recent Plots Available\n");
  fs::create_directories(base_ / "127.0.0.1");
  std::ofstream(base_ / "127.0.0.1" / "myplots.htm") << "<HTML>\n";
  auto vars = local;
  vars.emplace_back("HTTP_HOST", "example.org:8080");
  EXPECT_EQ(request(vars),
            "Pragma: no-cache\nContent-Type: text/html\n"
            "Location: http://example.org:8080/temp/127.0.0.1/myplots.htm\n\n");
  // A host that could break the header is not copied into it.
  vars.back().second = "evil\r\nSet-Cookie: x";
  EXPECT_EQ(request(vars),
            "Pragma: no-cache\nContent-Type: text/html\n"
            "Location: /temp/127.0.0.1/myplots.htm\n\n");
}

TEST_F(WebRun, PicturesAreNamedByTheirWebPath) {
  const std::string out =
      form("/html", form_body({"SMPL 1 3", "READ X Y", "1 2", "2 3", "3 5", "GRAPH X Y"}));
  const std::string page = slurp(base_ / "127.0.0.1" / "myplots.htm");
  // Neither the output nor the recent-plots page names the server's folder.
  EXPECT_EQ(out.find(base_.string()), std::string::npos) << out;
  EXPECT_EQ(page.find(base_.string()), std::string::npos) << page;
  EXPECT_NE(out.find("<IMG SRC=\"/temp/127.0.0.1/GN"), std::string::npos) << out;
  EXPECT_NE(page.find("<a href=\"/temp/127.0.0.1/GN"), std::string::npos) << page;
}

// Form decoding cases: the value after the first "IX=" up to the next field.
TEST(FormDecoding, Cases) {
  struct {
    const char* body;
    std::vector<std::string> lines;
  } cases[] = {
      {"IX=SET+ECHO%0D%0ASTAT+X", {"SET ECHO", "STAT X"}},
      {"A=1&IX=PRINT+X&B=2", {"PRINT X"}},
      {"NOIX", {}},
      // Decoded punctuation; %60 becomes a blank; other codes stay as they are.
      {"IX=%21%22%23%24%25%26%27%28%29%2B%2C%2F%3A%3B%3C%3D%3E%3F%5B%5C%5D%5E%7B%7C%7D%7E",
       {"!\"#$%&'()+,/:;<=>?[\\]^{|}~"}},
      {"IX=A%60B%41%2a%2b%0a", {"A B%41%2a+%0a"}},
      // A carriage return without a line feed ends the decoding.
      {"IX=A%0DB", {"A"}},
      // So does a blank after the line end.
      {"IX=A%0D%0A B", {"A"}},
      {"IX=A%0D%0A", {"A"}},
      {"IX=A%2", {"A%2"}},
  };
  for (const auto& c : cases) EXPECT_EQ(vk::decode_form_commands(c.body), c.lines) << c.body;
}

}  // namespace
