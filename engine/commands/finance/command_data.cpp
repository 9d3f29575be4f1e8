/*
 * Turns a finance command's options and variable list into plain values the pricing code can use.
 * load_list works on the shared list and range: it appends the extra entries, checks, expands and
 * decodes the list, loads the rows and copies them into the caller's own matrix. Failed checks and
 * loads record an error code and return false, so the caller only has to stop. The element readers
 * count from 1 and expect a slot such as data_variable returns.
 */
#include "engine/commands/finance/command_data.hpp"

#include <algorithm>

#include "engine/core/edit_format.hpp"
#include "engine/core/real_format.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/estimation/command_outputs.hpp"
#include "engine/estimation/data_matrix.hpp"
#include "engine/estimation/list_ref.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/session/options.hpp"
#include "engine/session/variables.hpp"

namespace vk::finance {

void fail(const std::string& line, std::int32_t err) {
  print_line(line);
  OCOM.ODONT = T_;
  set_err(err);
}

std::string name_option(int k) { return opt::name_value(k); }

bool right_hand_sides_given(const char* const* name_words, int cmd,
                            std::initializer_list<int> exempt) {
  // The position counts from 1, with 0 for nothing missing, hence k - 1 into the word table. For
  // command 103 the error code is 103001.
  const int k = est::missing_name_option(OPTCOM.NNAME, exempt);
  if (k == 0) return true;
  fail(" ...ERROR..MISSING RIGHT HAND SIDE OF OPTION.." + std::string(name_words[k - 1]),
       cmd * 1000 + 1);
  return false;
}

bool load_list(std::int64_t beg, std::int64_t end, const std::vector<std::int32_t>& extra,
               list_data& d, bool dump) {
  // Extra entries (INDEX=) join the end of the shared list.
  int nf = SCNCOM.NF;
  for (std::int32_t e : extra) {
    ++nf;
    VLIST(nf) = e;
    VLAG(nf) = 0;
  }
  // The longer count goes back to the shared list, so a second call with the same extras would
  // append them again.
  SCNCOM.NF = nf;
  std::vector<std::int32_t> list;
  for (int k = 1; k <= nf; ++k) list.push_back(VLIST(k));
  LODCOM.MBEG = static_cast<std::int32_t>(beg);
  LODCOM.MEND = static_cast<std::int32_t>(end);
  if (!est::check_sample(list)) {
    set_err(INPCOM.IKOD * 1000 + 14);
    return false;
  }
  if (!est::expand_list_columns(nf)) {
    OCOM.ODONT = T_;
    set_err(INPCOM.IKOD * 1000 + 14);
    return false;
  }
  const std::vector<est::list_ref> cols = est::decode_list(&VLIST(1), &VLAG(1), nf);
  const est::sample_rows rows = est::rows_in_use(cols, LODCOM.MBEG, LODCOM.MEND);
  est::data_matrix X;
  // The loader lists the matrix under SET DUMP; the command's DUMP asks for
  // the same listing for this load only.
  const auto set_dump = OSCOM.ODMMP;
  if (dump) OSCOM.ODMMP = T_;
  const bool loaded = X.LOADTT(cols, rows.obs, 0);
  // Restored before the result is tested, so a failed load cannot leave the listing switched on.
  OSCOM.ODMMP = set_dump;
  if (!loaded) {
    set_err(INPCOM.IKOD * 1000 + 14);
    return false;
  }
  d.n = X.rows();
  d.m = static_cast<int>(X.cols());
  d.refs.assign(&VLIST(1), &VLIST(1) + nf);
  d.x.assign(static_cast<std::size_t>(d.n) * static_cast<std::size_t>(d.m), 0);
  // X counts from 1 and d from 0: with 5 rows, X.at(3, 2) lands in d.at(2, 1), element 1 * 5 + 2 =
  // 7 of d.x.
  for (int j = 1; j <= d.m; ++j)
    for (std::int64_t i = 1; i <= d.n; ++i) d.at(i - 1, j - 1) = X.at(i, j);
  return true;
}

std::string entry_name(std::int32_t ref, std::size_t width) {
  const std::int32_t v = is_lagged_entry(ref) ? lagged_entry_slot(ref) : ref;
  if (v <= 0 || v > DATCOM.NVARS) return std::string(width, ' ');
  std::string s(vname_of(v).substr(0, width));
  s.resize(width, ' ');
  return s;
}

std::int32_t data_variable(const std::string& name) {
  std::int32_t slot = NAMLOC(name);
  if (slot <= 0 || !data_store::has_storage(slot)) return 0;
  const int type = data_store::type_of(slot);
  return type == vt_data || type == vt_matrix ? slot : 0;
}

std::int64_t rows_of(std::int32_t slot) {
  return data_store::length_of(slot) / std::max(1, data_store::columns_of(slot));
}

real element_or_last(std::int32_t slot, std::int64_t i) {
  const std::int64_t n = rows_of(slot);
  if (n < 1) return 0;
  // Past the end the last row repeats: with 3 rows, i = 5 reads element 3, and a one-element
  // variable acts as a constant.
  return data_store::get(slot, std::min(i, n));
}

std::string gnuplot_number(real x) {
  std::string s = format_real(x, 'g', 10);
  return s;
}

}  // namespace vk::finance
