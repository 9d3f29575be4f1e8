// The shared words of an estimation: the control record OLSCOM whose words
// switch the printers' sections and the fit statistics' options, the result
// slots the fit statistics and printers write, and the description of the
// published estimation the printers read (ESTINFO).
#pragma once

#include <cstdint>
#include <string>

#include "engine/core/records.hpp"
#include "engine/estimation/estimation_result.hpp"

namespace vk {

// OLSCOM: the estimation control record; word k (1..29) is W[k-1].
struct olscom_t {
  logical W[29] = {};
  logical& operator()(int k) { return W[k - 1]; }
};
inline olscom_t OLSCOM;

// Words of OLSCOM.
enum olscom_word : int {
  oc_pcov = 1,
  oc_pcor = 2,
  oc_anova = 3,
  oc_dn = 4,
  oc_dlag = 5,
  oc_gf = 6,
  oc_lm = 7,
  oc_rstat = 8,
  oc_list = 9,
  oc_ut = 10,
  oc_blup = 11,
  oc_llf = 12,
  oc_loglog = 13,
  oc_loglin = 14,
  oc_linlog = 15,
  oc_mulsig = 16,
  oc_dump = 17,
  oc_rcov = 18,
  oc_rsq = 19,
  oc_probit = 20,
  oc_nof = 23,
  oc_max = 24,
  oc_dlflag = 25,
  oc_gnuplot = 26,
  oc_append = 27,
  oc_lininv = 28,
  oc_loginv = 29
};
inline bool oc(int k) { return on(OLSCOM(k)); }

// Result slots written by the estimation services.
enum result_slot : int {
  rs_t = 1,
  rs_f = 2,
  rs_r2 = 10,
  rs_k = 11,
  rs_sig2 = 12,
  rs_llf = 13,
  rs_raw = 14,
  rs_sst = 15,
  rs_ssr = 16,
  rs_sse = 17,
  rs_df = 18,
  rs_anf = 19,
  rs_zsst = 20,
  rs_zssr = 21,
  rs_zdf = 22,
  rs_zanf = 23,
  rs_n = 24,
  rs_dw = 25,
  rs_r2op = 26,
  rs_rho = 28,
  rs_durh = 32,
  rs_jb = 34,
  rs_adr2 = 35,
  rs_pval = 60,
  rs_fpe = 61,
  rs_laic = 62,
  rs_lsc = 63,
  rs_gcv = 64,
  rs_hq = 65,
  rs_rice = 66,
  rs_shib = 67,
  rs_sc = 68,
  rs_aic = 69,
  rs_r2an = 72
};
// The "not available" value of a result variable.
inline constexpr int result_na = -9999999;
inline void set_result(int slot, real v) { TEMCOM.at(slot) = v; }

// The print switches of an estimation command into the control record: MAX
// turns on the covariance, correlation, residual-statistics and listing
// prints; the record's own MAX word is cleared.
inline void copy_print_switches(bool max, bool dump, bool pcov, bool pcor, bool rstat, bool list) {
  OLSCOM(oc_dump) = lg(dump);
  OLSCOM(oc_pcov) = lg(max || pcov);
  OLSCOM(oc_pcor) = lg(max || pcor);
  OLSCOM(oc_rstat) = lg(max || rstat);
  OLSCOM(oc_list) = lg(max || list);
  OLSCOM(oc_max) = F_;
}

// Settings of the current estimation that the printers read besides OLSCOM
// (the description part of the published estimation result).
using est::estimation_info;
inline estimation_info ESTINFO;

// The first 8 characters of the name of a list reference.
std::string ref_name8(std::int32_t ref);

}  // namespace vk
