// The engine entry: turns the host's call code into a run mode, runs one
// engine run through STARTUP and returns. A hard stop (XXIT) unwinds to here
// as vk::engine_exit; the units are closed and the call returns with the
// code word set to hard_stop_code. Nothing escapes to the host.
#include "engine/core/engine_exit.hpp"
#include "engine/core/entry.hpp"
#include "engine/core/real_format.hpp"
#include "engine/core/records.hpp"
#include "engine/interp/controllers.hpp"
#include "engine/interp/interpreter.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/private_temp.hpp"
#include "engine/output/stops.hpp"
#include "engine/runtime/units.hpp"

namespace vk {

namespace {

// Code word left after a hard stop (XXIT with a non-zero code) or an
// unexpected failure inside the run: the console runner exits with 1.
constexpr std::int32_t hard_stop_code = -99;

void close_run_units() {
  for (int u : {88, 91, 94, 80, 666}) rt::close(u, rt::close_status::keep);
  for (int u : {92, 93, 98}) rt::close(u, rt::close_status::remove);
  for (int u = 11; u <= 49; ++u) rt::close(u, rt::close_status::keep);
  rt::close_all();
  // Standard input and output are released too (the record buffer, the end
  // of file seen): the next entry call connects them afresh.
  rt::close(5);
  rt::close(6);
}

void run(std::int32_t* code, std::int32_t* handle, std::int32_t* word_size) {
  std::int32_t precision = quad_build ? 1 : 0;
  try {
    install_controllers();
    STARTUP(*code, *handle, precision, *word_size);
  } catch (const engine_exit& e) {
    try {
      rt::flush(IOCOM.L6);
    } catch (...) {
    }
    if (!e.quiet && e.code != 0) *code = hard_stop_code;
  } catch (...) {
    *code = hard_stop_code;
  }
  try {
    close_run_units();
    remove_private_temp_dir();
  } catch (...) {
  }
}

}  // namespace

void engine_entry(std::int32_t* code, std::int32_t* handle, std::int32_t* word_size) {
  if (*code == -1) {
    *handle = 9557;
    return;
  }
  c_locale_scope locale;
  const std::int32_t c = *code;
  if (c != 29 && c != 166 && c != 167 && c != 327 && c != 337 && c != 307) {
    try {
      reset_records();
      if (c <= 306) {
        console_pause("Improper VOSKET Ver 11 Installation, Reinstall");
      } else {
        PAUSEM(9);
        *code = -7;
      }
    } catch (...) {
      *code = c <= 306 ? c : -7;
    }
    return;
  }
  // A new run starts from the load-time state of every record.
  reset_records();
  if (c == 29) {
    rt::open_options o;
    o.status = rt::file_status::unknown;
    rt::open(IOCOM.L86, "VOSKET.LOG", o);
    *code = 29;
    run(code, handle, word_size);
    // The log-file run ends here; the host process is left running.
    return;
  }
  *code = c / 10;
  if (c == 327) *code = 16;
  run(code, handle, word_size);
  if (c == 327) {
    rt::close(5);
    rt::close(6);
  }
}

}  // namespace vk
