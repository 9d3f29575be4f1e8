// The ARIMA pictures: correlation bar charts of identification, the series
// or residual plot with the residual moments, and the forecasts with their
// 95% limits; each as a character picture in the output or, with GNUPLOT,
// as a gnuplot graph written through the engine's gnuplot driver.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/commands/arima/arima_internal.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/output/gnuplot_files.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/runtime/units.hpp"

namespace vk::arima {
namespace {

using namespace est::controller_names;

// One gnuplot graph of an ARIMA picture: the command file opened with the
// command's OUTPUT=, DEVICE=, PORT= and COMMFILE=, its data files and lines.
class graph {
 public:
  // Opening the graph is a side effect of construction: PLOTGX with code 0 opens the command file,
  // and finish() must be called to end it, since there is no destructor doing so.
  explicit graph(bool append) : append_(append) {
    output_ = nopt(n_output);
    device_ = nopt(n_device);
    port_ = nopt(n_port);
    commfile_ = nopt(n_commfile);
    PLOTGX(0, status_, output_, device_, port_, commfile_, append_, sw(s_wide));
  }
  // Opens a data file; returns its quoted path for the command lines.
  std::string data_file() {
    std::string data = "DATA.GNU";
    // PLOTGX code 2 opens a data file, and data is read back after the call to build the path.
    // Rows go to the single unit L83, so one data file has to be closed with close_data() before
    // the next is opened, as BJFPLO does for its two.
    PLOTGX(2, status_, data, data, data, data);
    std::string folder = gnuplot_path("");
    // gnuplot reads a backslash in a double-quoted string as an escape, so the folder separators
    // are turned into forward slashes.
    for (char& c : folder)
      if (c == '\\') c = '/';
    return gnuplot_quoted(folder + std::string(trimmed(data)));
  }
  static void data_row(std::int64_t i, const std::vector<real>& v) {
    // Column 1 of each data row is the index or date and the values follow from column 2, which is
    // what the "using 1:2", "1:3" and "1:4" clauses of the plot commands refer to.
    std::string row = ed::I(i, 6);
    for (real x : v) row += ed::G(x, 20, 10);
    rt::write_record(IOCOM.L83, row);
  }
  static void close_data() { rt::close(IOCOM.L83); }
  static void line(const std::string& text) { rt::write_record(IOCOM.L84, text); }
  void finish(const std::string& caption) {
    // The pause has to follow the plot command, so callers write all their lines before calling
    // finish().
    if (on(OCOM.OGPAUS)) line("pause -1");
    set_web_page_entry("ARIMA", caption);
    PLOTGX(1, status_, output_, device_, port_, commfile_, append_, sw(s_wide));
  }

