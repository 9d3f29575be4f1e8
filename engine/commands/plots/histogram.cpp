// Histograms: each variable's observations counted in groups of 60 fine
// bins and printed as a vertical bar chart, or handed to gnuplot as boxes.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/commands/plots/plot_record.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"

namespace vk::plots {

// For each series, finds a centre `o` and a spread `g`, counts the finite values into 60 fine bins
// that span three spreads either side of the centre, and adds neighbouring bins into the requested
// groups. The centre and spread come from the range limits when a range is in force, otherwise
// from the weighted mean and standard deviation. The group totals are then printed as bars from
// the top level down, or handed to `PLOTGN` as midpoints and totals, for the first series only.
// The shared plot record is just read here, for the page width and the dump switch.
void PLOTHS(const plot_data& d, const histogram_options& h) {
  trace_if("PLOTHS");
  // Groups must share the 60 bins evenly: 12 groups take 5 bins each, while 7 are refused. Testing
  // for less than 1 first keeps zero out of the remainder.
  if (h.groups < 1 || h.groups > 60 || 60 % h.groups != 0) {
    print_line(" ...ERROR..60/GROUPS MUST BE AN INTEGER");
    return;
  }
  const plot_record& p = record();
  const int L = p.wide ? 50 : 25;
  const int per_group = 60 / h.groups;
  const bool weighted = !h.weight.empty();
  const std::size_t nvars = h.gnuplot ? std::min<std::size_t>(1, d.series.size()) : d.series.size();
  for (std::size_t v = 0; v < nvars; ++v) {
    const std::vector<real>& x = d.series[v];
    const std::size_t n = x.size();
    auto weight = [&](std::size_t i) { return weighted ? h.weight[i] : VK_R(1.0); };
    // Infinite and NaN values have no place on the scale: they stay out
    // of the range, the moments and the bins.
    auto counted = [&](std::size_t i) { return vk::isfinite(x[i]); };
    real lo = 0, hi = 0, o = 0, g = 0, G = 0, U = 0;
    bool first = true;
    for (std::size_t i = 0; i < n; ++i) {
      if (!counted(i)) continue;
      lo = first ? x[i] : std::min(lo, x[i]);
      hi = first ? x[i] : std::max(hi, x[i]);
      first = false;
    }
    // A single limit without the range option has no effect. With that option, a missing limit is
    // taken from the data.
    const bool given_range = (h.xmin_given && h.xmax_given) || h.range;
    if (given_range) {
      G = h.xmin_given ? h.xmin : lo;
      U = h.xmax_given ? h.xmax : hi;
      o = (G + U) / 2;
      // A sixth of the range stands in for the standard deviation, so both cases share the binning
      // formula below.
      g = (U - G) / 6;
    } else {
      real sw = 0, sx = 0;
      for (std::size_t i = 0; i < n; ++i) {
        if (!counted(i)) continue;
        sw += weight(i);
        sx += weight(i) * x[i];
      }
      o = sw != 0 ? sx / sw : VK_R(0.0);
      real ss = 0;
      for (std::size_t i = 0; i < n; ++i)
        if (counted(i)) ss += weight(i) * (x[i] - o) * (x[i] - o);
      // A lone observation of weight 1 would otherwise divide by zero.
      real n1 = sw - 1;
      if (n1 == 0) n1 = 1;
      g = vk::sqrt(vk::fabs(ss / n1));
    }
    // Written as a negation so that NaN is caught too. A constant series of 5 gets spread 1 and so
    // the range 2 to 8.
    if (!(g > 0) || !vk::isfinite(g)) g = 1;
    if (!vk::isfinite(o)) o = 0;
    if (!given_range) {
      G = o - 3 * g;
      U = o + 3 * g;
    }
    // Fine bins and outliers.
    real fine[60] = {};
    int below = 0, above = 0;
    for (std::size_t i = 0; i < n; ++i) {
      // Bins are g/10 wide and the centre opens bin 31. With limits 0 and 60, o is 30 and g is 10,
      // so 0 gives 1 and 60 gives 61, which is clamped to bin 60. Clamping before the cast keeps
      // far values from overflowing the int and puts outliers in the end bins.
      const real t = (x[i] - o) * 10 / g + 31;
      if (!counted(i) || !vk::isfinite(t)) continue;
      int b = t < 1 ? 1 : t > 60 ? 60 : static_cast<int>(t);
      fine[b - 1] += weight(i);
      // Outliers are counted as observations, whatever their weight.
      if (x[i] > U + VK_R(1e-12)) ++above;
      if (x[i] < G - VK_R(1e-12)) ++below;
      if (p.dump)
        print_line(std::string(" ").append(ed::G(x[i], 13, 5)) + ed::I(b, 5) +
                   ed::G(fine[b - 1], 13, 5) + ed::G(o, 13, 5) + ed::G(g, 13, 5));
    }
    if (weighted) print_line(" HISTOGRAM WEIGHTED BY VARIABLE " + ed::A(h.weight_name, 8));
    print_line(v > 0 && on(OSCOM.OCC) ? "1" : " ");
    std::vector<real> total(static_cast<std::size_t>(h.groups), 0);
    for (int b = 0; b < 60; ++b) total[static_cast<std::size_t>(b / per_group)] += fine[b];
    const real tmax = *std::max_element(total.begin(), total.end());
    real all = 0;
    for (real t : total) all += t;
    print_lines({" RANGE OF DATA FOR HISTOGRAM: MINIMUM = " + ed::G(G, 12, 5),
                 std::string(30, ' ') + "MAXIMUM = " + ed::G(U, 12, 5)});
    if (!given_range) {
      print_lines({"", " NUMBER OF OUTLIER OBSERVATIONS: IN FIRST GROUP =" + ed::I(below, 6),
                   std::string(32, ' ') + " IN FINAL GROUP =" + ed::I(above, 6)});
      if (below + above > 0) print_lines({" USE THE RANGE OPTION FOR ENTIRE RANGE OF DATA", ""});
    } else if (below + above > 0) {
      print_line(" ...ERROR..IN GROUP COUNT");
    }
    if (h.count) {
      print_line(" GROUP COUNTS");
      for (int k = 0; k < h.groups; ++k)
        print_line(std::string(" ").append(ed::I(k + 1, 8)) + "   " +
                   ed::F(total[static_cast<std::size_t>(k)], 8, 0));
    }
    if (h.gnuplot) {
      plot_data hd;
      hd.series.resize(1);
      hd.names = {d.names[v]};
      hd.xname = d.names[v];
      for (int k = 0; k < h.groups; ++k) {
        // The midpoint of group k: limits 0 and 60 with 6 groups give 5, 15, 25 and so on.
        hd.x.push_back(G + (k + VK_R(0.5)) * (U - G) / h.groups);
        hd.series[0].push_back(total[static_cast<std::size_t>(k)]);
      }
      PLOTGN(hd, 1, -1);
      return;
    }
    print_lines({"", " HISTOGRAM - " + ed::A(d.names[v], 8), "   PCT.    N"});
    // Levels of the bar lines from the top; a largest total below one
    // draws no bars. Totals are taken as whole counts, those below one
    // (negative weights, a NaN) as none; totals of huge weights are drawn
    // scaled down so that the largest is 2^53, which keeps the levels'
    // arithmetic in range (the level column then counts in those units).
    const real cap = VK_R(9007199254740992.0);
    const real shrink = tmax > cap ? cap / tmax : VK_R(1.0);
    auto whole = [&](real t) -> std::int64_t {
      t *= shrink;
      return t >= 1 ? static_cast<std::int64_t>(std::min(t, cap)) : 0;
    };
    const std::int64_t I = whole(tmax);
    // Kept across the lines below: levels never rise going down, so a bar once begun stays filled
    // to the bottom.
    std::string row(60, ' ');
    for (int j = 0; j < L; ++j) {
      std::int64_t level;
      if (I > L) {
        const std::int64_t J = I / L;
        // Steps of J + 1 counts, ending at level 1 on the last line. A largest total of 60 on 25
        // lines gives J = 2 and levels 73, 70, down to 1.
        level = (L - j) * (J + 1) - J;
      } else if (I >= 1) {
        // Here each count takes J lines: a largest total of 10 on 25 lines gives J = 2, so its bar
        // is 20 lines tall.
        const std::int64_t J = std::max<std::int64_t>(I / L, L / I);
        level = (L - 1 - j) / J + 1;
      } else {
        level = 1;
      }
      for (int k = 0; k < h.groups; ++k) {
        if (whole(total[static_cast<std::size_t>(k)]) < level) continue;
        const char bar = h.alternate && k % 2 == 1 ? 'O' : 'X';
        for (int c = k * per_group; c < (k + 1) * per_group; ++c)
          row[static_cast<std::size_t>(c)] = bar;
      }
      // The level is in scaled units, so the sum of totals is scaled to match.
      const real pct = all != 0 ? static_cast<real>(level) / (all * shrink) : VK_R(0.0);
      print_line(ed::F(pct, 7, 3) + ed::I(level, 5) + "  I" + row);
    }
    std::string scale = std::string(14, ' ');
    for (int k = 0; k < 6; ++k) scale += "I---------";
    std::string labels(12, ' ');
    // Labels run from o - 3g to o + 3g, as ten columns of bins cover one spread.
    for (int k = -3; k <= 3; ++k) labels += ed::G(o + k * g, 10, 3);
    print_lines({scale + "I", labels});
  }
}

}  // namespace vk::plots
