// DO ... ENDO loops under SET OLDDO: the body is recorded once on the DO
// scratch file (unit L8) and replayed through the ordinary command loop with
// the loop symbol replaced by the index in every line. Two levels nest.
//
// Scratch file records: each body line as records of at most 79 characters
// ("&" in column 80 when the line goes on in the next record); after an
// inner DO line its header record; after every ENDO line its loop record:
//   header: blank, symbol, begin (15), 3 blanks, message flag, blank, 3 words
//   loop:   level (1), records (5), begin, end, step, COMLEN (10 each),
//           3 blanks, message flag, blank, 3 words
// The record count of a loop record covers the level's records from its
// first body line to the loop record itself, so stepping back that many
// records from the end of the loop record lands on the first body line.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/constants.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/interp/do_parse.hpp"
#include "engine/interp/interpreter.hpp"
#include "engine/interp/loops.hpp"
#include "engine/output/macdep.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/private_temp.hpp"
#include "engine/output/stops.hpp"
#include "engine/runtime/units.hpp"
#include "engine/session/lexical.hpp"

namespace vk {

namespace {

struct do_level {
  char symbol = ' ';
  std::int32_t begin = 0, end = 0, step = 1;
  bool messages = false;
  std::string words[3] = {":", ":", ":"};
};
// scratch_ours: the DO unit holds a scratch file this module opened.
struct do_state {
  do_level levels[2];
  std::int32_t saved_comlen = 127;
  logical saved_cc = T_;
  bool scratch_ours = false;
};
run_record<do_state> do_run;
auto& levels = do_run.levels;
std::int32_t& saved_comlen = do_run.saved_comlen;
logical& saved_cc = do_run.saved_cc;

constexpr int record_text = 79;
constexpr std::int32_t no_index = -32001;

std::string pad(std::string s, std::size_t n) {
  s.resize(n, ' ');
  return s;
}

// Opens a fresh scratch file for the loop on the DO unit (98) inside the
// engine's private folder. The file has no name left once opened, so it
// goes away with the unit.
constexpr int do_unit = 98;
bool& scratch_ours = do_run.scratch_ours;

bool open_scratch() {
  if (rt::is_open(do_unit))
    rt::close(do_unit, scratch_ours ? rt::close_status::remove : rt::close_status::keep);
  scratch_ours = false;
  std::string path = private_temp_dir() + "/VOSK_8XXXXXX";
  std::vector<char> buf(path.begin(), path.end());
  buf.push_back('\0');
  int fd = mkstemp(buf.data());
  if (fd < 0) {
    print_line(" ...ERROR..CANNOT OPEN THE DO LOOP SCRATCH FILE");
    return false;
  }
  int rc = rt::attach_fd(do_unit, fd, "w+");
  ::close(fd);
  ::unlink(buf.data());
  if (rc != rt::io_ok) {
    print_line(" ...ERROR..CANNOT OPEN THE DO LOOP SCRATCH FILE");
    return false;
  }
  scratch_ours = true;
  IOCOM.L8 = do_unit;
  return true;
}

// Writes one logical line as records; returns the record count.
int write_line(std::string_view line) {
  int n = 0;
  std::size_t p = 0;
  do {
    std::string rec(line.substr(p, record_text));
    p += record_text;
    if (p < line.size()) {
      rec.resize(record_text, ' ');
      rec += '&';
    }
    rt::write_record(IOCOM.L8, rec);
    ++n;
  } while (p < line.size());
  return n;
}

std::string current_line() {
  int len = INPCOM.LENGTH > 0 ? INPCOM.LENGTH : 0;
  return std::string(VCOM.line, static_cast<std::size_t>(len));
}

std::string tail_words(const do_level& l) {
  return pad(l.words[0], 8) + pad(l.words[1], 8) + pad(l.words[2], 8);
}

std::string header_record(const do_level& l) {
  return std::string(" ") + l.symbol + ed::I(l.begin, 15) + "   " + (l.messages ? "T" : "F") + " " +
         tail_words(l);
}

std::string loop_record(int level, int count, const do_level& l) {
  return ed::I(level, 1) + ed::I(count, 5) + ed::I(l.begin, 10) + ed::I(l.end, 10) +
         ed::I(l.step, 10) + ed::I(saved_comlen, 10) + "   " + (l.messages ? "T" : "F") + " " +
         tail_words(l);
}

void begin_message(int level) {
  const do_level& l = levels[level - 1];
  if (l.messages)
    print_line(std::string(" EXECUTION BEGINNING FOR DO LOOP  ") + l.symbol + " =" +
               ed::I(INPCOM.LOOP[level - 1], 8));
}

void set_do_result(int level, std::int32_t index) {
  TEMCOM.at(res_do + level - 1) = static_cast<real>(index);
}

// Reads the rest of a DO line (from ISTART) into level l. Level 2 keeps the
// words of names that are not defined yet (value -31000).
bool parse_level(int level) {
  do_level& l = levels[level - 1];
  loop_spec spec;
  std::string_view text(VCOM.line, static_cast<std::size_t>(INPCOM.LENGTH > 0 ? INPCOM.LENGTH : 0));
  std::size_t from = SCNCOM.ISTART > 0 ? static_cast<std::size_t>(SCNCOM.ISTART - 1) : 0;
  if (!parse_loop_line(text.substr(std::min(from, text.size())), level == 2, spec)) return false;
  if (level == 2 && spec.symbol == levels[0].symbol) return false;
  if (!valid_loop(spec.begin, spec.end, spec.step)) return false;
  l.symbol = spec.symbol;
  l.begin = spec.begin;
  l.end = spec.end;
  l.step = spec.step;
  for (int i = 0; i < 3; ++i) l.words[i] = spec.words[i];
  l.messages = on(OCOM.OPUT);
  INPCOM.LOOP[level - 1] = l.begin;
  return true;
}

void finish_recording() {
  INPCOM.LKOD = 0;
  OCOM.OPROC = F_;
  OSCOM.OCC = saved_cc;
}

// A DO line that cannot start its loop: in batch runs the rest of the run
// is only scanned.
void statement_error(std::string_view message) {
  report_error(message, cmd_do * 1000 + 1);
  if (!on(OSCOM.OTALK)) OSCOM.OSCAN = T_;
}

void abandon(std::string_view message, bool statement) {
  finish_recording();
  levels[0].symbol = levels[1].symbol = ' ';
  INPCOM.LOOP[0] = INPCOM.LOOP[1] = no_index;
  restore_procedure_loop_word();
  if (statement) {
    statement_error(message);
  } else {
    report_error(message, cmd_do * 1000 + 1);
  }
}

// Reads on to the ENDO that closes the loop whose DO line failed, so that
// the run goes on after the loop. depth: open DO levels still to close.
void skip_to_endo(int depth) {
  const logical error = OCOM.ODONT;  // kept off while a procedure supplies the lines
  OCOM.ODONT = F_;
  INPCOM.LKOD = cmd_do;
  OCOM.OPROC = T_;
  while (depth > 0) {
    INPUT();
    if (on(OCOM.OEOF)) break;
    if (INPCOM.IKOD == cmd_do) ++depth;
    if (INPCOM.IKOD == cmd_endo) --depth;
  }
  INPCOM.LKOD = 0;
  OCOM.OPROC = F_;
  if (on(error)) OCOM.ODONT = T_;
}

// DO read from the main input: records the body, then starts the replay.
void record_loop() {
  saved_comlen = MACOM.IRECW;
  saved_cc = OSCOM.OCC;
  levels[0] = do_level{};
  levels[1] = do_level{};
  if (!parse_level(1)) {
    INPCOM.LOOP[0] = no_index;
    restore_procedure_loop_word();
    statement_error(" ...ERROR..SYNTAX ERROR IN DO STATEMENT");
    skip_to_endo(1);
    return;
  }
  if (!open_scratch()) {
    INPCOM.LOOP[0] = no_index;
    restore_procedure_loop_word();
    OCOM.ODONT = T_;
    skip_to_endo(1);
    return;
  }
  OSCOM.OCC = F_;
  INPCOM.LKOD = cmd_do;
  OCOM.OPROC = T_;
  int level = 1;
  int total = 0;
  int mark[2] = {0, 0};
  for (;;) {
    INPUT();
    if (on(OCOM.OEOF)) {
      abandon(" ...ERROR..NO ENDO COMMAND FOUND IN DO LOOP", false);
      return;
    }
    const int k = INPCOM.IKOD;
    const std::string line = current_line();
    if (k == cmd_do) {
      if (level == 2) {
        abandon(" ...ERROR..MORE THAN 2 NESTED DO LOOPS NOT PERMITTED", true);
        skip_to_endo(3);
        return;
      }
      total += write_line(line);
      if (!parse_level(2)) {
        abandon(" ...ERROR..SYNTAX ERROR IN DO STATEMENT", true);
        skip_to_endo(2);
        return;
      }
      rt::write_record(IOCOM.L8, header_record(levels[1]));
      ++total;
      mark[1] = total;
      level = 2;
      continue;
    }
    total += write_line(line);
    if (k != cmd_endo) continue;
    rt::write_record(IOCOM.L8, loop_record(level, total + 1 - mark[level - 1], levels[level - 1]));
    ++total;
    if (level == 2) {
      INPCOM.LOOP[1] = levels[1].begin;
      level = 1;
      continue;
    }
    break;
  }
  finish_recording();
  MACOM.IRECW = 80;
  INPCOM.LOOP[0] = levels[0].begin;
  INPCOM.LOOP[1] = no_index;
  begin_message(1);
  set_do_result(1, INPCOM.LOOP[0]);
  TEMCOM.at(res_do + 1) = not_computed_value();
  IOCOM.IN = IOCOM.L8;
  OCOM.OREADO = T_;
  rt::rewind(IOCOM.L8);
}

// An inner DO line read back during the replay: takes its header record.
void start_inner() {
  std::string rec;
  if (rt::read_record(IOCOM.L8, rec) != rt::io_ok) return;
  rec.resize(60, ' ');
  do_level& l = levels[1];
  l.symbol = rec[1];
  l.begin = static_cast<std::int32_t>(std::strtol(rec.substr(2, 15).c_str(), nullptr, 10));
  l.messages = rec[20] == 'T';
  for (int i = 0; i < 3; ++i) l.words[i] = std::string(trimmed(rec.substr(22 + 8 * i, 8)));
  if (l.words[0] != ":") {
    real v = 0;
    if (loop_value_of(l.words[0], v) && !checked_int(v, l.begin)) XXIT(0);
  }
  INPCOM.LOOP[1] = l.begin;
  begin_message(2);
  set_do_result(2, l.begin);
}

}  // namespace

// ---------------------------------------------------------------------------

void oldstyle_do() {
  if (replaying_recorded_loop()) {
    start_inner();
    return;
  }
  record_loop();
}

void ENDO_block() {
  if (!replaying_recorded_loop()) return;
  trace_if("DOEND");
  std::string rec;
  if (rt::read_record(IOCOM.L8, rec) != rt::io_ok) return;
  rec.resize(90, ' ');
  const int level = rec[0] == '2' ? 2 : 1;
  const int count = static_cast<int>(std::strtol(rec.substr(1, 5).c_str(), nullptr, 10));
  do_level& l = levels[level - 1];
  l.begin = static_cast<std::int32_t>(std::strtol(rec.substr(6, 10).c_str(), nullptr, 10));
  l.end = static_cast<std::int32_t>(std::strtol(rec.substr(16, 10).c_str(), nullptr, 10));
  l.step = static_cast<std::int32_t>(std::strtol(rec.substr(26, 10).c_str(), nullptr, 10));
  const std::int32_t comlen =
      static_cast<std::int32_t>(std::strtol(rec.substr(36, 10).c_str(), nullptr, 10));
  std::string words[3];
  for (int i = 0; i < 3; ++i) words[i] = std::string(trimmed(rec.substr(51 + 8 * i, 8)));
  if (level == 2) {
    for (int i = 1; i < 3; ++i) {
      if (words[i] == ":") continue;
      real v = 0;
      if (!loop_value_of(words[i], v)) {
        print_line(" ...ERROR..UNDEFINED DO LOOP VARIABLE - " + words[i]);
        XXIT(0);
      }
      if (!checked_int(v, i == 1 ? l.end : l.step)) XXIT(0);
    }
  }
  std::int32_t& index = INPCOM.LOOP[level - 1];
  if (!valid_loop(l.begin, l.end, l.step)) {
    print_line(" ...ERROR..BAD DO LOOP PARAMETERS" + ed::I(l.begin, 10) + ed::I(l.end, 10) +
               ed::I(l.step, 10));
    XXIT(0);
  }
  const bool status = on(OSCOM.OSTA) && (MACOM.MCMP == 2 || MACOM.MCMP == 4 || MACOM.MCMP == 19);
  if (status && index % 100 == 0) {
    std::string t = std::string(" DO") + l.symbol + "=" + ed::I(index, 5) + "$";
    t.resize(130, ' ');
    std::int32_t code = 1;
    MACDEP(code, t);
  }
  // The next index in 64 bits: a step past the 32-bit range ends the loop, and
  // the index is left at the range's end.
  const std::int64_t next = std::int64_t(index) + l.step;
  const bool more = l.step > 0 ? next <= l.end : next >= l.end;
  index = static_cast<std::int32_t>(std::clamp<std::int64_t>(next, -2147483647, 2147483647));
  if (more) {
    set_do_result(level, index);
    if (level == 1) {
      rt::rewind(IOCOM.L8);
    } else {
      for (int i = 0; i < count; ++i) rt::backspace(IOCOM.L8);
    }
    return;
  }
  if (l.messages)
    print_line(std::string(" EXECUTION FINISHED FOR DO LOOP  ") + l.symbol + "=" + ed::I(index, 8));
  if (status) {
    std::string t(130, ' ');
    std::int32_t code = 1;
    MACDEP(code, t);
  }
  if (level == 2) {
    index = l.begin;
    TEMCOM.at(res_do + 1) = not_computed_value();
    return;
  }
  if (comlen > 0) saved_comlen = comlen;
  leave_recorded_loop();
}

void leave_recorded_loop() {
  levels[0].symbol = levels[1].symbol = ' ';
  INPCOM.LOOP[0] = INPCOM.LOOP[1] = no_index;
  TEMCOM.at(res_do) = not_computed_value();
  TEMCOM.at(res_do + 1) = not_computed_value();
  if (IOCOM.IN == IOCOM.L8) IOCOM.IN = IOCOM.L5;
  OCOM.OREADO = F_;
  MACOM.IRECW = saved_comlen;
  restore_procedure_loop_word();
}

bool replaying_recorded_loop() { return IOCOM.IN == IOCOM.L8 && INPCOM.LOOP[0] != no_index; }

// Symbols of the DO levels being replayed (their indexes are INPCOM.LOOP).
int oldstyle_symbols(char* symbols) {
  if (!replaying_recorded_loop()) return 0;
  int n = TEMCOM.at(res_do + 1) != not_computed_value() ? 2 : 1;
  for (int i = 0; i < n; ++i) symbols[i] = levels[i].symbol;
  return n;
}

void clear_oldstyle_loops() {
  if (replaying_recorded_loop()) leave_recorded_loop();
  levels[0] = do_level{};
  levels[1] = do_level{};
}

}  // namespace vk
