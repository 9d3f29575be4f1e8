// BAYES: the coefficients of the last estimation under a flat prior
// truncated to the region where every RESTRICT inequality holds, by Monte
// Carlo acceptance sampling from the normal or Student-t distribution
// centred on the estimates with their covariance (optionally in antithetic
// pairs): the posterior probability of the region and the moments of the
// accepted draws.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/commands/systems/systems.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/estimation/command_outputs.hpp"
#include "engine/estimation/estimation_result.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/estimation/shared_options.hpp"
#include "engine/expr/coefficient_line.hpp"
#include "engine/expr/random_draws.hpp"
#include "engine/numlib/eigen_symmetric.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/utilities.hpp"
#include "engine/runtime/format_io.hpp"
#include "engine/runtime/units.hpp"
#include "engine/session/command_lines.hpp"
#include "engine/session/options.hpp"

namespace vk {
namespace {

// Options are looked up by word through position(), so a word may change its place within its row,
// but renaming one also means changing the lookups below.
constexpr option_table<10, 5, 5, 5> bayes_options{
    {{"MAX", "CONSTANT", "DUMP", "RMAL", "PSIGMA", "ANTITHET", "USER", "OPT8", "OPT9", "OPT10"}},
    {{"DF", "OUTUNIT", "NSAMPLES", "IOPT4", "IOPT5"}},
    {{"XOPT1", "XOPT2", "XOPT3", "XOPT4", "XOPT5"}},
    {{"VOPT1", "VOPT2", "INEQUAL", "VOPT4", "VOPT5"}}};
using shared_opt = est::shared_options<bayes_options>;
constexpr int s_rmal = bayes_options.switches.position("RMAL"),
              s_psigma = bayes_options.switches.position("PSIGMA"),
              s_antithet = bayes_options.switches.position("ANTITHET");
constexpr int i_df = bayes_options.integers.position("DF"),
              i_outunit = bayes_options.integers.position("OUTUNIT"),
              i_nsamples = bayes_options.integers.position("NSAMPLES");
// Stored with set_err after the restriction lines have been read; the first failure decides which
// code is set.
constexpr int err_rhs = 74010, err_no_estimation = 74011, err_nsamples = 74012, err_df = 74013,
              err_outunit = 74014, err_restriction = 74015;

using namespace est::controller_names;

// Prints x five values to a line in fields of width w. The last line may be shorter (7 values give
// lines of 5 and 2), and an empty vector prints nothing.
void rows5(const std::vector<real>& x, int w) {
  std::string line;
  for (std::size_t j = 0; j < x.size(); ++j) {
    line += ed::G(x[j], w, 5);
    if ((j + 1) % 5 == 0 || j + 1 == x.size()) {
      print_line(line);
      line.clear();
    }
  }
}

// The relations of a restriction line written with < <= > >= become the
// dotted operators the expression compiler knows.
std::string dotted_relations(std::string_view line) {
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c != '<' && c != '>') {
      out.push_back(c);
      continue;
    }
    // An equals sign right after the relation belongs to it and is skipped, so A<=2 becomes A.LE.2
    // and A<2 becomes A.LT.2. An equals sign elsewhere is copied unchanged.
    const bool eq = i + 1 < line.size() && line[i + 1] == '=';
    out += c == '<' ? (eq ? ".LE." : ".LT.") : (eq ? ".GE." : ".GT.");
    if (eq) ++i;
  }
  return out;
}

// A unit the user may write to: an open unit that is neither one of the
// engine's own (the console and scratch units) nor a reserved scratch unit.
bool user_unit(int u) {
  // Units are compared by magnitude, so an entry held as a negative number still blocks its unit.
  for (int own : {IOCOM.L1, IOCOM.L2, IOCOM.L3, IOCOM.L4, IOCOM.L5, IOCOM.L6, IOCOM.L7, IOCOM.L8,
                  IOCOM.L9, IOCOM.L10})
    if (u == std::abs(own)) return false;
  if (u == 92 || u == 93 || u == 98) return false;
  return rt::is_open(u);
}

}  // namespace

