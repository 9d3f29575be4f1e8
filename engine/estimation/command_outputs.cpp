/*
 * Helpers that estimation commands use around their numerical work: reporting errors, creating
 * output variables, checking and reordering the variable list, and assigning work-array positions.
 * Much of the result travels through shared records: the list in VLIST/VLAG, the positions in
 * ADDCOM and the error flag ODONT. checked_list decodes the list as it stands at the call, so a
 * reordering by dependent_last must come first to show in its columns.
 */
#include "engine/estimation/command_outputs.hpp"

#include <algorithm>

#include "engine/core/records.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/estimation/data_matrix.hpp"
#include "engine/estimation/estimation_result.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/session/options.hpp"
#include "engine/session/variables.hpp"

namespace vk::est {

void fail(const std::string& line, std::int32_t err) {
  print_line(line);
  OCOM.ODONT = T_;
  if (err != 0) set_err(err);
}

bool name_without_value(const char* const* words, int n, const std::string& prefix,
                        std::int32_t err, bool scan) {
  const int k = missing_name_option(n);
  if (k == 0) return false;
  fail(prefix + words[k - 1], err);
  if (scan && !on(OSCOM.OTALK)) OSCOM.OSCAN = T_;
  return true;
}

std::int32_t make_output(int name_option, int type, std::int64_t length, std::int64_t columns) {
  const std::string name = opt::nopt(name_option);
  if (name.empty()) return 0;
  std::int32_t ref = 0;
  NEWVAR(name, 1, type, length, columns, ref);
  // A positive slot alone is not success: ONVAR must be on as well.
  if (ref <= 0 || !on(OCOM.ONVAR)) return 0;
  // A coefficient vector or matrix has exactly the size of this estimation
  // (an earlier, longer one of the same name must not show through). A
  // series keeps its length: values outside the sample stay.
  if (type != vt_data) data_store::set_shape(ref, type, length, columns);
  return ref;
}

int missing_name_option(int n_name, std::initializer_list<int> exempt) {
  for (int k = 1; k <= n_name; ++k)
    if (opt::without_value(k) && std::find(exempt.begin(), exempt.end(), k) == exempt.end())
      return k;
  return 0;
}

bool refuse_missing_name(const char* const* names, int n_name, std::int32_t err, bool scan) {
  return name_without_value(names, n_name, " ...ERROR..MISSING RIGHT HAND SIDE OF OPTION..", err,
                            scan);
}

void store(std::int32_t slot, std::int64_t i, real x) {
  // Slot 0 from make_output makes this a no-op, so results can be stored without testing whether
  // the output was requested.
  if (slot > 0) data_store::set(slot, i, x);
}

std::int64_t first_value(std::int32_t slot) {
  std::int64_t start, spacing, length, columns;
  int type;
  std::int32_t r = slot;
  INFO(r, start, spacing, type, length, columns);
  // Element 1 lies four spacings past start, the same place fill_at reads it: start 101 with
  // spacing 2 gives 109.
  return start + 4 * spacing;
}

bool weight_slot(const std::string& name, std::int32_t err, std::int32_t& slot) {
  slot = name.empty() ? 0 : NAMLOC(name);
  if (name.empty() || slot > 0) return true;
  fail(" ...ERROR..IN RIGHT HAND SIDE OF OPTION..WEIGHT", err);
  return false;
}

bool checked_list(int nf, std::int32_t wslot, std::int32_t err, std::vector<list_ref>& cols) {
  {
    // A copy, so that the weight can join the check without changing VLIST.
    std::vector<std::int32_t> checked(&VLIST(1), &VLIST(1) + nf);
    if (wslot > 0) checked.push_back(wslot);
    if (!check_sample(checked)) {
      // A sample beyond a variable's data ends the command as a variable
      // without data does, with the same error number.
      if (err != 0) set_err(err);
      return false;
    }
  }
  cols = decode_list(&VLIST(1), &VLAG(1), nf);
  if (wslot > 0) cols.push_back(decode_ref(wslot, 0));
  for (const list_ref& r : cols) {
    if (r.is_constant() || r.kind == ref_kind::result) continue;
    // The range test comes first, so the store is queried only for slots within 1..NVARS.
    if (r.slot <= 0 || r.slot > DATCOM.NVARS || !data_store::has_storage(r.slot) ||
        data_store::length_of(r.slot) == 0) {
      fail(" ...ERROR..THERE IS NO DATA ON VARIABLE " + r.name8(), err);
      return false;
    }
  }
  return true;
}

bool dependent_last(bool constant, int& nf) {
  // Saved first, because the shift below overwrites position 1.
  const std::int32_t dep = VLIST(1), deplag = VLAG(1);
  bool invalid = decode_ref(dep, deplag).distribution != 0;
  for (int i = 2; i <= nf; ++i) {
    // The lag must match too, so the dependent variable at another lag is accepted as a regressor.
    // The loop runs on after a refusal to complete the shift.
    if (decode_ref(VLIST(i), VLAG(i)).distribution != 0 || (VLIST(i) == dep && VLAG(i) == deplag))
      invalid = true;
    VLIST(i - 1) = VLIST(i);
    VLAG(i - 1) = VLAG(i);
  }
  // Y X1 X2 becomes X1 X2 CONSTANT Y and nf goes from 3 to 4, so the list needs room for one more
  // entry. Without a constant nf stays 3 and Y overwrites this entry.
  VLIST(nf) = constant_code();
  VLAG(nf) = 0;
  if (constant) ++nf;
  VLIST(nf) = dep;
  VLAG(nf) = deplag;
  return !invalid;
}

std::int64_t place_results(std::int64_t pos, std::int64_t nb, std::int64_t nv, std::int32_t kcoef,
                           std::int32_t kcov) {
  // Only parts kept in the work array advance pos. From 101 with nb 3 and nv 6, KCOEF is 101, KCOV
  // 104 and the return 110; if kcoef names a variable, KCOV is 101 and the return 107.
  if (kcoef > 0) {
    ADDCOM.KCOEF = first_value(kcoef);
  } else {
    ADDCOM.KCOEF = pos;
    pos += nb;
  }
  if (kcov > 0) {
    ADDCOM.KCOV = first_value(kcov);
  } else {
    ADDCOM.KCOV = pos;
    pos += nv;
  }
  results_placed();
  return pos;
}

bool coefficient_places(int K, std::int32_t kcoef, std::int32_t kcov) {
  const std::int64_t pos =
      place_results(ADDCOM.LASADD + 1, K, std::int64_t(K) * (K + 1) / 2, kcoef, kcov);
  ADDCOM.KTEST = pos;
  // Reserves 2(K+1) words from KTEST: LASADD 100 and K 3, with no output variables, give KTEST 110
  // and NEED 118, which must stay strictly below MAXADD.
  ADDCOM.NEED = pos + 2 * (K + 1);
  if (ADDCOM.NEED < ADDCOM.MAXADD) return true;
  NOCORE();
  return false;
}

}  // namespace vk::est
