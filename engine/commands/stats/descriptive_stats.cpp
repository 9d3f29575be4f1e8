// STATS: the table of descriptive statistics (observations, mean, standard
// deviation, variance, minimum, maximum; coefficient of variation and
// constant digits in the wide layout), weighted or not, and its output
// vectors.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/commands/stats/stats_stages.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/estimation/data_matrix.hpp"
#include "engine/estimation/list_ref.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/estimation/shared_options.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/utilities.hpp"
#include "engine/session/options.hpp"
#include "engine/session/variables.hpp"

namespace vk {
namespace {

constexpr int res_n = 24;

constexpr option_table<21, 5, 0, 15> stats_options{
    {{"PCORRELA", "PCOVARIA", "LIST",     "MATRIX",   "ALL",     "MAX",      "DN",
      "PCPRODUC", "PCPDEV",   "PRANKCOR", "BARTLETT", "ANOVA",   "BEHRENSF", "PFREQUEN",
      "PMEDIAN",  "WIDE",     "REPLICAT", "NPARAM",   "SAMEOBS", "DUMP",     "SAMPSIZE"}},
    {{"BEG", "END", "OBS", "STEMPLOT", "NPOP"}},
    {},
    {{"MEANS", "VARIANCE", "STDEVS", "MINIMUMS", "MAXIMUMS", "CORRELAT", "COVARIAN", "CPRODUCT",
      "CPDEVIAT", "RANKCORR", "WEIGHT", "MOMENTS*", "SUMS", "MEDIANS", "MODES"}}};
using shared_opt = est::shared_options<stats_options>;
consteval int sw_of(const char* w) { return stats_options.switches.position(w); }
consteval int nm_of(const char* w) { return stats_options.names.position(w); }

// 1-based places of the options, as opt:: reads them.
constexpr int s_pcorr = sw_of("PCORRELA"), s_pcov = sw_of("PCOVARIA"), s_list = sw_of("LIST"),
              s_matrix = sw_of("MATRIX"), s_all = sw_of("ALL"), s_max = sw_of("MAX"),
              s_dn = sw_of("DN"), s_pcprod = sw_of("PCPRODUC"), s_pcpdev = sw_of("PCPDEV"),
              s_prankcor = sw_of("PRANKCOR"), s_bartlett = sw_of("BARTLETT"),
              s_anova = sw_of("ANOVA"), s_behrensf = sw_of("BEHRENSF"), s_pfreq = sw_of("PFREQUEN"),
              s_pmedian = sw_of("PMEDIAN"), s_wide = sw_of("WIDE"), s_replicat = sw_of("REPLICAT"),
              s_nparam = sw_of("NPARAM"), s_sameobs = sw_of("SAMEOBS"), s_dump = sw_of("DUMP"),
              s_sampsize = sw_of("SAMPSIZE");
constexpr int i_obs = stats_options.integers.position("OBS"),
              i_stemplot = stats_options.integers.position("STEMPLOT"),
              i_npop = stats_options.integers.position("NPOP");
constexpr int n_means = nm_of("MEANS"), n_variance = nm_of("VARIANCE"), n_stdevs = nm_of("STDEVS"),
              n_minimums = nm_of("MINIMUMS"), n_maximums = nm_of("MAXIMUMS"),
              n_correlat = nm_of("CORRELAT"), n_covarian = nm_of("COVARIAN"),
              n_cproduct = nm_of("CPRODUCT"), n_cpdeviat = nm_of("CPDEVIAT"),
              n_rankcorr = nm_of("RANKCORR"), n_weight = nm_of("WEIGHT"),
              n_moments = nm_of("MOMENTS*"), n_sums = nm_of("SUMS"), n_medians = nm_of("MEDIANS"),
              n_modes = nm_of("MODES");

using opt::iopt;
using opt::set_sw;
using opt::sw;
std::string nopt(int k) { return opt::name_value(k); }
// The name option's column (0 when none was written).
std::int32_t ncol(int k) { return OPTCOM.IOPT[stats_options.n_int + k - 1]; }

struct column_ref {
  std::int32_t slot;
  std::int64_t col;  // 1-based column, 0 for all columns together (MATRIX)
  std::int32_t lag;
};

struct described {
  std::int64_t start = 0, spacing = 0, length = 0, columns = 1;
  int type = 0;
};
described describe(std::int32_t slot) {
  described d;
  std::int32_t r = slot;
  INFO(r, d.start, d.spacing, d.type, d.length, d.columns);
  if (d.columns < 1) d.columns = 1;
  return d;
}

// Output vector: slot and next element.
struct output_vector {
  std::int32_t slot = 0;
  std::int64_t next = 1;
  void put(real x) {
    if (slot > 0) data_store::set(slot, next, x);
    ++next;
  }
};

// Sums with compensation, so that long series of close values keep their
// digits.
inline void add_compensated(real& sum, real& comp, real v) {
  const real t = sum + v;
  comp += fabs(sum) >= fabs(v) ? (sum - t) + v : (v - t) + sum;
  sum = t;
}

struct descriptive_sums {
  real s = 0, W = 0, mn = 0, mx = 0;
};

// Weighted sum, sum of the weights (w null: all 1), minimum and maximum of
// x[0..n-1]; adds x[i] - shift to block i when blocks are given.
// known_sum, when given, is the unweighted sum already formed.
descriptive_sums descriptive_sums_of(const real* x, const real* w, std::int64_t n,
                                     std::vector<real>* blocks, real shift, const real* known_sum) {
  descriptive_sums r;
  if (n <= 0) return r;
  real sc = 0, wc = 0, mn = x[0], mx = x[0];
  if (known_sum) {
    r.s = *known_sum;
    r.W = real(n);
  } else if (w) {
    for (std::int64_t i = 0; i < n; ++i) {
      add_compensated(r.s, sc, w[i] * x[i]);
      add_compensated(r.W, wc, w[i]);
    }
  } else {
    // Weights of 1: the weighted sum is the sum, the weights sum exactly to n.
    for (std::int64_t i = 0; i < n; ++i) add_compensated(r.s, sc, x[i]);
    r.W = real(n);
  }
  for (std::int64_t i = 0; i < n; ++i) {
    mn = std::min(mn, x[i]);
    mx = std::max(mx, x[i]);
  }
  if (blocks) {
    const std::int64_t m = std::min<std::int64_t>(n, static_cast<std::int64_t>(blocks->size()));
    for (std::int64_t i = 0; i < m; ++i) (*blocks)[static_cast<std::size_t>(i)] += x[i] - shift;
  }
  r.s += sc;
  r.W += wc;
  r.mn = mn;
  r.mx = mx;
  return r;
}

// Unweighted compensated sums of M columns at once (of the squared
// deviations from centre when squares), their chains interleaved; each sum
// adds its terms in order as a column on its own would.
template <int M, bool squares>
void interleaved_sums(const real* const* x, const real* centre, std::int64_t n, real* out) {
  real s[M] = {}, c[M] = {};
  for (std::int64_t i = 0; i < n; ++i)
    for (int q = 0; q < M; ++q) {
      const real v = squares ? (x[q][i] - centre[q]) * (x[q][i] - centre[q]) : x[q][i];
      add_compensated(s[q], c[q], v);
    }
  for (int q = 0; q < M; ++q) out[q] = s[q] + c[q];
}

template <bool squares>
std::vector<real> column_sums(const std::vector<const real*>& x, std::size_t k, std::int64_t n,
                              const std::vector<real>& centre) {
  std::vector<real> out(k);
  for (std::size_t j = 0; j < k; j += 4) {
    const real* const* xj = x.data() + j;
    const real* cj = squares ? centre.data() + j : nullptr;
    switch (std::min<std::size_t>(4, k - j)) {
      case 4:
        interleaved_sums<4, squares>(xj, cj, n, out.data() + j);
        break;
      case 3:
        interleaved_sums<3, squares>(xj, cj, n, out.data() + j);
        break;
      case 2:
        interleaved_sums<2, squares>(xj, cj, n, out.data() + j);
        break;
      default:
        interleaved_sums<1, squares>(xj, cj, n, out.data() + j);
    }
  }
  return out;
}

// Compensated weighted sum of squared deviations from mean, the deviations
// taken in units of 1 / scale (a power of two).
template <bool weighted>
real deviation_square_sum(const real* x, const real* w, std::int64_t n, real mean, real scale = 1) {
  real ss = 0, ssc = 0;
  for (std::int64_t i = 0; i < n; ++i) {
    const real dv = scale == 1 ? x[i] - mean : x[i] * scale - mean * scale;
    add_compensated(ss, ssc, weighted ? w[i] * dv * dv : dv * dv);
  }
  return ss + ssc;
}

// When every entry reads the same observations beg..last (one column each,
// no lag, no skipping, no missing-value code to drop, the weight covering
// them), the values are loaded once into one matrix that the table pass
// and the later stages share.
// False when that load fails.
bool load_shared_columns(const std::vector<column_ref>& entries, std::int64_t beg, std::int64_t end,
                         std::int32_t wslot, std::int64_t wcol, est::data_matrix& shared,
                         stats::loaded_columns& shared_view, bool& use_shared) {
  // (Not while tracing, dumping the data matrix or zeroing: the load would
  // show or change what the table reads.)
  use_shared = !entries.empty() && !on(OSCOM.OSMISS) &&
               !((on(OSCOM.OSKIP) || on(OSCOM.OSMPL)) && DATCOM.LSKIP != 0) && !on(OSCOM.OTRACE) &&
               !on(OSCOM.ODMMP) && !on(LODCOM.OZER);
  std::int64_t shared_last = -1;
  std::vector<est::list_ref> shared_cols;
  for (const column_ref& en : entries) {
    if (!use_shared) break;
    const described d = describe(en.slot);
    const std::int64_t last = std::min(end, d.length / d.columns);
    if (en.col == 0 || en.lag != 0 || d.type >= vt_char ||
        trimmed(vname_of(en.slot).substr(0, 8)).empty() || beg > last ||
        (shared_last >= 0 && last != shared_last)) {
      use_shared = false;
      break;
    }
    shared_last = last;
    est::list_ref xr = est::decode_ref(en.slot, 0);
    xr.column = en.col;
    shared_cols.push_back(xr);
  }
  if (use_shared && wslot > 0) {
    est::list_ref wr = est::decode_ref(wslot, 0);
    wr.column = wcol;
    if (wcol > wr.columns || wr.rows < shared_last) use_shared = false;
    shared_cols.push_back(wr);
  }
  if (use_shared) {
    // Columns stored one word per element are read where they lie; any
    // other layout is loaded into the matrix.
    shared_view.rows = shared_last - beg + 1;
    for (const est::list_ref& r : shared_cols) {
      if (r.slot <= 0 || r.spacing != 1 || r.rows < shared_last || r.column > r.columns) {
        shared_view.col.clear();
        break;
      }
      shared_view.col.push_back(&WK(r.start + 3 + (r.column - 1) * r.rows + beg));
    }
    if (shared_view.col.empty()) {
      std::vector<int> obs;
      obs.reserve(static_cast<std::size_t>(shared_view.rows));
      for (std::int64_t t = beg; t <= shared_last; ++t) obs.push_back(static_cast<int>(t));
      if (!shared.LOADTT(shared_cols, obs, 0)) return false;
      for (std::int64_t j = 0; j < shared.cols(); ++j)
        shared_view.col.push_back(shared.data() + j * shared.block_rows());
    }
  }
  return true;
}

}  // namespace

void STATS() {
  trace_if("STATS");
  INPCOM.LKOD = cmd_stats;
  opt::begin(stats_options);
  set_sw(s_list, on(OCOM.OPUT));
  set_sw(s_wide, on(OSCOM.OWIDE));
  set_sw(s_nparam, true);
  iopt(shared_opt::i_beg) = DATCOM.IBEG;
  iopt(shared_opt::i_end) = DATCOM.IEND;
  iopt(i_stemplot) = -99999;
  iopt(i_npop) = -99999;
  if (SCNCOM.NOPS > 0) {
    OPTION(stats_options);
    if (sw(s_pfreq)) set_sw(s_pmedian, true);
    if (sw(s_max))
      for (int k : {s_list, s_pcorr, s_pcov, s_pcprod, s_pcpdev, s_prankcor}) set_sw(k, true);
  }
  // The nonparametric tests run only for "NONPARAM".
  set_sw(s_nparam, !sw(s_nparam));
  if (on(OCOM.ODONT) || on(OSCOM.OSCAN)) return;
  // The list; with none, every variable of the table.
  std::vector<std::pair<std::int32_t, std::int32_t>> list;
  if (SCNCOM.NF < 1) set_sw(s_all, true);
  if (sw(s_all)) {
    for (std::int32_t s = 1; s <= DATCOM.NVARS; ++s) list.push_back({s, 0});
    if (list.empty()) return;
  } else {
    for (int k = 1; k <= SCNCOM.NF; ++k) {
      const est::list_ref r = est::decode_ref(VLIST(k), VLAG(k));
      if (r.kind == est::ref_kind::result || r.is_constant()) continue;
      list.push_back(
          {r.kind == est::ref_kind::column ? VLIST(k) : r.slot, static_cast<std::int32_t>(r.lag)});
    }
  }
  // Sample.
  std::int64_t beg = iopt(shared_opt::i_beg) < 1 ? 1 : iopt(shared_opt::i_beg);
  std::int64_t end = iopt(i_obs) > 0
                         ? beg + iopt(i_obs) - 1
                         : (iopt(shared_opt::i_end) < 1 ? 999999999 : iopt(shared_opt::i_end));
  LODCOM.MBEG = static_cast<std::int32_t>(beg);
  LODCOM.MEND = static_cast<std::int32_t>(std::min<std::int64_t>(end, 2000000000));
  LODCOM.NOB = static_cast<std::int32_t>(end - beg + 1);
  // Marks left by missing-value skipping are cleared first.
  if ((on(OSCOM.OSKIP) || on(OSCOM.OSMPL) || on(OSCOM.OSMISS)) && DATCOM.LSKIP != 0)
    data_store::clear_missing_marks();
  // Expand matrices into their columns.
  std::vector<column_ref> entries;
  for (auto [ref, lag] : list) {
    const est::list_ref r = est::decode_ref(ref, 0);
    const std::int32_t slot = r.slot;
    if (r.kind == est::ref_kind::column) {
      entries.push_back({slot, r.column, lag});
      continue;
    }
    if (slot <= 0 || slot > DATCOM.NVARS) continue;
    if (!sw(s_all) && (!data_store::has_storage(slot) || data_store::length_of(slot) == 0)) {
      report_error(
          " ...ERROR..THERE IS NO DATA ON VARIABLE " + std::string(vname_of(slot).substr(0, 8)),
          cmd_stats * 1000 + 12);
      return;
    }
    if (!data_store::has_storage(slot)) continue;
    described d = describe(slot);
    if (sw(s_matrix) || d.type == vt_data || d.type >= vt_char) {
      entries.push_back({slot, sw(s_matrix) ? 0 : 1, lag});
    } else {
      for (std::int64_t c = 1; c <= d.columns; ++c) entries.push_back({slot, c, lag});
    }
  }
  const std::int64_t nv = static_cast<std::int64_t>(entries.size());
  // Output vectors.
  OCOM.ONVAR = T_;
  output_vector means, sums, variances, stdevs, minimums, maximums;
  auto create = [&](int opt, output_vector& o, int type) {
    std::string name = nopt(opt);
    if (name.empty()) return true;
    std::int32_t ref = ncol(opt);
    NEWVAR(name, 1, type, nv, 1, ref);
    if (ref <= 0 || on(OCOM.ODONT)) return false;
    o.slot = ref;
    return true;
  };
  if (!create(n_means, means, vt_data) || !create(n_sums, sums, vt_data) ||
      !create(n_variance, variances, vt_data) || !create(n_stdevs, stdevs, vt_matrix) ||
      !create(n_minimums, minimums, vt_data) || !create(n_maximums, maximums, vt_data))
    return;
  stats::further_request fr;
  output_vector o_corr, o_cov, o_cprod, o_cpdev, o_rank, o_med, o_mode;
  const std::int64_t npacked = nv * (nv + 1) / 2;
  auto create_sym = [&](int opt, output_vector& o) {
    std::string name = nopt(opt);
    if (name.empty()) return true;
    std::int32_t ref = ncol(opt);
    NEWVAR(name, 1, vt_symmetric, npacked, nv, ref);
    if (ref <= 0 || on(OCOM.ODONT)) return false;
    o.slot = ref;
    return true;
  };
  if (!create_sym(n_correlat, o_corr) || !create_sym(n_covarian, o_cov) ||
      !create_sym(n_cproduct, o_cprod) || !create_sym(n_cpdeviat, o_cpdev) ||
      !create_sym(n_rankcorr, o_rank) || !create(n_medians, o_med, vt_data) ||
      !create(n_modes, o_mode, vt_data))
    return;
  // Weight.
  std::int32_t wslot = 0;
  std::int64_t wcol = 1;
  if (!nopt(n_weight).empty()) {
    std::string name = nopt(n_weight);
    wslot = NAMLOC(name);
    described d;
    if (wslot > 0) d = describe(wslot);
    if (wslot <= 0 || ncol(n_weight) > 1000 || d.type >= vt_symmetric ||
        (d.columns > 1 && ncol(n_weight) <= 1)) {
      report_error(" ...ERROR..VARIABLE " + name.substr(0, 8) + " IS INVALID",
                   cmd_stats * 1000 + 10);
      return;
    }
    if (ncol(n_weight) > 1) wcol = ncol(n_weight);
    if (on(OCOM.OPUT)) print_line(" STATISTICS ARE WEIGHTED BY VARIABLE " + name);
  }
  const bool wide = sw(s_wide);
  const bool list_on = sw(s_list) && on(OCOM.OPUT);
  if (list_on) {
    if (wide)
      print_line(
          " NAME        N   MEAN        ST. DEV      VARIANCE     MINIMUM      MAXIMUM"
          "  COEF.OF.VARIATION CONSTANT-DIGITS");
    else
      print_line(" NAME        N    MEAN        ST. DEV      VARIANCE     MINIMUM      MAXIMUM");
  }
  const real xmiss = XLSCOM.XMISS;
  std::vector<stats::entry_result> results;
  stats::table_tests tt;
  tt.sampsize = sw(s_sampsize);
  tt.anova = sw(s_anova);
  tt.bartlett = sw(s_bartlett);
  tt.dump = sw(s_dump);
  tt.dn = sw(s_dn);
  tt.npop = iopt(i_npop);
  for (std::int64_t t = beg; t <= end && t <= std::int64_t(DATCOM.MAXOB); ++t)
    if (!est::skipped_observation(t)) ++tt.nobs;
  if (tt.anova) tt.blocks.assign(static_cast<std::size_t>(tt.nobs), 0);
  est::data_matrix shared;
  stats::loaded_columns shared_view;
  bool use_shared = false;
  if (!load_shared_columns(entries, beg, end, wslot, wcol, shared, shared_view, use_shared)) return;
  // Unweighted, the sums and the sums of squares of all the shared columns
  // are formed together.
  std::vector<real> shared_sums, shared_squares;
  if (use_shared && wslot == 0) {
    const std::size_t k = shared_view.col.size();
    const std::int64_t n = shared_view.rows;
    shared_sums = column_sums<false>(shared_view.col, k, n, {});
    std::vector<real> means(k);
    for (std::size_t j = 0; j < k; ++j) means[j] = shared_sums[j] / real(n);
    shared_squares = column_sums<true>(shared_view.col, k, n, means);
  }
  std::int32_t prev_slot = 0;
  std::vector<real> xs, ws;  // the values of one entry and their weights
  std::size_t shared_j = 0;  // the entry's column in shared_view
  for (const column_ref& en : entries) {
    std::string name(vname_of(en.slot).substr(0, 8));
    if (trimmed(name).empty()) continue;
    described d = describe(en.slot);
    if (d.type >= vt_char) {
      if (on(OCOM.OPUT)) print_line(" " + name + " VARIABLE IS NOT DATA - NO STATS");
      continue;
    }
    const std::int64_t rows = d.length / d.columns;
    if (d.type != vt_data && d.columns > 1 && en.col == 1 && on(OCOM.OPUT) && !sw(s_matrix))
      print_line(" ...NOTE..TREATING COLUMNS OF " + name + "AS VECTORS ");
    if (beg > rows) {
      print_line(" " + name + " HAS NO OBSERVATIONS IN SAMPLE RANGE");
      continue;
    }
    const std::int64_t last = std::min(end, rows);
    described wd;
    if (wslot > 0) {
      wd = describe(wslot);
      if (wd.length / wd.columns < last) {
        report_error(" ....ERROR..WEIGHT VECTOR TOO SHORT", cmd_stats * 1000 + 11);
        return;
      }
    }
    // Values of the entry (all columns together under MATRIX) and their
    // weights (none: all 1).
    const std::int64_t c1 = en.col == 0 ? 1 : en.col, c2 = en.col == 0 ? d.columns : en.col;
    est::list_ref xr = est::decode_ref(en.slot, 0), wr = est::decode_ref(wslot, 0);
    wr.column = wcol;
    const real* xp = nullptr;
    const real* wp = nullptr;
    std::int64_t n = 0;
    if (use_shared) {
      n = shared_view.rows;
      xp = shared_view.col[shared_j];
      if (wslot > 0) wp = shared_view.col.back();
    } else {
      xs.clear();
      ws.clear();
      for (std::int64_t c = c1; c <= c2; ++c) {
        xr.column = c;
        for (std::int64_t t = beg; t <= last - en.lag; ++t) {
          real x = 0;
          if (!xr.value_at(t, x)) continue;
          if (on(OSCOM.OSMISS) && x == xmiss) continue;
          if (est::skipped_observation(t)) continue;
          real w = 1;
          if (wslot > 0) wr.value_at(t, w);
          xs.push_back(x);
          if (wslot > 0) ws.push_back(w);
        }
      }
      n = static_cast<std::int64_t>(xs.size());
      xp = xs.data();
      if (wslot > 0) wp = ws.data();
    }
    const bool formed = use_shared && !wp;
    // The analysis of variance works in deviations from one common value
    // (the first value it sees), so that data far from 0 keep their digits.
    if (tt.anova && !tt.shift_set && n > 0) {
      tt.shift = xp[0];
      tt.shift_set = true;
    }
    const descriptive_sums ds =
        descriptive_sums_of(xp, wp, n, tt.anova ? &tt.blocks : nullptr, tt.shift,
                            formed ? &shared_sums[shared_j] : nullptr);
    real W = ds.W;
    if (W <= 0) W = 1;
    const real mean = ds.s / W;
    real ss = formed ? shared_squares[shared_j]
              : wp   ? deviation_square_sum<true>(xp, wp, n, mean)
                     : deviation_square_sum<false>(xp, wp, n, mean);
    const real mn = ds.mn, mx = ds.mx;
    // Finite values whose squared deviations pass the largest real are
    // summed again in units of a power of two above the largest value (so
    // that no deviation passes 1): the standard deviation keeps its value,
    // the variance is infinite.
    real scale = 1;
    if (!vk::isfinite(ss) && n > 0 && vk::isfinite(mean) && vk::isfinite(mn) && vk::isfinite(mx)) {
      int e = 0;
      vk::frexp(std::max(fabs(mn), fabs(mx)), &e);
      scale = vk::ldexp(VK_R(1.0), -e - 1);
      ss = wp ? deviation_square_sum<true>(xp, wp, n, mean, scale)
              : deviation_square_sum<false>(xp, wp, n, mean, scale);
    }
    // The deviations are taken from the rounded mean: remove what its
    // rounding adds, W r^2 with r the mean deviation from it.
    if (n > 0) {
      const real r = stats::shifted_mean(xp, wp, n, mean) * scale;
      ss -= W * r * r;
      if (ss < 0) ss = 0;  // (a NaN stays)
    }
    if (use_shared) ++shared_j;
    real ne = sw(s_replicat) ? W : real(n);
    if (ne <= 0) ne = 1;
    real dv = sw(s_dn) ? ne : ne - 1;
    if (dv <= 0) dv = 1;
    const real var_scaled = ss / ((dv / ne) * W);
    real var = var_scaled / scale / scale;
    real sd = var_scaled > 0 ? sqrt(var_scaled) / scale : 0;
    real cv = mean != 0 ? sd / mean : 0;
    real digits = (mx - mn > 0 && mx - mn < fabs(mn)) ? -log10(fabs((mx - mn) / mn)) : 0;
    TEMCOM.at(res_n) = static_cast<real>(n);
    if (n == 0) {
      means.put(xmiss);
      sums.put(xmiss);
      variances.put(xmiss);
      stdevs.put(xmiss);
      minimums.put(xmiss);
      maximums.put(xmiss);
      if (list_on) print_line(" " + name + ed::I(n, 7) + " NO OBSERVATIONS FOUND");
      continue;
    }
    stats::entry_result er;
    er.name = name;
    er.code = en.col > 1 ? static_cast<std::int32_t>(en.slot * 1000 + en.col) : en.slot;
    er.ref = xr;
    er.ref.column = c1;
    er.n = n;
    er.last = last - en.lag;
    er.ne = ne;
    er.d = dv;
    er.mean = mean;
    er.var = var;
    if (tt.anova) er.dmean = stats::shifted_mean(xp, wp, n, tt.shift);
    const bool proportion = std::all_of(xp, xp + n, [](real v) { return v == 0 || v == 1; });
    er.se2 = proportion ? (1 - mean) * mean / W : var / W;
    er.has_scratch = en.col <= 1 || en.slot != prev_slot;
    prev_slot = en.slot;
    results.push_back(er);
    means.put(mean);
    sums.put(W * mean);
    variances.put(var);
    stdevs.put(sd);
    minimums.put(mn);
    maximums.put(mx);
    if (list_on) {
      std::string line = " " + name + ed::I(n, 7) + ed::G(mean, 13, 5) + ed::G(sd, 12, 5) +
                         ed::G(var, 12, 5) + ed::G(mn, 13, 5) + ed::G(mx, 13, 5);
      if (wide) line += ed::G(cv, 13, 5) + ed::G(digits, 13, 5);
      print_line(line);
    }
  }
  stats::run_table_tests(results, tt);
  fr.nparam = sw(s_nparam);
  fr.sameobs = sw(s_sameobs);
  fr.pcorr = sw(s_pcorr);
  fr.pcov = sw(s_pcov);
  fr.pcprod = sw(s_pcprod);
  fr.pcpdev = sw(s_pcpdev);
  fr.prankcor = sw(s_prankcor);
  fr.pmedian = sw(s_pmedian);
  fr.pfreq = sw(s_pfreq);
  fr.dn = sw(s_dn);
  fr.replicat = sw(s_replicat);
  fr.dump = sw(s_dump);
  fr.stemplot = iopt(i_stemplot);
  fr.correlat = o_corr.slot;
  fr.covarian = o_cov.slot;
  fr.cproduct = o_cprod.slot;
  fr.cpdeviat = o_cpdev.slot;
  fr.rankcorr = o_rank.slot;
  fr.medians = o_med.slot;
  fr.modes = o_mode.slot;
  fr.weight = wslot;
  fr.weight_col = wcol;
  fr.wsum = results.empty() ? 0 : results.back().ne;
  fr.beg = beg;
  fr.end = end;
  if (fr.any()) stats::run_further(results, fr, use_shared ? &shared_view : nullptr);
}

}  // namespace vk
