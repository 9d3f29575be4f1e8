// STEPW and its pieces: parameters and start state, the best candidate to
// enter, the weakest regressor to remove, the sweep, and the compaction to
// the regressors kept.
#include "engine/regress/stepwise.hpp"

#include <string>

#include "engine/core/edit_format.hpp"
#include "engine/core/packed_index.hpp"
#include "engine/core/records.hpp"
#include "engine/estimation/list_ref.hpp"
#include "engine/numlib/distributions.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/regress/estimation.hpp"

namespace vk {
namespace {

// Tolerance of the collinearity and perfect-fit tests, relative to the
// reference sums of squares.
constexpr double rel_tol = 1e-10;

// Dw.d: the E form with the exponent letter D.
std::string dform(real x, int w, int d) {
  // The exponent letter is the last E in the text, hence the search from the end; text without an
  // E comes back unchanged.
  std::string s = ed::E(x, w, d);
  const std::size_t e = s.rfind('E');
  if (e != std::string::npos) s[e] = 'D';
  return s;
}
constexpr int max_iter = 99999;

void out(const std::string& s) {
  if (on(OCOM.OPUT)) print_line(s);
}

// With with_step false the number column stays blank, as the summary rows need. The numerator
// degrees of freedom are a fixed 1, because a row concerns a single regressor entering or leaving.
std::string row(int step, bool with_step, std::int32_t ref, const char* status, real f, int df,
                real p) {
  std::string s = with_step ? " |  " + ed::I(step, 3) + " |" : std::string(" |      |");
  return s + ed::A(ref_name8(ref), 8) + " |" + ed::A(status, 10) + "|" + ed::F(f, 12, 4) +
         " |   1 |" + ed::I(df, 6) + "|    " + ed::F(p, 9, 6) + "|";
}

void note(std::int32_t ref, bool perfect) {
  if (perfect) {
    print_line(" |*NOTE*|" + ed::A(ref_name8(ref), 8) +
               " | HAS RESULTED IN A PERFECT FIT. FOR NUMERICAL      |");
    print_line(" |      |         | REASONS STEPPING IS NOW TERMINATED.               |");
  } else {
    print_line(" |*NOTE*|" + ed::A(ref_name8(ref), 8) +
               " | HAS BEEN DELETED FROM THE REGRESSION. IT'S A LINEAR|");
    print_line(" |      |         | COMBO. OF INDEP. VARS. ALREADY IN THE EQUATION.    |");
  }
}

struct stepper {
  std::vector<real>& a;
  const std::vector<real>& d;
  // Codes: 1 dependent, 2 forced in, 3 stepped in, 4 and 5 forced or stepped in with a perfect
  // fit, 6 forced and waiting, 7 potential and outside, 8 and 9 forced or potential but dropped as
  // a linear combination. STEPW keeps the entries with codes up to 5.
  std::vector<int>& status;
  // c is 0 with a constant term and 1 without. nin counts the regressors swept in and has to
  // change with every sweep, since both searches take their degrees of freedom from it.
  int n, c, nob, nin = 0;