void BAYCON() {
  trace_if("BAYCON");
  if (SCNCOM.NOPS <= 0) {
    print_line(" COMMAND STRUCTURE: BAYES / NSAMPLES=XXX  OPTIONS");
    return;
  }
  const est::estimation_result& last = est::last_estimation();
  // Defaults must be in place before OPTION reads the command line, or they would overwrite what
  // the user typed. DF starts from the value the session holds.
  opt::begin(bayes_options);
  set_sw(shared_opt::s_constant, true);
  set_sw(shared_opt::s_dump, on(OSCOM.ODMMP));
  set_sw(s_rmal, true);
  set_sw(s_antithet, true);
  iopt(i_df) = static_cast<std::int32_t>(XLSCOM.DF);
  OPTION(bayes_options);
  // Every failure from here on still takes the restriction lines off the
  // input, through END.
  std::string failure;
  std::int32_t code = 0;
  // Keeps the first failure and ignores later ones. A call with code 0 records no failure; in that
  // case the stop rests on ODONT, which is tested again after the restriction lines are read.
  auto failed = [&](const std::string& line, std::int32_t c) {
    if (code == 0) {
      failure = line;
      code = c;
    }
  };
  if (on(OCOM.ODONT)) failed("", 0);
  if (const int k = est::missing_name_option(bayes_options.n_name); k > 0 && code == 0) {
    failed(std::string(" ...ERROR..MISSING RIGHT HAND SIDE OF OPTION..") +
               bayes_options.names.words[k - 1],
           err_rhs);
    if (!on(OSCOM.OTALK)) OSCOM.OSCAN = T_;
  }
  // The RMAL switch is on by default and normal is its negation, so the t distribution applies
  // until the switch is turned off.
  const bool normal = !sw(s_rmal);
  OLSCOM(oc_max) = lg(sw(shared_opt::s_max));
  OLSCOM(oc_dump) = lg(sw(shared_opt::s_dump));
  LODCOM.OCOPY = F_;
  // K becomes 0 when there is no usable estimation, which makes the size test below fail whatever
  // the vectors hold.
  const int K = last.command != 0 && ADDCOM.KTEST > 0 ? last.ncoef : 0;
  // The coefficients are named by their own names (a nonlinear model's) or
  // by the list entries they stand for; an estimation that has neither for
  // every coefficient (ARIMA's) cannot be restricted by name.
  const bool named = K > 0 && static_cast<int>(last.names.size()) >= K;
  // The covariance is packed, one triangle with its diagonal: K = 3 needs 3 estimates and 6
  // covariance elements.
  if (K < 1 || static_cast<int>(last.b.size()) != K ||
      last.v.size() != static_cast<std::size_t>(K) * (K + 1) / 2 ||
      (!named && static_cast<int>(last.refs.size()) < K))
    failed(" ...ERROR..PREVIOUS ESTIMATION FAILED, BAYES NOT DONE", err_no_estimation);
  if (iopt(i_nsamples) <= 0) failed(" ...ERROR..NSAMPLES MUST BE POSITIVE", err_nsamples);
  if (iopt(i_df) < 0) failed(" ...ERROR..DF MUST NOT BE NEGATIVE", err_df);
  // An OUTUNIT of 0 or less means that the accepted draws are not written, so it needs no check.
  if (iopt(i_outunit) > 0 && !user_unit(iopt(i_outunit)))
    failed(" ...ERROR..UNIT" + ed::I(iopt(i_outunit), 4) + " IS NOT OPEN FOR OUTPUT", err_outunit);
  if (code == 0 && !on(OCOM.ODONT)) {
    print_line(" BAYESIAN (GEWEKE) INEQUALITY CONSTRAINED ESTIMATION");
    if (on(OSCOM.OTALK)) print_line(" ENTER RESTRICT COMMANDS, THEN TYPE END");
  }

  // The restriction lines, compiled in the names of the coefficients.
  std::vector<coefficient_line> restrictions;
  const std::vector<std::int32_t> refs(last.refs);
  // The command code, list and counts are shared state used while lines are read and compiled.
  // They are kept here and put back right after the loop, ahead of its first possible return.
  const std::int32_t own = INPCOM.IKOD, nf = SCNCOM.NF;
  const auto saved_list = WS.vlist;
  const std::int32_t nparm = GENCOM.NPARM;
  for (;;) {
    INPUT();
    // The first line that is not RESTRICT, or the end of the input, closes the block.
    if (on(OCOM.OEOF) || INPCOM.IKOD != cmd_restrict) break;
    // After a failure the lines are still read but no longer compiled, so they cannot be taken for
    // commands later.
    if (code != 0) continue;
    // A negative LENGTH would turn into a huge size_t, so it is cut to 0 first.
    const std::string text = dotted_relations(
        std::string_view(VCOM.line, static_cast<std::size_t>(std::max(INPCOM.LENGTH, 0))));
    coefficient_line cl;
    if (!compile_coefficient_text(refs, K, text, SCNCOM.ISTART, cl,
                                  named ? &last.names : nullptr)) {
      // The text is empty, so no message line is printed for this failure below; the code alone is
      // set.
      failed("", err_restriction);
      continue;
    }
    restrictions.push_back(std::move(cl));
  }
  WS.vlist = saved_list;
  SCNCOM.NF = nf;
  INPCOM.IKOD = own;
  GENCOM.NPARM = nparm;
  if (code != 0 || on(OCOM.ODONT)) {
    if (!failure.empty()) print_line(failure);
    OCOM.ODONT = T_;
    if (code != 0) set_err(code);
    return;
  }
  // A scan ends here, with the restriction lines read and compiled but no random numbers drawn.
  if (on(OSCOM.OSCAN)) return;
  GENCOM.NR = static_cast<std::int32_t>(restrictions.size());
  print_line(" NUMBER OF INEQUALITY RESTRICTIONS =" + ed::I(GENCOM.NR, 4));

  // The stream: SET RANSEED restarts it, otherwise the clock seeds it once.
  if (!on(OSCOM.ORANST)) {
    // A nonzero LSEED is used as it stands, which makes the draws repeatable; 0 takes the clock.
    // ORANST then keeps a later BAYES from reseeding the stream.
    if (GENCOM.LSEED == 0) GENCOM.LSEED = static_cast<std::int32_t>(CLOCKMS());
    expr::seed_stream(GENCOM.LSEED);
    OSCOM.ORANST = T_;
  }

  // ---- the sampler ----------------------------------------------------
  trace_if("BAYES");
  // A df of 0 makes the loop skip the chi-square divisor, which is how normal draws are obtained.
  const int df = normal ? 0 : iopt(i_df);
  const int ns = iopt(i_nsamples);
  const bool anti = sw(s_antithet);
  // T counts candidates, not replications: NSAMPLES = 1000 with antithetic pairs gives T = 2000.
  // The proportion and its standard errors divide by it.
  const real T = static_cast<real>(ns) * (anti ? 2 : 1);
  print_line(" NUMBER OF COEFFICIENTS=" + ed::I(K, 3));
  print_line(" NUMBER OF REPLICATIONS=" + ed::I(ns, 10));
  if (anti) print_line(" ...NOTE..ANTITHETIC REPLICATIONS ALSO INCLUDED");
  if (df > 0) print_line(" DEGREES OF FREEDOM FOR T DISTRIBUTION =" + ed::I(df, 9));
  if (normal) print_line(" ...NOTE..NORMAL DISTRIBUTION ASSUMED");
  print_line(" ORIGINAL COEFFICIENT ESTIMATES");
  rows5(last.b, 14);
  if (sw(shared_opt::s_dump))
    for (const auto& cl : restrictions)
      for (std::size_t q = 0; q + 3 < cl.prog.code.size(); q += 4)
        print_line(ed::I(cl.prog.code[q], 8) + ed::I(cl.prog.code[q + 1], 8) +
                   ed::I(cl.prog.code[q + 2], 8) + ed::I(cl.prog.code[q + 3], 8));
  if (sw(s_psigma)) {
    print_line(" ORIGINAL COVARIANCE MATRIX ESTIMATE");
    for (int i = 1; i <= K; ++i) {
      std::vector<real> col;
      for (int j = 1; j <= i; ++j) col.push_back(last.v[packed_at(j, i)]);
      rows5(col, 14);
    }
  }
  // V = P P' with P = Q diag(sqrt(lambda)).
  std::vector<real> a(last.v), lam(static_cast<std::size_t>(2 * K), 0);
  // The packed triangle sits at the front of a, which is then widened to K by K so that SYMEIG can
  // leave the full eigenvector matrix in the same storage.
  a.resize(static_cast<std::size_t>(K) * K);
  int fault = 0;
  SYMEIG(a.data(), K, lam.data(), fault, 1, true);
  std::vector<real> P(static_cast<std::size_t>(K) * K);
  for (int j = 0; j < K; ++j) {
    // Eigenvalues at or below 1e-20, including slightly negative ones from rounding, count as 0.
    // The square root stays real, and a singular covariance gives no movement in that direction.
    // An eigenvalue of 4 scales its vector by 2.
    const real sj = lam[j] > VK_R(1e-20) ? sqrt(lam[j]) : 0;
    for (int i = 0; i < K; ++i)
      P[static_cast<std::size_t>(j) * K + i] = a[static_cast<std::size_t>(j) * K + i] * sj;
  }
  std::vector<real> z(static_cast<std::size_t>(K)), u(z), d(z), beta(z),
      sum(static_cast<std::size_t>(K), 0), sq(sum), C(static_cast<std::size_t>(K) * K, 0);
  real accepted = 0;
  const int outunit = iopt(i_outunit);
  // Accepts a candidate when each restriction evaluates to a finite nonzero value, then adds it to
  // the sums. With no restrictions every candidate is accepted.
  auto try_draw = [&](const std::vector<real>& cand) {
    bool ok = true;
    for (auto& cl : restrictions) {
      real value = 0;
      const bool ran = evaluate_coefficient_line(cl, cand, value);
      if (!ran) {
        // A restriction that cannot be evaluated rejects this candidate. ODONT is cleared so that
        // the failure does not stop the command.
        OCOM.ODONT = F_;
        ok = false;
      } else if (!(value != 0) || !std::isfinite(static_cast<double>(value))) {
        ok = false;
      }
    }
    if (!ok) return;
    accepted += 1;
    if (outunit > 0) {
      std::string line;
      for (int k = 0; k < K; ++k) {
        // Six values go to a record, which opens with a blank: K = 8 writes records of 6 and 2
        // values.
        if (k % 6 == 0) line += " ";
        line += ed::G(cand[k], 13, 5);
        if ((k + 1) % 6 == 0 || k + 1 == K) {
          rt::write(outunit, "(A)", {rt::item(line)});
          line.clear();
        }
      }
    }
    for (int k = 0; k < K; ++k) {
      sum[k] += cand[k];
      sq[k] += cand[k] * cand[k];
    }
  };
  for (int r = 0; r < ns; ++r) {
    // The order of draws is part of the result: K normals for the coefficients, then df more for
    // the divisor. Changing it changes the output for a given seed.
    for (int k = 0; k < K; ++k) z[k] = expr::next_normal();
    for (int i = 0; i < K; ++i) {
      real s = 0;
      // P z has covariance P P' = V when z holds independent standard normals.
      for (int j = 0; j < K; ++j) s += P[static_cast<std::size_t>(j) * K + i] * z[j];
      u[i] = s;
    }
    // Products are summed before the division by w and for accepted and rejected draws alike, so
    // the matrix divided by ns estimates V itself, not the covariance of the t draws.
    if (sw(s_psigma))
      for (int i = 0; i < K; ++i)
        for (int j = 0; j <= i; ++j) C[static_cast<std::size_t>(i) * K + j] += u[i] * u[j];
    real w = 1;
    if (df > 0) {
      real e2 = 0;
      for (int e = 0; e < df; ++e) {
        const real x = expr::next_normal();
        e2 += x * x;
      }
      // One divisor serves all coefficients of a replication, which gives a multivariate t. With
      // df = 4 and e2 = 1, w is 0.5 and the deviations double.
      w = sqrt(e2 / df);
    }
    for (int k = 0; k < K; ++k) {
      d[k] = u[k] / w;
      beta[k] = last.b[k] + d[k];
    }
    try_draw(beta);
    if (anti) {
      // The mirror image reuses the same deviation: an estimate of 2 with d = 0.5 gives 2.5 and
      // 1.5. The two are tested separately, so one may be accepted without the other.
      for (int k = 0; k < K; ++k) beta[k] = last.b[k] - d[k];
      try_draw(beta);
    }
  }
  if (sw(s_psigma)) {
    print_line(" NUMERICAL COVARIANCE MATRIX");
    for (int i = 0; i < K; ++i) {
      std::vector<real> row;
      for (int j = 0; j <= i; ++j) row.push_back(C[static_cast<std::size_t>(i) * K + j] / ns);
      rows5(row, 14);
    }
  }
  const real A = accepted, p = A / T;
  // Expands the squared deviations of the 0/1 outcomes from p. With A = 30 and T = 100 the root is
  // of 30 - 18 + 9 = 21, giving 0.0458, the same as the asymptotic form below up to rounding.
  const real nse = sqrt(fabs(A - 2 * p * A + p * p * T)) / T;
  const real ase = sqrt(p * (1 - p) / T);
  print_line("");
  print_line(ed::I(static_cast<std::int64_t>(T), 10) + " REPLICATIONS" +
             ed::I(static_cast<std::int64_t>(A), 10) + " SATISFIED");
  print_line(" PROPORTION=" + ed::F(p, 8, 5) +
             " NUMERICAL STANDARD ERROR OF PROPORTION=" + ed::F(nse, 8, 5));
  print_line(std::string(20, ' ') + " ASYMPTOTIC STANDARD ERROR OF PROPORTION=" + ed::F(ase, 8, 5));
  print_line(" VARIABLE  AVERAGE       STDEV       VARIANCE" + std::string(5, ' ') +
             "NUMERICAL SE");
  for (int k = 0; k < K; ++k) {
    // With no accepted draw the mean prints as 0; with fewer than two the spread columns also stay
    // 0.
    const real mean = A > 0 ? sum[k] / A : 0;
    real var = 0, sd = 0, se = 0;
    if (A > 1) {
      // Accepted draws 1 and 3 give sum 4, square sum 10 and mean 2, hence variance (10 - 8) / 1 =
      // 2. Rounding can push the difference below 0, so the root is guarded.
      var = (sq[k] - mean * mean * A) / (A - 1);
      sd = var > 0 ? sqrt(var) : 0;
      se = sd / sqrt(A);
    }
    const std::string name = named ? last.names[static_cast<std::size_t>(k)]
                                   : ref_name8(refs[static_cast<std::size_t>(k)]);
    print_line(std::string(" ").append(ed::A(name, 8)) + ed::G(mean, 13, 5) + ed::G(sd, 13, 5) +
               ed::G(var, 13, 5) + ed::G(se, 13, 5));
  }
}

}  // namespace vk
