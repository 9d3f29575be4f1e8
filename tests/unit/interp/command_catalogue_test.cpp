// The command catalogue and the tables made from it: keyword and French
// tables, menu order, the dispatch table, and the controllers a run finds
// installed in the engine this program links.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/commands.hpp"
#include "engine/dataio/data_commands.hpp"
#include "engine/estimation/test_statistics.hpp"
#include "engine/interp/controllers.hpp"
#include "engine/interp/interpreter.hpp"
#include "engine/session/lexical.hpp"

namespace vk {
namespace {

// The controller column of every catalogue row, by name.
struct named_controller {
  int number;
  const char* name;
};
constexpr named_controller catalogue_controllers[] = {
#define VK_COMMAND(number, id, english, french, menu, star, title, cls, err, controller) \
  {number, #controller},
#include "engine/core/command_catalogue.def"
#undef VK_COMMAND
};

TEST(CommandCatalogue, RowsAgreeWithTheCommandTables) {
  struct row {
    int number;  // as the keyword table numbers it
    int named;   // the catalogue's name for it
    const char* english;
    const char* french;
    pass1 cls;
    bool clears_err;
  } rows[] = {
      {1, cmd_menu, "MENU", "FRANCA", pass1::D, false},
      {3, cmd_read, "READ", "LIS", pass1::N, true},
      {6, cmd_olsq, "OLSQ", "MCO", pass1::L, true},
      {22, cmd_dimensio, "DIMENSIO", "DIM", pass1::P, true},
      {25, cmd_delete, "DELETE", "SUPPRIME", pass1::L, false},
      {44, cmd_twosls, "2SLS", "2MC", pass1::L, true},
      {97, cmd_spare97, "xxxxxxxx", "xxxxxxxx", pass1::L, false},
      {111, cmd_reset, "RESET", "xxxxxxxx", pass1::P, false},
      {114, cmd_vosket3, "vosket3", "xxxxxxxx", pass1::P, true},
      {118, cmd_else, "ELSE", "xxxxxxxx", pass1::L, false},
      {135, cmd_spare135, "xxxxxxxx", "", pass1::L, false},
      {137, cmd_result_area2, "", "", pass1::N, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.number);
    EXPECT_EQ(r.named, r.number);
    const command_facts& f = *find_command(r.number);
    EXPECT_EQ(std::string(f.english), r.english);
    EXPECT_EQ(std::string(f.french), r.french);
    if (r.number <= n_keywords) {
      EXPECT_EQ(std::string(command_words[r.number - 1]), r.english);
    }
    if (r.number <= n_french_words) {
      EXPECT_EQ(std::string(french_words[r.number - 1]), r.french);
    }
    EXPECT_EQ(command_row_of(r.number).cls, r.cls);
    EXPECT_EQ(command_row_of(r.number).clear_err, r.clears_err);
  }
  EXPECT_EQ(find_command(0), nullptr);
  EXPECT_EQ(find_command(138), nullptr);
  EXPECT_EQ(command_row_of(138).cls, pass1::N);
}

TEST(CommandCatalogue, MenuOrder) {
  constexpr auto order = menu_order();
  const struct {
    int position;
    int number;
  } cases[] = {{1, cmd_arima},   {2, cmd_auto},     {40, cmd_spread}, {42, cmd_menu},
               {77, cmd_twosls}, {78, cmd_inquire}, {120, 120}};
  for (const auto& c : cases) EXPECT_EQ(order[c.position - 1], c.number) << c.position;
}

// Every row resolves to the controller its catalogue row names: a row that
// names a controller never falls back to the build's not_available.
TEST(CommandCatalogue, EveryRowDispatchesToTheControllerItNames) {
  for (const named_controller& c : catalogue_controllers) {
    const command_row& row = command_row_of(c.number);
    ASSERT_NE(row.run, nullptr) << c.number;
    EXPECT_EQ(row.run == &not_available, std::string(c.name) == "not_available")
        << c.number << " " << c.name;
  }
}

// The routines the loop's blocks call through pointers are set by the
// install step an engine run takes, so they exist in this test program as
// they do in the shipped library.
TEST(CommandCatalogue, InstalledRoutinesAreTheEngineControllers) {
  afile_routine = nullptr;
  savex_routine = nullptr;
  test_routine = nullptr;
  install_controllers();
  EXPECT_NE(afile_routine, nullptr);
  EXPECT_EQ(savex_routine, &SAVEX);
  EXPECT_EQ(test_routine, &TEST_command);
}

}  // namespace
}  // namespace vk
