/*
 * Puts the global records back to their starting values, once while the library loads and again
 * whenever reset_records is called. Other run state joins in by registering a reset function and
 * its target, which run after the named records are done. The file also maps a SET switch number
 * to its field in OSCOM.
 */
#include "engine/core/records.hpp"

#include <utility>

#include "engine/core/run_record.hpp"

namespace vk {

namespace {
using member = logical oscom_t::*;
// Position is the switch number: 0 gives OECHO, 53 gives OD54. Reordering entries silently
// redirects switches.
constexpr member oscom_members[n_set_switches] = {
    &oscom_t::OECHO,  &oscom_t::OBAT,   &oscom_t::OTERM,  &oscom_t::OFLUSH, &oscom_t::OKOD,
    &oscom_t::ODMMP,  &oscom_t::OTRACE, &oscom_t::OZUL,   &oscom_t::OSCAN,  &oscom_t::OVER,
    &oscom_t::OTALK,  &oscom_t::ODELL,  &oscom_t::OMXX,   &oscom_t::OALL,   &oscom_t::OFULL,
    &oscom_t::OFMT,   &oscom_t::OLONG,  &oscom_t::OTIM,   &oscom_t::OOPT,   &oscom_t::OOPUT,
    &oscom_t::OSKIP,  &oscom_t::OSMPL,  &oscom_t::OFREN,  &oscom_t::ORANST, &oscom_t::OLCOM,
    &oscom_t::ODECHO, &oscom_t::OWARN,  &oscom_t::OHTM,   &oscom_t::ODISK,  &oscom_t::ONWT,
    &oscom_t::OBACK,  &oscom_t::OCC,    &oscom_t::OPAUSE, &oscom_t::OLC,    &oscom_t::OGRAPH,
    &oscom_t::OBAN,   &oscom_t::OWIDE,  &oscom_t::OSCR,   &oscom_t::OCOLOR, &oscom_t::OSKWRN,
    &oscom_t::OSTA,   &oscom_t::OJAP,   &oscom_t::OSMISS, &oscom_t::OLDDO,  &oscom_t::ODB,
    &oscom_t::OMSWRN, &oscom_t::OUMIN,  &oscom_t::OCONT,  &oscom_t::OBYV,   &oscom_t::OXML,
    &oscom_t::ODEB,   &oscom_t::OD52,   &oscom_t::OD53,   &oscom_t::OD54};

// The resets of the run_records, in registration order. Built during static
// initialisation of the library and fixed after it.
std::vector<std::pair<detail::run_reset_fn, void*>>& run_resets() {
  // Built on first use, so registrations from other files' static initialisers work in whatever
  // order those run.
  static std::vector<std::pair<detail::run_reset_fn, void*>> resets;
  return resets;
}

// For types made only of characters: a 32-bit integer inside would become 0x20202020, not 0.
template <typename R>
void blank(R& r) {
  std::memset(&r, ' ', sizeof r);
}
}  // namespace

void detail::add_run_reset(run_reset_fn reset, void* target) {
  run_resets().emplace_back(reset, target);
}

logical& oscom_word(int k) { return OSCOM.*oscom_members[k]; }

void reset_records() {
  OCOM = ocom_t{};
  OSCOM = oscom_t{};
  IOCOM = iocom_t{};
  INPCOM = inpcom_t{};
  MACOM = macom_t{};
  DATCOM = datcom_t{};
  ADDCOM = addcom_t{};
  GENCOM = gencom_t{};
  SCNCOM = scncom_t{};
  // The assignment above leaves this field as zero bytes, while text fields are blank-padded.
  blank(SCNCOM.VBRAK);
  OPTCOM = optcom_t{};
  for (auto& w : OPTCOM.NOPT) set_text(w, "");
  std::memset(VCOM.line, ' ', sizeof VCOM.line);
  blank(VLCOM);
  TEMCOM = temcom_t{};
  blank(VTCOM.TITLE);
  VPLCOM = vplcom_t{};
  blank(VPLCOM.VPLOT);
  // Codes 224 to 239.
  for (int i = 0; i < 16; ++i) VPLCOM.V1GREK[i] = static_cast<unsigned char>(224 + i);
  FCOM = fcom_t{};
  blank(VTECOM);
  blank(VTICOM);
  // Must follow blank(VTICOM), which would wipe these defaults.
  set_text(VTICOM.VGIF, "png");
  set_text(VTICOM.VIEEE, "$$$$$$$$");
  LODCOM = lodcom_t{};
  XLSCOM = xlscom_t{};
  NLCOM = nlcom_t{};
  TIMC = timc_t{};
  RANCOM = rancom_t{};
  SETVAL = setval_t{};
  // Leaves the vectors empty, so WK, KADD and VNAME need a new allocation before use.
  WS = workspace_t{};
  for (auto& [reset, target] : run_resets()) reset(target);
}

namespace {
// Blank texts at load time as well.
struct load_init {
  load_init() { reset_records(); }
} load_init_once;
}  // namespace

}  // namespace vk
