// Influence statistics: leverage, externally studentised residual,
// covariance ratio, DFFITS, DFFIT and DFBETAS per observation, and the
// PRESS-type prediction-error sums.
#include "engine/regress/influence.hpp"

#include <algorithm>
#include <string>

#include "engine/core/constants.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/packed_index.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/regress/estimation.hpp"

namespace vk {
namespace {

// An observation with leverage 1 divides by zero; a value that is not a
// finite number fills its field with '*', as any value too wide for it does.
std::string field_F(real x, int w, int d) {
  return isfinite(x) ? ed::F(x, w, d) : std::string(static_cast<std::size_t>(w), '*');
}
std::string field_G(real x, int w, int d) {
  return isfinite(x) ? ed::G(x, w, d) : std::string(static_cast<std::size_t>(w), '*');
}

}  // namespace

void influence_statistics(const std::vector<real>& x, int K, const std::vector<int>& obs,
                          const std::vector<real>& e, const std::vector<real>& xtxi, real sse,
                          real df, bool influenc, bool dfbetas, std::int32_t hatdiag) {
  trace_if("INFLU");
  const bool show = on(OCOM.OPUT);
  auto V = [&](int i, int j) { return xtxi[packed_at(i, j)]; };
  // The coefficients' standard errors over sigma.
  std::vector<real> scale(static_cast<std::size_t>(K));
  for (int j = 1; j <= K; ++j) scale[static_cast<std::size_t>(j - 1)] = sqrt(fabs(V(j, j)));
  if (influenc && show) {
    const char cc = on(OSCOM.OCC) ? (on(OSCOM.OBAT) ? '1' : '0') : ' ';
    print_line(std::string(1, cc) + std::string(8, ' ') +
               "RESIDUAL    RSTUDENT    HT    COVRAT     DFFITS   DFFIT ");
  }
  if (dfbetas && show) {
    print_line("");
    std::string line = " DFBETAS:    ";
    for (int j = 1; j <= K; ++j) {
      // List names have at most 8 characters; the field is 9 wide.
      line += ed::A(ref_name8(ESTINFO.refs[static_cast<std::size_t>(j - 1)]), 9);
      if (j % 7 == 0 && j < K) {
        print_line(line);
        line = std::string(13, ' ');
      }
    }
    print_line(line);
  }
  const real leverage_one = sqrt(machine().epsilon);
  real p1 = 0, p2 = 0, p3 = 0;
  for (std::size_t i = 0; i < e.size(); ++i) {
    const real* xi = &x[i * static_cast<std::size_t>(K)];
    std::vector<real> a(static_cast<std::size_t>(K), 0);  // (X'X)^-1 x_i
    real h = 0;
    for (int j = 1; j <= K; ++j) {
      real s = 0;
      for (int l = 1; l <= K; ++l) s += V(j, l) * xi[l - 1];
      a[static_cast<std::size_t>(j - 1)] = s;
      h += xi[j - 1] * a[static_cast<std::size_t>(j - 1)];
    }
    // A leverage within sqrt(epsilon) of 1 cannot be told from 1: the
    // rounding of (X'X)^-1 x_i alone is of that order for a fit of
    // ordinary condition, and the observation's residual is then rounding
    // noise. It is taken as 1, so its deleted-observation statistics come
    // out as divisions by zero rather than as figures made of that noise.
    if (1 - h <= leverage_one) h = 1;
    if (hatdiag > 0) data_store::set(hatdiag, obs[i], h);
    const real ei = e[i], om = 1 - h;
    const real s2 = sse / (df - 1) - ei * ei / ((df - 1) * om);
    const real si = s2 >= 0 ? sqrt(s2) : VK_R(0.0);
    const real rstud = om >= 0 ? ei / (sqrt(om) * si) : VK_R(0.0);
    const real dffits = (h >= 0 && om > 0) ? sqrt(h / om) * rstud : VK_R(0.0);
    real base = (df - 1) / df + rstud * rstud / df, pw = 1;
    for (int k = 0; k < K; ++k) pw *= base;
    const real covrat = 1 / (pw * om);
    const real dffit = ei * h / om;
    p1 += ei * ei / (om * om);
    p2 += ei * ei / om;
    p3 += om * om;
    if (influenc && show)
      print_line(std::string(" ").append(ed::I(obs[i], 5)) + field_G(ei, 13, 5) +
                 field_F(rstud, 9, 4) + field_F(h, 9, 4) + field_F(covrat, 9, 4) +
                 field_F(dffits, 9, 4) + field_G(dffit, 13, 5));
    if (dfbetas && show) {
      std::string line(10, ' ');
      for (int j = 1; j <= K; ++j) {
        const real d = (a[static_cast<std::size_t>(j - 1)] * ei / om) /
                       (si * scale[static_cast<std::size_t>(j - 1)]);
        line += field_F(d, 9, 4);
        if (j % 7 == 0 && j < K) {
          print_line(line);
          line = std::string(10, ' ');
        }
      }
      print_line(line);
    }
  }
  if (show) {
    print_line(" SUM-OF-SQUARED PREDICTION ERRORS SSPE,PRESS,CV=" + field_G(p1, 13, 5));
    print_line(" SCHMIDT(1974) SUM OF SQUARES OF STANDARDIZED PREDICTION ERRORS=" +
               field_G(p2, 13, 5));
    print_line(" STONE(1974) CROSS-VALIDATION=" + field_G(p3 != 0 ? sse / p3 : VK_R(0.0), 13, 5));
  }
}

}  // namespace vk
