#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/core/records.hpp"
#include "engine/dataio/data_commands.hpp"

namespace fs = std::filesystem;

namespace {

class CryptPhrase : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vk_phrase_test_XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    ::setenv("XDG_CONFIG_HOME", (dir_ / "cfg").c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("XDG_CONFIG_HOME");
    vk::set_crypt_phrase("");
    vk::set_text(vk::VTICOM.VCRYPT, "");
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
};

// The phrase is the CRYPT text; an armour marker is blanked in both the word
// and the text, once.
TEST_F(CryptPhrase, TextAndTheArmourMarker) {
  EXPECT_EQ(vk::crypt_phrase(), "");  // no CRYPT text: no phrase
  struct row {
    const char* text;
    bool armour;
    const char* user_part;
  } rows[] = {
      {"PLAIN", false, "PLAIN"},
      {"ARM.A", true, "ARM"},
      {"arm.a", true, "arm"},
      {"AB.ACD", true, "AB  CD"},
      {"LONGER.TEXT.A", true, "LONGER.TEXT"},  // past the word's 8 characters
  };
  for (const auto& r : rows) {
    vk::set_crypt_phrase(r.text);
    vk::set_text(vk::VTICOM.VCRYPT, std::string(r.text).substr(0, 8));
    EXPECT_EQ(vk::take_armour_marker(), r.armour) << r.text;
    EXPECT_FALSE(vk::take_armour_marker()) << r.text;  // gone once taken
    EXPECT_EQ(vk::crypt_phrase(), std::string(r.user_part)) << r.text;
  }
  // Without the whole text the CRYPT word serves.
  vk::set_crypt_phrase("");
  vk::set_text(vk::VTICOM.VCRYPT, "WORD.A");
  EXPECT_EQ(vk::crypt_phrase(), "WORD");
  EXPECT_FALSE(vk::take_armour_marker());
}

// Nothing of the installation enters the phrase: another machine (another
// key store) given the same text opens the same files.
TEST_F(CryptPhrase, SameTextSamePhraseOnAnyInstallation) {
  vk::set_crypt_phrase("SECRET TEXT");
  const std::string here = vk::crypt_phrase();
  ::setenv("XDG_CONFIG_HOME", (dir_ / "other").c_str(), 1);
  EXPECT_EQ(vk::crypt_phrase(), here);
  EXPECT_EQ(here, "SECRET TEXT");
}

}  // namespace