  // Best candidate among first..last; returns its index (0: none).
  int enter(int first, int last, real& f, real& p, int& code) {
    const int l = n + 1;
    const real r = a[packed_at(l, l)];
    int best = 0;
    real bf = 0, bp = 1;
    code = 0;
    for (int i = first; i <= last; ++i) {
      if (status[i - 1] != 6 && status[i - 1] != 7) continue;
      const real aii = a[packed_at(i, i)], ail = a[packed_at(i, l)];
      // A column with no variation of its own (aii = d = 0) counts as a
      // linear combination too, rather than dividing by zero below.
      if (aii < rel_tol * d[i - 1] || aii <= 0) {
        // Returns at once, before the remaining candidates are compared. The caller must store the
        // code in status, or the next search would stop at this same entry again.
        f = 0, p = 1, code = status[i - 1] == 6 ? 8 : 9;
        return i;
      }
      // The left side is the residual sum of squares that would remain with i entered: r = 10, aii
      // = 4 and ail = 6 give (40 - 36) / 4 = 1.
      if ((r * aii - ail * ail) / aii <= rel_tol * d[l - 1]) {
        f = 0, p = 1, code = status[i - 1] == 6 ? 4 : 5;
        return i;
      }
      const real t = r - ail * ail / aii;
      // Residual degrees of freedom after the entry: 20 observations, a constant and two
      // regressors already in give 20 + 0 - 2 - 2 = 16.
      const real u = nob + c - nin - 2;
      const real fi = t != 0 ? (ail * ail / aii) * u / t : VK_R(0.0);
      const real pi = FPROB(fi, 1, u);
      if (pi < bp) best = i, bf = fi, bp = pi;
    }
    f = bf, p = bp;
    return best;
  }
  // Weakest stepped-in regressor among first..last (0: none).
  int remove(int first, int last, real& f, real& p) {
    const int l = n + 1;
    int worst = 0;
    real wf = 0, wp = 0;
    for (int i = first; i <= last; ++i) {
      if (status[i - 1] != 3) continue;
      // The regressor tested is already counted in nin, hence 1 and not 2 as in enter: 20
      // observations, a constant and three regressors in give 16 again.
      const real h = c + nob - nin - 1;
      const real ail = a[packed_at(i, l)];
      // A swept diagonal element is negative, minus the element of the inverse, so its sign is
      // turned to make F positive; ail is the regressor's current coefficient.
      const real fi = ail * ail / (-a[packed_at(i, i)]) / (a[packed_at(l, l)] / h);
      const real pi = FPROB(fi, 1, h);
      if (pi > wp) worst = i, wf = fi, wp = pi;
    }
    f = wf, p = wp;
    return worst;
  }
};

}  // namespace

// The pivot must not be zero. The first loop needs the old pivot row and column, so these are
// rescaled only afterwards and the pivot itself comes last. Sweeping 4, 2, 3 (a11, a12, a22) on k
// = 1 gives -0.25, 0.5, 2; the reverse sweep with sign -1 brings back 4, 2, 3.
void SWEEPP(std::vector<real>& a, int n1, int k, real sign) {
  const real x = a[packed_at(k, k)];
  for (int j = 1; j <= n1; ++j)
    for (int i = 1; i <= j; ++i)
      if (i != k && j != k) a[packed_at(i, j)] -= a[packed_at(i, k)] * a[packed_at(k, j)] / x;
  for (int i = 1; i <= n1; ++i)
    if (i != k) a[packed_at(i, k)] = sign * a[packed_at(i, k)] / x;
  a[packed_at(k, k)] = -1 / x;
}

void STEPW(std::vector<real>& a, std::vector<real>& m, std::vector<real>& d,
           std::vector<std::int32_t>& list, int& n, std::vector<real>& coef, int nf,
           const stepwise_params& prm, std::vector<int>& status, std::vector<int>& idx) {
  trace_if("STEPW");
  const int N = n, l = N + 1;
  out("");
  out(" **** STEPWISE REGRESSION ****");
  // Start state and parameters.
  status.assign(static_cast<std::size_t>(N + 1), 7);
  for (int i = 0; i < nf; ++i) status[i] = 6;
  status[N] = 1;
  std::vector<real> save(static_cast<std::size_t>(N + 1));
  // The dependent's column is saved because the sweeps overwrite it with coefficients; the
  // compacted matrix gets the original cross products back from here.
  for (int i = 1; i <= l; ++i) save[i - 1] = a[packed_at(i, l)];
  real fe = prm.fe, fx = prm.fx, pe = prm.pe, px = prm.px;
  auto valid_f = [](real v) { return v != -1 && v >= 0; };
  auto valid_p = [](real v) { return v != -1 && v >= 0 && v <= 1; };
  struct named {
    real* v;
    const char* name;
    bool prob;
  };
  // The pointers lead to the local copies, so an invalid value becomes "not given" and the checks
  // below treat it as such; prm stays untouched.
  for (named w : {named{&fe, "  FE", false}, named{&fx, "  FX", false}, named{&pe, "  PE", true},
                  named{&px, "  PX", true}}) {
    if (*w.v == -1) continue;
    if (w.prob ? !valid_p(*w.v) : !valid_f(*w.v)) {
      print_line(std::string(" ...WARNING..THE VALUE") + w.name + "=" + dform(*w.v, 15, 7) +
                 " IS INVALID AND HAS BEEN IGNORED.");
      *w.v = -1;
    }
  }
  if ((fe != -1 || fx != -1) && (pe != -1 || px != -1)) {
    print_line(" ...WARNING..FE AND/OR FX HAVE BEEN SPECIFIED ALONG WITH PE AND/OR PX.");
    print_line("               FE AND/OR FX HAVE BEEN IGNORED.");
    fe = fx = -1;
  }
  // With FE = 2 and FX = 4, a regressor entering at F = 3 would be removed at once and then
  // qualify again, so stepping would cycle. The PE and PX check below prevents the same.
  if (fe != -1 && fx != -1 && fx > fe) {
    print_line(" ...WARNING..FX MUST ALWAYS BE <= FE. FX HAS BEEN SET EQUAL TO FE.");
    fx = fe;
  }
  if (pe != -1 && px != -1 && pe > px) {
    print_line(" ...WARNING..PX MUST ALWAYS BE >= PE. PX HAS BEEN SET EQUAL TO PE.");
    px = pe;
  }
  auto copy = [](real& to, real from, const char* to_name, const char* from_name) {
    print_line(std::string(" ...WARNING..") + to_name +
               " WAS NOT GIVEN (OR WAS INVALID). IT HAS BEEN SET EQUAL TO" + from_name);
    to = from;
  };
  const bool fmode = fe != -1 || fx != -1;
  if (!fmode) {
    if (px != -1 && pe == -1)
      copy(pe, px, "  PE", "  PX");
    else if (pe != -1 && px == -1)
      copy(px, pe, "  PX", "  PE");
    else if (pe == -1 && px == -1)
      pe = px = VK_R(0.05);
    // Entry always tests p <= pe and f >= fe, removal rp > px and rf < fx. These extreme values
    // make the F half pass, leaving the decision to the probabilities; the other branch does the
    // reverse with pe = 1 and px = 0.
    fe = 0;
    fx = VK_R(9.9e21);
    out(" PARAMETERS FOR STEPWISE REGRESSION:   PE=" + ed::F(pe, 8, 6) +
        " AND  PX=" + ed::F(px, 8, 6) + ".");
  } else {
    if (fx != -1 && fe == -1)
      copy(fe, fx, "  FE", "  FX");
    else if (fe != -1 && fx == -1)
      copy(fx, fe, "  FX", "  FE");
    pe = 1;
    px = 0;
    out(" STEPPING PARAMETERS ARE:   FE=" + ed::F(fe, 12, 4) + " AND  FX=" + ed::F(fx, 12, 4) +
        ".");
  }
  const std::string dash(70, '-');
  out("");
  out(" " + dash);
  out(" |**** STEPPING SEQUENCE ****|             |     |      |             |");
  out(" |      |         |          |             |     |      |             |");
  out(" | STEP |VARIABLE |          |             |D.F. | D.F. |             |");
  out(" |NUMBER| LABEL   | STATUS   |     F-VALUE |NUM. | DEN. |F-PROBABILITY|");
  out(" |" + std::string(68, '-') + "|");
  stepper st{a, d, status, N, prm.constant ? 0 : 1, prm.nob};
  bool ended = false;
  real f = 0, p = 0;
  int code = 0;
  // Forced regressors enter without any threshold, the most significant first. A pass either
  // sweeps one in or marks it 8, so the search runs out of entries with code 6.
  for (int it = 0; nf > 0 && it < max_iter && !ended; ++it) {
    const int i = st.enter(1, nf, f, p, code);
    if (i == 0) break;
    if (code == 8) {
      status[i - 1] = 8;
      note(list[i - 1], false);
      continue;
    }
    status[i - 1] = code == 4 ? 4 : 2;
    // Printed before nin goes up, because the formula, like the one in enter, counts the entry
    // still to come.
    out(row(0, true, list[i - 1], "FORCED IN", f, prm.nob + st.c - st.nin - 2, p));
    SWEEPP(a, l, i, 1);
    ++st.nin;
    if (code == 4) {
      note(list[i - 1], true);
      ended = true;
    }
  }
  int s = 0;
  bool summary = false;
  int it = 0;
  for (; N > nf && it < max_iter && !ended; ++it) {
    const int i = st.enter(nf + 1, N, f, p, code);
    if (i == 0) {
      ended = true;
      break;
    }
    if (code == 9) {
      status[i - 1] = 9;
      if (on(OCOM.OPUT)) note(list[i - 1], false);
      continue;
    }
    // A perfect fit (code 5) enters whatever the thresholds say. Otherwise, if the best candidate
    // fails, stepping stops and the summary lists those left outside.
    if (code != 5 && !(p <= pe && f >= fe)) {
      summary = true;
      break;
    }
    ++s;
    out(row(s, true, list[i - 1], "STEPPED IN", f, prm.nob + st.c - st.nin - 2, p));
    status[i - 1] = code == 5 ? 5 : 3;
    SWEEPP(a, l, i, 1);
    ++st.nin;
    if (code == 5) {
      if (on(OCOM.OPUT)) note(list[i - 1], true);
      ended = true;
      break;
    }
    real rf = 0, rp = 0;
    // An entry can weaken several earlier ones, so removal repeats until none qualifies. A removed
    // regressor returns to code 7 and may enter again later; forced ones are never considered, as
    // remove looks for code 3.
    for (int r = 0; r < max_iter; ++r) {
      const int k = st.remove(nf + 1, N, rf, rp);
      if (k == 0 || !(rp > px && rf < fx)) break;
      status[k - 1] = 7;
      ++s;
      out(row(s, true, list[k - 1], "REMOVED", rf, prm.nob + st.c - st.nin - 1, rp));
      SWEEPP(a, l, k, -1);
      --st.nin;
    }
  }
  // Stepping that ran out of iterations ends with the summary too.
  if (it == max_iter && !ended) summary = true;
  if (summary) {
    out(" |*SUMMARY FOR POTENTIAL VARIABLES NOT ENTERED INTO THE REG. EQUATION*|");
    const real r = a[packed_at(l, l)];
    const real u = prm.nob + st.c - st.nin - 2;
    for (int i = nf + 1; i <= N; ++i) {
      if (status[i - 1] != 7) continue;
      const real aii = a[packed_at(i, i)], ail = a[packed_at(i, l)];
      real fi = 0;
      if (aii != 0) {
        const real den = r - ail * ail / aii;
        if (den != 0) fi = (ail * ail / aii) * u / den;
      }
      out(row(0, false, list[i - 1], "IF ENTERED", fi, static_cast<int>(u), FPROB(fi, 1, u)));
    }
  }
  out(" |**** END OF STEPPING SEQUENCE ****       |     |      |             |");
  out(" " + dash);
  // Compaction to the kept entries.
  std::vector<int> keep;
  for (int i = 1; i <= l; ++i)
    if (status[i - 1] <= 5) keep.push_back(i);
  const int nk = static_cast<int>(keep.size());
  std::vector<real> a2(static_cast<std::size_t>(nk) * (nk + 1) / 2), m2(nk), d2(nk);
  std::vector<std::int32_t> list2(nk);
  coef.assign(static_cast<std::size_t>(nk), 0);
  idx.assign(static_cast<std::size_t>(nk), 0);
  for (int jn = 1; jn <= nk; ++jn) {
    const int jo = keep[jn - 1];
    m2[jn - 1] = m[jo - 1];
    d2[jn - 1] = d[jo - 1];
    list2[jn - 1] = list[jo - 1];
    idx[jn - 1] = jo;
    // The swept column of the dependent holds the coefficients and, for jo = l, the residual sum
    // of squares. The dependent has code 1, so it is kept and comes last.
    coef[jn - 1] = a[packed_at(jo, l)];
    for (int in = 1; in <= jn; ++in) {
      const int io = keep[in - 1];
      // The swept block is minus the inverse of the regressors' cross products, so the sign is
      // turned; the last column takes the saved values.
      a2[packed_at(in, jn)] = jn == nk ? save[io - 1] : -a[packed_at(io, jo)];
    }
  }
  a = a2;
  m = m2;
  d = d2;
  list = list2;
  n = nk - 1;
  if (prm.constant) {
    idx[static_cast<std::size_t>(n)] = est::constant_code();
    GENCOM.NPARM = n + 1;
  } else {
    GENCOM.NPARM = n;
  }
}

}  // namespace vk
