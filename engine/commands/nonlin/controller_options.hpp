// The start every maximum-likelihood controller (MLE, HETERO, GME) shares:
// the presets of its options, the estimator's own presets, then the options
// of the command line.
#pragma once

#include <string>

#include "engine/core/records.hpp"
#include "engine/estimation/command_outputs.hpp"
#include "engine/estimation/shared_options.hpp"
#include "engine/output/outbuf.hpp"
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

// The METHOD= word of a likelihood controller (name option k; BFGS when not
// given): every word of the table runs the quasi-Newton optimiser, DFP its
// own update. False, with the message, for a word it does not know.
inline bool optimiser_method(int k, std::string& method) {
  method = opt::nopt(k);
  if (method.empty()) method = "BFGS";
  if (method == "BFGS" || method == "DFP" || method == "GRADX" || method == "GQOPT" ||
      method == "GQDFP")
    return true;
  print_line(" ...ERROR METHOD=" + method);
  print_line("   NOT VALID FOR MLE");
  return false;
}

}  // namespace vk::nl
