// Character plots: the axis scaling and the page of points printed with a
// labelled vertical scale, an underline and the horizontal tick labels.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/commands/plots/plot_record.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/core/run_record.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"

namespace vk::plots {
namespace {

// Integer limit of the axis scaling.
constexpr real integer_limit = 214748364;

// The step values a range is widened to, times a power of ten.
real simple_step(real t) {
  static const real steps[] = {1, VK_R(1.25), VK_R(1.5), 2, 3, 4, 5, 6, VK_R(7.5), 8, 10};
  for (real m : steps)
    if (m >= t) return m;
  return 10;
}

std::int64_t scaled(real b) { return static_cast<std::int64_t>(10000 * b); }

// Whole cells from the low end of an axis of n cells to value v; nothing for
// a value or scale that is not finite (or lies far off the page), which is
// then left out of the plot.
std::optional<std::int64_t> cells_from_low(real v, real lo, real hi, int n) {
  const real f = (v - lo) / (hi - lo) * (n - 1);
  if (!vk::isfinite(f) || vk::fabs(f) > 1e9) return std::nullopt;
  return static_cast<std::int64_t>(f);
}

// Dw.d: the exponent form with the letter D.
std::string D(real x, int w, int d) {
  std::string s = ed::E(x, w, d);
  for (char& c : s)
    if (c == 'E') c = 'D';
  return s;
}

}  // namespace

namespace {
run_record<plot_record> plot_state;
}  // namespace

plot_record& record() { return plot_state; }

bool AXSCAL(real& a, real& b, std::vector<real>& ticks, int n) {
  int attempts = 0;
  real s = 0;
  std::int64_t end_new = -999, end_old = -999;
  bool ok = false;
  real start = a;
  while (attempts < 3) {
    ++attempts;
    s = (b - start) / n;
    // An infinite or undefined end has no scale.
    if (start > integer_limit || !vk::isfinite(s) || s <= 0) break;
    const real e = vk::log10(s);
    real k = vk::trunc(e);
    if (e <= 0) k -= 1;
    const real p = vk::pow(VK_R(10.0), k);
    const real step = simple_step(s / p) * p;
    // The largest multiple of the step not above the start.
    real a1 = vk::floor(start / step) * step;
    while (a1 > start) a1 -= step;
    start = a1;
    a = a1;
    const real b1 = a1 + n * step;
    if (10000 * b1 > integer_limit || 10000 * b > integer_limit) break;
    end_new = scaled(b1);
    end_old = scaled(b);
    if (end_new < end_old - 1) continue;
    b = b1;
    ticks.assign(static_cast<std::size_t>(n) + 1, 0);
    for (int i = 0; i <= n; ++i) ticks[static_cast<std::size_t>(i)] = a1 + i * step;
    ok = true;
    break;
  }
  if (!ok) {
    print_line(" ...ERROR..AXIS ERROR: TRY NOPRETTY OPTION" + ed::I(attempts, 2) + ed::G(s, 13, 5) +
               ed::I(end_new, 5) + ed::I(end_old, 5));
    TEMCOM.at(res_err) = 28012;
  }
  return ok;
}

void PLOTPR(const plot_data& d, std::size_t k, char c) {
  trace_if("PLOTPR");
  plot_record& p = record();
  const int W = p.width, H = p.height;
  std::vector<real> ticks;
  if (p.pretty) {
    std::vector<real> unused;
    AXSCAL(p.ymin, p.ymax, unused, W / 10);
    AXSCAL(p.xmin, p.xmax, ticks, W / 10);
  }
  if (p.xmax - p.xmin <= 0) {
    p.xmax += vk::fabs(p.xmax) / 2;
    if (p.xmax - p.xmin <= 0) {
      p.xmin = -1;
      p.xmax = 1;
    }
  }
  if (p.ymax - p.ymin <= 0) {
    p.ymax += vk::fabs(p.ymax) / 2;
    if (p.ymax - p.ymin <= 0) {
      p.ymin = 0;
      p.ymax = 19;
    }
  }
  if (ticks.size() != static_cast<std::size_t>(W / 10 + 1)) {
    const real step = 10 * (p.xmax - p.xmin) / W;
    ticks.clear();
    for (int i = 0; i < W / 10; ++i) ticks.push_back(p.xmin + i * step);
    ticks.push_back(p.xmax);
  }
  const std::vector<real>& y = d.series[k];
  const std::size_t n = y.size();
  for (std::size_t i = 0; i < n; ++i) {
    const auto cx = cells_from_low(d.x[i], p.xmin, p.xmax, W);
    const auto cy = cells_from_low(y[i], p.ymin, p.ymax, H);
    if (!cx || !cy) continue;
    const std::int64_t col = *cx + 1;
    const std::int64_t ln = H + 1 - (*cy + 1);
    if (col < 1 || col > W || ln < 1 || ln > H) continue;
    char& cell = p.page[static_cast<std::size_t>(ln - 1)][static_cast<std::size_t>(col - 1)];
    if (p.tplot && i + 4 >= n)
      cell = '+';
    else
      cell = cell == ' ' ? c : 'M';
  }
  if (p.same || p.hold) return;
  const real dy = (p.ymax - p.ymin) / (H - 1);
  for (int j = 1; j <= H; ++j) {
    real label = p.ymax - (j - 1) * dy;
    if (vk::fabs(label) <= VK_R(1e-10)) label = 0;
    print_line(std::string(" ").append(ed::G(label, 13, 5)) + "    |" +
               p.page[static_cast<std::size_t>(j - 1)].substr(0, static_cast<std::size_t>(W)));
  }
  print_line(std::string(19, ' ') + std::string(static_cast<std::size_t>(W), '_'));
  const real ax = vk::fabs(p.xmax);
  const bool fixed = ax >= VK_R(0.01) && ax < 10000;
  std::string labels(10, ' ');
  for (real t : ticks) labels += fixed ? ed::F(t, 10, 3) : D(t, 10, 2);
  print_lines({"", labels, "", std::string(32, ' ') + ed::A(d.xname, 8)});
}

}  // namespace vk::plots
