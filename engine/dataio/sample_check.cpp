#include "engine/dataio/sample_check.hpp"

#include <string>
#include <vector>

#include "engine/core/commands.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/core/wide_clones.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/session/variables.hpp"

namespace vk {
namespace {

// The SKIP$ flag of an observation CKSMPL skips for a missing value.
constexpr real skipmiss_flag = 9;

}  // namespace

bool CKNF(std::int32_t* list, std::int32_t& count, std::int32_t capacity) {
  trace_if("CKNF");
  std::vector<std::int32_t> width(static_cast<std::size_t>(count > 0 ? count : 0), 1);
  std::int64_t total = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t w = 1;
    if (list[i] != DATCOM.MAXVAR + 1) {
      std::int32_t ref = list[i];
      std::int64_t start = 0, spacing = 0, length = 0, columns = 0;
      int type = 0;
      INFO(ref, start, spacing, type, length, columns);
      w = type > vt_triangle ? 1 : static_cast<std::int32_t>(columns < 1 ? 1 : columns);
      if (INPCOM.IKOD == cmd_imls && w == 1 && type <= vt_triangle) w = 2;
    }
    width[static_cast<std::size_t>(i)] = w;
    total += w;
  }
  if (total == count) return true;
  if (total > capacity) return false;
  // From the end backwards, so that no entry is overwritten before it moves.
  std::int64_t to = total;
  for (std::int32_t i = count - 1; i >= 0; --i)
    for (std::int32_t k = 0; k < width[static_cast<std::size_t>(i)]; ++k) list[--to] = list[i];
  count = static_cast<std::int32_t>(total);
  return true;
}

namespace {

// A list entry as CKSMPL sees it: the variable, its rows and columns and
// where its elements are. False for the entries it passes over.
struct list_variable {
  std::int32_t slot = 0;
  std::int64_t start = 0, spacing = 0, rows = 0, columns = 0;
  int type = 0;
  real at(std::int64_t t, std::int64_t column) const {
    return WK(start + (3 + (column - 1) * rows + t) * spacing);
  }
};

bool describe_entry(std::int32_t entry, list_variable& v) {
  if (entry > DATCOM.MAXVAR || (entry >= -50 && entry <= -41)) return false;
  std::int32_t ref = is_lagged_entry(entry) ? lagged_entry_slot(entry) : entry;
  if (ref <= 0) return false;
  std::int64_t length = 0;
  INFO(ref, v.start, v.spacing, v.type, length, v.columns);
  if (v.spacing == 0) return false;
  v.slot = ref;
  if (v.columns < 1) v.columns = 1;
  v.rows = length / v.columns;
  return true;
}

// True when a value of rows first..last of v is the missing code.
VK_WIDE_CLONES bool has_missing(const list_variable& v, std::int64_t first, std::int64_t last) {
  if (first > last) return false;
  const real missing = XLSCOM.XMISS;
  for (std::int64_t c = 1; c <= v.columns; ++c) {
    const real* x = &WK(v.start + (3 + (c - 1) * v.rows + first) * v.spacing);
    const std::int64_t step = v.spacing, n = last - first + 1;
    if (step == 1) {
      // A select between reals, which the compiler makes a vector compare.
      real found = 0;
      for (std::int64_t t = 0; t < n; ++t) found = x[t] == missing ? VK_R(1.0) : found;
      if (found != 0) return true;
      continue;
    }
    bool found = false;
    for (std::int64_t t = 0; t < n; ++t) found |= x[t * step] == missing;
    if (found) return true;
  }
  return false;
}

std::string slot_name8(std::int32_t slot) {
  std::string n(trimmed(vname_of(slot)));
  n.resize(8, ' ');
  return n;
}

}  // namespace

std::int32_t make_skip_flags() {
  std::int32_t slot = data_store::create("SKIP$", vt_data, DATCOM.MAXOB, 1, 0);
  if (slot <= 0 || on(OCOM.ODONT)) return 0;
  for (int t = 1; t <= DATCOM.MAXOB; ++t) data_store::set(slot, t, 0);
  std::int32_t ref = slot;
  std::int64_t start = 0, spacing = 0, length = 0, columns = 0;
  int type = 0;
  INFO(ref, start, spacing, type, length, columns);
  DATCOM.LSKIP = static_cast<std::int32_t>(start + 3);
  DATCOM.NSKIP = DATCOM.MAXOB;
  return slot;
}

