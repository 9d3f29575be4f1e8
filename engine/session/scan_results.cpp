#include "engine/session/scan_results.hpp"

#include <cstddef>
#include <string>
#include <vector>

#include "engine/core/run_record.hpp"

namespace vk {

namespace {

// 1 for each list entry of the last scan written inside a parenthesised
// group of a variable list (the stepwise candidates of a regression), and
// their number. Kept apart from the bracket count, which lag lists add to.
struct group_scan_state {
  std::vector<char> grouped_entries;
  int grouped_count = 0;
  std::vector<std::string> words;  // argument words in full, from word 1
};
run_record<group_scan_state> group_scan;

}  // namespace

bool scanned_in_group(int k) {
  const auto& g = group_scan.grouped_entries;
  return k >= 1 && static_cast<std::size_t>(k) < g.size() && g[static_cast<std::size_t>(k)] != 0;
}

int scanned_group_count() { return group_scan.grouped_count; }

void clear_scanned_groups() {
  group_scan.grouped_entries.assign(1, 0);
  group_scan.grouped_count = 0;
  group_scan.words.clear();
}

void record_scanned_entry(int k, bool in_group) {
  if (k < 1) return;
  auto& g = group_scan.grouped_entries;
  g.resize(static_cast<std::size_t>(k) + 1, 0);
  g[static_cast<std::size_t>(k)] = in_group ? 1 : 0;
  if (in_group) ++group_scan.grouped_count;
}

void record_scanned_word(int k, std::string_view text) {
  if (k < 1) return;
  auto& w = group_scan.words;
  if (w.size() < static_cast<std::size_t>(k)) w.resize(static_cast<std::size_t>(k));
  w[static_cast<std::size_t>(k) - 1].assign(text);
}

std::string scanned_word_text(int k, const word8& stored) {
  const auto& w = group_scan.words;
  if (k >= 1 && static_cast<std::size_t>(k) <= w.size()) {
    const std::string& full = w[static_cast<std::size_t>(k) - 1];
    if (full.size() > 8 && make_word(full.substr(0, 8)) == stored) return full;
  }
  return std::string(text_of(stored));
}

}  // namespace vk
