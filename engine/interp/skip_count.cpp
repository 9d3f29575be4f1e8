// SKIPIT: how many observations of the current sample SKIPIF marks (and,
// for POOL, the first periods of every cross-section).
#include "engine/core/records.hpp"
#include "engine/interp/interpreter.hpp"
#include "engine/interp/lexical.hpp"
#include "engine/interp/scanner.hpp"

namespace vk {

void SKIPIT(const real* skip) {
  trace_if("SKIPIT");
  const std::int32_t beg = LODCOM.MBEG, end = LODCOM.MEND, n = LODCOM.NOB;
  std::int32_t c = 1, d = 0, t = n;
  const bool pool = INPCOM.LKOD == cmd_pool;
  if (pool) {
    c = OPTCOM.IOPT[0];
    d = OPTCOM.IOPT[5];
    t = OPTCOM.IOPT[6] >= 1 ? OPTCOM.IOPT[6] : (c != 0 ? n / c : n);
  }
  std::int32_t l = DATCOM.NSKIP;
  if (l < beg) {
    DATCOM.NSKIP = 0;
    return;
  }
  if (end < l) l = end;
  if (l < beg) {
    DATCOM.NSKIP = 0;
    DATCOM.NFSKIP = 0;
    return;
  }
  auto marked = [&](std::int32_t obs) { return skip[obs - 1] > 0; };
  if (pool && OPTCOM.IOPT[6] == 0 && c != 0) {
    std::int32_t m = 0;
    for (std::int32_t obs = beg; obs <= l; ++obs)
      if (marked(obs)) ++m;
    t = (n - m) / c;
  }
  std::int32_t count = 0, first = 0, p = 0;
  for (std::int32_t obs = beg; obs <= l; ++obs) {
    ++p;
    if (p > t) p = 1;
    if (marked(obs)) {
      ++count;
      --p;
      if (first == 0) first = obs - 1;
    } else if (p <= d) {
      ++count;
    }
  }
  DATCOM.NSKIP = count;
  DATCOM.NFSKIP = first;
}

}  // namespace vk