void CKSMPL(const std::int32_t* list, std::int32_t count) {
  trace_if("CKSMPL");
  const int cmd = INPCOM.IKOD;
  const bool skipmiss = on(OSCOM.OSMISS);
  const bool warn = on(OSCOM.OMSWRN);
  int sk = data_store::skip_slot();
  if (skipmiss && sk > 0) {
    DATCOM.NSKIP = data_store::length_of(sk);
    for (int t = 1; t <= DATCOM.NSKIP; ++t)
      if (data_store::get(sk, t) == skipmiss_flag) data_store::set(sk, t, 0);
  }
  if (cmd != cmd_nlinear && LODCOM.MEND < 1) {
    std::int64_t shortest = -1;
    for (std::int32_t i = 0; i < count; ++i) {
      list_variable v;
      if (describe_entry(list[i], v) && (shortest < 0 || v.rows < shortest)) shortest = v.rows;
    }
    LODCOM.MEND = static_cast<std::int32_t>(shortest < 0 ? 0 : shortest);
    if (on(OSCOM.ODMMP)) print_line(" LENGTH OF SHORTEST VARIABLE IS " + ed::I(LODCOM.MEND, 8));
  }
  if (skipmiss && sk == 0) {
    sk = make_skip_flags();
    if (sk == 0) return;
  }
  // Observations are numbered from 1: a range that starts before the first
  // would take the words stored before each variable's values as data.
  if (cmd != cmd_read && LODCOM.MBEG < 1) {
    print_line(" ...ERROR..SAMPLE RANGE NOT VALID:" + ed::I(LODCOM.MBEG, 7) + "," +
               ed::I(LODCOM.MEND, 7));
    OCOM.ODONT = T_;
    return;
  }
  if (cmd == cmd_nlinear) return;
  const std::int32_t flags = sk > 0 ? data_store::length_of(sk) : 0;
  if (skipmiss && warn && flags < LODCOM.MEND)
    print_line(" ...NOTE..SKIPMISS OPTION CHECKING UP TO OBS" + ed::I(flags, 8));
  int errors = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    list_variable v;
    if (!describe_entry(list[i], v)) continue;
    const bool last_of_fcast = cmd == cmd_fcast && i == count - 1;
    if (cmd != cmd_read && v.type <= vt_matrix && !(skipmiss && last_of_fcast)) {
      std::int64_t last = LODCOM.MEND;
      if (skipmiss && flags < last) last = flags;
      if (v.rows < last) last = v.rows;
      const std::int64_t first = LODCOM.MBEG < 1 ? 1 : LODCOM.MBEG;
      // Most variables have no missing value in the sample, and without
      // flags to set or warnings to print there is nothing to look for: one
      // plain pass over the stored values finds whether there is, and only a
      // variable with one is walked again observation by observation.
      const bool any = (skipmiss || warn) && has_missing(v, first, last);
      for (std::int64_t t = first; any && t <= last; ++t) {
        for (std::int64_t c = 1; c <= v.columns; ++c) {
          if (v.at(t, c) != XLSCOM.XMISS) continue;
          if (skipmiss) {
            if (data_store::get(sk, t) == 0) data_store::set(sk, t, skipmiss_flag);
            if (warn)
              print_line(" OBSERVATION " + ed::I(static_cast<long long>(t), 6) +
                         " IS SKIPPED BECAUSE " + slot_name8(v.slot) + " MISSING");
          } else if (warn) {
            print_line(" ...WARNING..OBSERVATION " + ed::I(static_cast<long long>(t), 6) + " OF " +
                       slot_name8(v.slot) + " HAS MISSING DATA VALUE=" + ed::F(XLSCOM.XMISS, 7, 0));
          }
        }
      }
    }
    if (v.rows < LODCOM.MEND) {
      print_line(" ...ERROR..SAMPLE RANGE EXCEEDS LENGTH OF " + slot_name8(v.slot) +
                 ed::I(static_cast<long long>(v.rows), 10) + ed::I(LODCOM.MEND, 10));
      ++errors;
    } else if (v.rows > LODCOM.MEND && on(OSCOM.ODMMP)) {
      print_line(" ...NOTE..LENGTH OF " + slot_name8(v.slot) + "EXCEEDS SAMPLE RANGE");
    }
  }
  if (errors > 0) OCOM.ODONT = T_;
}

}  // namespace vk
