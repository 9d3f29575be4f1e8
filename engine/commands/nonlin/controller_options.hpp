// The start every maximum-likelihood controller (MLE, HETERO, GME) shares:
// the presets of its options, the estimator's own presets, then the options
// of the command line.
#pragma once

#include "engine/core/records.hpp"
#include "engine/estimation/command_outputs.hpp"
#include "engine/estimation/shared_options.hpp"
#include "engine/session/options.hpp"

namespace vk::nl {

// Presets DUMP (from SET DUMP), CONSTANT, the sample range, ITER=100,
// PITER (15 with output on), CONVERGE= and DELTA=0.0001; `own` adds the
// estimator's presets. False when the options failed (OPTION's own
// message, or a name option without its name, $ERR 52014).
template <const auto& table, typename Presets>
bool read_controller_options(bool print, real converge, Presets&& own) {
  using shared_opt = est::shared_options<table>;
  opt::begin(table);
  opt::set_sw(shared_opt::s_dump, on(OSCOM.ODMMP));
  opt::set_sw(shared_opt::s_constant, true);
  opt::iopt(shared_opt::i_beg) = DATCOM.IBEG;
  opt::iopt(shared_opt::i_end) = DATCOM.IEND;
  opt::iopt(table.integers.position("ITER")) = 100;
  opt::iopt(table.integers.position("PITER")) = print ? 15 : 0;
  opt::ropt(table.reals.position("CONVERGE")) = converge;
  opt::ropt(table.reals.position("DELTA")) = VK_R(0.0001);
  own();
  if (SCNCOM.NOPS > 0) {
    OPTION(table);
    if (on(OCOM.ODONT)) return false;
  }
  return !est::name_without_value(table.names.words.data(), table.n_name,
                                  " ...ERROR..IN RIGHT HAND SIDE OF OPTION..", 52014);
}

}  // namespace vk::nl
