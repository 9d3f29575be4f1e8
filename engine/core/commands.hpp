// Command numbers and the facts about every command that any layer may read,
// made from the command catalogue (command_catalogue.def). The controllers
// are added by the interpreter's dispatch table (engine/interp).
#pragma once

#include <array>
#include <string_view>

// cmd_<id> is the number of the command of that catalogue row. The numbers
// sit in a namespace of their own that vk uses: a name declared inside vk
// is found before them.
namespace vk_command_numbers {
enum command_number : int {
#define VK_COMMAND(number, id, english, french, menu, star, title, cls, err, controller) \
  cmd_##id = number,
#include "engine/core/command_catalogue.def"
#undef VK_COMMAND
};
}  // namespace vk_command_numbers

namespace vk {

using namespace ::vk_command_numbers;

inline constexpr int n_commands = 137;      // numbers 1..137 have a row
inline constexpr int n_menu_entries = 120;  // commands listed by MENU
inline constexpr int n_french_words = 120;  // slots of the French table

enum class pass1 : char {
  D,  // dispatched at once, no scan, no error-flag test
  L,  // variable list
  N,  // variable list that may name new variables
  P,  // no variable list
};

// When the MENU listing marks a command '*' (cannot be used now).
enum class menu_star : char {
  none,
  always,
  demo,      // during a demonstration run
  novars,    // while no variable exists
  notest,    // while no estimation has left test information
  nosample,  // while no sample is set
};

struct command_facts {
  int number;
  const char* english;  // keyword; "xxxxxxxx" for a spare slot
  const char* french;   // French keyword; "" past the French table
  int menu;             // position in the MENU listing, 0 when not listed
  menu_star star;
  bool title;  // a pending TITLE is printed before the command's output
  pass1 cls;
  bool clears_err;  // $ERR := 0 before the controller runs
};

namespace catalogue_detail {
inline constexpr bool clear = true;
inline constexpr bool keep = false;
inline constexpr bool title = true;
inline constexpr bool plain = false;
}  // namespace catalogue_detail

// clang-format off
inline constexpr std::array<command_facts, n_commands> command_catalogue{{
#define VK_COMMAND(number, id, english, french, menu, star, title, cls, err, controller) \
  {number, english, french, menu, menu_star::star, catalogue_detail::title, pass1::cls,  \
   catalogue_detail::err},
#include "engine/core/command_catalogue.def"
#undef VK_COMMAND
}};
// clang-format on

// The row of command number k, or nullptr outside 1..137.
constexpr const command_facts* find_command(int k) {
  return k >= 1 && k <= n_commands ? &command_catalogue[static_cast<std::size_t>(k - 1)] : nullptr;
}

// Command numbers in the order of the MENU listing.
constexpr std::array<int, n_menu_entries> menu_order() {
  std::array<int, n_menu_entries> order{};
  for (const command_facts& c : command_catalogue)
    if (c.menu > 0) order[static_cast<std::size_t>(c.menu - 1)] = c.number;
  return order;
}

namespace catalogue_detail {
constexpr bool numbered_in_order() {
  for (int k = 0; k < n_commands; ++k)
    if (command_catalogue[static_cast<std::size_t>(k)].number != k + 1) return false;
  return true;
}
constexpr bool words_fit() {
  for (const command_facts& c : command_catalogue) {
    if (std::string_view(c.english).size() > 8 || std::string_view(c.french).size() > 8)
      return false;
    if ((c.number <= n_french_words) == std::string_view(c.french).empty()) return false;
  }
  return true;
}
constexpr bool menu_is_a_permutation() {
  std::array<int, n_menu_entries + 1> seen{};
  for (const command_facts& c : command_catalogue) {
    if (c.menu < 0 || c.menu > n_menu_entries) return false;
    if (c.menu > 0 && seen[static_cast<std::size_t>(c.menu)]++ > 0) return false;
  }
  for (int p = 1; p <= n_menu_entries; ++p)
    if (seen[static_cast<std::size_t>(p)] != 1) return false;
  return true;
}
}  // namespace catalogue_detail

static_assert(catalogue_detail::numbered_in_order(), "catalogue rows must be numbered 1..137");
static_assert(catalogue_detail::words_fit(),
              "keywords are at most 8 characters; French words fill exactly slots 1..120");
static_assert(catalogue_detail::menu_is_a_permutation(),
              "every menu position 1..120 belongs to exactly one command");

}  // namespace vk
