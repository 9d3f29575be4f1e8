// The mail and web-form reader: whole runs over a mail and a posted form,
// and the decoding of encoded pairs.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/interp/mail_form_reader.hpp"
#include "tests/unit/interp/entry_run.hpp"

namespace fs = std::filesystem;

namespace {

using vk_test::slurp;

class MailFormRun : public vk_test::EntryRunBase {
 protected:
  std::string run_file(const std::string& text) {
    write(dir_ / "in.vka", text);
    std::int32_t code = 167;
    run_entry(code, "in.vka out.lst");
    return slurp(dir_ / "out.lst");
  }
};

TEST_F(MailFormRun, EncodedMailPrintsFieldsAndCodesTheSurvey) {
  std::string out = run_file(
      "SET ECHO\n"
      "Content-Type: text/plain\n"
      "Received: from a=b\n"
      "Date: Mon, 1 Jan 2024\n"
      "From: Apache <x@y>\n"
      "From: reader@example.org\n"
      "surveyname=../up.txt&surveyname=..&a=1\n"
      "a+b=c%2Cd&surveyname=poll.txt&q1=YES&q2=NO+way&q3=MAYBE\n"
      "name=3Dvalue\n"
      "GENR X=1\n");
  EXPECT_NE(out.find("\n \n \n \n FORM SENT BY EMAIL\n \n \n Date: Mon, 1 Jan 2024\n"
                     " From: reader@example.org\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Apache"), std::string::npos);
  EXPECT_EQ(out.find("Received"), std::string::npos);
  // Refused survey names are printed but open nothing.
  EXPECT_NE(out.find("           surveyname     ../up.txt\n           surveyname     ..\n"),
            std::string::npos)
      << out;
  EXPECT_FALSE(fs::exists(dir_.parent_path() / "up.txt"));
  EXPECT_NE(out.find("                  a b     c,d\n"), std::string::npos) << out;
  EXPECT_NE(out.find("                   q1     YES\n"), std::string::npos);
  EXPECT_NE(out.find("                 name     value\n"), std::string::npos) << out;
  // The reader takes the rest of the input (a command too) and ends the run.
  EXPECT_EQ(out.find("|_GENR"), std::string::npos) << out;
  EXPECT_EQ(slurp(dir_ / "poll.txt"),
            "                   q1     1\n"
            "                   q2     0  way\n"
            "                   q3     MAYBE\n"
            "                 name     value\n"
            "               GENR X     1\n");
}

TEST_F(MailFormRun, FormDataFieldsUntilAnEmptyHeaderLine) {
  std::string out = run_file(
      "Content-Disposition: form-data; name=\"alpha\"\n"
      "\n"
      "12\n"
      "-----------------------------7d1\n"
      "Content-Disposition: form-data; name=\"beta\"\n"
      "\n"
      "hello world\n"
      "-----------------------------7d1\n"
      "\n"
      "Content-Disposition: form-data; name=\"gamma\"\n"
      "\n"
      "not read\n");
  EXPECT_NE(out.find("                alpha     12\n                 beta     hello world\n"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("gamma"), std::string::npos) << out;
}

TEST(MailPairDecoding, Cases) {
  struct {
    const char* pair;
    const char* name;
    const char* value;
  } cases[] = {
      {"a+b=c%2Cd", "a b", "c,d"},
      {"x=%3C%3E%26%25%40%60%7E", "x", "<>&%@`~"},
      {"x=caf%E9+%C3%AA", "x", "caf\xE9 \xEA"},
      // Codes are matched in upper case only.
      {"x=%2c", "x", "%2c"},
      // The name keeps its encoded length: its decoded text runs into the value.
      {"a%2Cb=c", "a,b=c", ""},
      {"novalue", "novalue", ""},
  };
  for (const auto& c : cases) {
    std::string name, value;
    vk::decode_mail_pair(c.pair, name, value);
    EXPECT_EQ(name, c.name) << c.pair;
    EXPECT_EQ(value, c.value) << c.pair;
  }
}

}  // namespace
