// ARIMA and COINTEGR: options, model, sample, output variables and the
// room the phase needs, then the data loaded and handed to one phase:
// identification (no AR or MA order), estimation, forecasting (FBEG given)
// or the unit-root and cointegration tests (COINTEGR).
#include <algorithm>
#include <cctype>
#include <limits>
#include <string>
#include <vector>

#include "engine/commands/arima/arima.hpp"
#include "engine/commands/arima/arima_internal.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/estimation/command_outputs.hpp"
#include "engine/estimation/data_matrix.hpp"
#include "engine/estimation/estimation_result.hpp"
#include "engine/estimation/list_ref.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/output/utilities.hpp"
#include "engine/session/options.hpp"
#include "engine/session/record_reader.hpp"
#include "engine/session/variables.hpp"

namespace vk {

namespace arima {

void arima_fail(const arima_run& r, const std::string& line, int code) {
  est::fail(line, r.cmd * 1000 + code);
}

std::string Fz(real x, int w, int d) {
  std::string s = ed::F(x, w, d);
  if (s.find('*') == std::string::npos) return s;
  std::string t = ed::F(x, w + 1, d);
  const std::size_t z = t.find("0.");
  if (z == std::string::npos || (z > 0 && t[z - 1] >= '0' && t[z - 1] <= '9')) return s;
  t.erase(z, 1);
  return t.size() == static_cast<std::size_t>(w) && t.find('*') == std::string::npos ? t : s;
}

bool typed_coefficients(const model_record& m, const std::string& heading, bool constant,
                        std::vector<real>& b) {
  if (on(OSCOM.OTALK)) {
    print_line("");
    print_line(heading);
    const std::pair<int, const char*> counts[] = {{m.p, " AR VALUES"},
                                                  {m.q, " MA VALUES"},
                                                  {m.P, " SEASONAL AR VALUES"},
                                                  {m.Q, " SEASONAL MA VALUES"}};
    for (auto [cnt, text] : counts)
      if (cnt > 0) print_line(std::string(" ").append(ed::I(cnt, 4)) + text);
    if (constant) print_line("    1 CONSTANT");
    print_line(" ENTER PARAMETER VALUES :");
  }
  if (b.empty()) return true;
  std::vector<char> text(256);
  READIT_values(IOCOM.IN, text.data(), static_cast<int>(text.size()), b.data(),
                static_cast<int>(b.size()));
  const bool ok = !on(OCOM.OEOF) && !on(OCOM.OERR);
  OCOM.OEOF = F_;
  OCOM.OERR = F_;
  return ok;
}

std::string series_label(std::int32_t ref, bool log) {
  std::string name = ref_name8(ref);
  if (log) {
    std::string label = "LOG(" + std::string(trimmed(name)) + ")";
    label.resize(13, ' ');
    return label;
  }
  name.resize(13, ' ');
  return name;
}

std::vector<real> differenced(std::vector<real> w, int d, int D, int s) {
  // Each difference shortens the series; once it is empty it stays so, however
  // many differences (up to 2^31 - 1) are asked for.
  for (int i = 0; i < d && !w.empty(); ++i) {
    for (std::size_t t = 0; t + 1 < w.size(); ++t) w[t] = w[t + 1] - w[t];
    if (!w.empty()) w.pop_back();
  }
  const std::size_t span = static_cast<std::size_t>(std::max(s, 0));
  for (int i = 0; i < D && !w.empty(); ++i) {
    for (std::size_t t = 0; t + span < w.size(); ++t) w[t] = w[t + span] - w[t];
    w.resize(w.size() > span ? w.size() - span : 0);
  }
  return w;
}

bool logged(const arima_run& run, std::vector<real>& y, const char* value_is) {
  for (std::size_t t = 0; t < y.size(); ++t) {
    if (y[t] <= 0) {
      arima_fail(run,
                 " ...ERROR..ILLEGAL LOG IN OBS" + ed::I(static_cast<int>(t) + 1, 4) + value_is +
                     ed::G(y[t], 13, 5),
                 e_log);
      return false;
    }
    y[t] = log(y[t]);
  }
  return true;
}

void mean_variance(const std::vector<real>& x, real& mean, real& var) {
  const real n = static_cast<real>(x.size());
  mean = 0;
  var = 0;
  if (x.empty()) return;
  for (real v : x) mean += v / n;
  if (x.size() < 2) return;
  for (real v : x) var += (v - mean) * (v - mean) / (n - 1);
}

}  // namespace arima

namespace {

using namespace arima;
using namespace est::controller_names;

// An output variable of a name option. NAME:column writes the values into
// that column of the existing variable NAME and leaves its other columns;
// without a column the variable is made with the size of this result.
std::int32_t output(int name_option, int type, std::int64_t length, std::int64_t columns) {
  const std::int32_t column = OPTCOM.IOPT[arima_options.n_int + name_option - 1];
  if (column <= 0) return est::make_output(name_option, type, length, columns);
  const std::string name = nopt(name_option);
  if (name.empty()) return 0;
  std::int32_t ref = column;
  NEWVAR(name, 1, type, length, columns, ref);
  return ref > 0 && !on(OCOM.ODONT) ? ref : 0;
}

}  // namespace

void BJCON() {
  trace_if("BJCON");
  arima_run run;
  run.cmd = INPCOM.IKOD;
  const bool coint = run.cmd == cmd_cointegr;
  // An estimation that fails leaves nothing for TEST or FCAST to work on.
  est::withdraw();
  INPCOM.LKOD = run.cmd;

  opt::begin(arima_options);
  set_sw(shared_opt::s_constant, true);
  set_sw(shared_opt::s_dump, on(OSCOM.ODMMP));
  set_sw(s_table, true);
  set_sw(s_wide, on(OSCOM.OWIDE));
  set_sw(s_meandist, true);
  iopt(shared_opt::i_beg) = DATCOM.IBEG;
  iopt(shared_opt::i_end) = DATCOM.IEND;
  iopt(i_nlag) = coint ? -1 : 24;
  iopt(i_nlagp) = 12;
  ropt(r_siglevel) = 10;
  set_text(OPTCOM.NOPT[n_output - 1], "PLOT");
  set_text(OPTCOM.NOPT[n_commfile - 1], "COMM.GNU");
  if (SCNCOM.NOPS > 0) OPTION(arima_options);
  if (sw(s_graphres)) {
    set_sw(s_plotres, true);
    set_sw(s_gnuplot, true);
  }
  if (on(OSCOM.OHTM) || on(OCOM.OHTML)) {
    // HTML output shows pictures of the configured image type.
    std::string format(trimmed(text_of(VTICOM.VGIF)));
    for (char& c : format) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    set_text(OPTCOM.NOPT[n_device - 1], format.empty() ? "png" : format);
  }
  for (int k = 1; k <= arima_options.n_name; ++k) {
    if (!opt::without_value(k)) continue;
    if (k == n_starting) {
      set_text(OPTCOM.NOPT[k - 1], "");
      set_sw(s_instart, true);
      continue;
    }
    arima_fail(run,
               std::string(" ...ERROR..MISSING RIGHT HAND SIDE OF OPTION..") +
                   ed::A(arima_options.names.words[k - 1], 8),
               e_rhs);
    if (!on(OSCOM.OTALK)) OSCOM.OSCAN = T_;
    return;
  }
  if (sw(s_append)) OLSCOM(oc_append) = T_;
  {
    const real lv = ropt(r_siglevel);
    run.sigcode = lv >= 9 ? 10 : (lv >= 2 ? 5 : 1);
  }
  if (given(n_starting)) {
    run.kstart = NAMLOC(nopt(n_starting));
    if (run.kstart <= 0) {
      arima_fail(run, " ...ERROR..START= VARIABLE DOES NOT EXIST", e_start);
      return;
    }
  }
  model_record& m = run.m;
  m.c = sw(shared_opt::s_constant) ? 1 : 0;
  m.p = iopt(i_narp);
  m.P = iopt(i_nsarp);
  m.q = iopt(i_nma);
  m.Q = iopt(i_nsma);
  m.s = iopt(i_nspan);
  m.d = iopt(i_ndiff);
  m.D = iopt(i_nsdiff);
  m.p0 = m.p;
  m.q0 = m.q;
  // The orders may each be as large as an int: their sum is taken in 64 bits
  // and held to 2^28 coefficients, which no work array holds, so that the
  // memory requirement below stays within its integers.
  const std::int64_t orders = std::int64_t{m.p} + m.q + m.P + m.Q;
  run.k = orders > 0 ? static_cast<int>(std::min<std::int64_t>(orders + m.c, 1 << 28)) : 0;
  if (sw(shared_opt::s_max))
    for (int k : {s_iac, s_plotac, s_plotdata, s_plotpac, s_plotres, s_plotforc, s_stochast, s_pcov,
                  s_pcor})
      set_sw(k, true);
  OLSCOM(oc_dump) = lg(sw(shared_opt::s_dump));
  LODCOM.MBEG = iopt(shared_opt::i_beg);
  if (on(OCOM.ODONT) || on(OSCOM.OSCAN)) return;

  // ---- sample and list ----------------------------------------------
  const int nvars = SCNCOM.NF;
  if (!coint && nvars < 1) {
    arima_fail(run, " ...ERROR..NO VARIABLE SPECIFIED FOR ANALYSIS", e_novar);
    return;
  }
  if (coint && nvars < 1) return;
  int nf = nvars;
  if (!est::expand_list_columns(nf)) return;
  if (coint) {
    // Y, X2 .. Xn and the constant; the series are taken in the order X2 ..
    // Xn, the constant, Y once loaded (a matrix's columns are known by their
    // places in the list, which moving Y would change).
    ++nf;
    VLIST(nf) = est::constant_code();
    VLAG(nf) = 0;
    SCNCOM.NF = nf;
  }
  LODCOM.MEND = iopt(shared_opt::i_end) == -999 ? DATCOM.IEND : iopt(shared_opt::i_end);
  std::vector<est::list_ref> cols;
  if (!est::checked_list(nf, 0, run.cmd * 1000 + e_novar, cols)) return;
  run.first = LODCOM.MBEG;
  run.last = LODCOM.MEND;
  run.rows = est::rows_in_use(cols, run.first, run.last).obs;
  const int nob = run.nob();
  const std::int64_t neff = nob - differencing_loss(m.d, m.D, m.s);
  run.L = lags_within(iopt(i_nlag), neff);
  int type_code = 0;
  if (coint) {
    std::string t = nopt(n_type);
    CASECV(t, static_cast<int>(t.size()));
    if (t.empty() || t == "DF")
      type_code = 0;
    else if (t == "PP")
      type_code = 1;
    else if (t == "RESD")
      type_code = 2;
    else if (t == "RESP")
      type_code = 3;
    else {
      arima_fail(run, " ...ERROR..INVALID TYPE= OPTION", e_type);
      return;
    }
    // Nine statistics a series tested and nine critical values: the series
    // are the list's columns (a matrix gives several), without the constant.
    run.k = type_code >= 2 ? 8 : 9 * (nf - 1) + 9;
  }
  if (nob <= 0) {
    // Every observation skipped: nothing to estimate or test.
    arima_fail(run, " ...ERROR.." + ed::I(nob, 5) + " OBSERVATIONS IS NOT ENOUGH FOR ESTIMATION",
               e_too_few);
    return;
  }
  LODCOM.NOB = nob;

  // ---- output variables, headings, checks and room ------------------
  const bool forecast = iopt(i_fbeg) > 0;
  run.maxlen = std::max({run.last, static_cast<int>(iopt(i_fbeg)), static_cast<int>(iopt(i_fend))});
  run.print = on(OCOM.OPUT);
  const int k = run.k;
  int mp = 0;
  OCOM.ONVAR = T_;
  std::int64_t need = 0;
  if (coint) {
    run.ktest = output(n_teststat, vt_matrix, k, 1);
    if (type_code <= 1)
      run.kres = output(n_residual, vt_matrix, std::int64_t(run.last) * 2 * (nf - 1), 2 * (nf - 1));
    int nl = iopt(i_nlag);
    if (nl < 0)
      for (nl = 0; (nl + 1) * (nl + 1) <= nob;) ++nl;
    need = (run.ktest > 0 ? 0 : k) + ((type_code % 2 == 0) ? 2 * std::int64_t{nl} : 0) +
           std::int64_t(nf + 1) * (nob + 1) + (type_code <= 1 ? 4 : 3) * std::int64_t(nob + 1) +
           (type_code % 2 == 0 ? std::int64_t(nl) * (nob + 1) : 0) +
           (m.s > 1 ? std::int64_t(m.s - 1) * (nob + 1) : 0);
  } else if (k == 0) {
    if (run.L <= 0 || iopt(i_nlagp) < 0) {
      arima_fail(run, " ...ERROR..INVALID NLAG OR NLAGP", e_nlag);
      return;
    }
    mp = std::min<int>(iopt(i_nlagp), run.L);
    run.ktest = output(n_teststat, vt_matrix, run.L, 1);
    run.kacf = output(n_acf, vt_matrix, run.L, 1);
    run.kpacf = output(n_pacf, vt_matrix, mp, 1);
    const std::int64_t L = run.L;
    need = nob +
           std::max({std::int64_t(mp) * mp, std::int64_t(nob), 2 * L,
                     sw(s_iac) ? L * L : std::int64_t(0)}) +
           2 * L + std::max<std::int64_t>(mp, sw(s_iac) ? L * L : 0);
  } else {
    run.kres = output(n_residual, vt_data, run.maxlen, 1);
    run.kpred = output(shared_opt::n_predict, vt_data, run.maxlen, 1);
    if (forecast) {
      run.kstd = output(n_fcse, vt_data, run.maxlen, 1);
      run.kpsi = output(n_psi, vt_data, run.maxlen, 1);
      if (given(n_coef)) {
        run.kcoef = NAMLOC(nopt(n_coef));
        if (run.kcoef <= 0) {
          arima_fail(run, " ...ERROR..VARIABLE " + ed::A(nopt(n_coef), 8) + " IS NOT VALID",
                     e_coefvar);
          return;
        }
      }
    } else {
      run.kcoef = output(n_coef, vt_matrix, k, 1);
      run.kcov = output(n_covar, vt_symmetric, std::int64_t(k) * (k + 1) / 2, k);
      const int r = neff > 60 ? 60 : neff - 1;
      if (r > 0) {
        run.ktest = output(n_teststat, vt_matrix, r, 1);
        run.kacf = output(n_acf, vt_matrix, r, 1);
      }
      run.ktrat = output(shared_opt::n_tratio, vt_matrix, k, 1);
      run.kstd = output(shared_opt::n_stderr, vt_matrix, k, 1);
    }
  }
  if (on(OCOM.ODONT)) return;
  if (run.print) {
    if (!coint) {
      print_line("     ARIMA MODEL");
      print_line(" NUMBER OF OBSERVATIONS =" + ed::I(nob, 4));
    }
    print_line(" ...NOTE..SAMPLE RANGE SET TO:" + ed::I(run.first, 6) + "," + ed::I(run.last, 6));
    if (sw(s_log)) print_line(std::string(16, ' ') + "DATA WILL BE TRANSFORMED TO LOGS");
    auto count_line = [](const std::string& text, int v) {
      if (v > 0) print_line(text + ed::I(v, 4));
    };
    count_line(" DEGREE OF DIFFERENCING =", m.d);
    count_line(" DEGREE OF SEASONAL DIFFERENCING =", m.D);
    count_line(" SPAN OF SEASONAL CYCLE (4=QUARTERLY,12=MONTHLY)=", m.s);
    count_line(" NUMBER OF AR PARAMETERS =", m.p);
    count_line(" NUMBER OF MA PARAMETERS =", m.q);
    count_line(" NUMBER OF SEASONAL AR PARAMETERS =", m.P);
    count_line(" NUMBER OF SEASONAL MA PARAMETERS =", m.Q);
    if (m.c == 0) print_line(" NO CONSTANT TERM IS IN THE MODEL");
  }
  if (!coint && std::int64_t{m.D} + m.P + m.Q > 0 && m.s <= 0) {
    arima_fail(run, " ...ERROR..SPAN OF SEASONAL CYCLE NOT SET", e_span);
    return;
  }
  // Estimating or forecasting with a negative order or degree of
  // differencing has no model; the filters would index before their arrays.
  // (Identification reports negative degrees itself.)
  if (!coint && k > 0 && std::min({m.p, m.q, m.P, m.Q, m.d, m.D}) < 0) {
    arima_fail(run, "  ...ERROR..SPECIFICATION ERROR, PLEASE CHANGE ", e_spec);
    return;
  }
  if (!coint && k > 0 && forecast) {
    const int fbeg = iopt(i_fbeg), fend = iopt(i_fend);
    // In 64 bits: either end may be as large or as small as an int.
    if (std::int64_t{fend} - fbeg > 200) {
      arima_fail(run, " ...ERROR..THE FORECAST LIMIT IS 200", e_flimit);
      return;
    }
    if (fend <= fbeg) {
      arima_fail(run, " ...ERROR..REQUIRE FEND>FBEG", e_fend);
      return;
    }
    if (fbeg > run.last || fbeg < run.first) {
      arima_fail(run, " ...ERROR..FBEG= IS OUTSIDE SAMPLE RANGE", e_fbeg);
      return;
    }
    const std::int64_t nx = nob + std::max(0, fend - run.last);
    const std::int64_t area =
        sw(s_stochast) ? std::max(nx + 201, std::int64_t(nob) + 301) : nx + 201;
    // The seasonal and plain differencing terms, held below 2^60 so that the
    // sum cannot overflow: a requirement that large is refused all the same.
    const auto capped = [](std::int64_t a, std::int64_t b) {
      constexpr __int128 cap = __int128{1} << 60;
      return static_cast<std::int64_t>(std::min(__int128{a} * b, cap));
    };
    const std::int64_t d1 = std::max(m.d, 1);
    need = 4 * area + k + capped(capped(std::max(m.s, 0), std::max(m.D, 0)), std::max(m.D, 0)) +
           capped(d1, d1);
    if (run.kcoef == 0) {
      set_sw(s_instart, true);
      need += k + std::int64_t(k) * (k + 1) / 2;
    } else {
      set_sw(s_instart, false);
    }
  } else if (!coint && k > 0) {
    const std::int64_t scratch = 3 * std::int64_t(nob) + 364 + std::int64_t(nob + 104) * k +
                                 2 * std::int64_t(k) * k + 3 * k + (k > 36 ? 2 * k : 0);
    need = nob + scratch + k + (4 * std::int64_t(k) + 1 + ints_per_real - 1) / ints_per_real +
           (run.kcoef > 0 ? 0 : k) + (run.kcov > 0 ? 0 : std::int64_t(k) * (k + 1) / 2);
  }
  need += std::int64_t(coint ? nob + 1 : nob) * nf;
  ADDCOM.NEED = ADDCOM.LASADD + need;
  if (ADDCOM.NEED >= ADDCOM.MAXADD) {
    NOCORE();
    return;
  }
  PARMSG();
  if (on(OCOM.ODONT) || on(OSCOM.OSCAN)) return;

  // ---- load and hand over -------------------------------------------
  est::data_matrix dm;
  if (!dm.LOADTT(cols, run.rows, 0)) return;
  run.series.assign(static_cast<std::size_t>(nf), std::vector<real>(static_cast<std::size_t>(nob)));
  for (int j = 1; j <= nf; ++j) {
    run.refs.push_back(VLIST(j));
    for (int i = 1; i <= nob; ++i) run.series[j - 1][i - 1] = dm.at(i, j);
  }
  if (coint) {
    std::rotate(run.series.begin(), run.series.begin() + 1, run.series.end());
    std::rotate(run.refs.begin(), run.refs.begin() + 1, run.refs.end());
    BJUNIT(run);
  } else if (k == 0) {
    BJIDEN(run);
  } else if (forecast) {
    BJFCAS(run);
  } else {
    BJEST(run);
  }
}

}  // namespace vk
