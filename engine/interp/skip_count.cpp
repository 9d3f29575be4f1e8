// SKIPIT: how many observations of the current sample SKIPIF marks (and,
// for POOL, the first periods of every cross-section). SKIPKT: the same
// count over the command range, with the gap vector of the models with
// autoregressive errors.
#include "engine/commands/gls/pool_options.hpp"
#include "engine/core/records.hpp"
#include "engine/files/sample_commands.hpp"
#include "engine/interp/interpreter.hpp"
#include "engine/interp/scanner.hpp"
#include "engine/session/lexical.hpp"

namespace vk {

namespace {
// POOL's panel shape: cross-sections, the lags dropped at the start of each,
// periods per cross-section (0: from the sample).
constexpr int pool_ncross = pool_options.integers.position("NCROSS"),
              pool_maxlag = pool_options.integers.position("*MAXLAG"),
              pool_ntime = pool_options.integers.position("NTIME");
}  // namespace

void SKIPIT(const real* skip) {
  trace_if("SKIPIT");
  const std::int32_t beg = LODCOM.MBEG, end = LODCOM.MEND, n = LODCOM.NOB;
  std::int32_t c = 1, d = 0, t = n;
  const bool pool = INPCOM.LKOD == cmd_pool;
  if (pool) {
    c = opt::iopt(pool_ncross);
    d = opt::iopt(pool_maxlag);
    t = opt::iopt(pool_ntime) >= 1 ? opt::iopt(pool_ntime) : (c != 0 ? n / c : n);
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
  if (pool && opt::iopt(pool_ntime) == 0 && c != 0) {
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

namespace vk {

void SKIPKT(const real* flag_block, std::int32_t* gap) {
  trace_if("SKIPKT");
  const std::int32_t entry = DATCOM.NSKIP;
  if (entry < 0 && gap != nullptr)
    for (std::int32_t j = 0; j <= LODCOM.NOB; ++j) gap[j] = 0;
  if (entry == -2) {
    DATCOM.NSKIP = 0;
    return;
  }
  const std::int32_t count = static_cast<std::int32_t>(flag_block[0]);
  const std::int32_t last = count < LODCOM.MEND ? count : LODCOM.MEND;
  if (LODCOM.MBEG > last) {
    DATCOM.NSKIP = 0;
    return;
  }
  const bool build = entry == -1 && gap != nullptr;
  std::int32_t skipped = 0, j = 0;
  for (std::int32_t t = LODCOM.MBEG; t <= last; ++t) {
    if (flag_block[t] > 0) {
      ++skipped;
      // The gap vector has NOB + 1 words: one before the first observation
      // in use and one after each.
      if (build && j <= LODCOM.NOB) ++gap[j];
    } else {
      ++j;
    }
  }
  DATCOM.NSKIP = skipped;
}

}  // namespace vk
