// RESET and RESET CLOSE: what each run mode asks and tells the front end,
// and what the two forms clear or keep.
#include "engine/files/reset_command.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../output/front_end_double.hpp"
#include "../output/output_fixture.hpp"
#include "engine/core/records.hpp"
#include "engine/files/file_command.hpp"

namespace {

using ResetCommandTest = vk_test::OutputTest;

// Counts exact matches after trimming, so a message sent twice fails a row just as a lost one
// does.
int count_named(const vk_test::front_end& fe, std::int32_t msg, const std::string& text) {
  int n = 0;
  for (const std::string& t : fe.texts(msg))
    if (vk::trimmed(t) == text) ++n;
  return n;
}

TEST_F(ResetCommandTest, WindowStateQueryAndResetMessageByModeAndWord) {
  // Only mode_window_p without the close word asks for the window state, and the answer then sets
  // OPRO: on for "Multiple", off for "Single". In the other rows OPRO keeps its earlier value. The
  // last column tells whether the variables, file flags and format are cleared; the close word, in
  // either case, keeps them.
  struct row {
    int mode;
    const char* word;
    const char* winstate;
    bool opro_before;
    int queries, messages;
    bool opro_after, full;
  } rows[] = {
      {vk::mode_window_p, "", "Multiple", false, 1, 1, true, true},
      {vk::mode_window_p, "", "Single", true, 1, 1, false, true},
      {vk::mode_window_p, "close", "Multiple", false, 0, 1, false, false},
      {vk::mode_window, "", "Multiple", false, 0, 1, false, true},
      {vk::mode_console, "", "Multiple", true, 0, 0, true, true},
      {vk::mode_console, "CLOSE", "Multiple", false, 0, 0, false, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.mode) + " '" + r.word + "' " + r.winstate);
    // This must come before the assignments below, which give RESET something to clear or keep.
    vk::reset_records();
    vk_test::front_end fe(4711);
    fe.winstate = r.winstate;
    vk::set_callback_handle(4711);
    vk::MACOM.MOS = r.mode;
    vk::OCOM.OPRO = vk::lg(r.opro_before);
    vk::set_text(vk::VLCOM.arg(1), r.word);
    vk::DATCOM.NVARS = 3;
    vk::AFFLAG.binary = vk::AFFLAG.read_only = true;
    // Copies the eight characters without the terminating null, since the field is read back below
    // by its length of 255 and trimmed.
    std::memcpy(vk::VTICOM.VNAMEF, "(1X,2A6)", 8);

    vk::RESET();

    EXPECT_EQ(count_named(fe, 0x55E, "GET_WINSTATE="), r.queries);
    EXPECT_EQ(count_named(fe, 0x568, "RESET"), r.messages);
    EXPECT_EQ(vk::on(vk::OCOM.OPRO), r.opro_after);
    // The 3 set above shows whether the count was cleared or left alone.
    EXPECT_EQ(vk::DATCOM.NVARS, r.full ? 0 : 3);
    EXPECT_EQ(vk::AFFLAG.binary, !r.full);
    EXPECT_EQ(vk::AFFLAG.read_only, !r.full);
    EXPECT_EQ(std::string(vk::trimmed(std::string_view(vk::VTICOM.VNAMEF, 255))),
              r.full ? "" : "(1X,2A6)");
    // The front end double is destroyed at the end of this pass, so its handle must not stay
    // registered.
    vk::set_callback_handle(0);
    vk::AFFLAG = vk::afile_flags{};  // not one of the records the fixture resets
  }
}

}  // namespace
