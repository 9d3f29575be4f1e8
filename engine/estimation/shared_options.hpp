// The options estimators share, kept once: their positions, found in each
// estimator's own option table at compile time, and the names estimator
// controllers use to read OPTCOM and write their outputs.
#pragma once

#include "engine/estimation/command_outputs.hpp"
#include "engine/session/options.hpp"

namespace vk::est {

// Positions of the shared options in an estimator's table. A member is
// looked up only when a controller reads it, so a table that lacks a word
// compiles as long as its controller never asks for that word's position;
// asking for it does not compile.
//   using shared_opt = est::shared_options<gls_options>;
//   if (opt::sw(shared_opt::s_dump)) ...
template <const auto& table>
struct shared_options {
  // Switches.
  static constexpr int s_max = table.switches.position("MAX");
  static constexpr int s_constant = table.switches.position("CONSTANT");
  static constexpr int s_dump = table.switches.position("DUMP");
  static constexpr int s_list = table.switches.position("LIST");
  // The sample range.
  static constexpr int i_beg = table.integers.position("BEG");
  static constexpr int i_end = table.integers.position("END");
  // Names of the output series and matrices.
  static constexpr int n_predict = table.names.position("PREDICT");
  static constexpr int n_resid = table.names.position("RESID");
  static constexpr int n_coef = table.names.position("COEF");
  static constexpr int n_cov = table.names.position("COV");
  static constexpr int n_tratio = table.names.position("TRATIO");
  static constexpr int n_stderr = table.names.position("STDERR");
};

// What an estimator controller reads of OPTCOM and how it fails and
// publishes; a controller brings them in with
//   using namespace est::controller_names;
namespace controller_names {
using est::fail;
using est::make_output;
using est::store;
using opt::given;
using opt::iopt;
using opt::nopt;
using opt::ropt;
using opt::set_sw;
using opt::sw;
}  // namespace controller_names

}  // namespace vk::est
