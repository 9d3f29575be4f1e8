// SORT: reorders the observations of the listed variables by the first one.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/files/files_commands.hpp"
#include "engine/files/order_statistics.hpp"
#include "engine/files/sample_commands.hpp"
#include "engine/files/variable_columns.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/session/options.hpp"

namespace vk {

namespace {

constexpr option_table<3, 2, 0, 0> sort_options{
    {{"LIST", "DESCEND", "MAX"}}, {{"BEG", "END"}}, {}, {}};
// Positions are looked up by name at compile time, so reordering the table above cannot leave an
// index pointing at the wrong option.
constexpr int s_list = sort_options.switches.position("LIST"),
              s_descend = sort_options.switches.position("DESCEND"),
              s_max = sort_options.switches.position("MAX");
constexpr int i_beg = sort_options.integers.position("BEG"),
              i_end = sort_options.integers.position("END");

}  // namespace

// Copies the listed columns into a matrix with one row per observation in use, sorts whole rows on
// the first column and writes them back, so the values of one observation stay together. Every
// early return comes before the write-back and so leaves the data unchanged.
void SORTD() {
  using namespace opt;
  trace_if("SORTD");
  INPCOM.LKOD = 35;
  begin(sort_options);
  // Defaults go in before OPTION runs, so that options given on the command can replace them.
  iopt(i_beg) = DATCOM.IBEG;
  iopt(i_end) = DATCOM.IEND;
  const int k = SCNCOM.NF;
  if (k < 1) return;
  set_sw(s_list, on(OSCOM.OMXX));
  set_sw(s_max, on(OSCOM.OMXX));
  if (SCNCOM.NOPS > 0) {
    OPTION(sort_options);
    if (on(OCOM.ODONT)) return;
  }
  LODCOM.MBEG = iopt(i_beg);
  LODCOM.MEND = iopt(i_end) == -999 ? DATCOM.IEND : iopt(i_end);
  std::vector<std::int32_t> list(static_cast<std::size_t>(k));
  for (int j = 1; j <= k; ++j) list[static_cast<std::size_t>(j - 1)] = VLIST(j);
  // A result name ($ERR) or a lagged entry has no observations of its own
  // to be sorted and stored back.
  if (std::any_of(list.begin(), list.end(), [](std::int32_t code) { return code < 1; })) {
    print_line(" ...ERROR..ONLY VARIABLES CAN BE SORTED");
    OCOM.ODONT = T_;
    return;
  }
  CKSMPL(list.data(), k);
  if (on(OCOM.ODONT) || on(OSCOM.OSCAN)) return;
  const std::int64_t mbeg = std::max<std::int64_t>(LODCOM.MBEG, 1), mend = LODCOM.MEND;
  LODCOM.NOB = static_cast<std::int32_t>(mend - mbeg + 1);
  // Observations of the range in use (skipped ones keep their place).
  std::vector<std::int64_t> used;
  const bool skipping =
      (on(OSCOM.OSKIP) || on(OSCOM.OSMPL) || on(OSCOM.OSMISS)) && data_store::skip_slot() != 0;
  // Maps matrix rows to observations: for the range 1 to 4 with observation 3 flagged, used holds
  // 1, 2, 4. A positive flag marks a skipped observation.
  for (std::int64_t t = mbeg; t <= mend; ++t)
    if (!skipping || data_store::skip_flag(static_cast<int>(t)) <= 0) used.push_back(t);
  DATCOM.NSKIP = static_cast<std::int32_t>(LODCOM.NOB - static_cast<std::int64_t>(used.size()));
  const std::int64_t nob = static_cast<std::int64_t>(used.size());
  const std::int64_t words = nob * k;
  if (ADDCOM.LASADD + words + 1 > ADDCOM.MAXADD) {
    ADDCOM.NEED = ADDCOM.LASADD + words + 1;
    NOCORE();
    OCOM.ODONT = T_;
    return;
  }
  std::vector<variable_column> cols;
  // Stored column by column: row i of column j is at j * nob + i, so with nob = 3 the second
  // column starts at index 3.
  std::vector<real> m(static_cast<std::size_t>(words));
  for (int j = 0; j < k; ++j) {
    cols.push_back(column_of_entry(list[static_cast<std::size_t>(j)]));
    for (std::int64_t i = 0; i < nob; ++i)
      m[static_cast<std::size_t>(j * nob + i)] = cols.back().at(used[static_cast<std::size_t>(i)]);
  }
  const bool listing = sw(s_list) && on(OCOM.OPUT);
  if (listing) {
    std::vector<std::string> lines;
    std::string line;
    for (int j = 0; j < k; ++j) {
      line += "       " + cols[static_cast<std::size_t>(j)].name8();
      if ((j + 1) % 8 == 0) {
        lines.push_back(line);
        line.clear();
      }
    }
    lines.push_back(line);
    print_lines(lines);
  }
  const bool descend = sw(s_descend);
  // Negating the key makes an ascending sort run downwards: 3, 1, 2 becomes -3, -1, -2, sorts to
  // -3, -2, -1 and turns back into 3, 2, 1. The other columns are only carried along, so their
  // signs stay.
  if (descend)
    for (std::int64_t i = 0; i < nob; ++i)
      m[static_cast<std::size_t>(i)] = -m[static_cast<std::size_t>(i)];
  shell_sort_rows(m.data(), nob, nob, 1, k, 1);
  if (descend)
    for (std::int64_t i = 0; i < nob; ++i)
      m[static_cast<std::size_t>(i)] = -m[static_cast<std::size_t>(i)];
  // The key has its own sign again by now, so the listing shows the values that are stored.
  if (listing) {
    std::vector<std::string> lines;
    for (std::int64_t i = 0; i < nob; ++i) {
      std::string line;
      for (int j = 0; j < k; ++j) {
        line += ed::G(m[static_cast<std::size_t>(j * nob + i)], 15, 7);
        if ((j + 1) % 8 == 0) {
          lines.push_back(" " + line);
          line.clear();
        }
      }
      lines.push_back(" " + line);
    }
    print_lines(lines);
  }
  // Sorted row i goes to the i-th observation in use, not to mbeg + i. Values 9, 5, 0, 1 with the
  // third skipped become 1, 5, 0, 9.
  for (int j = 0; j < k; ++j)
    for (std::int64_t i = 0; i < nob; ++i)
      cols[static_cast<std::size_t>(j)].at(used[static_cast<std::size_t>(i)]) =
          m[static_cast<std::size_t>(j * nob + i)];
  if (on(OCOM.OPUT)) print_line(" ...NOTE..DATA HAS BEEN SORTED BY VARIABLE " + cols[0].name8());
}

}  // namespace vk
