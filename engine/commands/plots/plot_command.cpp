// PLOTC: the PLOT, GRAPH and CONFIDENCE commands. Parses the plot options,
// chooses the route (character plot or gnuplot graph), loads the data and
// hands each series to the picture routines; CONFIDENCE prints the
// intervals of estimated coefficients and draws the joint region of two.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/commands/plots/plot_record.hpp"
#include "engine/commands/plots/plots.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/packed_index.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/estimation/data_matrix.hpp"
#include "engine/estimation/estimation_result.hpp"
#include "engine/estimation/list_ref.hpp"
#include "engine/numlib/distributions.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/output/web_mode.hpp"
#include "engine/runtime/units.hpp"
#include "engine/session/options.hpp"
#include "engine/session/variables.hpp"

namespace vk {
namespace {

using opt::iopt;
using opt::ropt;
using opt::sw;
using plots::plot_data;
using plots::plot_record;

// Code reaches an option by its name, so entries can move as long as names stay in step with the
// look-ups. The exception is EGA: route also tests the slot on each side of it, so those two
// placeholders must stay its neighbours.
constexpr option_table plot_options{
    option_group<38>{{"LINE",     "AXIS",    "SAME",   "WIDE",    "ALTERNAT", "TIME",    "FULLAXIS",
                      "GRAPHICS", "HOLD",    "BLANK",  "NEWPAGE", "HISTOGRA", "RANGE",   "LINEONLY",
                      "NOTE",     "DASH",    "SCALE",  "PRETTY",  "MIDDLE",   "TPLOT",   "DUMP",
                      "ALL",      "COUNT",   "FPLOT",  "xxxxxxx", "EGA",      "xxxxxxx", "RMAL",
                      "PRINT",    "PAUSE",   "GOAWAY", "VGA",     "GNUPLOT",  "THREE",   "KEY",
                      "APPEND",   "FPLOT90", "GIF"}},
    option_group<10>{{"BEG", "END", "POINTS", "LENGTH", "HEIGHT", "GROUPS", "DATAUNIT", "MODE",
                      "PALETT", "COLOR"}},
    option_group<14>{{"XMIN", "XMAX", "YMIN", "YMAX", "SYMSIZE", "FCRITICA", "DF", "TCRITICA",
                      "COEF1", "COEF2", "VAR1", "VAR2", "COVAR12", "CHARSIZE"}},
    option_group<9>{{"SYMBOL", "WEIGHT", "OUTPUT", "DEVICE", "PORT", "COMMFILE", "DATAFILE",
                     "TIMEFMT", "AXISFMT"}}};

// The four look-ups run at compile time and give positions that count from one. Direct access to
// the OPTCOM.NOPT array therefore subtracts 1.
consteval int S(const char* w) { return plot_options.switches.position(w); }
consteval int I(const char* w) { return plot_options.integers.position(w); }
consteval int R(const char* w) { return plot_options.reals.position(w); }
consteval int N(const char* w) { return plot_options.names.position(w); }

// Marks a real option that was not set. The test in given is for exact equality, so a user who
// types -99999 gets the same result as leaving the option out.
constexpr real not_given = -99999;
constexpr int err_invalid = 28011, err_weight = 28010;
// Places in TEMCOM from which the default of DF and the estimate printed for $SIG2 are read.
constexpr int res_df = 18, res_sig2 = 12;

// Critical values by degrees of freedom: the 5% and 10% points of F(2, d),
// the 2.5% and 5% points of t(d).
struct critical_row {
  // The highest degrees of freedom the row serves; the row also covers the gap above the row
  // before it.
  int d;
  float fa, fb, ta, tb;
};
// Rows must stay in ascending order of d, because critical_for takes the first one that fits. They
// run one by one to 30, then in steps to 120, and the last row serves everything above.
constexpr critical_row critical_table[41] = {
    {1, 199.5f, 49.5f, 12.706f, 6.314f}, {2, 19.0f, 9.0f, 4.303f, 2.92f},
    {3, 9.55f, 5.46f, 3.182f, 2.353f},   {4, 6.94f, 4.32f, 2.776f, 2.132f},
    {5, 5.79f, 3.78f, 2.571f, 2.015f},   {6, 5.14f, 3.46f, 2.447f, 1.943f},
    {7, 4.74f, 3.26f, 2.365f, 1.895f},   {8, 4.46f, 3.11f, 2.306f, 1.86f},
    {9, 4.26f, 3.01f, 2.262f, 1.833f},   {10, 4.1f, 2.92f, 2.228f, 1.812f},
    {11, 3.98f, 2.86f, 2.201f, 1.796f},  {12, 3.89f, 2.81f, 2.179f, 1.782f},
    {13, 3.81f, 2.76f, 2.16f, 1.771f},   {14, 3.74f, 2.73f, 2.145f, 1.761f},
    {15, 3.68f, 2.7f, 2.131f, 1.753f},   {16, 3.63f, 2.67f, 2.12f, 1.746f},
    {17, 3.59f, 2.64f, 2.11f, 1.74f},    {18, 3.55f, 2.62f, 2.101f, 1.734f},
    {19, 3.52f, 2.61f, 2.093f, 1.729f},  {20, 3.49f, 2.59f, 2.086f, 1.725f},
    {21, 3.47f, 2.57f, 2.08f, 1.721f},   {22, 3.44f, 2.56f, 2.074f, 1.717f},
    {23, 3.42f, 2.55f, 2.069f, 1.714f},  {24, 3.4f, 2.54f, 2.064f, 1.711f},
    {25, 3.39f, 2.53f, 2.06f, 1.708f},   {26, 3.37f, 2.52f, 2.056f, 1.706f},
    {27, 3.35f, 2.51f, 2.052f, 1.703f},  {28, 3.34f, 2.5f, 2.048f, 1.701f},
    {29, 3.33f, 2.5f, 2.045f, 1.699f},   {30, 3.32f, 2.49f, 2.042f, 1.697f},
    {35, 3.27f, 2.46f, 2.03f, 1.69f},    {40, 3.23f, 2.44f, 2.021f, 1.684f},
    {45, 3.21f, 2.43f, 2.014f, 1.68f},   {50, 3.18f, 2.41f, 2.009f, 1.676f},
    {60, 3.15f, 2.39f, 2.0f, 1.671f},    {70, 3.13f, 2.38f, 1.994f, 1.667f},
    {80, 3.11f, 2.38f, 1.99f, 1.664f},   {90, 3.1f, 2.37f, 1.987f, 1.662f},
    {100, 3.09f, 2.36f, 1.984f, 1.66f},  {120, 3.07f, 2.35f, 1.98f, 1.658f},
    {1 << 30, 3.0f, 2.3f, 1.96f, 1.645f}};

// Takes the next row at or above d without interpolating: d=33 uses the row for 35 with t=2.03,
// and d=121 already uses the last row with 1.96.
const critical_row& critical_for(std::int64_t d) {
  for (const critical_row& r : critical_table)
    if (d <= r.d) return r;
  // Reached when d exceeds even the bound of the last row, which the caller's limit of 2147483647
  // allows.
  return critical_table[40];
}

std::string upper(std::string s) {
  // The cast to unsigned char is needed because toupper is undefined for negative values, which a
  // plain char may hold for characters outside ASCII.
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

using opt::name_value;

bool given(real v) { return v != not_given; }

// The plot record's switches and names from the options.
void take_options(plot_record& p, bool gnuplot) {
  // OUTPUT and DEVICE are copied below as they stand now, so route must have run before this,
  // since it may replace both.
  p.same = sw(S("SAME"));
  p.hold = sw(S("HOLD"));
  p.time = sw(S("TIME"));
  p.pretty = sw(S("PRETTY"));
  p.tplot = sw(S("TPLOT"));
  p.middle = sw(S("MIDDLE"));
  p.blank = sw(S("BLANK"));
  p.axis = sw(S("AXIS"));
  p.key = sw(S("KEY"));
  p.line = sw(S("LINE"));
  p.lineonly = sw(S("LINEONLY"));
  p.dash = sw(S("DASH"));
  p.append = sw(S("APPEND"));
  p.dump = sw(S("DUMP"));
  p.wide = sw(S("WIDE"));
  // The record is shared between commands, so these two are cleared here; plot_command sets them
  // again afterwards when its own conditions hold.
  p.histogram = false;
  p.three = false;
  // A character plot without WIDE gets half the size. With the default LENGTH=10 and HEIGHT=10
  // that is 8*5=40 columns by 4*5=20 lines, against 80 by 40 for WIDE or gnuplot, before the page
  // limits.
  const int div = gnuplot ? 1 : (p.wide ? 1 : 2);
  // LENGTH and HEIGHT are held to 0..10 before the conversion: a negative
  // one down to -2147483647 would not fit an int, and the clamp below makes
  // any size under the least the least anyway.
  const real zero = 0, ten = 10;
  p.width = static_cast<int>(8 * std::clamp(static_cast<real>(iopt(I("LENGTH"))) / div, zero, ten));
  p.height =
      static_cast<int>(4 * std::clamp(static_cast<real>(iopt(I("HEIGHT"))) / div, zero, ten));
  // Small sizes are raised to the least: LENGTH=1 without WIDE gives 8*0.5=4, which becomes 10
  // columns.
  p.width = std::clamp(p.width, 10, plots::page_columns);
  p.height = std::clamp(p.height, 2, plots::page_lines);
  p.output = opt::nopt(N("OUTPUT"));
  p.device = opt::nopt(N("DEVICE"));
  p.port = opt::nopt(N("PORT"));
  p.commfile = opt::nopt(N("COMMFILE"));
  p.datafile = opt::nopt(N("DATAFILE"));
  // Either format option is enough to make PLOTGN write the time axis lines at the head of the
  // command file.
  p.time_axis = !name_value(N("TIMEFMT")).empty() || !name_value(N("AXISFMT")).empty();
  p.command = INPCOM.IKOD == cmd_plots ? "PLOT" : INPCOM.IKOD == cmd_graph ? "GRAPH" : "CONFIDEN";
}

// Draws a loaded picture: ranges, then each series by the chosen route.
void draw(plot_data& d, bool gnuplot, bool confidence) {
  // Screen graphics (EGA, VGA and their kin) draw nothing here.
  const bool screen = sw(S("GRAPHICS")) && !gnuplot;
  plot_record& p = plots::record();
  const std::size_t ns = d.series.size();
  // A single series counts as a shared picture, so its vertical range comes from the common pass
  // below.
  if (ns == 1) p.same = true;
  // True means the range is taken from the data. Both ends must be given to fix an axis; with XMIN
  // alone, the data replace it too.
  const bool xrange = !(given(ropt(R("XMIN"))) && given(ropt(R("XMAX"))));
  const bool yrange = !(given(ropt(R("YMIN"))) && given(ropt(R("YMAX"))));
  if (p.blank && sw(S("NEWPAGE"))) print_line("1");
  // With both axes fixed by the user no range is left to choose, so PRETTY is dropped.
  if (!xrange && !yrange) p.pretty = false;
  if (on(OCOM.OPUT))
    print_line(std::string(" ").append(ed::I(static_cast<std::int64_t>(d.x.size()), 9)) +
               " OBSERVATIONS");
  // Held to eight columns because the symbol is picked with k % 8; the ninth series starts again
  // with the first symbol.
  const std::string symbols = ed::A(opt::nopt(N("SYMBOL")), 8);
  if (!gnuplot && !screen && on(OCOM.OPUT) && !confidence) {
    for (std::size_t k = 0; k < ns; ++k)
      print_line(std::string(20, ' ') + symbols[k % 8] + "=" + ed::A(d.names[k], 8));
    print_line(std::string(20, ' ') + "M=MULTIPLE POINT");
  }
  auto min_max = [](const std::vector<real>& v, real& lo, real& hi) {
    // Empty data leave lo and hi as they were, since min_element would return the end, which must
    // not be read.
    if (v.empty()) return;
    lo = *std::min_element(v.begin(), v.end());
    hi = *std::max_element(v.begin(), v.end());
  };
  p.xmin = ropt(R("XMIN"));
  p.xmax = ropt(R("XMAX"));
  p.ymin = ropt(R("YMIN"));
  p.ymax = ropt(R("YMAX"));
  if (xrange) min_max(d.x, p.xmin, p.xmax);
  // One vertical range covers all series when they share a picture. Separate pictures get theirs
  // in the loop further down.
  if (yrange && p.same) {
    bool first = true;
    for (const auto& s : d.series) {
      real lo = 0, hi = 0;
      min_max(s, lo, hi);
      // The first series replaces the option value outright; otherwise an unset YMIN of -99999
      // would win each minimum.
      p.ymin = first ? lo : std::min(p.ymin, lo);
      p.ymax = first ? hi : std::max(p.ymax, hi);
      first = false;
    }
  }
  if (!gnuplot && !screen) {
    // Kept in a local because the loop clears the record's flag at the last series, while the
    // tests here still need the original choice.
    const bool same = p.same;
    for (std::size_t k = 0; k < ns; ++k) {
      // A shared picture is blanked once, before its first series; separate pictures are blanked
      // each time.
      if ((k == 0 || !same) && p.blank) p.blank_page();
      if (!same) {
        // Each picture of its own: the ranges of this series.
        if (xrange) min_max(d.x, p.xmin, p.xmax);
        if (yrange) min_max(d.series[k], p.ymin, p.ymax);
      }
      // The flag is off for the last PLOTPR call, so in a shared picture it sets the final series
      // apart from those before it.
      if (k + 1 == ns) p.same = false;
      plots::PLOTPR(d, k, symbols[k % 8]);
    }
    return;
  }
  print_line(" ...NOTE..VOSKET WILL NOW MAKE A PLOT FOR YOU");
  if (!p.axis) print_line(" ...NOTE..NO AXES WILL BE DRAWN");
  if (sw(S("NOTE"))) print_line(" ...NOTE..THE VOSKET NOTE WILL BE DELETED");
  if (p.line) print_line(" ...NOTE..A LINE GRAPH WILL BE DRAWN");
  if (p.lineonly) print_line(" ...NOTE..NO SYMBOLS WILL BE PLOTTED, LINE ONLY");
  if (sw(S("ALTERNAT"))) print_line(" ...NOTE..COLORS WILL BE ALTERNATED");
  if (!p.blank) print_line(" ...NOTE..PLOT WILL BE IMPOSED ON PREVIOUS PLOT");
  // Screen graphics get the notes above and nothing more.
  if (screen) return;
  // Series count from one here, unlike in the character route, because the sign of style carries a
  // meaning and zero is taken. THREE makes a single call, as its two series are coordinates of one
  // surface.
  for (std::size_t k = 1; k <= (p.three ? 1 : ns); ++k) {
    // Zero means lines without symbols, a positive number a line and a negative one symbols: the
    // third series gets 3 with LINE and -3 without it.
    const int style = p.lineonly ? 0 : p.line ? static_cast<int>(k) : -static_cast<int>(k);
    plots::PLOTGN(d, k, style);
  }
}

// Sets the defaults of the option table for the running command.
void defaults(bool confidence, bool after_stats) {
  // Must come before OPTION, so that what the user types overrides these values.
  opt::begin(plot_options);
  for (int k :
       {S("AXIS"), S("SAME"), S("BLANK"), S("SCALE"), S("PRETTY"), S("COUNT"), S("RMAL"), S("KEY")})
    opt::set_sw(k, true);
  opt::set_sw(S("WIDE"), on(OSCOM.OWIDE));
  // GRAPH differs from PLOT in this default: route turns the switch into the gnuplot choice.
  opt::set_sw(S("GRAPHICS"), INPCOM.IKOD == cmd_graph);
  opt::set_sw(S("DUMP"), on(OSCOM.ODMMP));
  opt::set_sw(S("PAUSE"), on(OSCOM.OTALK));
  opt::set_sw(S("GOAWAY"), !on(OSCOM.OTALK));
  // CONFIDENCE starts with the centre point and the rectangle of the separate t intervals added to
  // its region.
  opt::set_sw(S("MIDDLE"), confidence);
  opt::set_sw(S("TPLOT"), confidence);
  opt::set_sw(S("FPLOT"), !after_stats);
  iopt(I("BEG")) = DATCOM.IBEG;
  iopt(I("END")) = DATCOM.IEND;
  iopt(I("LENGTH")) = 10;
  iopt(I("HEIGHT")) = 10;
  iopt(I("GROUPS")) = 6;
  iopt(I("COLOR")) = 1;
  // The marker goes into the whole group first; CHARSIZE and DF are then overwritten, so this
  // order matters.
  for (int k = 1; k <= plot_options.n_real; ++k) ropt(k) = not_given;
  ropt(R("CHARSIZE")) = 0;
  ropt(R("DF")) = TEMCOM.at(res_df);
  set_text(OPTCOM.NOPT[N("SYMBOL") - 1], "*+O%$#?X");
  // paths_refused compares OUTPUT, COMMFILE and DATAFILE with these same texts. Change them in
  // both places, or each web request will look as if it had chosen a file.
  set_text(OPTCOM.NOPT[N("OUTPUT") - 1], "PLOT");
  set_text(OPTCOM.NOPT[N("COMMFILE") - 1], "COMM.GNU");
  set_text(OPTCOM.NOPT[N("DATAFILE") - 1], "DATA.GNU");
}

// The switches after the options, in order; true for the gnuplot route.
bool route(int listed) {
  // GRAPHICS is traded for GNUPLOT and comes back on near the end, where GNUPLOT itself implies
  // graphics. A plain GRAPH thus leaves with both on and returns true.
  if (sw(S("GRAPHICS"))) {
    opt::set_sw(S("GRAPHICS"), false);
    opt::set_sw(S("GNUPLOT"), true);
  }
  if (sw(S("THREE"))) opt::set_sw(S("GNUPLOT"), true);
  // Output to a web page needs a picture file, so gnuplot is steered to the GIF branch below,
  // whatever format that then picks.
  if (sw(S("GNUPLOT")) && (on(OSCOM.OHTM) || on(OCOM.OHTML))) opt::set_sw(S("GIF"), true);
  if (sw(S("GIF"))) {
    opt::set_sw(S("GNUPLOT"), true);
    // The picture format of SET GIF.
    std::string format = std::string(trimmed(text_of(VTICOM.VGIF)));
    for (char& c : format) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Without a SET GIF format the picture is a png.
    if (format.empty()) format = "png";
    set_text(OPTCOM.NOPT[N("DEVICE") - 1], format);
    // The name field holds 8 characters: png gives GNU.png and jpeg just fits as GNU.jpeg. DEVICE
    // and OUTPUT from the user are replaced here, so paths_refused has to look at them before
    // route runs.
    set_text(OPTCOM.NOPT[N("OUTPUT") - 1], ("GNU." + format).substr(0, 8));
  }
  std::string device = upper(name_value(N("DEVICE")));
  set_text(OPTCOM.NOPT[N("DEVICE") - 1], device);
  // Naming a device is enough to ask for graphics, even on PLOT.
  if (!device.empty()) opt::set_sw(S("GRAPHICS"), true);
  if (sw(S("GRAPHICS")) && MACOM.MOS != 16) opt::set_sw(S("GNUPLOT"), true);
  // The two unnamed slots beside EGA, EGA, VGA and GNUPLOT all mean graphics.
  for (int k : {S("EGA") - 1, S("EGA"), S("EGA") + 1, S("VGA"), S("GNUPLOT")})
    if (sw(k)) opt::set_sw(S("GRAPHICS"), true);
  // A single variable has nothing to be plotted against, so time becomes its horizontal axis.
  // plot_command relies on this when it sets the last variable aside.
  if (listed == 1) opt::set_sw(S("TIME"), true);
  // EGA or VGA alone turns on GRAPHICS but not GNUPLOT, so the result is false and draw treats it
  // as screen graphics.
  return sw(S("GRAPHICS")) && sw(S("GNUPLOT"));
}

// A web request names no files, devices or ports of the server.
bool paths_refused() {
  if (!web_request_active()) return false;
  // Choice is recognised by difference from the defaults, so typing a default name explicitly is
  // not refused.
  const bool chosen = name_value(N("OUTPUT")) != "PLOT" || !name_value(N("DEVICE")).empty() ||
                      !name_value(N("PORT")).empty() || name_value(N("COMMFILE")) != "COMM.GNU" ||
                      name_value(N("DATAFILE")) != "DATA.GNU";
  // The refusal is issued only when something was chosen, because && stops at a false left side.
  return chosen && refused_in_web_request("PLOT OUTPUT, DEVICE, PORT AND FILE OPTIONS",
                                          INPCOM.IKOD * 1000 + web_refusal_code);
}

// PLOT and GRAPH.
void plot_command() {
  const int nf = SCNCOM.NF;
  if (nf < 1) {
    report_error(" ...ERROR..NO VARIABLES TO PLOT", cmd_plots * 1000 + 16);
    return;
  }
  const bool gnuplot = route(nf);
  // The stored estimate's workspace is reused: CONFIDENCE needs a new one.
  est::withdraw();
  std::int64_t beg = iopt(I("BEG")), end = iopt(I("END"));
  // POINTS takes precedence over END: BEG=11 with POINTS=20 ends at 30.
  if (iopt(I("POINTS")) > 0) end = beg + iopt(I("POINTS")) - 1;
  std::vector<std::int32_t> list(&VLIST(1), &VLIST(1) + nf);
  LODCOM.MBEG = static_cast<std::int32_t>(beg);
  LODCOM.MEND = static_cast<std::int32_t>(end);
  if (!est::check_sample(list) || on(OCOM.ODONT)) return;
  const std::string weight = name_value(N("WEIGHT"));
  // The weight is checked here, before any data are read, so that decoding it later starts from a
  // name that was found.
  if (!weight.empty() && NAMLOC(upper(weight)) <= 0) {
    report_error(" ...ERROR..IN RIGHT HAND SIDE OF OPTION..WEIGHT  ", err_weight);
    return;
  }
  // Workspace: the listed variables (and the weight) for every observation.
  std::int64_t nobs = 0;
  // Counts the same observations that the loading loops keep, so the space test matches what is
  // stored.
  for (std::int64_t t = beg; t <= end; ++t)
    if (!est::skipped_observation(t)) ++nobs;
  const std::int64_t columns = nf + (weight.empty() ? 0 : 1);
  // Two variables and a weight over 100 observations need 300 places, and HISTOGRAM adds another
  // 100.
  ADDCOM.NEED = ADDCOM.LASADD + columns * nobs + (sw(S("HISTOGRA")) ? nobs : 0);
  if (ADDCOM.NEED > ADDCOM.MAXADD) {
    NOCORE();
    return;
  }
  PARMSG();
  // A run that only checks or scans commands stops here, after the tests and before any data are
  // loaded.
  if (on(OCOM.ODONT) || on(OSCOM.OSCAN)) return;
  std::vector<est::list_ref> cols = est::decode_list(&VLIST(1), &VLAG(1), nf);
  plot_record& p = plots::record();
  take_options(p, gnuplot);
  const bool histogram = sw(S("HISTOGRA"));
  // THREE draws the first three variables; with fewer the graph is a plain one.
  p.three = gnuplot && !histogram && sw(S("THREE")) && nf >= 3;
  // The depth drawing needs a variable on the horizontal axis, so TIME gives way.
  if (p.three) p.time = false;
  p.histogram = histogram;
  // Makes each listed variable a series of its own; otherwise the last would be taken as the
  // horizontal axis.
  if (histogram) p.time = true;
  est::list_ref wref;
  if (!weight.empty()) wref = est::decode_ref(NAMLOC(upper(weight)), 0);
  plot_data d;
  const bool time = p.time;
  if (p.three) {
    // Horizontal, vertical and depth: the 1st, 2nd and 3rd listed.
    cols.resize(3);
    // The horizontal variable is expected last, so A B C becomes B C A: A goes to the x values, B
    // and C become the two series.
    std::rotate(cols.begin(), cols.begin() + 1, cols.end());
  }
  // Without TIME the last listed variable is the horizontal axis: PLOT Y1 Y2 X gives two series
  // against X.
  const std::size_t ns = time ? cols.size() : cols.size() - 1;
  d.series.resize(ns);
  for (std::size_t k = 0; k < ns; ++k) d.names.push_back(cols[k].name8());
  d.xname = time ? "TIME" : cols.back().name8();
  for (std::int64_t t = beg; t <= end; ++t) {
    if (est::skipped_observation(t)) continue;
    real v = 0;
    // A missing value is stored as the missing code instead of dropping the row, which keeps x and
    // all series the same length.
    d.x.push_back(time ? static_cast<real>(t) : (cols.back().value_at(t, v) ? v : XLSCOM.XMISS));
    for (std::size_t k = 0; k < ns; ++k)
      d.series[k].push_back(cols[k].value_at(t, v) ? v : XLSCOM.XMISS);
  }
  if (histogram) {
    plots::histogram_options h;
    h.groups = iopt(I("GROUPS"));
    h.range = sw(S("RANGE"));
    h.count = sw(S("COUNT"));
    h.alternate = sw(S("ALTERNAT"));
    h.gnuplot = gnuplot;
    // These may still hold the not-given marker; the two flags after them tell whether the values
    // count.
    h.xmin = ropt(R("XMIN"));
    h.xmax = ropt(R("XMAX"));
    h.xmin_given = given(h.xmin);
    h.xmax_given = given(h.xmax);
    h.weight_name = upper(weight);
    if (!weight.empty())
      for (std::int64_t t = beg; t <= end; ++t) {
        if (est::skipped_observation(t)) continue;
        real v = 0;
        // A missing weight becomes zero, and an entry is still added so that weights stay in step
        // with the rows.
        h.weight.push_back(wref.value_at(t, v) ? v : VK_R(0.0));
      }
    // The new page and the observation count are printed here because a histogram returns without
    // going through draw.
    if (p.blank && sw(S("NEWPAGE"))) print_line("1");
    if (on(OCOM.OPUT))
      print_line(std::string(" ").append(ed::I(static_cast<std::int64_t>(d.x.size()), 9)) +
                 " OBSERVATIONS");
    plots::PLOTHS(d, h);
    return;
  }
  draw(d, gnuplot, false);
}

// One coefficient of CONFIDENCE: its estimate, variance and place.
struct coefficient {
  std::string name;
  real b = 0, var = 0;
  // Used to find the covariance of two coefficients in the stored matrix.
  int index = -1;  // in the estimation's coefficients; -1 when supplied
};

// Prints an interval row for each name, then, for exactly two coefficients, traces the boundary of
// their joint region and passes it to draw as one series. OPTION is called in here, not in PLOTC,
// because names and options must first be separated.
void confidence_command() {
  // The words before the slash are the names; without a slash every word is.
  bool slash = false;
  for (int c = SCNCOM.ISTART < 1 ? 1 : SCNCOM.ISTART; c <= INPCOM.LENGTH; ++c)
    if (VCOM.col(c) == '/' || VCOM.col(c) == '\\') slash = true;
  // With no slash the trailing words are not options, so the count is cleared and they are read as
  // names.
  if (!slash) SCNCOM.NOPS = 0;
  const int nwords = SCNCOM.NWORDS - SCNCOM.NOPS;
  std::vector<std::string> names;
  // The names must be copied before the option words are moved, since the move writes over their
  // places.
  for (int k = 1; k <= nwords; ++k)
    names.push_back(upper(std::string(trimmed(text_of(VLCOM.arg(k))))));
  // The option words move to the front for OPTION.
  for (int k = 1; k <= SCNCOM.NOPS; ++k) VLCOM.arg(k) = VLCOM.arg(nwords + k);
  if (SCNCOM.NOPS > 0) OPTION(plot_options);
  if (paths_refused()) return;
  // Passing 2 keeps route from switching on TIME.
  const bool gnuplot = route(2);
  const est::estimation_result& est_r = est::last_estimation();
  // COEF1 alone decides that the figures come from the options, which lets the command run without
  // an estimation.
  const bool supplied = given(ropt(R("COEF1")));
  if (!supplied && (est_r.command == 0 || est_r.b.empty())) {
    print_line(" ...ERROR.CONFID COMMAND MUST FOLLOW ESTIMATION");
    return;
  }
  const real fcrit = ropt(R("FCRITICA")), tcrit = ropt(R("TCRITICA"));
  if (!given(fcrit) && !given(tcrit)) print_line(" USING 95% AND 90% CONFIDENCE INTERVALS");
  std::int64_t points = iopt(I("POINTS"));
  if (points <= 0) points = 200;
  // Each horizontal step yields an upper and a lower point, so the count must be even: 101 becomes
  // 102.
  if (points % 2 != 0) ++points;
  // The degrees of freedom are a whole number held to the range of an
  // integer option: DF=1E30 counts as 2147483647.
  const real df = ropt(R("DF")), df_limit = 2147483647;
  // The limits are tested before the cast because converting a real outside the integer range is
  // undefined. Fractions are cut off, so 25.7 counts as 25.
  const std::int64_t d = df >= df_limit    ? static_cast<std::int64_t>(df_limit)
                         : df <= -df_limit ? -static_cast<std::int64_t>(df_limit)
                                           : static_cast<std::int64_t>(df);
  const critical_row& row = critical_for(d < 1 ? 1 : d);
  // A value given by the user replaces the pair from the table: it becomes the outer value and the
  // inner one is set to zero.
  real fhi = given(fcrit) ? fcrit : static_cast<real>(row.fa);
  real flo = given(fcrit) ? 0 : static_cast<real>(row.fb);
  real thi = given(tcrit) ? tcrit : static_cast<real>(row.ta);
  real tlo = given(tcrit) ? 0 : static_cast<real>(row.tb);
  // RMAL is on by default, so the normal distribution is used when the user switches it off.
  const bool normal = !sw(S("RMAL"));
  if (normal) {
    thi = VK_R(1.96);
    tlo = VK_R(1.645);
    // Half the 5% and 10% chi-square points with 2 degrees of freedom, about 5.99 and 4.61; crit
    // doubles them again below.
    fhi = VK_R(2.995);
    flo = VK_R(2.3);
    print_lines(
        {"", " CONFIDENCE INTERVALS BASED ON NORMAL DISTRIBUTION WITH",
         " CRITICAL VALUES=" + ed::F(VK_R(1.96), 8, 3) + " AND" + ed::F(VK_R(1.645), 8, 3)});
  } else if (given(tcrit)) {
    print_lines({"", " CONFIDENCE INTERVALS BASED ON T-DISTRIBUTION WITH" + ed::I(d, 4) + " D.F.",
                 "      - T CRITICAL VALUE =" + ed::F(thi, 8, 3)});
  } else {
    print_lines({"", " CONFIDENCE INTERVALS BASED ON T-DISTRIBUTION WITH" + ed::I(d, 4) + " D.F.",
                 "      - T CRITICAL VALUES =" + ed::F(thi, 8, 3) + " AND" + ed::F(tlo, 8, 3)});
  }
  print_line(given(tcrit) ? " NAME        LOWER     COEFFICIENT     UPPER       STD. ERROR"
                          : " NAME   LOWER 2.5%   LOWER 5%   COEFFICIENT   UPPER 5%   UPPER 2.5%"
                            "   STD. ERROR");
  auto invalid = [] { report_error(" ...ERROR..INVALID COEFFICIENTS OR OPTIONS", err_invalid); };
  auto packed = [&](int i, int j) {
    // Callers count coefficients from zero and packed_at from one. A place beyond the stored
    // matrix reads as zero.
    const std::size_t at = packed_at(i + 1, j + 1);
    return at < est_r.v.size() ? est_r.v[at] : VK_R(0.0);
  };
  std::vector<coefficient> coefs;
  for (std::size_t n = 0; n < names.size(); ++n) {
    coefficient c;
    c.name = names[n];
    if (c.name == "$SIG2") {
      // The interval divides d*s2 by chi-square points: with d=20 and s2=2 the numerator is 40.
      const real s2 = TEMCOM.at(res_sig2), c2 = d * s2;
      int fault = 0;
      auto q = [&](real pr) { return CHIINV(pr, static_cast<real>(d), fault); };
      print_line(std::string(" ").append(ed::A(c.name, 8)) + ed::G(c2 / q(VK_R(0.025)), 12, 4) +
                 ed::G(c2 / q(VK_R(0.05)), 12, 4) + ed::G(s2, 13, 5) +
                 ed::G(c2 / q(VK_R(0.95)), 12, 4) + ed::G(c2 / q(VK_R(0.975)), 12, 4));
      print_line("    $SIG2 INTERVALS USE CHI-SQUARE WITH DF=" + ed::I(d, 5));
      // $SIG2 does not join coefs, so naming it beside one coefficient prints both rows but draws
      // no region.
      continue;
    }
    // Only the first two words take supplied values; a third is still looked up in the estimation.
    if (supplied && n < 2) {
      c.b = n == 0 ? ropt(R("COEF1")) : ropt(R("COEF2"));
      c.var = n == 0 ? ropt(R("VAR1")) : ropt(R("VAR2"));
    } else {
      for (int k = 0; k < est_r.ncoef && k < static_cast<int>(est_r.refs.size()); ++k) {
        // A coefficient without a stored lag counts as unlagged.
        const std::int32_t lag = k < static_cast<int>(est_r.lags.size()) ? est_r.lags[k] : 0;
        std::string nm = est::decode_ref(est_r.refs[k], lag).name8();
        while (!nm.empty() && nm.back() == ' ') nm.pop_back();
        // Stored names have at most 8 characters, so only the first 8 typed are compared:
        // CONSTANTS finds CONSTANT. The first match wins.
        if (nm == c.name.substr(0, 8)) {
          c.index = k;
          break;
        }
      }
      if (c.index < 0) {
        if (on(OSCOM.ODMMP)) print_line(" " + ed::A(c.name, 8) + ed::I(est_r.ncoef, 5));
        invalid();
        // An unknown name ends the whole command, though rows for earlier names have already been
        // printed.
        return;
      }
      c.b = est_r.b[static_cast<std::size_t>(c.index)];
      c.var = packed(c.index, c.index);
    }
    // A negative variance would make the root invalid; with zero the interval shrinks to the
    // estimate. For b=2, variance 0.25 and 30 degrees of freedom, s is 0.5 and the outer interval
    // is 2 -/+ 2.042*0.5, from 0.979 to 3.021.
    const real s = c.var < 0 ? VK_R(0.0) : vk::sqrt(c.var);
    if (given(tcrit))
      print_line("  " + ed::A(c.name, 8) + ed::G(c.b - thi * s, 13, 5) + ed::G(c.b, 13, 5) +
                 ed::G(c.b + thi * s, 13, 5) + ed::G(s, 13, 5));
    else
      print_line(std::string(" ").append(ed::A(c.name, 8)) + ed::G(c.b - thi * s, 12, 4) +
                 ed::G(c.b - tlo * s, 12, 4) + ed::G(c.b, 13, 5) + ed::G(c.b + tlo * s, 12, 4) +
                 ed::G(c.b + thi * s, 12, 4) + ed::F(s, 10, 3));
    coefs.push_back(c);
  }
  // Both counts are tested because names also includes $SIG2 while coefs does not.
  if (names.size() != 2 || coefs.size() != 2 || !sw(S("FPLOT"))) return;
  const coefficient& c1 = coefs[0];
  const coefficient& c2 = coefs[1];
  const real v11 = c1.var, v22 = c2.var;
  const real v12 = supplied ? ropt(R("COVAR12"))
                            : (c1.index >= 0 && c2.index >= 0 ? packed(c1.index, c2.index) : 0);
  // For variances 4 and 1 with covariance 1 this is 4*1-1=3, the values used in the examples
  // below.
  const real det = v11 * v22 - v12 * v12;
  // Only a positive definite covariance bounds an ellipse; a negative
  // determinant (or a zero variance beside a covariance) would divide by 0.
  if (v11 < 0 || v22 < 0 || det <= 0) {
    invalid();
    return;
  }
  const bool ninety = sw(S("FPLOT90"));
  // The region and the rectangle take their critical values from the same level, so the two can be
  // compared in one picture.
  const real F = ninety ? flo : fhi, T = ninety ? tlo : thi;
  // For two coefficients the quadratic form is twice an F value: F=3.32 at 30 degrees of freedom
  // gives 6.64.
  const real crit = 2 * F;
  print_line(" CONFIDENCE REGION PLOT FOR " + ed::A(c1.name, 8) + " AND " + ed::A(c2.name, 8));
  if (normal)
    print_line(" USING CHI-SQUARE DISTRIBUTION WITH CRITICAL VALUE=" + ed::F(crit, 8, 3));
  else
    print_line("  USING F DISTRIBUTION WITH 2 AND" + ed::I(d, 5) +
               " D.F.     F-VALUE =" + ed::F(F, 8, 3));
  // Boundary: for each first coordinate the two second coordinates where
  // the quadratic form with the inverse covariance equals crit.
  // The work space of the boundary, tested first: both coordinates of every
  // point and of the middle and corner points.
  ADDCOM.NEED = ADDCOM.LASADD + 2 * (points + 5);
  if (ADDCOM.NEED > ADDCOM.MAXADD) {
    NOCORE();
    return;
  }
  const int half = static_cast<int>(points / 2);
  // The ellipse reaches this far from the first estimate on either side; beyond it disc is
  // negative. With v11=4 and crit=6.64, h is about 5.15.
  const real h = vk::sqrt(crit * v11);
  std::vector<real> x1(static_cast<std::size_t>(half)), upper_v(x1.size()), lower_v(x1.size());
  for (int i = 0; i < half; ++i) {
    // Steps evenly from -h to h. POINTS=2 leaves one step, where half-1 would divide by zero, so
    // the centre is used.
    const real u = half > 1 ? -h + 2 * h * i / (half - 1) : VK_R(0.0);
    // Q = (v22 u^2 - 2 v12 u w + v11 w^2) / det = crit, solved for w.
    const real disc = v12 * v12 * u * u - v11 * (v22 * u * u - crit * det);
    // At both ends disc is zero in theory and rounding can push it just below; a zero root makes
    // the two branches meet there.
    const real root = disc > 0 ? vk::sqrt(disc) : VK_R(0.0);
    x1[static_cast<std::size_t>(i)] = c1.b + u;
    // At u=0 in the example disc is 4*6.64*3=79.68, the root about 8.93, and the points lie about
    // 2.23 above and below the second estimate.
    upper_v[static_cast<std::size_t>(i)] = c2.b + (v12 * u + root) / v11;
    lower_v[static_cast<std::size_t>(i)] = c2.b + (v12 * u - root) / v11;
  }
  plot_data pd;
  pd.series.resize(1);
  pd.names = {c1.name};
  // The first coefficient is drawn vertically and the second horizontally, so the x1 values go
  // into the series and not into pd.x.
  pd.xname = c2.name;
  auto add = [&](real a, real b) {
    pd.series[0].push_back(a);
    pd.x.push_back(b);
  };
  for (int i = 0; i < half; ++i)
    add(x1[static_cast<std::size_t>(i)], upper_v[static_cast<std::size_t>(i)]);
  // The lower branch runs backwards so that the points go round the outline in one direction; a
  // line joining them does not jump across the ellipse.
  for (int i = half - 1; i >= 0; --i)
    add(x1[static_cast<std::size_t>(i)], lower_v[static_cast<std::size_t>(i)]);
  // Written before the centre and corners are added, so the unit receives boundary points only, an
  // upper and a lower record for each step.
  const int unit = iopt(I("DATAUNIT"));
  if (unit != 0)
    for (int i = 0; i < half; ++i) {
      const auto j = static_cast<std::size_t>(i);
      rt::write_record(unit, " " + ed::G(x1[j], 15, 8) + ed::G(upper_v[j], 15, 8));
      rt::write_record(unit, " " + ed::G(x1[j], 15, 8) + ed::G(lower_v[j], 15, 8));
    }
  plot_record& p = plots::record();
  take_options(p, gnuplot);
  // The order boundary, centre, corners is fixed: write_rows finds the groups by counting back
  // from the end.
  if (p.middle) add(c1.b, c2.b);
  if (p.tplot) {
    // Both variances are above zero here, since a positive determinant rules out a zero.
    const real s1 = vk::sqrt(v11), s2 = vk::sqrt(v22);
    // The corners go round the rectangle, each sharing a side with the one before; write_rows
    // repeats the first to close it.
    add(c1.b + T * s1, c2.b - T * s2);
    add(c1.b + T * s1, c2.b + T * s2);
    add(c1.b - T * s1, c2.b + T * s2);
    add(c1.b - T * s1, c2.b - T * s2);
  }
  if (p.dump)
    for (std::size_t i = 0; i < pd.x.size(); ++i) {
      const real a = pd.series[0][i] - c1.b, b = pd.x[i] - c2.b;
      // Recomputes the quadratic form as a check column: boundary points should show crit, up to
      // rounding, and the centre shows 0.
      const real q = (v22 * a * a - 2 * v12 * a * b + v11 * b * b) / det;
      print_line(" " + ed::G(pd.series[0][i], 15, 8) + ed::G(pd.x[i], 15, 8) + ed::G(q, 15, 8));
    }
  // Overrides the TIME switch copied by take_options, because the horizontal values here are a
  // coefficient and must be written out.
  p.time = false;
  p.same = true;
  draw(pd, gnuplot, true);
}

}  // namespace

void PLOTC() {
  trace_if("PLOTC");
  const bool confidence = INPCOM.IKOD == cmd_confiden;
  // Runs before either branch, as both read options that the user may have left out.
  defaults(confidence, false);
  if (confidence) {
    confidence_command();
    return;
  }
  if (SCNCOM.NOPS > 0) OPTION(plot_options);
  // Has to follow OPTION, which fills in the names, and precede plot_command, whose call to route
  // may replace them.
  if (paths_refused()) return;
  plot_command();
}

}  // namespace vk
