// OLSRES: residual statistics of an estimation: Durbin-Watson, von Neumann
// ratio, first-order autocorrelation, observed-versus-predicted R-square,
// the runs test, Durbin's h, skewness, kurtosis and the Jarque-Bera test,
// and the chi-square goodness-of-fit test of normality; in forecast mode the
// forecast listing and the forecast-error measures.
#include "engine/estimation/report/residual_report.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/core/commands.hpp"
#include "engine/core/edit_format.hpp"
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

// Normal probabilities of the 0.1-sigma bins 1..30 (bin 61 - k mirrors k).
constexpr float bin_prob[30] = {.0019f, .0007f, .0009f, .0012f, .0015f, .0020f, .0025f, .0032f,
                                .0040f, .0049f, .0059f, .0072f, .0087f, .0102f, .0120f, .0140f,
                                .0160f, .0183f, .0206f, .0230f, .0254f, .0278f, .0301f, .0323f,
                                .0342f, .0361f, .0375f, .0386f, .0395f, .0398f};

int groups_from(int kp, int nob) {
  int a = kp <= 3    ? 6
          : kp <= 7  ? 10
          : kp <= 9  ? 12
          : kp <= 12 ? 15
          : kp <= 17 ? 20
          : kp <= 27 ? 30
                     : 60;
  int b = nob <= 100   ? 6
          : nob <= 120 ? 10
          : nob <= 150 ? 12
          : nob <= 200 ? 15
          : nob <= 300 ? 20
          : nob <= 600 ? 30
                       : 60;
  return a > b ? a : b;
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
    id = ed::I(static_cast<std::int64_t>(data_store::get(idslot, t)), 8);
  }
  return id;
}

// Observed and predicted values and residuals, one row per observation,
// with a character plot of the residual in units of the estimate's
// standard error. In forecast mode from the last estimation each row also
// shows the forecast standard error; under PERCENT the growth ratios of the
// observed and predicted values and the relative error follow.
void listing(const std::vector<real>& y, const std::vector<real>& e, const forecast_mode* fm) {
  const bool wide = on(OSCOM.OWIDE);
  const int W = wide ? 60 : 30;
  const char cc = on(OSCOM.OCC) ? (on(OSCOM.OBAT) ? '1' : '0') : ' ';
  const bool with_se = fm != nullptr && !fm->coef_given;
  const std::vector<int>& obs = fm != nullptr ? *fm->obs : ESTINFO.obs;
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
  for (std::size_t i = 0; i < e.size(); ++i) {
    const int t = obs[i];
    std::string plot(static_cast<std::size_t>(W), ' ');
    plot[static_cast<std::size_t>(W / 2)] = 'I';
    const real sigma = XLSCOM.SEPLOT;
    if (sigma > 0) {
      real q = wide ? e[i] * 10 / sigma + VK_R(31.5) : e[i] * 5 / sigma + VK_R(16.5);
      long p = static_cast<long>(q);
      if (p < 1)
        plot[0] = 'X';
      else if (p > W)
        plot[static_cast<std::size_t>(W - 1)] = 'X';
      else
        plot[static_cast<std::size_t>(p - 1)] = '*';
    }
    const real fit = y[i] - e[i];
    std::string row;
    if (with_se)
      row = std::string(" ").append(ed::I(t, 7)) + ed::G(y[i], 13, 5) + ed::G(fit, 13, 5) +
            ed::G(e[i], 13, 5) + ed::F((*fm->sefc)[i], 9, 3) + plot;
    else if (wide)
      row = std::string(" ").append(ed::I(t, 7)) + " " + identifier(idslot, t) +
            ed::G(y[i], 17, 5) + ed::G(fit, 17, 5) + ed::G(e[i], 17, 5) + " " + plot;
    else
      row = std::string(" ").append(ed::I(t, 7)) + " " + ed::G(y[i], 13, 5) + ed::G(fit, 13, 5) +
            ed::G(e[i], 13, 5) + " " + plot;
    out(row);
    // The ratios go on a line of their own: after the wide or the
    // standard-error row they would not fit in the output line.
    if (fm != nullptr && fm->percent) {
      const bool first = i == 0;
      const real gy = first ? VK_R(0.0) : ratio(y[i], y[i - 1]);
      const real gp = first ? VK_R(0.0) : ratio(fit, y[i - 1] - e[i - 1]);
      out(std::string(8, ' ') + "(" + ed::G(gy, 12, 4) + ")(" + ed::G(gp, 12, 4) + ")(" +
          ed::G(ratio(e[i], y[i]), 12, 4) + ")");
    }
  }
}

