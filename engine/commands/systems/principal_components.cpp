// PCOMPONE: principal components of the listed variables (about the means,
// about zero, as correlations or scaled to a unit diagonal): eigenvalues
// with their cumulative percentages, the variance reduction benchmark, the
// condition numbers and indexes; on request the eigenvectors, the variance
// proportions, the scores, the factor matrix and its varimax rotation. And
// PCOMPT, which carries the coefficients of component regressors back to
// the variables the components were made from.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/commands/systems/systems.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/packed_index.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/estimation/command_outputs.hpp"
#include "engine/estimation/data_matrix.hpp"
#include "engine/estimation/least_squares_core.hpp"
#include "engine/estimation/list_ref.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/estimation/shared_options.hpp"
#include "engine/numlib/eigen_symmetric.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/session/options.hpp"
#include "engine/session/variables.hpp"

namespace vk {
namespace {

// Turns a list of data columns into a K by K cross-product matrix, takes its eigenvalues and
// vectors, and derives the printed tables and stored matrices from them. The stages depend on
// their order: options and sample come first, then the output matrices and the memory check, then
// the eigen analysis that fixes the number m of retained components. The vectors, scores and
// loadings that follow share m and the scales of the variables. PCINFORM carries score
// coefficients, list references, means and sums of squares in the column layout that the
// back-transformation at the end reads.
constexpr option_table<12, 4, 1, 4> pc_options{
    {{"MAX", "LIST", "DUMP", "PEVECTOR", "PFMATRIX", "PRMATRIX", "CORRELAT", "RAW", "SCALED",
      "PCOLLINE", "ESCALE", "ORDER"}},
    {{"BEG", "END", "NCODE", "MAXFACTO"}},
    {{"MINEIGEN"}},
    {{"PCOMPONE", "EVECTORS", "PCINFORM", "EVALUES"}}};
using shared_opt = est::shared_options<pc_options>;
// Positions are looked up by name at compile time, so the words in the table can be reordered
// without touching the code that uses them.
constexpr int s_pevector = pc_options.switches.position("PEVECTOR"),
              s_pfmatrix = pc_options.switches.position("PFMATRIX"),
              s_prmatrix = pc_options.switches.position("PRMATRIX"),
              s_correlat = pc_options.switches.position("CORRELAT"),
              s_raw = pc_options.switches.position("RAW"),
              s_scaled = pc_options.switches.position("SCALED"),
              s_pcolline = pc_options.switches.position("PCOLLINE"),
              s_escale = pc_options.switches.position("ESCALE"),
              s_order = pc_options.switches.position("ORDER");
constexpr int i_ncode = pc_options.integers.position("NCODE"),
              i_maxfacto = pc_options.integers.position("MAXFACTO");
constexpr int r_mineigen = pc_options.reals.position("MINEIGEN");
constexpr int n_pcompone = pc_options.names.position("PCOMPONE"),
              n_evectors = pc_options.names.position("EVECTORS"),
              n_pcinform = pc_options.names.position("PCINFORM"),
              n_evalues = pc_options.names.position("EVALUES");
constexpr int err_rhs = 65010, err_eigen = 65011, err_no_data = 65014;

using namespace est::controller_names;

// Values in fields of width w, per to a line, each line after lead.
void rows_of(const std::vector<real>& x, int per, const std::string& lead, bool fixed, int w,
             int d) {
  // The lead text appears on the first line alone; continuation lines start with blanks of the
  // same width so the columns stay aligned. An empty x prints nothing.
  std::string line = lead;
  for (std::size_t j = 0; j < x.size(); ++j) {
    line += fixed ? ed::F(x[j], w, d) : ed::G(x[j], w, d);
    if ((j + 1) % per == 0 || j + 1 == x.size()) {
      print_line(line);
      line = std::string(lead.size(), ' ');
    }
  }
}

// PCOMPV: varimax rotation with Kaiser normalisation of the m columns of
// a (K rows, by columns); the criterion values of the cycles, the initial
// and final communalities.
void PCOMPV(std::vector<real>& a, int K, int m, std::vector<real>& crit, std::vector<real>& h0,
            std::vector<real>& g) {
  // Works in place on a: rows are scaled to unit length, pairs of columns are rotated in cycles
  // until the criterion stops growing, and the row lengths are then put back. The caller's
  // unrotated loadings are lost, so they must be printed first.
  trace_if("PCOMPV");
  auto A = [&](int i, int f) -> real& { return a[static_cast<std::size_t>(f) * K + i]; };
  std::vector<real> h(static_cast<std::size_t>(K), 0);
  for (int i = 0; i < K; ++i) {
    real s = 0;
    for (int f = 0; f < m; ++f) s += A(i, f) * A(i, f);
    h[i] = sqrt(s);
    // A row of zeros has no length to divide by and stays zero through all rotations.
    if (h[i] != 0)
      for (int f = 0; f < m; ++f) A(i, f) /= h[i];
  }
  const real eps = VK_R(0.00116), q = VK_R(0.7071066), n = K;
  crit.clear();
  int small = 0;
  real prev = 0;
  for (;;) {
    // The criterion is the variance of the squared normalised loadings within a column, summed
    // over the columns. With n = 2 and a column of 1 and 0, s4 = s2 = 1 and the column adds (2 -
    // 1) / 4 = 0.25.
    real V = 0;
    for (int f = 0; f < m; ++f) {
      real s4 = 0, s2 = 0;
      for (int i = 0; i < K; ++i) {
        const real x2 = A(i, f) * A(i, f);
        s4 += x2 * x2;
        s2 += x2;
      }
      V += (n * s4 - s2 * s2) / (n * n);
    }
    crit.push_back(V);
    // The first value belongs to the unrotated matrix, so 51 values mean at most 50 cycles of
    // rotation.
    if (crit.size() == 51) break;
    // A cycle that gains no more than 1e-7 counts as small. The count is not reset by a better
    // cycle, so the fourth small gain ends the loop even if they were not consecutive. The
    // increment relies on the short circuit of the && operator.
    if (V - prev - VK_R(1e-7) <= 0 && ++small == 4) break;
    prev = V;
    for (int j = 0; j < m - 1; ++j)
      for (int k = j + 1; k < m; ++k) {
        // For one pair of columns, u = x² - y² and t = 2xy are summed, along with u² - t² and 2ut.
        // From these sums num and den follow, whose ratio is the tangent of four times the
        // rotation angle.
        real sA = 0, sB = 0, sC = 0, sD = 0;
        for (int i = 0; i < K; ++i) {
          const real x = A(i, j), y = A(i, k);
          const real u = (x + y) * (x - y), t = 2 * x * y;
          sA += u;
          sB += t;
          sC += (u + t) * (u - t);
          sD += 2 * u * t;
        }
        const real num = sD - 2 * sA * sB / n, den = sC - (sA * sA - sB * sB) / n;
        real c4 = 0, s4 = 0, cs = 0, sn = 0;
        bool direct = false;
        // Here r is the tangent of the fourfold angle, and cosine and sine follow without
        // trigonometric calls. With num = 3 and den = 4, r = 0.75, c4 = 1 / sqrt(1.5625) = 0.8 and
        // s4 = 0.6.
        if (num < den) {
          const real r = fabs(num) / fabs(den);
          if (r < eps) {
            // A negligible angle with positive den means the pair is already at its best position
            // and is left alone. With negative den the pair sits at the opposite extreme, so it is
            // turned by 45 degrees directly.
            if (!(den < 0)) continue;
            cs = sn = q;
            direct = true;
          } else {
            c4 = 1 / sqrt(1 + r * r);
            s4 = r * c4;
          }
        } else if (num == den) {
          if (num + den < eps) continue;
          c4 = s4 = q;
        } else {
          const real r = fabs(num / den);
          if (r < eps) {
            c4 = 0;
            s4 = 1;
          } else {
            s4 = 1 / sqrt(1 + r * r);
            c4 = r * s4;
          }
        }
        if (!direct) {
          // Two half-angle steps go from the fourfold angle to the angle itself. From c4 = 0.8 and
          // s4 = 0.6 come c2 = 0.9487 and s2 = 0.3162, then c = 0.9871 and s = 0.1602, an angle of
          // about 9.2 degrees.
          const real c2 = sqrt((1 + c4) / 2), s2 = s4 / (2 * c2);
          const real c = sqrt((1 + c2) / 2), s = s2 / (2 * c);
          // When den is not positive the angle becomes 45 degrees minus the one found, written out
          // with the difference formulas for cosine and sine. The sign of num then gives the
          // direction of the turn.
          if (den <= 0) {
            cs = q * c + q * s;
            sn = fabs(q * c - q * s);
          } else {
            cs = c;
            sn = s;
          }
          if (num <= 0) sn = -sn;
        }
        for (int i = 0; i < K; ++i) {
          // Both old values are read before either is overwritten, because each new loading needs
          // the two of them.
          const real x = A(i, j), y = A(i, k);
          A(i, j) = cs * x + sn * y;
          A(i, k) = -sn * x + cs * y;
        }
      }
  }
  h0.assign(static_cast<std::size_t>(K), 0);
  g.assign(static_cast<std::size_t>(K), 0);
  // Undoes the row scaling. An orthogonal rotation keeps the sum of squares of a row, so h0 and g
  // should agree up to rounding, and the caller prints their difference as a check.
  for (int i = 0; i < K; ++i) {
    real s = 0;
    for (int f = 0; f < m; ++f) {
      A(i, f) *= h[i];
      s += A(i, f) * A(i, f);
    }
    h0[i] = h[i] * h[i];
    g[i] = s;
  }
}

// The factor matrix (loadings: the m vectors v scaled by the roots of their
// eigenvalues l) and its varimax rotation with the communalities. d and r
// the variables' sums of squared deviations and raw sums of squares.
void print_factor_matrices(const std::vector<std::vector<real>>& v, const std::vector<real>& l,
                           const std::vector<std::int32_t>& list, const std::vector<real>& d,
                           const std::vector<real>& r, int K, int m, bool raw, bool corr) {
  // At least one column is allocated, so the array is not empty when no component is retained.
  // Storage is by columns, K values for each factor, which is the layout the rotation expects.
  std::vector<real> L(static_cast<std::size_t>(K) * std::max(m, 1));
  for (int f = 0; f < m; ++f)
    for (int i = 0; i < K; ++i) L[static_cast<std::size_t>(f) * K + i] = v[f][i] * sqrt(l[f]);
  // Prints one variable's row of W, and below it, where it applies, the same row divided by the
  // root of the variable's sum of squares. A variable whose sum of squares is zero gets no second
  // block.
  auto loadings = [&](const std::vector<real>& W, int i, bool rotated) {
    std::vector<real> row(static_cast<std::size_t>(m));
    for (int f = 0; f < m; ++f) row[f] = W[static_cast<std::size_t>(f) * K + i];
    print_line("");
    print_line(" VARIABLE " + ed::A(ref_name8(list[i]), 8));
    rows_of(row, 6, " ", false, 13, 5);
    const real qv = rotated ? fabs(d[i]) : (raw ? r[i] : d[i]);
    if ((rotated || !corr) && qv != 0) {
      for (real& x : row) x /= sqrt(qv);
      print_line(" CORRELATION COEFFICIENT");
      rows_of(row, 6, " ", false, 13, 5);
    }
  };
  // This block has to run before the rotation, which overwrites L.
  if (sw(s_pfmatrix)) {
    print_line("");
    print_line(" FACTOR MATRIX (" + ed::I(m, 3) + " FACTORS)");
    for (int i = 0; i < K; ++i) loadings(L, i, false);
  }
  if (sw(s_prmatrix)) {
    // Rotation works on pairs of columns, so a single factor leaves nothing to turn.
    if (m < 2) {
      print_line("");
      print_line(" ONLY" + ed::I(m, 2) + " FACTOR RETAINED.  NO ROTATION");
    } else {
      std::vector<real> crit, h0, g;
      PCOMPV(L, K, m, crit, h0, g);
      print_line("");
      print_line("");
      print_line(" ITERATION" + std::string(7, ' ') + "VARIANCES");
      print_line("   CYCLE");
      for (std::size_t c = 0; c < crit.size(); ++c)
        print_line(ed::I(static_cast<std::int64_t>(c), 6) + ed::F(crit[c], 20, 6));
      print_line("");
      print_line(" ROTATED FACTOR MATRIX (" + ed::I(m, 3) + " FACTORS)");
      for (int i = 0; i < K; ++i) loadings(L, i, true);
      print_line("");
      print_line("");
      print_line(std::string(" CHECK ON COMMUNALITIES"));
      print_line("");
      print_line(corr ? " VAR.        ORIGINAL   FINAL      DIFFERENCE"
                      : " VAR.        ORIGINAL   FINAL      DIFFERENCE ADJ.ORIG   ADJ.FINAL      "
                        "ADJ.DIFF");
      // Outside the correlation case the communalities are in the units of the sums of squares, so
      // they are also shown divided by the variable's squared deviations. A constant variable,
      // with d of zero, shows zeros there in place of a division by zero.
      for (int i = 0; i < K; ++i) {
        std::string line = std::string(" ").append(ed::A(ref_name8(list[i]), 8)) +
                           ed::G(h0[i], 12, 4) + ed::G(g[i], 12, 4) + ed::G(h0[i] - g[i], 12, 4);
        if (!corr) {
          const real di = d[i];
          line += ed::G(di != 0 ? h0[i] / di : 0, 12, 4) + ed::G(di != 0 ? g[i] / di : 0, 12, 4) +
                  ed::G(di != 0 ? (h0[i] - g[i]) / di : 0, 12, 4);
        }
        print_line(line);
      }
    }
  }
}

}  // namespace

// Runs the PCOMPONE command from option scanning to the last table. Each preparatory step can end
// the command early, and nothing is computed until the names, the column list, the output matrices
// and the memory need have all been accepted.
void PCOMC() {
  trace_if("PCOMC");
  INPCOM.LKOD = cmd_pcompone;
  // Defaults are set before OPTION reads the command, so that what the user writes replaces them.
  opt::begin(pc_options);
  set_sw(shared_opt::s_dump, on(OSCOM.ODMMP));
  set_sw(s_order, true);
  iopt(shared_opt::i_beg) = DATCOM.IBEG;
  iopt(shared_opt::i_end) = DATCOM.IEND;
  iopt(i_ncode) = 1;
  OLSCOM(oc_llf) = T_;
  LODCOM.OGCOV = T_;
  LODCOM.OFETCH = F_;
  ADDCOM.KSTD = ADDCOM.KTRAT = 0;
  LODCOM.MEND = -999;
  if (SCNCOM.NOPS > 0) {
    OPTION(pc_options);
    if (on(OCOM.ODONT)) return;
  }
  if (est::refuse_missing_name(pc_options.names.words.data(), pc_options.n_name, err_rhs, true))
    return;
  if (SCNCOM.NF < 2) return;
  LODCOM.MBEG = iopt(shared_opt::i_beg);
  OLSCOM(oc_max) = lg(sw(shared_opt::s_max));
  OLSCOM(oc_dump) = lg(sw(shared_opt::s_dump));
  // A scan pass stops here, before the list is expanded and the sample rows are looked up.
  if (on(OSCOM.OSCAN) || on(OCOM.ODONT)) return;
  LODCOM.MEND = iopt(shared_opt::i_end);
  int K = SCNCOM.NF;
  if (!est::expand_list_columns(K)) return;
  std::vector<est::list_ref> cols;
  if (!est::checked_list(K, 0, err_no_data, cols)) return;
  const est::sample_rows in_use = est::rows_in_use(cols, LODCOM.MBEG, LODCOM.MEND);
  const std::vector<int>& rows = in_use.obs;
  const int nob = static_cast<int>(rows.size());
  LODCOM.NOB = nob;
  // Taken after the expansion, so it holds one reference for each of the K columns. The printed
  // names and column K + 2 of PCINFORM come from this copy.
  std::vector<std::int32_t> list(&VLIST(1), &VLIST(1) + K);
  // Output variables.
  OCOM.ONVAR = T_;
  const std::int64_t mend = LODCOM.MEND;
  // The score matrix has a row for each observation up to the end of the range, not just for the
  // rows in use, so a score can be stored under its own observation number.
  const std::int32_t kscore = est::make_output(n_pcompone, vt_matrix, mend * K, K);
  const std::int32_t kvec = est::make_output(n_evectors, vt_matrix, std::int64_t(K) * K, K);
  const std::int32_t kinfo =
      est::make_output(n_pcinform, vt_matrix, std::int64_t(K) * (K + 4), K + 4);
  const std::int32_t kval = est::make_output(n_evalues, vt_matrix, K, 1);
  if (on(OCOM.ODONT) || !on(OCOM.ONVAR)) return;
  // Work space is counted first and the data placed after it: K * K + 5K + 52 cells, which is 88
  // for K = 4, followed by nob * K cells of data. The command gives up here if that does not fit.
  ADDCOM.KDATA = ADDCOM.LASADD + std::int64_t(K) * K + 5 * K + 51 + 1;
  ADDCOM.NEED = ADDCOM.KDATA + std::int64_t(nob) * K;
  if (ADDCOM.NEED >= ADDCOM.MAXADD) {
    NOCORE();
    return;
  }
  if (on(OCOM.ODONT) || on(OSCOM.OSCAN)) return;
  est::data_matrix dm;
  if (!dm.LOADTT(cols, rows, 0)) return;
  trace_if("PCOMP");

  // ---- stage 1: the eigen analysis --------------------------------
  const bool print = on(OCOM.OPUT);
  // MAX has to be expanded before any stage tests these switches.
  if (sw(shared_opt::s_max))
    for (int s : {shared_opt::s_list, s_pevector, s_prmatrix, s_pfmatrix}) set_sw(s, true);
  // RAW and SCALED both mean an analysis about zero, and either of them overrides CORRELAT.
  const bool raw = sw(s_raw) || sw(s_scaled);
  const bool corr = sw(s_correlat) && !raw;
  OLSCOM(oc_pcor) = lg(corr);
  // Codes below 1 become 1. Codes above 4 are kept as given but are handled like 1 by the default
  // branches below.
  const int ncode = std::max<int>(1, iopt(i_ncode));
  const int maxfact = iopt(i_maxfacto) > 0 ? iopt(i_maxfacto) : K;
  if (print)
    print_line("  PRINCIPAL COMPONENTS ON" + ed::I(K, 5) + " VARIABLES" + std::string(5, ' ') +
               "MAXIMUM OF" + ed::I(maxfact, 5) + " FACTORS RETAINED");
  std::vector<real> mean, d;
  est::AVES(dm, K, mean, d);
  std::vector<real> a(static_cast<std::size_t>(K) * K, 0);  // packed first, then the vectors
  // Cross products of deviations are added up block by block, so the data need not be held in one
  // piece. Just the upper triangle is filled, in the packed form SYMEIG takes.
  dm.for_each_block([&](est::data_matrix& blk, std::int64_t, std::int64_t n) {
    for (int j = 1; j <= K; ++j)
      for (int i = 1; i <= j; ++i) {
        real s = 0;
        for (std::int64_t t = 1; t <= n; ++t)
          s += (blk.at(t, i) - mean[i - 1]) * (blk.at(t, j) - mean[j - 1]);
        a[packed_at(i, j)] += s;
      }
  });
  std::vector<real> r(static_cast<std::size_t>(K));
  // The sum of squares about zero is recovered from the one about the mean: with 10 observations,
  // mean 3 and d = 20 it is 10 * 9 + 20 = 110.
  for (int i = 0; i < K; ++i) r[i] = nob * mean[i] * mean[i] + d[i];
  for (int j = 1; j <= K; ++j)
    for (int i = 1; i <= j; ++i) {
      real& x = a[packed_at(i, j)];
      // The matrix still holds deviations here. ESCALE is tested first and adds nob to each
      // element, as if all means were 1; otherwise RAW or SCALED add the product of the actual
      // means back, and CORRELAT divides by the roots of the diagonal.
      if (sw(s_escale))
        x += nob;
      else if (raw)
        x += nob * mean[i - 1] * mean[j - 1];
      else if (corr)
        x /= sqrt(d[i - 1] * d[j - 1]);
      // Applied after the means are back in, so the divisor must match what was added: d + nob
      // under ESCALE, r otherwise. Either way the diagonal becomes 1.
      if (sw(s_scaled))
        x /= sw(s_escale) ? sqrt((d[i - 1] + nob) * (d[j - 1] + nob)) : sqrt(r[i - 1] * r[j - 1]);
    }
  std::vector<real> ev(static_cast<std::size_t>(2 * K), 0);
  int fault = 0;
  // On entry a holds the packed triangle at its front; on return it holds the vectors by columns,
  // which is why it was allocated with K * K cells.
  if (SYMEIG(a.data(), K, ev.data(), fault, 1, sw(s_order)) != 0) {
    est::fail("", 0);
    print_line(" ...ERROR..DISASTER...IN EIGENVALUE OF ROW" + ed::I(fault, 4));
    set_err(err_eigen);
    return;
  }
  // l(f): the f-th eigenvalue from the top, its vector column K + 1 - f.
  std::vector<real> l(static_cast<std::size_t>(K));
  std::vector<std::vector<real>> v(static_cast<std::size_t>(K), std::vector<real>(K));
  for (int f = 1; f <= K; ++f) {
    l[f - 1] = ev[static_cast<std::size_t>(K - f)];
    for (int i = 0; i < K; ++i) v[f - 1][i] = a[static_cast<std::size_t>(K - f) * K + i];
  }
  // A zero eigenvalue is left out of the sum of reciprocals, and the flag later suppresses the
  // benchmark, which would need its reciprocal.
  bool zero = false;
  real sumrec = 0, sum = 0;
  for (int f = 1; f <= K; ++f) {
    if (l[f - 1] == 0) {
      print_line(" ...WARNING..EIGENVALUE" + ed::I(f, 4) + " IS ZERO");
      zero = true;
    } else {
      sumrec += 1 / l[f - 1];
    }
    sum += l[f - 1];
  }
  // Normalising constants and the scale of each variable.
  auto cnorm = [&](int f) -> real {
    // Scores are divided by the root of this value. A raw score has a sum of squares equal to its
    // eigenvalue, so code 2 brings that sum to 1, code 3 multiplies it by nob - 1, and code 4
    // brings it to nob - 1.
    switch (ncode) {
      case 2:
        return l[f - 1];
      case 3:
        return 1 / static_cast<real>(nob - 1);
      case 4:
        return l[f - 1] / (nob - 1);
      default:
        return 1;
    }
  };
  auto infocol = [&](int f) -> real {
    // The sum of squares of a component's scores after normalisation. With an eigenvalue of 8 and
    // 5 observations, codes 1 to 4 give 8, 1, 32 and 4.
    switch (ncode) {
      case 2:
        return 1;
      case 3:
        return l[f - 1] * (nob - 1);
      case 4:
        return static_cast<real>(nob - 1);
      default:
        return l[f - 1];
    }
  };
  // The divisor that puts a variable on the scale analysed; it stays 1 when cross products are
  // used unscaled.
  std::vector<real> s(static_cast<std::size_t>(K), 1);
  for (int i = 0; i < K; ++i)
    if (corr)
      s[i] = sqrt(d[i]);
    else if (sw(s_scaled))
      s[i] = sqrt(r[i]);
  const auto info = [&](int i, int c, real x) {  // PCINFORM element (i, c), 1-based
    store(kinfo, static_cast<std::int64_t>(c - 1) * K + i, x);
  };
  // The last four columns describe the components and variables: the scores' sums of squares, the
  // list references, the means and the squared deviations. PCOMPT reads the last three by
  // position, so the order must not change on one side alone.
  for (int f = 1; f <= K; ++f) {
    info(f, K + 1, infocol(f));
    info(f, K + 2, static_cast<real>(list[f - 1]));
    info(f, K + 3, mean[f - 1]);
    info(f, K + 4, d[f - 1]);
  }
  int counted = 0;
  for (int f = 1; f <= K; ++f)
    if (l[f - 1] >= ropt(r_mineigen)) ++counted;
  // MAXFACTO below K decides alone; MINEIGEN counts just when no smaller maximum was given. With K
  // = 5, MAXFACTO = 3 keeps 3 components, while without it two eigenvalues at or above MINEIGEN
  // keep 2.
  const int m = maxfact < K ? maxfact : counted;
  std::vector<real> cum(static_cast<std::size_t>(K));
  real run = 0;
  for (int f = 1; f <= K; ++f) {
    run += l[f - 1] / sum;
    cum[f - 1] = 100 * run;
  }
  if (print) {
    print_line("");
    print_line(" EIGENVALUES");
    rows_of(l, 6, "", false, 13, 5);
  }
  for (int f = 1; f <= K; ++f) store(kval, f, l[f - 1]);
  if (print) {
    print_line("");
    print_line(" SUM OF EIGENVALUES =" + ed::G(sum, 13, 5));
    print_line("");
    print_line(" CUMULATIVE PERCENTAGE OF EIGENVALUES");
    rows_of(cum, 6, "", false, 13, 5);
    if (!zero) {
      std::vector<real> bench(static_cast<std::size_t>(K));
      for (int f = 1; f <= K; ++f) {
        // The share of the reciprocal sum that belongs to components f and beyond. Eigenvalues 4
        // and 1 have reciprocals adding to 1.25, so the values are 100 and 100 * 1 / 1.25 = 80.
        real t = 0;
        for (int g = f; g <= K; ++g) t += 1 / l[g - 1];
        bench[f - 1] = 100 * t / sumrec;
      }
      print_line("");
      print_line(" VARIANCE REDUCTION BENCHMARK FUNCTION");
      rows_of(bench, 6, "", false, 13, 5);
    }
    std::vector<real> cn(static_cast<std::size_t>(K)), ci(cn);
    for (int f = 1; f <= K; ++f) {
      // The top eigenvalue over the f-th one, with the index as its root: 100 and 4 give a number
      // of 25 and an index of 5. Eigenvalues that are not positive show 0.
      cn[f - 1] = l[f - 1] > 0 ? l[0] / l[f - 1] : 0;
      ci[f - 1] = sqrt(cn[f - 1]);
    }
    print_line("");
    print_line(" CONDITION NUMBERS");
    rows_of(cn, 6, "", false, 13, 5);
    print_line("");
    print_line(" CONDITION INDEXES");
    rows_of(ci, 6, "", false, 13, 5);
  }
  auto name9 = [&](int i) { return ed::A(ref_name8(list[static_cast<std::size_t>(i)]), 9); };

  // ---- stage 2: eigenvectors and variance proportions ----------------
  if (kvec > 0 || kinfo > 0 || sw(s_pevector) || sw(s_pcolline)) {
    if (sw(s_pevector) && print) {
      print_line("");
      print_line(" EIGENVECTORS");
    }
    // Once a retained eigenvalue is zero the mark stays set, no further terms are added, and the
    // table of variance proportions is not printed.
    bool zmark = false;
    std::vector<real> acc(static_cast<std::size_t>(K), 0);
    for (int f = 1; f <= m; ++f) {
      if (l[f - 1] == 0) zmark = true;
      for (int i = 1; i <= K; ++i) {
        const real x = v[f - 1][i - 1];
        // Adds up a variable's terms over the m retained components. The table divides each term
        // by this total, so a variable's proportions sum to 1: terms of 0.3 and 0.9 become 0.25
        // and 0.75.
        if (!zmark && sw(s_pcolline)) acc[i - 1] += x * x / l[f - 1];
        store(kvec, static_cast<std::int64_t>(f - 1) * K + i, x);
        // The coefficient applies to the variable in its own units, since the scale and the
        // normalisation are both divided in. Components are stored backwards, the first in column
        // K and the second in column K - 1.
        info(i, K + 1 - f, x / sqrt(fabs(cnorm(f))) / s[i - 1]);
      }
      if (sw(s_pevector) && print) {
        print_line("");
        print_line(" VECTOR" + ed::I(f, 3));
        rows_of(v[f - 1], 6, "", true, 12, 5);
      }
    }
    if (sw(s_pcolline) && print && !zmark) {
      print_line("");
      print_line(" VARIANCE PROPORTIONS");
      std::string head(6, ' ');
      for (int i = 0; i < K; ++i) {
        if (i > 0 && i % 8 == 0) {
          print_line(head);
          head = std::string(6, ' ');
        }
        head += name9(i);
      }
      print_line(head);
      for (int f = 1; f <= m; ++f) {
        std::string line = ed::I(f, 4);
        for (int i = 0; i < K; ++i) {
          if (i > 0 && i % 8 == 0) {
            print_line(line);
            line = std::string(4, ' ');
          }
          const real x = v[f - 1][i];
          line += ed::F(acc[i] != 0 ? (x * x / l[f - 1]) / acc[i] : 0, 9, 5);
        }
        print_line(line);
      }
    }
  }

  // ---- stage 3: scores ------------------------------------------------
  if (sw(shared_opt::s_list) || kscore > 0) {
    if (sw(shared_opt::s_list) && print) {
      print_line("1OB. NO." + std::string(10, ' ') + "FIRST" + ed::I(m, 5) +
                 " PRINCIPAL COMPONENTS" + std::string(5, ' ') +
                 "NORMALIZATION CODE =" + ed::I(ncode, 2));
      std::string line(4, ' ');
      for (int f = 1; f <= m; ++f) {
        if (f > 1 && (f - 1) % 5 == 0) {
          print_line(line);
          line = std::string(4, ' ');
        }
        line += ed::I(f, 14);
      }
      print_line(line);
    }
    // Counts rows across all blocks, because rows is indexed over the whole sample while t starts
    // again at 1 in each block.
    std::int64_t row = 0;
    dm.for_each_block([&](est::data_matrix& blk, std::int64_t, std::int64_t n) {
      for (std::int64_t t = 1; t <= n; ++t, ++row) {
        std::vector<real> z(static_cast<std::size_t>(K)), sc(static_cast<std::size_t>(m));
        for (int i = 0; i < K; ++i) {
          const real x = blk.at(t, i + 1);
          // Analyses about zero use the values as they are; the others take off the mean first, in
          // line with how the cross products were formed.
          z[i] = raw ? x / s[i] : (x - mean[i]) / s[i];
        }
        for (int f = 1; f <= m; ++f) {
          real u = 0;
          for (int i = 0; i < K; ++i) u += z[i] * v[f - 1][i];
          // The same divisor as in the PCINFORM coefficients, so those coefficients applied to the
          // variables reproduce these scores.
          sc[f - 1] = u / sqrt(fabs(cnorm(f)));
          // Rows are spaced by mend, the end of the range: with mend = 100, observation 12 of
          // component 3 goes to element 212.
          store(kscore, static_cast<std::int64_t>(f - 1) * mend + rows[row], sc[f - 1]);
        }
        if (sw(shared_opt::s_list) && print) {
          std::string line = ed::I(rows[row], 8);
          for (int f = 0; f < m; ++f) {
            if (f > 0 && f % 5 == 0) {
              print_line(line);
              line = std::string(8, ' ');
            }
            line += ed::G(sc[f], 14, 5);
          }
          print_line(line);
        }
      }
    });
    if (kscore > 0 && print)
      print_line(ed::I(m, 4) + " COMPONENTS STORED IN MATRIX " + ed::A(nopt(n_pcompone), 8));
  }

  // ---- stage 4: the factor matrix and its rotation -----------------
  if ((sw(s_pfmatrix) || sw(s_prmatrix)) && print)
    print_factor_matrices(v, l, list, d, r, K, m, raw, corr);
}

// Replaces the q component regressors that start at position p by the K variables, leaving the
// regressors before them unchanged. W is laid out like PCINFORM, the constant must be the last
// coefficient, and the means, variances, references and lags carry one extra entry for the
// dependent variable. All the lists are replaced by grown ones.
void PCOMPT(const std::vector<real>& W, int K, int p, const std::vector<int>& cols, bool constant,
            real nob, real scale, std::vector<real>& b, std::vector<real>& v,
            std::vector<real>& xbar, std::vector<real>& xvar, std::vector<std::int32_t>& refs,
            std::vector<std::int32_t>& lags) {
  trace_if("PCOMPT");
  // W(i, c): the score coefficient of variable i for component c (column
  // K + 1 - c of the matrix).
  auto Wc = [&](int i, int c) { return W[static_cast<std::size_t>(K - c) * K + i - 1]; };
  const int q = static_cast<int>(cols.size());
  const int nparm = static_cast<int>(b.size());
  // Called with the indexes in either order, so it relies on packed_at giving the same element for
  // both.
  auto V = [&](int i, int j) { return v[packed_at(i, j)]; };
  std::vector<real> beta(static_cast<std::size_t>(K), 0);
  // A variable's coefficient is the sum, over the components used, of the component's coefficient
  // times that variable's score coefficient.
  for (int i = 1; i <= K; ++i)
    for (int j = 1; j <= q; ++j) beta[i - 1] += b[p + j - 2] * Wc(i, cols[j - 1]);
  const real alpha = constant ? b[nparm - 1] : 0;
  // With p = 3, K = 4 and a constant, n1 is 6 and nn is 7, whatever the number of components used.
  const int n1 = p + K - 1;  // coefficients of the variables
  const int nn = n1 + (constant ? 1 : 0);
  std::vector<real> nv(static_cast<std::size_t>(nn) * (nn + 1) / 2, 0);
  for (int r = 1; r < p; ++r)
    for (int s = r; s < p; ++s) nv[packed_at(r, s)] = V(r, s);
  // Covariances between the untouched regressors and the new coefficients: the weights enter once,
  // as just one side is transformed.
  for (int r = 1; r < p; ++r)
    for (int i = 1; i <= K; ++i) {
      real s = 0;
      for (int j = 1; j <= q; ++j) s += Wc(i, cols[j - 1]) * V(r, p + j - 1);
      nv[packed_at(r, p + i - 1)] = s;
    }
  // Covariances among the new coefficients take the weights on both sides. With fewer components
  // than variables this block has a rank of at most q.
  for (int i = 1; i <= K; ++i)
    for (int k = i; k <= K; ++k) {
      real s = 0;
      for (int ss = 1; ss <= q; ++ss)
        for (int t = 1; t <= q; ++t)
          s += Wc(i, cols[t - 1]) * Wc(k, cols[ss - 1]) * V(p + ss - 1, p + t - 1);
      nv[packed_at(p + i - 1, p + k - 1)] = s;
    }
  // The dependent variable's entries move to the end of the grown list.
  const real ybar = xbar[static_cast<std::size_t>(nparm)],
             yvar = xvar[static_cast<std::size_t>(nparm)];
  const std::int32_t yref = refs[static_cast<std::size_t>(nparm)],
                     ylag = lags[static_cast<std::size_t>(nparm)];
  std::vector<real> nb(static_cast<std::size_t>(nn)), nm(static_cast<std::size_t>(nn + 1)),
      nd(static_cast<std::size_t>(nn + 1));
  std::vector<std::int32_t> nr(static_cast<std::size_t>(nn + 1)), nl(nr);
  for (int r = 1; r < p; ++r) {
    nb[r - 1] = b[r - 1];
    nm[r - 1] = xbar[r - 1];
    nd[r - 1] = xvar[r - 1];
    nr[r - 1] = refs[r - 1];
    nl[r - 1] = lags[r - 1];
  }
  // Components made from deviations put the means into the constant, so each coefficient times its
  // mean is taken off. A constant of 10 with coefficients 2 and -1 and means 3 and 4 becomes 10 -
  // 6 + 4 = 8.
  real a2 = alpha;
  for (int i = 1; i <= K; ++i) {
    nb[p + i - 2] = beta[i - 1];
    // The reference was stored as a real in the matrix and is turned back into an integer here.
    nr[p + i - 2] = static_cast<std::int32_t>(W[static_cast<std::size_t>(K + 1) * K + i - 1]);
    nl[p + i - 2] = 0;
    nm[p + i - 2] = W[static_cast<std::size_t>(K + 2) * K + i - 1];
    nd[p + i - 2] = W[static_cast<std::size_t>(K + 3) * K + i - 1];
    a2 -= beta[i - 1] * nm[p + i - 2];
  }
  if (constant) {
    nb[nn - 1] = a2;
    nm[nn - 1] = 1;
    nd[nn - 1] = 0;
    nr[nn - 1] = est::constant_code();
    nl[nn - 1] = 0;
    // The constant's covariances are minus the covariance matrix times the means, and its variance
    // is the quadratic form in the means plus scale / nob. One coefficient with variance 0.04 and
    // mean 5 gives a covariance of -0.2; with scale 2 and 20 observations the variance is 1 + 0.1
    // = 1.1. The means in nm must be filled before this.
    real qd = 0;
    for (int t = 1; t <= n1; ++t) {
      real c = 0;
      for (int s = 1; s <= n1; ++s) c += nv[packed_at(t, s)] * nm[s - 1];
      nv[packed_at(t, nn)] = -c;
      qd += nm[t - 1] * c;
    }
    // The intercept term carries the scale of the rest of the covariance.
    nv[packed_at(nn, nn)] = qd + scale / nob;
  }
  nm[nn] = ybar;
  nd[nn] = yvar;
  nr[nn] = yref;
  nl[nn] = ylag;
  // The old lists are read until this point, so they are replaced together at the very end.
  b = std::move(nb);
  v = std::move(nv);
  xbar = std::move(nm);
  xvar = std::move(nd);
  refs = std::move(nr);
  lags = std::move(nl);
}

}  // namespace vk
