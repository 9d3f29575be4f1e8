#include "engine/dataio/gpg_crypt.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace {

class GpgCrypt : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vk_gpg_test_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs::create_directory(dir_ / "home");
    fs::permissions(dir_ / "home", fs::perms::owner_all, fs::perm_options::replace);
    ::setenv("GNUPGHOME", (dir_ / "home").c_str(), 1);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  static std::string slurp(const std::string& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
  }
  fs::path dir_;
};

TEST_F(GpgCrypt, RoundTripKeepsTheBytesAndTheCipherTextHidesThem) {
  const std::string text = "VOSKDATA\n   1  15  16  19   0   6   7   0  16\n3.25 -99999 1e-300\n";
  for (bool armour : {false, true}) {
    std::ofstream(path("plain.txt"), std::ios::binary) << text;
    std::string enc = vk::gpg_encrypted_name(path("plain.txt"), armour);
    std::string phrase = "a long pass phrase, well over twenty-four characters";
    vk::gpg_result r = vk::gpg_encrypt(path("plain.txt"), enc, phrase, armour);
    ASSERT_TRUE(r.ok()) << r.status << " " << r.message;
    std::string cipher = slurp(enc);
    EXPECT_EQ(cipher.find("VOSKDATA"), std::string::npos);
    EXPECT_EQ(cipher.rfind("-----BEGIN PGP MESSAGE-----", 0) == 0, armour);

    std::string back = path(armour ? "back_a.txt" : "back_b.txt");
    r = vk::gpg_decrypt(enc, back, phrase);
    ASSERT_TRUE(r.ok()) << r.status << " " << r.message;
    EXPECT_EQ(slurp(back), text);
    struct stat st {};
    ASSERT_EQ(::stat(back.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
  }
}

TEST_F(GpgCrypt, FailuresReportAStatusAndLeaveNoOutput) {
  std::ofstream(path("plain.txt")) << "1 2 3\n";
  ASSERT_TRUE(vk::gpg_encrypt(path("plain.txt"), path("c.gpg"), "right phrase", false).ok());

  struct row {
    const char* what;
    std::string input;
    std::string phrase;
  } rows[] = {
      {"wrong pass phrase", path("c.gpg"), "wrong phrase"},
      {"pass phrase differing in its last character", path("c.gpg"), "right phrasE"},
      {"missing file", path("nothing.gpg"), "right phrase"},
      {"not an encrypted file", path("plain.txt"), "right phrase"},
      {"empty pass phrase", path("c.gpg"), ""},
  };
  for (const auto& r : rows) {
    std::string out = path("out.txt");
    vk::gpg_result res = vk::gpg_decrypt(r.input, out, r.phrase);
    EXPECT_FALSE(res.ok()) << r.what;
    EXPECT_FALSE(fs::exists(out)) << r.what;
  }
  // The plain file must not exist before: an existing file is never reused.
  std::ofstream(path("stale.txt")) << "old contents\n";
  EXPECT_FALSE(vk::gpg_decrypt(path("c.gpg"), path("stale.txt"), "right phrase").ok());
  EXPECT_EQ(slurp(path("stale.txt")), "old contents\n");
}

}  // namespace
