// AAA: the command loop. Sets up a run, then per turn reads a command
// (INPUT), filters IF blocks, classifies by the command table (pass 1),
// scans the arguments and runs the controller (pass 2).
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/constants.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_bank.hpp"
#include "engine/estimation/estimation_result.hpp"
#include "engine/expr/expr_commands.hpp"
#include "engine/interp/controllers.hpp"
#include "engine/interp/do_parse.hpp"
#include "engine/interp/interpreter.hpp"
#include "engine/interp/loops.hpp"
#include "engine/interp/scanner.hpp"
#include "engine/output/macdep.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/output/utilities.hpp"
#include "engine/runtime/units.hpp"
#include "engine/session/lexical.hpp"

namespace vk {

extern const char* const reserved_names[n_reserved_names];

// Routines of other layers, installed by install_controllers() before every
// run; wiring, not run state.
void (*afile_routine)(std::int32_t, std::string_view) = nullptr;
void (*savex_routine)() = nullptr;
void (*test_routine)() = nullptr;
void (*deletx_routine)() = nullptr;

namespace {
struct loop_state {
  bool return_from_loop = false;  // set by blocks that end AAA
  bool procedure_file = false;    // EXECUTE turned into a procedure file
  bool line_held = false;         // a command read ahead is run next, without INPUT
};
run_record<loop_state> loop_run;
bool& return_from_loop = loop_run.return_from_loop;
bool& procedure_file = loop_run.procedure_file;

// Runs a command's controller. An allocation that fails anywhere below it
// ends the command with the memory message, never the run; a write or
// close that the system refused on the way (a full device) is reported.
template <class Run>
void run_controller(Run&& run) {
  est::command_starts();
  try {
    run();
  } catch (const std::bad_alloc&) {
    report_command_error(" ...ERROR..ALLOCATABLE ARRAY MEMORY EXHAUSTED", err_memory);
  } catch (const std::length_error&) {
    report_command_error(" ...ERROR..ALLOCATABLE ARRAY MEMORY EXHAUSTED", err_memory);
  }
  report_write_failure();
}
}  // namespace

void loop::give_back_line() { loop_run.line_held = true; }

// ---------------------------------------------------------------------------
// Shared helpers.

void not_available() {
  int k = INPCOM.IKOD;
  std::string word = (k >= 1 && k <= n_keywords) ? command_words[k - 1] : "COMMAND";
  report_error(" ...ERROR.." + word + " COMMAND IS NOT AVAILABLE IN THIS BUILD", k * 1000 + 999);
}

void CMDPRMT() {
  const int mos = MACOM.MOS;
  if (mos == mode_file_win) return;
  if (mos == mode_log || window_mode(mos)) {
    outbuf_set(1, " TYPE COMMAND");
    if (mos == mode_window || INPCOM.LINES > 0) OUTBUF();
    return;
  }
  int unit = IOCOM.L99 == 0 ? 6 : IOCOM.L99;
  rt::write_record(unit, "");
  rt::write_record(unit, " TYPE COMMAND");
  rt::write_record(unit, " :_");
  rt::flush(unit);
}

// ---------------------------------------------------------------------------
// Blocks of the loop.

void nothing_block() {}

void ignored_block() { print_line(" ...ERROR..ABOVE COMMAND WILL BE IGNORED"); }

void test_block() {
  if (ADDCOM.KTEST == 0) {
    ignored_block();
    return;
  }
  ADDCOM.KTTOP = 1;
  if (test_routine != nullptr) {
    test_routine();
  } else {
    not_available();
  }
}

void end_block() {
  std::string head(VCOM.line, 24);
  CASECV(head, 24);
  if (head.find("IF") != std::string::npos) {
    GENCOM.IFTHEN = 0;
    OCOM.ONOTIF = F_;
  }
}

namespace {
// The mark GENC leaves in GENCOM.LHS when an ENDIF condition held.
constexpr std::int32_t endif_condition_held = -12345;
}  // namespace

void endif_block() {
  std::string_view line(VCOM.line, static_cast<std::size_t>(INPCOM.LENGTH > 0 ? INPCOM.LENGTH : 0));
  if (line.find('(') != std::string_view::npos) {
    // Conditional exit: a condition that holds ends the running loop.
    const bool replaying = replaying_recorded_loop();
    GENC();
    if (GENCOM.LHS == endif_condition_held && !on(OCOM.ODONT)) leave_loop_on_endif(replaying);
    return;
  }
  OCOM.ONOTIF = F_;
  INPCOM.IKOD = cmd_end;
}

void else_block() {
  if (GENCOM.IFTHEN == 2) {
    print_line(" ...WARNING...THIS EXTRA ELSE STATEMENT IS IGNORED");
    return;
  }
  GENCOM.IFTHEN = 2;
  OCOM.ONOTIF = lg(!on(OCOM.ONOTIF));
}

void voskedit_block() {
  INPCOM.LKOD = 88;
  print_line(" ENTERING VOSKET EDITOR, TO EXIT TYPE: VOSKEDIT");
}

void rewind_block() {
  if (!FSUMS(text_of(VLCOM.arg(1)), 0)) return;
  if (FCOM.IVAL > 0) rt::rewind(FCOM.IVAL);
}

void pause_block() {
  if (on(OSCOM.OTERM)) PAUSEM(1);
}

void spread_block() {
  std::int32_t code = 4;
  MACDEP(code, VCOM.line, 1);
}

void reset_block() {
  logical talk = OSCOM.OTALK, echo = OSCOM.OECHO;
  call_reset_routine();
  OSCOM.OTALK = talk;
  OSCOM.OECHO = echo;
}

void format_block() {
  static const int codes[] = {590, 1500, 1510};
  int k = INPCOM.IKOD;
  XXIT(k == cmd_format ? codes[0] : k == cmd_timefmt ? codes[1] : codes[2]);
}

void result_area_block() { XXIT(10000); }

void download_block() {
  CASECV(VLCOM.arg(1).data(), 8, 8);
  if (on(OSCOM.OHTM)) {
    print_line(" DOWNLOAD Command not available from WWW");
  } else {
    print_line(" See VOSKET web site for update information");
  }
}

void stop_block() {
  CASECV(VLCOM.arg(1).data(), 8, 8);
  const std::string w(text_of(VLCOM.arg(1)));
  const int mos = MACOM.MOS;
  if (mos >= 27 && mos <= 33) {
    if (on(OCOM.OPRO)) print_line(" ...NOTE..STOPPED");
    if (w == "STOP    ") {
      return_from_loop = true;
      return;
    }
    std::string word = w;
    if (word == "        ") {
      word = "RESET   ";
      set_text(VLCOM.arg(1), word);
      call_reset_routine();
      OSCOM.OTALK = T_;
      OSCOM.OECHO = F_;
    }
    if (word == "HOLD    " || word == "STOP    " || word == "RESET   ") {
      std::int32_t code = 5;
      MACDEP(code, word);
      IOCOM.IN = IOCOM.L55;
      return;
    }
  }
  if (w == "DB      ") OSCOM.ODB = T_;
  if (on(OSCOM.ODB)) write_data_banks_at_stop();
  return_from_loop = true;
}

namespace {

void workspace_block() {
  const int k = INPCOM.IKOD;
  bool skip = on(OCOM.OPAR) && DATCOM.NVARS == 0;
  if (!skip) {
    if (savex_routine != nullptr) {
      savex_routine();
    } else if (DATCOM.NVARS > 0) {
      // Without the workspace saver the variables cannot move to new storage.
      report_error(" ...ERROR..VARIABLES EXIST: " + std::string(command_words[k - 1]) +
                       " IS ONLY AVAILABLE BEFORE ANY VARIABLE IS MADE IN THIS BUILD",
                   k * 1000 + 1);
      return;
    }
  }
  if (!on(OCOM.OPAR)) {
    OCOM.OPAR = T_;
    return_from_loop = true;
  }
}

void par_note() {
  print_line(" ...NOTE..PAR IS " + ed::I(MACOM.NAR / 1024, 8) + " MAXIMUM VARIABLES IS" +
             ed::I(DATCOM.MAXVAR, 7));
}

bool read_count(int word, std::int64_t& value) {
  std::int32_t n = 0;
  if (!FSUMS(text_of(VLCOM.arg(word)), 0) || !checked_int(FCOM.FVAL, n)) return false;
  value = n;
  return true;
}

// Variable limits that keep every column reference within 32 bits.
constexpr std::int64_t max_variable_limit = 32000;

bool valid_limit(std::int64_t n) {
  if (n >= 1 && n <= max_variable_limit) return true;
  report_error(" ...ERROR..MAXIMUM VARIABLES MUST BE FROM 1 TO" + ed::I(max_variable_limit, 7),
               INPCOM.IKOD * 1000 + 2);
  return false;
}

}  // namespace

void size_block() {
  if (on(OCOM.OPAR)) {
    workspace_block();
    return;
  }
  if (INPCOM.LINES > 2) print_line(" ...NOTE..SIZE COMMAND SHOULD BE AT BEGINNING OF RUN");
  const std::string w1(text_of(VLCOM.arg(1)));
  if (w1 == "?       " || w1 == "        ") {
    par_note();
    return;
  }
  int word = w1 == "=       " ? 2 : 1;
  std::int64_t n = 0;
  if (!read_count(word, n) || !valid_limit(n)) return;
  std::int64_t old_nar = MACOM.NAR;
  std::int32_t old_limit = DATCOM.MAXVAR;
  MACOM.NAR = MACOM.NAR / 1024 - large_offset;
  DATCOM.MAXVAR = static_cast<std::int32_t>(n);
  workspace_block();
  if (on(OCOM.ODONT)) {
    MACOM.NAR = old_nar;
    DATCOM.MAXVAR = old_limit;
  }
}

void parm_block() {
  if (on(OCOM.OPAR)) {
    workspace_block();
    return;
  }
  const std::string w1(text_of(VLCOM.arg(1)));
  if (w1 == "?       " || w1 == "        ") {
    par_note();
    return;
  }
  int word = w1 == "=       " ? 2 : 1;
  std::int64_t n = 0;
  if (!read_count(word, n)) return;
  if (n < 0) {
    report_error(" ...ERROR..PAR MUST NOT BE NEGATIVE", cmd_parm * 1000 + 2);
    return;
  }
  std::int64_t limit = DATCOM.MAXVAR;
  if (text_of(VLCOM.arg(word + 1)) != std::string_view("        ", 8)) {
    if (!read_count(word + 1, limit) || !valid_limit(limit)) return;
  }
  std::int64_t old_nar = MACOM.NAR;
  std::int32_t old_limit = DATCOM.MAXVAR;
  DATCOM.MAXVAR = static_cast<std::int32_t>(limit);
  if (window_mode(MACOM.MOS)) {
    std::string t = "SET_PAR=" + ed::I(n, 8);
    t.resize(255, ' ');
    std::int32_t code = 23;
    MACDEP(code, t);
    t = "SET_SIZE=" + ed::I(limit, 7);
    t.resize(255, ' ');
    code = 23;
    MACDEP(code, t);
  } else {
    print_line(" ...NOTE..PAR IS " + ed::I(n, 8) + " MAXIMUM VARIABLES IS" + ed::I(limit, 7));
  }
  MACOM.NAR = n - large_offset;
  workspace_block();
  if (on(OCOM.ODONT)) {
    MACOM.NAR = old_nar;
    DATCOM.MAXVAR = old_limit;
  }
}

// ---------------------------------------------------------------------------

namespace {

void greeting() {
  std::string user(text_of(VTECOM.VUSER));
  std::string ver(text_of(VTECOM.VER));
  outbuf_set(1, std::string(" Hello/Bonjour/Aloha/Howdy/G Day/Kia Ora/Konnichiwa") +
                    "/Buenos Dias/Nee Hau/Ciao " + user);
  outbuf_set(
      2, std::string(" Welcome to") +
             (quad_build ? " VOSKET (Quadruple Precision) " : " VOSKET (Double Precision) ") +
             ver.substr(0, 16) + " " + ver.substr(16, 8) + " PAR=" + ed::I(MACOM.NAR / 1024, 7));
  IOCOM.IVL = 2;
  OUTBUF();
}

void run_setup() {
  // Step 6-11: a new run.
  set_text(VTCOM.TITLE, "");
  if (text_of(VLCOM.arg(1)) != std::string_view("RESET   ", 8)) greeting();
  set_text(VTECOM.VPWD, "PWD");
  if (!on(OCOM.OPRO)) {
    std::int32_t code = 10;
    MACDEP(code, VTECOM.VPWD, static_cast<int>(sizeof VTECOM.VPWD));
  }
  set_text(VLCOM.arg(1), " ;");
  TIMC = timc_t{};
  {
    std::int32_t ms = 0, cpu = 0;
    real t = 0;
    ELAPSE(0, 0, ms, cpu, t);
    TIMC.T0 = t;
  }
  for (auto& l : INPCOM.LOOP) l = -32001;
  IOCOM.IN = IOCOM.L5;
  DATCOM.NVARS = 0;
  DATCOM.NDL = 0;
  ADDCOM.LASADD = 0;
  OCOM.ODEL = F_;
  OSCOM.OTERM = lg(!on(OSCOM.OBAT));
  if (MACOM.MOS != 14) OSCOM.OWIDE = lg(!on(OSCOM.OTERM));
  if (on(OSCOM.OHTM)) OSCOM.OWIDE = F_;
  for (logical* s : {&OSCOM.ODELL, &OSCOM.OGRAPH, &OSCOM.OOPUT, &OSCOM.ODECHO, &OSCOM.OWARN,
                     &OSCOM.ONWT, &OSCOM.OKOD, &OSCOM.OUMIN})
    *s = T_;
  for (logical* s :
       {&OSCOM.OSCAN,  &OSCOM.OMXX,  &OSCOM.OLONG,  &OSCOM.OTIM,  &OSCOM.OOPT,  &OSCOM.OSKIP,
        &OSCOM.OSMPL,  &OSCOM.OFREN, &OSCOM.ORANST, &OSCOM.OLCOM, &OSCOM.ODISK, &OSCOM.OBACK,
        &OSCOM.OPAUSE, &OSCOM.OBAN,  &OSCOM.OSMISS, &OSCOM.OLDDO, &OSCOM.OCONT, &OSCOM.OBYV,
        &OSCOM.OXML,   &OSCOM.ODEB,  &OSCOM.OD52,   &OSCOM.OD53,  &OSCOM.OD54,  &OSCOM.ODMMP,
        &OSCOM.OFMT,   &OSCOM.OALL,  &OSCOM.OFULL})
    *s = F_;
  OCOM.OPUT = T_;
  GENCOM.IFTHEN = 0;
  OCOM.ONOTIF = F_;
  INPCOM.IKOD = -1;
  for (auto& r : TEMCOM.TEMVAR) {
    if (&r == &TEMCOM.at(res_date) || &r == &TEMCOM.at(res_time)) continue;
    r = not_computed_value();
  }
  set_err(0);
  TEMCOM.at(res_miss) = XLSCOM.XMISS;
  TEMCOM.at(res_pi) = num::pi();
}

// Scan mode or Stop: the running loop ends, and with it every procedure
// level that loops.
void end_do_loop(std::string_view why) {
  if (replaying_recorded_loop()) leave_recorded_loop();
  for (auto& l : INPCOM.LOOP) l = -32001;
  IOCOM.IN = IOCOM.L5;
  print_line(why);
}

// The pending-delete turn: the variables of the list still held by the
// scanner are deleted before the next line is read.
void pending_delete() {
  if (deletx_routine != nullptr) {
    deletx_routine();
  } else {
    print_line(" ...ERROR..DELETE COMMAND IS NOT AVAILABLE IN THIS BUILD");
  }
  OCOM.ODEL = F_;
}

// End of input. Returns true when the loop must return.
bool end_of_input() {
  if (IOCOM.IN == IOCOM.L99 && IOCOM.L99 != 0) {
    if (MACOM.MOS >= 27 && MACOM.MOS <= 33) set_text(VLCOM.arg(1), "STOP");
    stop_block();
    return return_from_loop;
  }
  if (IOCOM.IN != IOCOM.L80 && IOCOM.IN != IOCOM.L82) {
    // The end of the primary input ends the run in every mode. (In the
    // front-end and log-file modes a bare STOP would reset and wait for the
    // next line, which never comes: the run would loop for ever.)
    set_text(VLCOM.arg(1), MACOM.MOS >= 27 && MACOM.MOS <= 33 ? "STOP" : "");
    stop_block();
    return return_from_loop;
  }
  bool closed = rt::close(IOCOM.IN) == rt::io_ok;
  bool completed_line = true;
  if (!closed) {
    IOCOM.IN = IOCOM.L55;
    if (!on(OSCOM.OHTM)) OSCOM.OTALK = T_;
  } else {
    OSCOM.OTALK = F_;
    if (IOCOM.IN == IOCOM.L82) {
      completed_line = false;
      if (IOCOM.L5 == IOCOM.L80) {
        IOCOM.IN = IOCOM.L5;
      } else {
        IOCOM.IN = IOCOM.L55;
        if (!on(OSCOM.OBAT)) {
          OSCOM.OTALK = T_;
          OSCOM.OECHO = F_;
        }
      }
    } else {
      IOCOM.IN = IOCOM.L55;
      if (!on(OSCOM.OHTM)) OSCOM.OTALK = T_;
    }
  }
  if (completed_line) {
    OSCOM.OECHO = F_;
    if (INPCOM.LINES < 0) {
      INPCOM.LINES = 0;
    } else if (!procedure_file) {
      if (window_mode(MACOM.MOS)) {
        outbuf_set(1, "");
        outbuf_set(2, " ...COMPLETED");
        IOCOM.IVL = 2;
        OUTBUF();
      } else {
        int unit = IOCOM.L99 == 0 ? 6 : IOCOM.L99;
        rt::write_record(unit, " ");
        rt::write_record(unit, " ...COMPLETED");
        rt::flush(unit);
      }
    }
  }
  IOCOM.L5 = IOCOM.IN;
  IOCOM.INDATA = IOCOM.IN;
  OCOM.OEOF = F_;
  // A procedure file read by EXECUTE: run the procedure it defined.
  if (procedure_file_finished()) return false;
  if (procedure_file) {
    procedure_file = false;
    return false;
  }
  if (on(OSCOM.OHTM)) return true;
  return false;
}

// A DO or PROCEDURE that failed, or that met scan mode, ends the run.
bool do_ends_run(int k) {
  return (k == cmd_do || k == cmd_procedur) && (on(OSCOM.OSCAN) || on(OCOM.ODONT));
}

bool stop_polled() {
  if (!window_mode(MACOM.MOS)) return false;
  std::string t(130, ' ');
  std::int32_t code = 15;
  MACDEP(code, t);
  return code == 151;
}

// The turn of a loop line that read_kept_line takes (a GENR line run from
// its kept code, or the loop's ENDO): what the loop does after INPUT for a
// command of its class, where none of the steps it leaves out (timing,
// dump, an IF block being skipped, the debugger) is on. False when the line
// is read the ordinary way; otherwise the command run.
int kept_line_turn(bool after_kept) {
  if (on(OSCOM.OTIM) || on(OSCOM.ODMMP) || on(OCOM.ONOTIF) || on(OSCOM.ODEB)) return 0;
  const expr::kept_code* code = nullptr;
  const std::vector<std::int32_t>* values = nullptr;
  const int k = read_kept_line(after_kept, &code, &values);
  if (k == 0) return 0;
  OCOM.ODONT = F_;
  OCOM.OTNUM = F_;
  OCOM.ONEWV = F_;
  OCOM.OMAT = F_;
  const command_row& row = command_row_of(k);
  if (row.clear_err) set_err(0);
  if (code != nullptr) {
    // In window mode the front end answers between turns: no round holds.
    const std::uint64_t round = window_mode(MACOM.MOS) ? 0 : kept_round();
    run_controller([code, values, round]() { GENC_kept(*code, *values, round); });
  } else {
    run_controller(row.run);
  }
  return k;
}

}  // namespace

void AAA() {
  trace_if("AAA");
  return_from_loop = false;
  ADDCOM.LARGE = large_offset;
  for (int r = 0; r < n_reserved_names; ++r)
    set_text(VNAME(DATCOM.MAXVAR + r + 1), name_len, reserved_names[r]);
  if (GENCOM.MXCOL < 2 * DATCOM.MAXVAR) GENCOM.MXCOL = 2 * DATCOM.MAXVAR;

  bool enter_loop = true;
  if (on(OCOM.OPAR)) {
    // Finish the pending PARM or SIZE in the new storage.
    workspace_block();
    if (return_from_loop) {
      trace_if(".AAA");
      return;
    }
  } else if (!(INPCOM.LINES > 0)) {
    run_setup();
    read_whole_state_at_start();
  }
  (void)enter_loop;

  // A failure in a batch run turns the scan switch on; the run says so once,
  // where the scanning starts, unless SET SCAN asked for it.
  bool scanning = on(OSCOM.OSCAN);
  int last_command = 0;
  // The last turn was a loop line run as kept_line_turn runs it.
  bool kept_turn = false;
  for (;;) {
    const bool after_kept = kept_turn;
    kept_turn = false;
    if (!after_kept) turn_not_kept();
    if (on(OSCOM.OSCAN) && !scanning && last_command != cmd_set)
      print_line(" ...NOTE..AFTER THE ERROR ABOVE THE REST OF THE RUN IS ONLY SCANNED");
    scanning = on(OSCOM.OSCAN);
    if (on(OSCOM.OTIM)) {
      std::int32_t ms = 0, cpu = 0;
      real t = 0;
      ELAPSE(1, 1, ms, cpu, t);
    }
    OCOM.OPAR = F_;
    if (on(OSCOM.OSCAN) && INPCOM.LOOP[0] != -32001 && IOCOM.IN == IOCOM.L8)
      end_do_loop(" ...WARNING..EXECUTION OF DO LOOP TERMINATED");
    if (on(OCOM.ODEL)) {
      pending_delete();
      continue;
    }
    // The Stop answer may run RESET, which forgets the loop levels: whether a
    // loop was running is taken before the poll.
    if (bool in_loop = INPCOM.LOOP[0] != -32001; stop_polled() && in_loop) {
      end_do_loop(" ...WARNING..EXECUTION OF DO LOOP TERMINATED");
      continue;
    }
    if (loop_run.line_held) {
      loop_run.line_held = false;
    } else {
      if (on(OSCOM.ODEB) && window_mode(MACOM.MOS)) DEBUGIT();
      if (const int k = kept_line_turn(after_kept); k != 0) {
        kept_turn = true;
        last_command = k;
        if (return_from_loop) break;
        continue;
      }
      INPUT();
    }
    if (on(OSCOM.OTIM)) {
      std::int32_t ms = 0, cpu = 0;
      real t = 0;
      ELAPSE(0, 0, ms, cpu, t);
    }
    OCOM.ODONT = F_;
    if (on(OCOM.OEOF)) {
      if (end_of_input() || return_from_loop) break;
      continue;
    }
    OCOM.OTNUM = F_;
    OCOM.ONEWV = F_;
    OCOM.OMAT = F_;
    int k = INPCOM.IKOD;
    last_command = k;
    if (on(OSCOM.ODMMP)) {
      print_line(" IKOD=" + ed::I(k, 5) + " EOF=" + (on(OCOM.OEOF) ? "T" : "F") +
                 " ERR=" + (on(OCOM.OERR) ? "T" : "F"));
    }
    // IF-block filter.
    if (on(OCOM.ONOTIF) && k != cmd_else && k != cmd_end) {
      std::string_view line(VCOM.line,
                            static_cast<std::size_t>(INPCOM.LENGTH > 0 ? INPCOM.LENGTH : 0));
      bool pass = k == cmd_endif && line.find('(') == std::string_view::npos;
      if (!pass) {
        if (k == cmd_execute) INPCOM.IKOD = 0;
        if (GENCOM.IFTHEN == 0) OCOM.ONOTIF = F_;
        continue;
      }
    }
    const bool user_menu_word = k >= cmd_vosket1 && k <= cmd_vosket4;
    if (!user_menu_word && on(OSCOM.ODEB) && window_mode(MACOM.MOS)) {
      const bool in_loop = INPCOM.LOOP[0] != -32001;
      if (stop_polled()) {
        if (in_loop) end_do_loop(" ...WARNING..EXECUTION OF DO LOOP TERMINATED");
        continue;
      }
      DEBUGIT();
    }
    const command_row& row = command_row_of(k);
    const pass1 cls = row.cls;
    if (cls == pass1::D) {
      if (k >= 1 && k <= 137) {
        if (row.clear_err) set_err(0);
        run_controller(row.run);
      }
      if (return_from_loop || do_ends_run(k)) break;
      continue;
    }
    OCOM.OTNUM = lg(cls == pass1::L || cls == pass1::N);
    OCOM.ONEWV = lg(cls == pass1::N);
    if (k == cmd_quit || k == cmd_exit) INPCOM.IKOD = k = cmd_stop;
    if (k == cmd_stop) set_text(VLCOM.arg(1), "");
    SCANIT();
    if (on(OCOM.OERR)) continue;
    if (on(OCOM.ODONT) && k != cmd_delete) continue;
    if (k < 1 || k > 137) continue;
    if (on(OCOM.ODEMO) &&
        (k == cmd_read || k == cmd_rewind || k == cmd_user || k == cmd_parm || k == cmd_size)) {
      print_line(" ...ERROR..THIS COMMAND IS NOT AVAILABLE DURING A DEMO");
      continue;
    }
    if (row.clear_err) set_err(0);
    run_controller(row.run);
    if (return_from_loop || do_ends_run(k)) break;
  }
  trace_if(".AAA");
}

}  // namespace vk
