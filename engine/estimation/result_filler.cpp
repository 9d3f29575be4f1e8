/*
 * Turns an estimator's finished fit into an estimation_result and writes per-observation output
 * series. result_of copies the scalars, moves the vectors out of its by-value model_fit, and names
 * coefficients through name_entry, which keeps refs and lags equally long. store_series stands
 * apart and writes straight to a series slot.
 */
#include "engine/estimation/result_filler.hpp"

#include "engine/core/records.hpp"
#include "engine/estimation/command_outputs.hpp"

namespace vk::est {

estimation_result result_of(int command, int K, model_fit f, int nf) {
  estimation_result r;
  r.command = command;
  r.ncoef = K;
  r.zz = f.n;
  r.swt = f.swt.value_or(f.n);
  r.df = f.df;
  r.sse = f.sse;
  r.sst = f.sst;
  r.raw = f.raw;
  r.seplot = f.seplot;
  r.xmaxl = f.llf;
  r.refs.reserve(static_cast<std::size_t>(nf > 0 ? nf : 0));
  r.lags.reserve(static_cast<std::size_t>(nf > 0 ? nf : 0));
  for (int j = 1; j <= nf; ++j) name_entry(r, VLIST(j), VLAG(j));
  r.obs = std::move(f.obs);
  r.b = std::move(f.b);
  r.v = std::move(f.v);
  r.y = std::move(f.y);
  r.e = std::move(f.e);
  r.xbar = std::move(f.xbar);
  r.xvar = std::move(f.xvar);
  return r;
}

void name_entry(estimation_result& r, std::int32_t code, std::int32_t lag) {
  r.refs.push_back(code);
  r.lags.push_back(lag);
}

void store_series(std::int32_t slot, std::int64_t mend, const std::vector<int>& rows,
                  const std::vector<real>& values) {
  if (slot <= 0) return;
  const real xmiss = XLSCOM.XMISS;
  // The missing code goes in first, so observations absent from rows stay missing; filling
  // afterwards would erase the values.
  for (std::int64_t t = 1; t <= mend; ++t) store(slot, t, xmiss);
  for (std::size_t i = 0; i < rows.size() && i < values.size(); ++i)
    store(slot, rows[i], values[i]);
}

}  // namespace vk::est