 private:
  bool append_;
  std::int32_t status_ = -1;
  std::string output_, device_, port_, commfile_;
};

std::string q(const std::string& s) { return "\"" + s + "\""; }

// The title line of a correlation or series graph.
std::string title_line(const std::string& label, int D, int d, int s) {
  // A seasonal degree of 1 or more brings in all three numbers, even when d is 0. With D = 0 the
  // span is left out, and with d = 0 as well the label stands alone.
  if (D >= 1)
    return " set title " + q(label + "   NDIFF=" + ed::I(d, 2) + "     NSPAN=" + ed::I(s, 2) +
                             "   NSDIFF=" + ed::I(D, 2));
  if (d == 0) return " set title " + q(label);
  return " set title " + q(label + "   NDIFF=" + ed::I(d, 2));
}

// Column of v on a scale from lo (column 2) with the given step. A value off
// the scale far enough not to fit an int, or with no place on it at all (an
// infinite value or step gives NaN), gets column 0, which put() leaves out.
int scale_column(real v, real lo, real step) {
  // Callers use step = (hi - lo) / S with a line of S + 3 columns. With lo = 0, hi = 100 and S =
  // 100 the step is 1, so 0 falls in column 2 and 100 in column 102 of 103, which leaves columns 1
  // and 103 to the borders.
  const real c = (v - lo) / step + 2;
  // Both comparisons are false for NaN, so the cast to int is reached only with a value that fits.
  return c > -1 && c < VK_R(1e9) ? static_cast<int>(c) : 0;
}

// Columns count from 1. A column outside the line is dropped without a message, and callers rely
// on this for points that are off the scale.
void put(std::string& line, int col, char c) {
  if (col >= 1 && col <= static_cast<int>(line.size())) line[col - 1] = c;
}

}  // namespace

// The degrees come here as D, d, s, but BJEPLT takes d, D, s. All are ints, so a swapped call
// still compiles. band must hold at least as many values as r; code 1 means autocorrelations and
// any other code partial ones.
void BJIPLA(const std::vector<real>& r, const std::vector<real>& band, int D, int d, int s,
            const std::string& label, int code) {
  trace_if("BJIPLA");
  const int L = static_cast<int>(r.size());
  const std::string fname =
      code == 1 ? "Autocorrelation Function" : "Partial Autocorrelation Function";
  if (sw(s_gnuplot)) {
    // Append is fixed to true here, whereas the other two pictures take it from the oc_append
    // option.
    graph g(true);
    const std::string data = g.data_file();
    for (int k = 1; k <= L; ++k) graph::data_row(k, {r[k - 1], band[k - 1], -band[k - 1]});
    graph::close_data();
    graph::line(" set samples " + ed::I(2 * L + 1, 8));
    for (const char* l : {" set boxwidth 0.7", " set style fill solid 0.5", " set key"})
      graph::line(l);
    graph::line(" set xlabel " + q("Lag"));
    graph::line(" set ylabel " + q("Correlation"));
    graph::line(title_line(label, D, d, s));
    std::string fn = fname;
    // 32 is the length of the longer name, so only the 24-character "Autocorrelation Function"
    // gets padded. The padded text also goes into the caption below.
    fn.resize(32, ' ');
    // The backslash at the end of a line continues the gnuplot command, so these three records
    // form one plot command and nothing may be written between them.
    graph::line(" plot [] [-1:1] " + data + " using 1:2 lw 2 lt 1 w boxes title " + q(fn) + ",\\");
    graph::line("      " + data + " using 1:3  lw 2 lt 3 w line title " +
                q("Approx. 95% confidence interval ") + ",\\");
    graph::line("      " + data + " using 1:4 lw 2 lt 3 w line notitle");
    g.finish(label + " " + fn);
    return;
  }
  // This test comes after the gnuplot branch, so a graph is written even when printed output is
  // off.
  if (!on(OCOM.OPUT)) return;
  const bool wide = sw(s_wide);
  const int W = wide ? 101 : 69;
  // The lead places the exponents as superscripts to the title printed next: d just after the
  // first "(1-B)", s over the gap in "(1-B  )" and D just after it. A change to either title's
  // wording needs a matching change here.
  const int lead = code == 1 ? 43 : 49;
  print_line("");
  print_line(std::string(lead, ' ') + "    " + ed::I(d, 2) + "    " + ed::I(s, 2) + ed::I(D, 2));
  if (code == 1)
    print_line(" AUTOCORRELATION FUNCTION OF THE SERIES    (1-B) (1-B  )  " + label);
  else
    print_line(" PARTIAL AUTOCORRELATION FUNCTION OF THE SERIES  (1-B) (1-B  )  " + label);
  print_line("");
  if (wide) {
    // Each label takes 4 + 6 = 10 columns, the spacing of the axis stars. Starting at 14 rather
    // than 16 blanks puts the decimal point of each label above its star.
    std::string sc(14, ' ');
    for (int i = 0; i <= 10; ++i) sc += ed::F(VK_R(-1.0) + VK_R(0.2) * i, 4, 1) + "      ";
    print_line(sc);
    std::string ax(16, ' ');
    for (int i = 0; i < 10; ++i) ax += "*.........";
    print_line(ax + "*");
  }
  // Maps -1..1 onto 1..W, rounding to the nearest column with an exact half going down. For W =
  // 101, -1 gives 1, 0 gives 51 and 1 gives 101, while 0.25 gives 63.5 and so column 63.
  auto column = [&](real x) {
    const real c = (x + 1) * (W / 2) + 1;
    int ci = static_cast<int>(floor(c));
    if (c - ci > VK_R(0.5)) ++ci;
    return ci;
  };
  const int centre = W / 2 + 1;
  for (int k = 1; k <= L; ++k) {
    std::string line(static_cast<std::size_t>(W), ' ');
    line[0] = '.';
    line[W - 1] = '.';
    // The lower limit is the mirror image of the upper one about the centre. A band of 0.2 at W =
    // 101 gives column 61 and its mirror 102 - 61 = 41. Limits beyond 1 are left out, while the
    // correlation itself is clamped to the edge.
    const int cb = column(band[k - 1]);
    if (cb >= 1 && cb <= W) put(line, cb, '+');
    if (W + 1 - cb >= 1 && W + 1 - cb <= W) put(line, W + 1 - cb, '+');
    const int cr = std::clamp(column(r[k - 1]), 1, W);
    // The bar is drawn after the limits and overwrites them, so a '+' still visible on the bar's
    // side means the correlation lies inside its limit. A zero correlation still shows one R at
    // the centre.
    for (int c = std::min(centre, cr); c <= std::max(centre, cr); ++c) put(line, c, 'R');
    if (wide)
      print_line(std::string(" ").append(ed::I(k, 5)) + ed::F(r[k - 1], 8, 4) + "  " + line);
    else
      print_line(std::string(" ").append(ed::I(k, 2)) + " " + Fz(r[k - 1], 4, 2) + " " + line);
  }
}

// Codes 1 to 4 are series plots and higher codes are residuals. The caller supplies mean and var;
// BJIDEN passes a var of 0, which ends the routine after the picture without the moments.
void BJEPLT(const std::vector<real>& x, real mean, real var, int d, int D, int s,
            const std::string& label, int code, const arima_run& run) {
  trace_if("BJEPLT");
  const int n = static_cast<int>(x.size());
  if (n < 1) return;
  const bool print = on(OCOM.OPUT);
  if (sw(s_gnuplot) && (code <= 4 || sw(s_plotres))) {
    graph g(on(OLSCOM(oc_append)));
    const std::string data = g.data_file();
    for (int i = 1; i <= n; ++i) graph::data_row(i, {x[i - 1]});
    graph::close_data();
    graph::line(" set samples " + ed::I(n, 8));
    graph::line(" set key off");
    graph::line(" set ylabel");
    graph::line(" set xlabel " + q("Time"));
    std::string caption = label;
    if (code <= 4) {
      graph::line(title_line(label, D, d, s));
    } else {
      graph::line(" set title " + q("Residual Plot"));
      caption += " Residual Plot";
    }
    graph::line(" plot " + data + " using     1:2 lw 2 w line");
    g.finish(caption);
    if (code <= 4) return;
    // With the switch cleared, the code below skips the character picture and heads the section
    // "ANALYSIS OF RESIDUALS", but the moments are still printed.
    set_sw(s_plotres, false);
  }
  real lo = x[0], hi = x[0], m3 = 0, m4 = 0;
  for (real v : x) {
    lo = std::min(lo, v);
    hi = std::max(hi, v);
    const real e = v - mean;
    m3 += e * e * e / n;
    m4 += e * e * e * e / n;
  }
  // All three stay 0 when var is not positive, which avoids dividing by zero. The kurtosis is not
  // reduced by 3, so a normal distribution has the value 3.
  real skew = 0, kurt = 0, range = 0;
  if (var > 0) {
    skew = m3 / (var * sqrt(var));
    kurt = m4 / (var * var);
    range = (hi - lo) / sqrt(var);
  }
  if (print) {
    switch (code) {
      case 1:
        print_line("      PLOT OF DATA - " + label);
        break;
      case 2:
        print_line(std::string(40, ' ') + ed::I(d, 2));
        print_line("     PLOT OF THE DIFFERENCED SERIES (1-B)  " + label);
        break;
      case 3:
      case 4:
        print_line(std::string(47, ' ') + ed::I(d, 2) + "    " + ed::I(s, 2) + ed::I(D, 2));
        print_line(" PLOT OF THE SEASONALLY DIFFERENCED SERIES (1-B) (1-B  )  " + label);
        break;
      default:
        print_line("");
        print_line(std::string(15, ' ') +
                   (sw(s_plotres) ? "PLOT OF THE RESIDUALS" : "ANALYSIS OF RESIDUALS"));
    }
    print_line("");
    print_line(std::string(15, ' ') + "VALUES RANGE FROM " + ed::F(lo, 12, 4) + " TO " +
               ed::F(hi, 12, 4));
  }
  // A constant series, or a range that is NaN, stops here because the step of the scale would be
  // zero or undefined. The printed range above is then the last output.
  if (!(hi - lo > 0)) return;
  const bool picture = code <= 4 || sw(s_plotres);
  if (picture && print) {
    const bool wide = sw(s_wide);
    const int W = wide ? 103 : 78, S = wide ? 100 : 75;
    const real step = (hi - lo) / S;
    const int cm = scale_column(mean, lo, step);
    std::string border(static_cast<std::size_t>(W), '.');
    std::string top = border;
    // The '+' in the top border marks the mean, and the dots in the same column carry it down the
    // page. In each row the star is put last, so it wins where it meets the mean.
    put(top, cm, '+');
    // 22 is the width of the wide row's prefix (1 + 5 + 1 + 13 + 2), which keeps the borders in
    // line with the rows.
    const std::string pad = wide ? std::string(22, ' ') : " ";
    print_line(pad + top);
    const int nall = LODCOM.NOB;
    for (int i = 1; i <= n; ++i) {
      std::string line(static_cast<std::size_t>(W), ' ');
      line[0] = '.';
      line[W - 1] = '.';
      put(line, cm, '.');
      put(line, scale_column(x[i - 1], lo, step), '*');
      if (wide) {
        // Differencing drops observations from the start, so the rows are matched from the end.
        // With 100 observations and n = 99, i = 1 is row 2. A row outside run.rows is dated by
        // counting on from run.first.
        const int row = nall - n + i;
        const int date = row >= 1 && row <= run.nob() ? run.rows[row - 1] : run.first + row - 1;
        print_line(std::string(" ").append(ed::I(date, 5)) + " " + ed::F(x[i - 1], 13, 3) + "  " +
                   line);
      } else {
        print_line(" " + line);
      }
    }
    print_line(pad + border);
  }
  if (picture && var == 0) return;
  if (!print) return;
  print_line("");
  print_line("");
  print_line("    SAMPLE MOMENTS OF RESIDUALS (USING THE DIVISOR" + ed::I(LODCOM.NOB, 4) + ") :");
  print_line("");
  print_line("    MEAN =" + std::string(13, ' ') + ed::G(mean, 15, 7));
  print_line("    VARIANCE =" + std::string(9, ' ') + ed::G(var, 15, 7));
  print_line("    SKEWNESS =" + std::string(9, ' ') + ed::G(skew, 15, 7));
  print_line("    KURTOSIS =" + std::string(9, ' ') + ed::G(kurt, 15, 7));
  print_line("    STUDENTIZED RANGE =" + ed::G(range, 15, 7));
}

// fc, lo and hi hold one value for each of the h steps, and h must be at least 1 because fc[0]
// starts the scale.
void BJFPLO(int origin_date, int h, const std::vector<real>& series, const std::vector<real>& fc,
            const std::vector<real>& lo, const std::vector<real>& hi, const std::string& title,
            const arima_run& run) {
  trace_if("BJFPLO");
  const int N = static_cast<int>(series.size());
  // o is the 1-based position of the origin in series, counting dates as consecutive: with first =
  // 11 and origin 60 it is 50.
  const int o = origin_date - run.first + 1;
  real vmin = fc[0], vmax = fc[0];
  for (int k = 0; k < h; ++k) {
    vmin = std::min({vmin, fc[k], lo[k], hi[k]});
    vmax = std::max({vmax, fc[k], lo[k], hi[k]});
  }
  // Actual values after the last forecast do not enter the scale, so they cannot squeeze the
  // picture.
  for (int t = 1; t <= std::min(N, o + h); ++t) {
    vmin = std::min(vmin, series[t - 1]);
    vmax = std::max(vmax, series[t - 1]);
  }
  if (sw(s_gnuplot)) {
    graph g(on(OLSCOM(oc_append)));
    graph::line(" set samples " + ed::I(2 * (origin_date + h) + 3, 8));
    graph::line(" set title " + q(title));
    graph::line(" set ylabel");
    graph::line(" set xlabel " + q("Time"));
    graph::line(" set key");
    const std::string d1 = g.data_file();
    for (int t = 1; t <= N; ++t) graph::data_row(run.rows[t - 1], {series[t - 1]});
    graph::close_data();
    const std::string d2 = g.data_file();
    // The first row repeats the actual value at the origin three times, so the forecast and both
    // limits fan out from the end of the observed path. If the origin is outside the series, the
    // first forecast takes its place.
    const real at = o >= 1 && o <= N ? series[o - 1] : fc[0];
    graph::data_row(origin_date, {at, at, at});
    for (int k = 1; k <= h; ++k)
      graph::data_row(origin_date + k, {fc[k - 1], lo[k - 1], hi[k - 1]});
    graph::close_data();
    graph::line(" plot " + d1 + " lw 2 lt 1 w line title " + q("Series") + ",\\");
    graph::line("      " + d2 + " using 1:2  lw 2 lt 2 w line title " + q("Forecast") + " ,\\");
    graph::line("      " + d2 + " using 1:3  lw 2 lt 3 w line title " +
                q("Approx. 95% confidence interval") + " ,\\");
    graph::line("      " + d2 + " using 1:4 lw 2 lt 3 w line notitle");
    g.finish(title + " 95% Forecast Confidence Interval");
    return;
  }
  if (!on(OCOM.OPUT)) return;
  const bool wide = sw(s_wide);
  const int W = wide ? 103 : 78, S = wide ? 100 : 75;
  real step = (vmax - vmin) / S;
  // When all values are equal the step would be 0; with 1 they all land in column 2.
  if (!(step > 0)) step = 1;
  print_line("");
  print_line(" FORECASTS PLOTTED WITH (+), ACTUAL PLOTTED WITH (*) ");
  print_line(" + AND - TWO STD. ERRORS PLOTTED WITH (.)");
  print_line(" ORIGIN DATE IS " + ed::I(origin_date, 4));
  print_line("");
  const std::string border(static_cast<std::size_t>(W), '-');
  print_line(" " + border);
  auto blank_row = [&] {
    std::string line(static_cast<std::size_t>(W), ' ');
    line[0] = 'I';
    line[W - 1] = 'I';
    return line;
  };
  if (sw(s_plotdata))
    for (int t = 1; t <= std::min(o, N); ++t) {
      std::string line = blank_row();
      put(line, scale_column(series[t - 1], vmin, step), '*');
      print_line(" " + line);
    }
  for (int k = 1; k <= h; ++k) {
    std::string line = blank_row();
    put(line, scale_column(lo[k - 1], vmin, step), '.');
    put(line, scale_column(hi[k - 1], vmin, step), '.');
    const int cf = scale_column(fc[k - 1], vmin, step);
    put(line, cf, '+');
    // Actual values exist only up to N: with N = 50 and o = 48, steps 1 and 2 have one and step 3
    // has none. The actual is put last, and '#' shows that it shares the forecast's column.
    if (o + k <= N) {
      const int ca = scale_column(series[o + k - 1], vmin, step);
      put(line, ca, ca == cf ? '#' : '*');
    }
    print_line(" " + line);
  }
  std::string bottom = border;
  bottom[0] = 'I';
  bottom[W - 1] = 'I';
  print_line(" " + bottom);
  // The blanks make the label of the largest value end under the right border: 1 + 13 + 77 + 13 =
  // 104 columns, which is the leading blank plus W = 103.
  print_line(std::string(" ").append(ed::G(vmin, 13, 5)) + std::string(wide ? 77 : 52, ' ') +
             ed::G(vmax, 13, 5));
}

}  // namespace vk::arima
