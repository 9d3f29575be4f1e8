// The one way a run ends early: XXIT (hard stop) and the quiet stops throw
// engine_exit; the entry catches it, closes the units and returns, so the
// host process (the windowed front end runs the engine in-process) lives on
// and a later call of the entry starts a fresh run.
#pragma once

namespace vk {

struct engine_exit {
  int code;    // stop code given to XXIT; 0 for a quiet stop
  bool quiet;  // true: normal end of the run (no error status for the host)
};

}  // namespace vk