// The residual plot and the actual-versus-fitted plot through gnuplot.
void graphs(const std::vector<real>& y, const std::vector<real>& e) {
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
  for (std::size_t i = 0; i < e.size(); ++i) {
    real fit = y[i] - e[i];
    rt::write(IOCOM.L83, "(4G20.10)", {rt::item(e[i]), rt::item(y[i]), rt::item(fit)});
  }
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
  const std::string samples = "set samples " + ed::I(static_cast<std::int64_t>(e.size()), 8);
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

// One pass over the rows: listing, statistics and their lines. fm is null
// for an estimation's own residuals.
static void residual_pass(const std::vector<real>& y, const std::vector<real>& e,
                          const forecast_mode* fm) {
  trace_if("OLSRES");
  const bool forecast = fm != nullptr;
  const int n = static_cast<int>(e.size());
  if (n <= 0) return;
  const real nn = n;
  real se = 0, see = 0, s3 = 0, s4 = 0, sabs = 0, sy = 0, syy = 0, sp = 0, spp = 0, syp = 0;
  real sdd = 0, slag = 0, spct = 0, see1 = 0, sdy = 0;
  int npos = 0, nzero = 0, nneg = 0, runs = 1;
  int hist[60] = {};
  // Antilogs of observed and predicted values (models in logarithms) and the
  // Hall-Pagan sums (LM with DUMP) over x = ln(yhat^2).
  const bool antilog = oc(oc_loglog) || oc(oc_loglin);
  real ay = 0, ayy2 = 0, ap = 0, app2 = 0, ayp = 0;
  bool hall_pagan = oc(oc_lm) && oc(oc_dump);
  real hx = 0, hxx = 0, hxe = 0;
  const auto clamp = [](real v) { return std::min(std::max(v, -XLSCOM.EXLIM), XLSCOM.EXLIM); };
  for (int i = 0; i < n; ++i) {
    real r = e[i], yy = y[i], p = y[i] - e[i];
    if (antilog) {
      const real Y = exp(clamp(yy)), P = exp(clamp(p));
      ay += Y;
      ayy2 += Y * Y;
      ap += P;
      app2 += P * P;
      ayp += Y * P;
    }
    if (hall_pagan) {
      if (p == 0) {
        hall_pagan = false;
      } else {
        const real x = log(p * p);
        hx += x;
        hxx += x * x;
        hxe += x * r * r;
      }
    }
    se += r;
    see += r * r;
    s3 += r * r * r;
    s4 += r * r * r * r;
    sabs += fabs(r);
    if (yy != 0) spct += (100 * r / yy) * (100 * r / yy);
    sy += yy;
    syy += yy * yy;
    sp += p;
    spp += p * p;
    syp += yy * p;
    if (r > 0)
      ++npos;
    else if (r == 0)
      ++nzero;
    else
      ++nneg;
    int bin = 31;
    bool binned = true;
    if (XLSCOM.SEPLOT > 0) {
      real q = r * 10 / XLSCOM.SEPLOT + 31;
      // A non-finite residual (or scale) has no bin: it is left out.
      binned = isfinite(q);
      if (q > 60) q = 60;
      if (q < 1) q = 1;
      if (binned) bin = static_cast<int>(q);
    }
    if (binned) ++hist[bin - 1];
    if (i > 0) {
      real d = r - e[i - 1];
      sdd += d * d;
      slag += r * e[i - 1];
      sdy += (yy - y[i - 1]) * (yy - y[i - 1]);
      see1 += r * r;
      if ((r > 0 && e[i - 1] < 0) || (r <= 0 && e[i - 1] > 0)) ++runs;
    }
  }
  if (oc(oc_gnuplot) && !forecast) graphs(y, e);
  if (forecast && on(OCOM.OPUT) && !fm->coef_given && oc(oc_blup)) {
    out(" ..FORECAST STD. ERRORS USE TORVE(1985, EQ. 8.3." + ed::I(fm->afcse ? 14 : 13, 2) + ")");
    out(" IGNORE FORECASTS AND STD. ERRORS BEFORE OBS. " + ed::I(fm->first_valid, 4));
  }
  if (forecast && on(OCOM.OPUT) && !fm->coef_given && on(OSCOM.OWARN) && INPCOM.LKOD != cmd_olsq &&
      (INPCOM.LKOD == cmd_twosls || !oc(oc_blup)))
    out(" ...WARNING..FORECAST STD. ERRORS ONLY VALID FOR OLS");
  if (oc(oc_list) && on(OCOM.OPUT) && !on(OCOM.OCRY)) listing(y, e, fm);
  const real sig2 = see / nn, ebar = se / nn, m3 = s3 / nn, m4 = s4 / nn;
  real dw = see != 0 ? sdd / see : 0;
  real dd = see - e[n - 1] * e[n - 1];
  real rho = dd != 0 ? slag / dd : slag;
  real vn = n > 1 ? dw * nn / (nn - 1) : 0;
  const real kp = forecast ? fm->kprime : ESTINFO.ncoef - GENCOM.NR;
  real df = oc(oc_dn) || forecast ? nn : nn - kp;
  real s2 = df > 0 ? see / df : 0;
  real ym = sy / nn, pm = sp / nn;
  real ayy = syy - nn * ym * ym, app = spp - nn * pm * pm, cyp = syp - nn * ym * pm;
  real r2op = (n > 1 && ayy * app > 0) ? cyp * cyp / (ayy * app) : 0;
  set_result(rs_r2op, r2op);
  real r2an = 0;
  if (antilog && n > 1) {
    const real my = ay / nn, mp = ap / nn;
    const real a1 = ayy2 - nn * my * my, a2 = app2 - nn * mp * mp, c = ayp - nn * my * mp;
    if (a1 * a2 > 0) {
      r2an = c * c / (a1 * a2);
      set_result(rs_r2an, r2an);
    }
  }
  set_result(rs_dw, dw);
  set_result(rs_rho, rho);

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
      out(" DURBIN-WATSON =" + ed::F(dw, 7, 4) + "    VON NEUMANN RATIO = " + ed::F(vn, 6, 4) +
          "    RHO = " + ed::F(rho, 8, 5));
      out(" RESIDUAL SUM =" + ed::G(se, 13, 5) + "  RESIDUAL VARIANCE =" + ed::G(s2, 13, 5));
    }
    out(" SUM OF ABSOLUTE ERRORS=" + ed::G(sabs, 13, 5));
    out(" R-SQUARE BETWEEN OBSERVED AND PREDICTED =" + ed::F(r2op, 7, 4));
    if (antilog) out(" R-SQUARE BETWEEN ANTILOGS OBSERVED AND PREDICTED =" + ed::F(r2an, 7, 4));
    if (npos * nneg != 0) {
      real r = npos + nneg, a = 2 * real(npos) * nneg;
      if (r > 1) {
        real mu = a / r + 1;
        real v = a * (a - npos - nneg) / (r * r * (r - 1));
        if (v != 0) {
          real z = (runs - mu) / sqrt(v);
          out(" RUNS TEST:" + ed::I(runs, 5) + " RUNS," + ed::I(npos, 5) + " POS," +
              ed::I(nzero, 5) + " ZERO," + ed::I(nneg, 5) +
              " NEG  NORMAL STATISTIC =" + ed::F(z, 8, 4));
        }
      }
    }
  }
  if (oc(oc_dlag) && !forecast) {
    real x = nn / (1 - nn * XLSCOM.DLAGV);
    if (x < 0) {
      out(" ...WARNING..DURBIN H STATISTIC CANNOT BE COMPUTED");
      set_result(rs_durh, result_na);
    } else {
      real h = sqrt(x) * rho;
      set_result(rs_durh, h);
      out(" DURBIN H STATISTIC (ASYMPTOTIC NORMAL) =" + ed::G(h, 13, 5));
    }
  }
  if (forecast) {
    // Forecasts are scored with n degrees of freedom.
    const real mse = s2;
    const real u = sdy != 0 ? sqrt(see1 / sdy) : 0;
    out(" MEAN ERROR =" + ed::G(ebar, 13, 5));
    out(" SUM-SQUARED ERRORS =" + ed::G(see, 13, 5));
    out(" MEAN SQUARE ERROR =" + ed::G(mse, 13, 5));
    out(" MEAN ABSOLUTE ERROR=" + ed::G(sabs / nn, 13, 5));
    out(" ROOT MEAN SQUARE ERROR =" + ed::G(sqrt(mse), 13, 5));
    out(" MEAN SQUARED PERCENTAGE ERROR=" + ed::G(spct / nn, 13, 5));
    out(" THEIL INEQUALITY COEFFICIENT U =" + ed::F(u, 6, 3));
    if (fm->unit != 0)
      rt::write(fm->unit, "(22X,A,F21.5)",
                {rt::item(" FORECAST ROOT MEAN SQUARE ERROR ="), rt::item(sqrt(mse))});
    const real sy_ = sqrt(fabs(ayy / nn)), sp_ = sqrt(fabs(app / nn));
    real bias = 0, var = 0, reg = 0;
    if (mse != 0) {
      bias = (pm - ym) * (pm - ym) / mse;
      var = (sp_ - sy_) * (sp_ - sy_) / mse;
    }
    const real cov = 1 - (bias + var);
    real den = 2 * sp_ * sy_;
    if (den == 0) den = VK_R(1e-10);
    const real rr = 1 - cov * mse / den;
    if (mse != 0) reg = (sp_ - rr * sy_) * (sp_ - rr * sy_) / mse;
    const real dist = 1 - (reg + bias);
    out("   DECOMPOSITION");
    out("      PROPORTION DUE TO BIAS =" + ed::G(bias, 13, 5));
    out("      PROPORTION DUE TO VARIANCE =" + ed::G(var, 13, 5));
    out("      PROPORTION DUE TO COVARIANCE =" + ed::G(cov, 13, 5));
    out("   DECOMPOSITION");
    out("      PROPORTION DUE TO BIAS =" + ed::G(bias, 13, 5));
    out("      PROPORTION DUE TO REGRESSION =" + ed::G(reg, 13, 5));
    out("      PROPORTION DUE TO DISTURBANCE =" + ed::G(dist, 13, 5));
  }
  if (!(oc(oc_gf) || oc(oc_lm))) return;
  real jb = 0, skew = 0, kurt = 0, sesk = 0, seku = 0;
  if (!(6 * sig2 * sig2 * sig2 <= 0 || n <= 3 || sig2 - ebar * ebar <= 0)) {
    jb = nn * (m3 * m3 / (6 * sig2 * sig2 * sig2) +
               (m4 / (sig2 * sig2) - 3) * (m4 / (sig2 * sig2) - 3) / 24 +
               VK_R(1.5) * ebar * ebar / sig2 - m3 * ebar / (sig2 * sig2));
    real v = nn * (sig2 - ebar * ebar) / (nn - 1);
    real k3 = nn * nn / ((nn - 1) * (nn - 2)) * (m3 - 3 * ebar * sig2 + 2 * ebar * ebar * ebar);
    real k4 =
        nn * nn / ((nn - 1) * (nn - 2) * (nn - 3)) *
        ((nn + 1) * (m4 - 4 * ebar * m3 + 6 * sig2 * ebar * ebar - 3 * ebar * ebar * ebar * ebar) -
         3 * (nn - 1) * (sig2 - ebar * ebar) * (sig2 - ebar * ebar));
    if (v != 0) {
      skew = k3 / (v * sqrt(v));
      kurt = k4 / (v * v);
    }
    sesk = sqrt(6 * nn * (nn - 1) / ((nn - 2) * (nn + 1) * (nn + 3)));
    seku = sqrt(24 * nn * (nn - 1) * (nn - 1) / ((nn - 3) * (nn - 2) * (nn + 3) * (nn + 5)));
  }
  set_result(rs_jb, jb);
  out(" COEFFICIENT OF SKEWNESS =" + ed::F(skew, 9, 4) + " WITH STANDARD DEVIATION OF" +
      ed::F(sesk, 7, 4));
  out(" COEFFICIENT OF EXCESS KURTOSIS =" + ed::F(kurt, 9, 4) + " WITH STANDARD DEVIATION OF" +
      ed::F(seku, 7, 4));
  real fault = 0;
  if (!on(LODCOM.OFORCE)) {
    out("");
    out(" JARQUE-BERA NORMALITY TEST- CHI-SQUARE(2 DF)=" + ed::F(jb, 10, 4) +
        " P-VALUE=" + ed::F(PCHI(jb, 2, fault), 6, 3));
  }
  real fault_hp = 0;
  const auto hall_pagan_test = [&]() {
    if (!hall_pagan) return;
    const real xm = hx / nn;
    const real q = (s4 - nn * sig2 * sig2) * (hxx - nn * xm * xm);
    const real d = hxe - nn * sig2 * xm;
    const real hp = q > 0 ? nn * d * d / q : nn * r2op;
    out("");
    out(" HALL-PAGAN ASYMPTOTIC LM HETEROSKEDASTICITY TEST");
    out(" CHI-SQUARE =" + ed::F(hp, 10, 4) + " WITH" + ed::I(1, 3) + " DEGREES OF FREEDOM," +
        " P-VALUE=" + ed::F(PCHI(hp, 1, fault_hp), 6, 3));
  };
  if (!oc(oc_gf)) {
    hall_pagan_test();
    return;
  }
  const int U = groups_from(static_cast<int>(kp), LODCOM.NOB);
  const int per = 60 / U;
  std::vector<real> O(U, 0), E(U, 0);
  double chi = 0;
  for (int g = 0; g < U; ++g) {
    float pr = 0;
    for (int k = g * per + 1; k <= (g + 1) * per; ++k) {
      O[g] += hist[k - 1];
      pr += bin_prob[(k <= 30 ? k : 61 - k) - 1];
    }
    float ex = static_cast<float>(nn) * pr;
    E[g] = ex;
    float o = static_cast<float>(O[g]);
    if (ex != 0) chi += static_cast<double>((o - ex) * (o - ex) / ex);
  }
  auto rows_of = [&](const char* label, const std::vector<real>& x) {
    std::string line = label;
    for (int g = 0; g < U; ++g) {
      if (g > 0 && g % 20 == 0) {
        out(line);
        line = std::string(9, ' ');
      }
      line += ed::F(x[g], 5, 1);
    }
    out(line);
  };
  out("");
  out("      GOODNESS OF FIT TEST FOR NORMALITY OF RESIDUALS - " + ed::I(U, 2) + " GROUPS");
  rows_of(" OBSERVED", O);
  rows_of(" EXPECTED", E);
  const int gdf = U - static_cast<int>(kp) - 2;
  real chir = static_cast<real>(chi);
  out(" CHI-SQUARE =" + ed::F(chir, 10, 4) + " WITH" + ed::I(gdf, 3) + " DEGREES OF FREEDOM," +
      " P-VALUE=" + ed::F(PCHI(chir, gdf, fault), 6, 3));
  hall_pagan_test();
}

void OLSRES(const std::vector<real>& y, const std::vector<real>& e) {
  residual_pass(y, e, nullptr);
}

void OLSRES(const std::vector<real>& y, const std::vector<real>& e, const forecast_mode& fm) {
  residual_pass(y, e, &fm);
}

}  // namespace vk
