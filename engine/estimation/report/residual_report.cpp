// OLSRES: the residual listing and graphs of an estimation (or, in forecast
// mode, the forecast listing), then the residual statistics computed with
// the fit (est::residual_statistics): Durbin-Watson, von Neumann ratio,
// first-order autocorrelation, observed-versus-predicted R-square, the runs
// test, Durbin's h, skewness, kurtosis and the Jarque-Bera test, the
// chi-square goodness-of-fit test of normality and the forecast-error
// measures.
#include "engine/estimation/report/residual_report.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/commands.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/whole_part.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/estimation/estimation_result.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/estimation/report/fit_report.hpp"
#include "engine/numlib/distributions.hpp"
#include "engine/output/gnuplot_files.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/runtime/format_io.hpp"
#include "engine/session/variables.hpp"

namespace vk {
namespace {

void out(const std::string& s) {
  if (on(OCOM.OPUT)) print_line(s);
}

// Identifier of observation t from the IDVAR= variable (blank without one).
std::string identifier(std::int32_t idslot, int t) {
  std::string id(8, ' ');
  if (idslot <= 0 || t > data_store::length_of(idslot)) return id;
  if (data_store::type_of(idslot) >= vt_char) {
    std::int64_t start, spacing, length, columns;
    int type;
    std::int32_t r = idslot;
    INFO(r, start, spacing, type, length, columns);
    word8 w = wk_text(start + (3 + t) * spacing);
    id.assign(w.data(), 8);
  } else {
    id = ed::I(whole_part(data_store::get(idslot, t)), 8);
  }
  return id;
}

// Observed and predicted values and residuals, one row per observation,
// with a character plot of the residual in units of the estimate's
// standard error. In forecast mode from the last estimation each row also
// shows the forecast standard error; under PERCENT the growth ratios of the
// observed and predicted values and the relative error follow.
void listing(const est::residual_rows& rows, const forecast_mode* fm) {
  const bool wide = on(OSCOM.OWIDE);
  const int W = wide ? 60 : 30;
  const char cc = on(OSCOM.OCC) ? (on(OSCOM.OBAT) ? '1' : '0') : ' ';
  const bool with_se = fm != nullptr && !fm->coef_given;
  const std::vector<int>& obs = fm != nullptr           ? *fm->obs
                                : ESTINFO.obs_in_result ? est::last_estimation().obs
                                                        : ESTINFO.obs;
  out("");
  if (with_se) {
    out(std::string(1, cc) + "    OBS.   OBSERVED     PREDICTED   CALCULATED  STD. ERROR");
    out("      NO." + std::string(4, ' ') + "VALUE" + std::string(8, ' ') + "VALUE" +
        std::string(7, ' ') + "RESIDUAL");
  } else if (wide) {
    out(std::string(1, cc) + " OBSERVATION           OBSERVED         PREDICTED      CALCULATED");
    out("      NO." + std::string(17, ' ') + "VALUE" + std::string(12, ' ') + "VALUE" +
        std::string(10, ' ') + "RESIDUAL");
  } else {
    out(std::string(1, cc) + "    OBS.   OBSERVED     PREDICTED   CALCULATED");
    out("      NO." + std::string(4, ' ') + "VALUE" + std::string(8, ' ') + "VALUE" +
        std::string(7, ' ') + "RESIDUAL");
  }
  const std::int32_t idslot = fm != nullptr ? fm->idvar : ESTINFO.idvar;
  // x / d, 0 when d is 0.
  auto ratio = [](real x, real d) { return d != 0 ? x / d : VK_R(0.0); };
  real y_prev = 0, e_prev = 0;
  rows.each([&](std::int64_t at, real y_i, real e_i) {
    const std::size_t i = static_cast<std::size_t>(at);
    const int t = obs[i];
    std::string plot(static_cast<std::size_t>(W), ' ');
    plot[static_cast<std::size_t>(W / 2)] = 'I';
    const real sigma = XLSCOM.SEPLOT;
    if (sigma > 0) {
      real q = wide ? e_i * 10 / sigma + VK_R(31.5) : e_i * 5 / sigma + VK_R(16.5);
      // Off the scale either way, or not a number (drawn at the left edge):
      // an X at the edge, without converting a value no integer holds.
      if (!(q >= 1))
        plot[0] = 'X';
      else if (q >= real(W + 1))
        plot[static_cast<std::size_t>(W - 1)] = 'X';
      else
        plot[static_cast<std::size_t>(static_cast<long>(q) - 1)] = '*';
    }
    const real fit = y_i - e_i;
    std::string row;
    if (with_se)
      row = std::string(" ").append(ed::I(t, 7)) + ed::G(y_i, 13, 5) + ed::G(fit, 13, 5) +
            ed::G(e_i, 13, 5) + ed::F((*fm->sefc)[i], 9, 3) + plot;
    else if (wide)
      row = std::string(" ").append(ed::I(t, 7)) + " " + identifier(idslot, t) + ed::G(y_i, 17, 5) +
            ed::G(fit, 17, 5) + ed::G(e_i, 17, 5) + " " + plot;
    else
      row = std::string(" ").append(ed::I(t, 7)) + " " + ed::G(y_i, 13, 5) + ed::G(fit, 13, 5) +
            ed::G(e_i, 13, 5) + " " + plot;
    out(row);
    // The ratios go on a line of their own: after the wide or the
    // standard-error row they would not fit in the output line.
    if (fm != nullptr && fm->percent) {
      const bool first = i == 0;
      const real gy = first ? VK_R(0.0) : ratio(y_i, y_prev);
      const real gp = first ? VK_R(0.0) : ratio(fit, y_prev - e_prev);
      out(std::string(8, ' ') + "(" + ed::G(gy, 12, 4) + ")(" + ed::G(gp, 12, 4) + ")(" +
          ed::G(ratio(e_i, y_i), 12, 4) + ")");
    }
    y_prev = y_i;
    e_prev = e_i;
  });
}

// The residual plot and the actual-versus-fitted plot through gnuplot.
void graphs(const est::residual_rows& rows) {
  const est::estimation_family* family = est::family_of(ESTINFO.command);
  if (family == nullptr || !family->graphs) {
    out(" GRAPH OPTION NOT AVAILABLE");
    return;
  }
  // OUTPUT=, DEVICE=, PORT= and COMMFILE= of the estimation command.
  auto name = [](int k) { return std::string(trimmed(text_of(OPTCOM.NOPT[k - 1]))); };
  const int g = ESTINFO.gnuplot_names;
  std::string output = name(g), device = name(g + 1), port = name(g + 2), commfile = name(g + 3);
  // A web run draws pictures in the web picture format, named by the
  // driver, with the data file in the run's output folder.
  const bool web = on(OSCOM.OHTM) || on(OCOM.OHTML);
  if (web) {
    device = std::string(trimmed(text_of(VTICOM.VGIF)));
    if (device.empty()) device = "png";
    output = "GNU." + device;
  }
  std::int32_t status = -1;
  const bool wide = on(OSCOM.OWIDE);
  const logical append = OLSCOM(oc_append);
  std::string data = "DATA.GNU";
  PLOTGX(0, status, output, device, port, commfile, on(append), wide);
  PLOTGX(2, status, data, data, data, data);
  rows.each([](std::int64_t, real y_i, real e_i) {
    real fit = y_i - e_i;
    rt::write(IOCOM.L83, "(4G20.10)", {rt::item(e_i), rt::item(y_i), rt::item(fit)});
  });
  rt::close(IOCOM.L83);
  std::string d = std::string(trimmed(data));
  if (web) {
    std::string dir = std::string(trimmed(text_of(VTECOM.VPREF))).substr(0, 100);
    if (MACOM.MCMP == 19) std::replace(dir.begin(), dir.end(), '\\', '/');
    d = dir + d;
  }
  // The web page separates the pictures by a rule of 70 underscores.
  auto rule = [web]() {
    if (!web) return;
    out(" " + std::string(70, '_'));
    out(" ");
  };
  auto line = [](const std::string& text) { rt::write_record(IOCOM.L84, " " + text); };
  const std::string samples = "set samples " + ed::I(rows.size(), 8);
  line("set title \"Residual Plot\"");
  line(samples);
  line("set key off");
  line("set ylabel");
  line("set xlabel \"Observation\"");
  line("plot \"" + d + "\" using 1 lw 2 w line");
  if (on(OCOM.OGPAUS)) line("pause -1");
  rule();
  PLOTGX(1, status, output, device, port, commfile, on(append), wide);
  rule();
  // The second plot is appended to the collecting file.
  OLSCOM(oc_append) = T_;
  PLOTGX(0, status, output, device, port, commfile, true, wide);
  line("set title \"Actual versus Fitted\"");
  line(samples);
  line("set key");
  line("set ylabel");
  line("set xlabel \"Observation\"");
  line("plot \"" + d + "\" using 2 lw 2 w line  title \"Actual\" ,\\");
  line("     \"" + d + "\" using 3 lw 2 w line  title \"Predicted\" ");
  if (on(OCOM.OGPAUS)) line("pause -1");
  rule();
  PLOTGX(1, status, output, device, port, commfile, true, wide);
  rule();
  OLSCOM(oc_append) = append;
}

}  // namespace

// The listing and the statistics of one pass; fm is null for an
// estimation's own residuals.
static void residual_pass(const est::residual_rows& rows, const est::residual_statistics& s,
                          const forecast_mode* fm) {
  trace_if("OLSRES");
  const bool forecast = fm != nullptr;
  if (!s.computed) return;
  if (oc(oc_gnuplot) && !forecast) graphs(rows);
  if (forecast && on(OCOM.OPUT) && !fm->coef_given && oc(oc_blup)) {
    out(" ..FORECAST STD. ERRORS USE TORVE(1985, EQ. 8.3." + ed::I(fm->afcse ? 14 : 13, 2) + ")");
    out(" IGNORE FORECASTS AND STD. ERRORS BEFORE OBS. " + ed::I(fm->first_valid, 4));
  }
  if (forecast && on(OCOM.OPUT) && !fm->coef_given && on(OSCOM.OWARN) && INPCOM.LKOD != cmd_olsq &&
      (INPCOM.LKOD == cmd_twosls || !oc(oc_blup)))
    out(" ...WARNING..FORECAST STD. ERRORS ONLY VALID FOR OLS");
  if (oc(oc_list) && on(OCOM.OPUT) && !on(OCOM.OCRY)) listing(rows, fm);
  if (oc(oc_ut) && ESTINFO.weighted) {
    out("");
    out(" RESIDUAL STATISTICS ARE COMPUTED FROM UNTRANSFORMED DEPENDENT VARIABLE");
  }
  if (oc(oc_blup)) {
    out("");
    out(" BLUP IS ACTIVE - PREDICTED VALUES ADJUSTED WITH LAGGED RESIDUALS");
  }
  if (oc(oc_list) || oc(oc_rstat)) {
    if (!forecast) {
      out("");
      out(" DURBIN-WATSON =" + ed::F(s.dw, 7, 4) + "    VON NEUMANN RATIO = " + ed::F(s.vn, 6, 4) +
          "    RHO = " + ed::F(s.rho, 8, 5));
      out(" RESIDUAL SUM =" + ed::G(s.sum, 13, 5) +
          "  RESIDUAL VARIANCE =" + ed::G(s.variance, 13, 5));
    }
    out(" SUM OF ABSOLUTE ERRORS=" + ed::G(s.sabs, 13, 5));
    out(" R-SQUARE BETWEEN OBSERVED AND PREDICTED =" + ed::F(s.r2op, 7, 4));
    if (s.antilog) out(" R-SQUARE BETWEEN ANTILOGS OBSERVED AND PREDICTED =" + ed::F(s.r2an, 7, 4));
    if (s.runs_shown)
      out(" RUNS TEST:" + ed::I(s.runs, 5) + " RUNS," + ed::I(s.npos, 5) + " POS," +
          ed::I(s.nzero, 5) + " ZERO," + ed::I(s.nneg, 5) +
          " NEG  NORMAL STATISTIC =" + ed::F(s.runs_z, 8, 4));
  }
  if (oc(oc_dlag) && !forecast) {
    if (!s.durh_ok)
      out(" ...WARNING..DURBIN H STATISTIC CANNOT BE COMPUTED");
    else
      out(" DURBIN H STATISTIC (ASYMPTOTIC NORMAL) =" + ed::G(s.durh, 13, 5));
  }
  if (forecast) {
    out(" MEAN ERROR =" + ed::G(s.mean_error, 13, 5));
    out(" SUM-SQUARED ERRORS =" + ed::G(s.sse, 13, 5));
    out(" MEAN SQUARE ERROR =" + ed::G(s.mse, 13, 5));
    out(" MEAN ABSOLUTE ERROR=" + ed::G(s.mae, 13, 5));
    out(" ROOT MEAN SQUARE ERROR =" + ed::G(sqrt(s.mse), 13, 5));
    out(" MEAN SQUARED PERCENTAGE ERROR=" + ed::G(s.mspe, 13, 5));
    out(" THEIL INEQUALITY COEFFICIENT U =" + ed::F(s.theil, 6, 3));
    if (fm->unit != 0)
      rt::write(fm->unit, "(22X,A,F21.5)",
                {rt::item(" FORECAST ROOT MEAN SQUARE ERROR ="), rt::item(sqrt(s.mse))});
    out("   DECOMPOSITION");
    out("      PROPORTION DUE TO BIAS =" + ed::G(s.bias, 13, 5));
    out("      PROPORTION DUE TO VARIANCE =" + ed::G(s.var, 13, 5));
    out("      PROPORTION DUE TO COVARIANCE =" + ed::G(s.cov, 13, 5));
    out("   DECOMPOSITION");
    out("      PROPORTION DUE TO BIAS =" + ed::G(s.bias, 13, 5));
    out("      PROPORTION DUE TO REGRESSION =" + ed::G(s.reg, 13, 5));
    out("      PROPORTION DUE TO DISTURBANCE =" + ed::G(s.dist, 13, 5));
  }
  if (!(oc(oc_gf) || oc(oc_lm))) return;
  out(" COEFFICIENT OF SKEWNESS =" + ed::F(s.skew, 9, 4) + " WITH STANDARD DEVIATION OF" +
      ed::F(s.sesk, 7, 4));
  out(" COEFFICIENT OF EXCESS KURTOSIS =" + ed::F(s.kurt, 9, 4) + " WITH STANDARD DEVIATION OF" +
      ed::F(s.seku, 7, 4));
  real fault = 0;
  if (!on(LODCOM.OFORCE)) {
    out("");
    out(" JARQUE-BERA NORMALITY TEST- CHI-SQUARE(2 DF)=" + ed::F(s.jb, 10, 4) +
        " P-VALUE=" + ed::F(PCHI(s.jb, 2, fault), 6, 3));
  }
  real fault_hp = 0;
  const auto hall_pagan_test = [&]() {
    if (!s.hall_pagan) return;
    out("");
    out(" HALL-PAGAN ASYMPTOTIC LM HETEROSKEDASTICITY TEST");
    out(" CHI-SQUARE =" + ed::F(s.hp, 10, 4) + " WITH" + ed::I(1, 3) + " DEGREES OF FREEDOM," +
        " P-VALUE=" + ed::F(PCHI(s.hp, 1, fault_hp), 6, 3));
  };
  if (!oc(oc_gf)) {
    hall_pagan_test();
    return;
  }
  const int U = s.groups;
  auto rows_of = [&](const char* label, const std::vector<real>& x) {
    std::string line = label;
    for (int g = 0; g < U; ++g) {
      if (g > 0 && g % 20 == 0) {
        out(line);
        line = std::string(9, ' ');
      }
      line += ed::F(x[static_cast<std::size_t>(g)], 5, 1);
    }
    out(line);
  };
  out("");
  out("      GOODNESS OF FIT TEST FOR NORMALITY OF RESIDUALS - " + ed::I(U, 2) + " GROUPS");
  rows_of(" OBSERVED", s.observed);
  rows_of(" EXPECTED", s.expected);
  out(" CHI-SQUARE =" + ed::F(s.chi, 10, 4) + " WITH" + ed::I(s.gdf, 3) + " DEGREES OF FREEDOM," +
      " P-VALUE=" + ed::F(PCHI(s.chi, s.gdf, fault), 6, 3));
  hall_pagan_test();
}

void OLSRES(const est::residual_rows& rows, const est::residual_statistics& s) {
  residual_pass(rows, s, nullptr);
}

void OLSRES(const est::residual_rows& rows, const est::residual_statistics& s,
            const forecast_mode& fm) {
  residual_pass(rows, s, &fm);
}

}  // namespace vk
