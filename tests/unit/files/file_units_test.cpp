#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/records.hpp"
#include "engine/files/file_command.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/session/lexical.hpp"

namespace {

namespace fs = std::filesystem;

std::string field(const char* data, std::size_t n) {
  return std::string(vk::trimmed(std::string_view(data, n)));
}

void afile(std::int32_t code, const std::string& name) {
  std::int32_t unit = code;
  vk::AFILE(unit, name);
}

// The path words store their folder; all but PATH and TEMP end it with one
// separator, and a backslash is read as a separator.
TEST(FileUnits, PathWordsStoreTheirFolder) {
  struct row {
    std::int32_t code;
    const char* name;
    char* field;
    std::size_t size;
    const char* want;
  } rows[] = {
      {vk::code_procpath, "procs", vk::VTECOM.VPROC, sizeof vk::VTECOM.VPROC, "procs/"},
      {vk::code_procpath, "procs/", vk::VTECOM.VPROC, sizeof vk::VTECOM.VPROC, "procs/"},
      {vk::code_plotpath, "/Plots\\Here", vk::VTECOM.VGNU, sizeof vk::VTECOM.VGNU, "/Plots/Here/"},
      {vk::code_helpdemo, "Help", vk::VTECOM.VSYS, sizeof vk::VTECOM.VSYS, "Help/"},
      {vk::code_ftppath, "ftp", vk::VTECOM.VFTPATH, sizeof vk::VTECOM.VFTPATH, "ftp/"},
      {vk::code_temp, "scratch", vk::VTECOM.VTEMP, sizeof vk::VTECOM.VTEMP, "scratch"},
      {vk::code_path, "Data/", vk::VTECOM.VPREF, sizeof vk::VTECOM.VPREF, "Data/"},
      {vk::code_path, "", vk::VTECOM.VPREF, sizeof vk::VTECOM.VPREF, ""},
  };
  for (const row& r : rows) {
    afile(r.code, r.name);
    EXPECT_EQ(field(r.field, r.size), r.want) << r.code << " " << r.name;
  }
}

// FILE OUTPUT replaces an existing file, takes the output, and FILE CLOSE
// gives the output back to where it went before.
TEST(FileUnits, OutputFileTakesAndReturnsTheOutput) {
  const fs::path dir = fs::temp_directory_path() / ("vkfile" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string out = (dir / "Old Output.Lst").string();
  std::ofstream(out) << "FORMER CONTENT\n";
  const std::int32_t l6 = vk::IOCOM.L6;
  const vk::logical o6 = vk::OCOM.O6;
  vk::OCOM.OPUT = vk::F_;
  afile(6, out);
  EXPECT_EQ(vk::IOCOM.L6, 6);
  EXPECT_TRUE(vk::on(vk::OCOM.O6));
  vk::print_line(" NEW LINE");
  afile(vk::code_close, out);
  EXPECT_EQ(vk::IOCOM.L6, l6);
  EXPECT_EQ(vk::OCOM.O6, o6);
  std::ifstream in(out);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(all, " NEW LINE\n");
  vk::OCOM.OPUT = vk::T_;
  fs::remove_all(dir);
}

}  // namespace

namespace {

// A closed scratch unit (negative) is opened on first use and turns
// positive: nameless without a scratch folder, else in that folder.
TEST(FileUnits, ScratchUnitsOpenOnFirstUse) {
  const fs::path dir = fs::temp_directory_path() / ("vkscratch" + std::to_string(::getpid()));
  fs::create_directories(dir);
  vk::set_text(vk::VTECOM.VTEMP, sizeof vk::VTECOM.VTEMP, "");
  vk::IOCOM.L2 = -92;
  vk::AFILE(vk::IOCOM.L2, "VOSK_2");
  EXPECT_EQ(vk::IOCOM.L2, 92);
  EXPECT_TRUE(vk::rt::is_open(92));
  EXPECT_FALSE(fs::exists("VOSK_2"));
  vk::rt::close(92, vk::rt::close_status::remove);

  vk::set_text(vk::VTECOM.VTEMP, sizeof vk::VTECOM.VTEMP, dir.string() + "/");
  vk::IOCOM.L8 = -98;
  vk::AFILE(vk::IOCOM.L8, "VOSK_8");
  EXPECT_EQ(vk::IOCOM.L8, 98);
  EXPECT_EQ(vk::rt::write_record(98, "LOOP"), vk::rt::io_ok);
  EXPECT_TRUE(fs::exists(dir / "VOSK_8"));
  vk::rt::close(98, vk::rt::close_status::remove);
  EXPECT_FALSE(fs::exists(dir / "VOSK_8"));
  vk::set_text(vk::VTECOM.VTEMP, sizeof vk::VTECOM.VTEMP, "");
  fs::remove_all(dir);
}

}  // namespace

namespace {

// FILE with a negative number closes the unit and never opens one, also
// when the number is that of a closed scratch unit; a scratch unit closed
// this way is opened again on its next use.
TEST(FileUnits, NegativeNumberClosesScratchUnits) {
  vk::set_text(vk::VTECOM.VTEMP, sizeof vk::VTECOM.VTEMP, "");
  const std::int32_t ikod = vk::INPCOM.IKOD;
  vk::IOCOM.L2 = -92;
  vk::INPCOM.IKOD = vk::cmd_file;
  afile(-92, "");
  EXPECT_FALSE(vk::rt::is_open(92));
  EXPECT_EQ(vk::IOCOM.L2, -92);

  vk::INPCOM.IKOD = 0;
  vk::AFILE(vk::IOCOM.L2, "VOSK_2");
  ASSERT_EQ(vk::IOCOM.L2, 92);
  ASSERT_TRUE(vk::rt::is_open(92));
  vk::INPCOM.IKOD = vk::cmd_file;
  afile(-92, "");
  EXPECT_FALSE(vk::rt::is_open(92));
  EXPECT_EQ(vk::IOCOM.L2, -92);

  vk::INPCOM.IKOD = 0;
  vk::AFILE(vk::IOCOM.L2, "VOSK_2");
  EXPECT_EQ(vk::IOCOM.L2, 92);
  EXPECT_TRUE(vk::rt::is_open(92));
  vk::rt::close(92, vk::rt::close_status::remove);
  vk::IOCOM.L2 = -92;
  vk::INPCOM.IKOD = ikod;
}

}  // namespace
