// Procedures: PROCEDURE name ... PROCEND stores the lines as a CHARACTER
// variable; EXECUTE name runs them, up to 18 levels deep. Without SET OLDDO
// a DO ... ENDO loop is a temporary procedure named by its symbol, run at
// once as a looping level and deleted when it finishes. Inside a running
// procedure, "PROCEDURE <symbol>=begin,end,step" makes that level a loop.
//
// Text layout: each line takes (length / 8 + 1) words of 8 characters and is
// followed by the word " &      "; the closing PROCEND line comes last
// without that word. The variable's length is the word count, its columns
// eight times that.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "engine/core/constants.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/expr/expr_commands.hpp"
#include "engine/interp/controllers.hpp"
#include "engine/interp/do_parse.hpp"
#include "engine/interp/interpreter.hpp"
#include "engine/interp/loops.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/runtime/units.hpp"
#include "engine/runtime/work_folder.hpp"
#include "engine/session/lexical.hpp"
#include "engine/session/variables.hpp"

namespace vk {

namespace {

constexpr int max_levels = 18;
constexpr std::int32_t no_index = -32001;
const std::string line_end_word = " &      ";

// A line of a procedure text as INPUT read it (see line_reading): the words
// it takes in the text (its end word included) and what follows it, the
// level symbols it was read under, the line itself, and for each loop symbol
// in it its column and level.
struct translated_line {
  std::vector<word8> words;
  std::int64_t next = 0;
  bool last = false;  // no end word: the text ends with the line
  std::string symbols;
  std::string line;
  std::string pattern;  // the line with each replaced symbol as '\x01'
  std::vector<std::pair<std::size_t, int>> marks;
  line_reading reading;
  std::shared_ptr<const expr::kept_code> kept;  // a GENR line's code, once found
  // The round of kept turns (see kept_round) in which read_kept_line last
  // found every check of the line to hold, and the variable counts and
  // limit it found them under; 0: not checked in this round.
  std::uint64_t checked_round = 0;
  std::int32_t checked_nvars = 0, checked_ndl = 0, checked_maxvar = 0;
};

struct proc_level {
  std::string name;          // variable holding the text
  std::string padded_name;   // the name as the variable table holds it
  std::int64_t pos = 0;      // next word (0-based) of the text
  std::int64_t restart = 0;  // first word of a looping level's body
  bool exhausted = false;
  bool temporary = false;  // delete the variable when the level ends
  int slot = 0;            // variable slot where the text was found last
  char symbol = ' ';
  std::int32_t begin = 0, end = 0, step = 1, index = no_index;
  std::int32_t saved_ibeg = 0, saved_iend = 0;
  // Lines read so far, by the text position where each starts.
  std::vector<std::int32_t> translation_at;
  std::vector<translated_line> translations;
};
// file_procedure: name given to EXECUTE that opened a file. loop_word_ours:
// while a procedure level loops, the first DO state word holds its index, so
// that the command loop's Stop poll ends it as it ends a recorded loop.
struct procedure_state {
  proc_level levels[max_levels + 1];
  int level = 0;
  int invalid_exec_count = 0;
  bool file_pending = false;
  std::string file_procedure;
  bool loop_word_ours = false;
  // The record of the last DOSUB; not valid after a failed or ambiguous one.
  substituted_line substituted;
  bool substituted_valid = false;
  std::string next_line;  // the line being read from a procedure text
  // The last line EXECS_next_line assembled: its level (0: none), where it
  // starts and ends in the text, and whether the text ended with it.
  int read_level = 0;
  std::int64_t read_from = 0, read_to = 0;
  bool read_last = false;
  // Where the indexes of the line read_kept_line gave go, and their values.
  std::vector<std::size_t> kept_at;
  std::vector<std::int32_t> kept_values;
  // A round is a run of consecutive kept turns of the command loop: within
  // one, only GENR lines run from their kept code and the ENDO of a level
  // that goes on looping. Such turns store into data variables that exist
  // already and move the level's position and index, nothing else: no
  // procedure text, reading switch, level symbol or variable name changes,
  // so what read_kept_line found for a line earlier in the round still
  // holds. Anything else starts a new round.
  std::uint64_t kept_round = 1;
};
run_record<procedure_state> proc_run;
auto& levels = proc_run.levels;
int& level = proc_run.level;
int& invalid_exec_count = proc_run.invalid_exec_count;
bool& file_pending = proc_run.file_pending;
std::string& file_procedure = proc_run.file_procedure;

std::string upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

std::string current_line() {
  int len = INPCOM.LENGTH > 0 ? INPCOM.LENGTH : 0;
  return std::string(VCOM.line, static_cast<std::size_t>(len));
}

// First word after the keyword (from ISTART), as typed.
std::string first_word_after_keyword() {
  std::string line = current_line();
  std::size_t p = SCNCOM.ISTART > 0 ? static_cast<std::size_t>(SCNCOM.ISTART - 1) : 0;
  while (p < line.size() && line[p] == ' ') ++p;
  std::size_t q = p;
  while (q < line.size() && line[q] != ' ' && line[q] != ',' && line[q] != '/' && line[q] != ';')
    ++q;
  return line.substr(p, q - p);
}

bool text_at_slot(int k, std::int64_t& start, std::int64_t& words) {
  if (k <= 0) return false;
  std::int32_t ref = k;
  std::int64_t f, n;
  int t;
  INFO(ref, start, f, t, words, n);
  return t == vt_char && f == 1;
}

bool text_of_variable(const std::string& name, std::int64_t& start, std::int64_t& words) {
  return text_at_slot(NAMLOC(name), start, words);
}

// The text of a running level: the slot found for its name before is taken
// again while it still holds that name (a replayed loop reads a line of it
// per command, so the name search is not repeated for each).
bool level_text(proc_level& p, std::int64_t& start, std::int64_t& words) {
  const int k = p.slot;
  if (k > 0 && k <= DATCOM.NVARS) {
    if (p.padded_name.empty()) {
      p.padded_name = p.name.substr(0, name_len);
      p.padded_name.resize(name_len, ' ');
    }
    if (std::memcmp(VNAME(k), p.padded_name.data(), name_len) == 0)
      return text_at_slot(k, start, words);
  }
  p.slot = NAMLOC(p.name);
  return text_at_slot(p.slot, start, words);
}

void delete_variable(const std::string& name) {
  int k = NAMLOC(name);
  if (k <= 0) return;
  set_text(VNAME(k), name_len, "");
  ++DATCOM.NDL;
}

// Stores the lines as the CHARACTER variable name. False when there is no room.
bool store_procedure(const std::string& name, const std::vector<std::string>& lines) {
  std::vector<std::string> words;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    std::size_t n = l.size() / 8 + 1;
    for (std::size_t w = 0; w < n; ++w) {
      std::string part = w * 8 < l.size() ? l.substr(w * 8, 8) : "";
      part.resize(8, ' ');
      words.push_back(part);
    }
    if (i + 1 < lines.size()) words.push_back(line_end_word);
  }
  std::int32_t ref = 0;
  const auto n = static_cast<std::int64_t>(words.size());
  NEWVAR(name, 1, vt_char, n, 8 * n, ref);
  if (ref <= 0 || on(OCOM.ODONT)) return false;
  std::int64_t start, f, len, cols;
  int t;
  INFO(ref, start, f, t, len, cols);
  for (std::int64_t i = 0; i < n; ++i)
    wk_set_text(start + 4 + i, words[static_cast<std::size_t>(i)]);
  return true;
}

bool line_is_do();
std::string first_word_after_keyword();

// A PROCEDURE line that opens a definition closed by its own PROCEND (a
// named procedure or a DO loop), not the loop line of a running procedure.
bool opens_definition() {
  std::string w = first_word_after_keyword();
  return line_is_do() || w.empty() || !loop_symbol(w[0]);
}

// Reads lines through INPUT up to the PROCEND that closes the definition.
// The PROCEND line is kept last. False at the end of input.
bool record_body(std::vector<std::string>& lines) {
  int depth = 1;
  // An error just reported must not end the running procedure that supplies
  // the lines; the flag is put back afterwards.
  const logical error = OCOM.ODONT;
  OCOM.ODONT = F_;
  INPCOM.LKOD = cmd_do;
  OCOM.OPROC = T_;
  bool ok = true;
  for (;;) {
    INPUT();
    if (on(OCOM.OEOF)) {
      ok = false;
      break;
    }
    if (INPCOM.IKOD == cmd_procedur && opens_definition()) ++depth;
    if (INPCOM.IKOD == cmd_procend) --depth;
    lines.push_back(current_line());
    if (depth == 0) break;
  }
  INPCOM.LKOD = 0;
  OCOM.OPROC = F_;
  if (on(error)) OCOM.ODONT = T_;
  return ok;
}

bool& loop_word_ours = proc_run.loop_word_ours;

void new_kept_round() { ++proc_run.kept_round; }

void mark_loop_word() {
  for (int j = level; j >= 1; --j) {
    if (levels[j].index != no_index) {
      INPCOM.LOOP[0] = levels[j].index;
      loop_word_ours = true;
      return;
    }
  }
  if (loop_word_ours) INPCOM.LOOP[0] = no_index;
  loop_word_ours = false;
}

void set_level_result(int j, real v) {
  if (j >= 1 && j <= max_levels) TEMCOM.at(res_do + j - 1) = v;
}

void drop_level() {
  new_kept_round();
  proc_level& p = levels[level];
  set_level_result(level, not_computed_value());
  if (p.temporary) delete_variable(p.name);
  if (level == 1) {
    DATCOM.IBEG = p.saved_ibeg;
    DATCOM.IEND = p.saved_iend;
  }
  p = proc_level{};
  --level;
  mark_loop_word();
}

// Every level ends without its end-of-level work: used when the run state
// under the levels is gone (RESET, Stop, a procedure text deleted).
void forget_levels() {
  new_kept_round();
  for (; level > 0; --level) {
    set_level_result(level, not_computed_value());
    levels[level] = proc_level{};
  }
  mark_loop_word();
}

bool open_level(const std::string& name, bool temporary) {
  if (level + 1 > max_levels) {
    print_line(" ...ERROR..MORE THAN 18 PROC LEVELS");
    XXIT(3);
  }
  new_kept_round();
  ++level;
  proc_level& p = levels[level];
  p = proc_level{};
  p.name = name;
  p.temporary = temporary;
  if (level == 1) {
    p.saved_ibeg = DATCOM.IBEG;
    p.saved_iend = DATCOM.IEND;
  }
  return true;
}

// Path of the procedure file for name, or empty: name or name.PRC in the
// procedure folder (FILE PROCPATH), then in the current folder; the case of
// the file name does not matter.
std::string procedure_file_for(const std::string& name) {
  namespace fs = std::filesystem;
  std::string dir(trimmed(std::string_view(VTECOM.VPROC, 64)));
  const std::string want = upper(name), want_prc = want + ".PRC";
  std::error_code ec;
  for (const std::string& given : {dir, std::string(".")}) {
    const std::string d = rt::in_work_folder(given);
    if (d.empty() || !fs::is_directory(d, ec)) continue;
    std::string plain, prc;
    for (const auto& e : fs::directory_iterator(d, ec)) {
      if (!e.is_regular_file(ec)) continue;
      std::string f = upper(e.path().filename().string());
      if (f == want && plain.empty()) plain = e.path().string();
      if (f == want_prc && prc.empty()) prc = e.path().string();
    }
    if (!plain.empty()) return plain;
    if (!prc.empty()) return prc;
  }
  return {};
}

void make_current_level_loop(const loop_spec& spec) {
  new_kept_round();
  proc_level& p = levels[level];
  p.symbol = spec.symbol;
  p.begin = spec.begin;
  p.end = spec.end;
  p.step = spec.step;
  p.index = spec.begin;
  p.restart = p.pos;
  set_level_result(level, spec.begin);
  mark_loop_word();
}

// The line read starts with the DO keyword (not PROCEDURE).
bool line_is_do() {
  std::string line = upper(current_line());
  std::size_t p = line.find_first_not_of(' ');
  return p != std::string::npos && line.compare(p, 2, "DO") == 0 &&
         (p + 2 >= line.size() || NAMCHK(line[p + 2]) < 0);
}

// A loop line that cannot start its loop: in batch runs the rest of the run
// is only scanned.
void syntax_error() {
  report_error(" ...ERROR..SYNTAX ERROR IN DO STATEMENT", cmd_do * 1000 + 1);
  if (!on(OSCOM.OTALK)) OSCOM.OSCAN = T_;
}

}  // namespace

int loop::procedure_level() { return level; }

void turn_not_kept() { new_kept_round(); }

std::uint64_t kept_round() { return proc_run.kept_round; }

void restore_procedure_loop_word() { mark_loop_word(); }

bool procedure_file_pending() { return file_pending; }

void loop::forget_loops() {
  clear_oldstyle_loops();
  forget_levels();
  for (auto& l : INPCOM.LOOP) l = no_index;
  loop_word_ours = false;
}

void clear_loops() {
  forget_loops();
  file_pending = false;
  invalid_exec_count = 0;
}

void leave_loop_on_endif(bool replaying) {
  if (replaying) {
    leave_recorded_loop();
  } else if (level > 0) {
    drop_level();  // a loop without SET OLDDO is a procedure level
  }
}

namespace {

void do_command() {
  if (INPCOM.IKOD == cmd_do) {
    oldstyle_do();
    return;
  }
  // PROCEDUR: a named procedure, a temporary (looping) procedure from DO, or
  // a loop line of a running procedure.
  std::string word = first_word_after_keyword();
  const bool symbol = !word.empty() && loop_symbol(word[0]);
  std::string_view rest(VCOM.line, static_cast<std::size_t>(INPCOM.LENGTH > 0 ? INPCOM.LENGTH : 0));
  rest =
      rest.substr(std::min<std::size_t>(rest.size(), static_cast<std::size_t>(SCNCOM.ISTART - 1)));
  if (symbol && level > 0 && !levels[level].temporary && levels[level].index == no_index &&
      !line_is_do()) {
    loop_spec spec;
    if (!parse_loop_line(rest, false, spec)) {
      if (!spec.has_equals) {
        print_line(" ...ERROR..DO STATEMENT IS MISSING = SIGN");
      } else {
        syntax_error();
      }
      return;
    }
    if (!valid_loop(spec.begin, spec.end, spec.step)) {
      syntax_error();
      return;
    }
    make_current_level_loop(spec);
    return;
  }
  if (!symbol && line_is_do()) {
    // DO takes a loop symbol, never a name (DO K=1,5): a syntax error, as
    // under SET OLDDO, and the body up to its ENDO is passed over.
    syntax_error();
    std::vector<std::string> skipped;
    record_body(skipped);
    return;
  }
  if (word.empty()) {
    report_error(" ...ERROR..PROCEDURE NAME MISSING", cmd_procedur * 1000 + 1);
    return;
  }
  loop_spec spec;
  if (symbol) {
    if (!parse_loop_line(rest, false, spec) || !valid_loop(spec.begin, spec.end, spec.step)) {
      syntax_error();
      std::vector<std::string> skipped;
      record_body(skipped);
      return;
    }
    for (int j = 1; j <= level; ++j) {
      if (levels[j].symbol == spec.symbol) {
        syntax_error();
        std::vector<std::string> skipped;
        record_body(skipped);
        return;
      }
    }
    word = std::string(1, spec.symbol);
  } else if (NAMCHK(word[0]) != 1) {
    report_error(" ...ERROR..ILLEGAL VARIABLE NAME:" + word, cmd_procedur * 1000 + 2);
    return;
  }
  std::string name = upper(word.substr(0, name_len));
  std::vector<std::string> lines;
  if (!record_body(lines)) {
    report_error(symbol ? " ...ERROR..NO ENDO COMMAND FOUND IN DO LOOP"
                        : " ...ERROR..NO PROCEND COMMAND FOUND IN PROCEDURE",
                 cmd_procedur * 1000 + 3);
    return;
  }
  if (!store_procedure(name, lines)) return;
  if (!symbol) return;
  open_level(name, true);
  make_current_level_loop(spec);
}

}  // namespace

void DO_block() {
  trace_if("DO");
  do_command();
  // SET CONTINUE: a failing DO or PROCEDURE does not end the run.
  if (on(OSCOM.OCONT)) OCOM.ODONT = F_;
}

namespace {

// The symbols of the levels 1 to level (blank for a level without a loop).
void level_symbols(std::string& out) {
  out.clear();
  for (int j = 1; j <= level; ++j) out += levels[j].symbol;
}

// Puts text into the command line, blanking what the previous line left
// (at least the first 1024 columns).
void put_command_line(std::string_view text) {
  const int old = INPCOM.LENGTH > 0 ? INPCOM.LENGTH : 0;
  const std::size_t clear =
      std::min<std::size_t>(std::max<std::size_t>(static_cast<std::size_t>(old), 1024), linmax);
  std::copy(text.begin(), text.end(), VCOM.line);
  if (text.size() < clear) std::fill(VCOM.line + text.size(), VCOM.line + clear, ' ');
  INPCOM.LENGTH = static_cast<std::int32_t>(text.size());
}

// The line at the level's position read before under these settings, with
// its words unchanged in the text; nullptr otherwise.
translated_line* translation_for(proc_level& p, std::int64_t start, std::int64_t words,
                                 std::uint32_t settings) {
  if (p.pos < 0 || p.pos >= static_cast<std::int64_t>(p.translation_at.size())) return nullptr;
  const std::int32_t k = p.translation_at[static_cast<std::size_t>(p.pos)];
  if (k < 0) return nullptr;
  translated_line& t = p.translations[static_cast<std::size_t>(k)];
  const line_reading& r = t.reading;
  if (r.settings != settings || r.first_col >= MACOM.IRECW) return nullptr;
  if (p.pos + static_cast<std::int64_t>(t.words.size()) > words) return nullptr;
  for (std::size_t i = 0; i < t.words.size(); ++i)
    if (wk_text(start + 4 + p.pos + static_cast<std::int64_t>(i)) != t.words[i]) return nullptr;
  // The symbols of the levels now, as level_symbols writes them.
  if (t.symbols.size() != static_cast<std::size_t>(level)) return nullptr;
  for (int j = 1; j <= level; ++j)
    if (t.symbols[static_cast<std::size_t>(j - 1)] != levels[j].symbol) return nullptr;
  return &t;
}

// The loop symbols of a translated line replaced by the indexes of their
// levels, as DOSUB replaces them. False when the line grows too long (the
// line is then read the ordinary way, which reports it).
bool replay_substitution(const translated_line& t) {
  substituted_line& record = proc_run.substituted;
  std::string& out = record.text;
  out.clear();
  record.indexes.clear();
  std::size_t from = 0;
  for (const auto& [col, j] : t.marks) {
    out.append(t.line, from, col - from);
    const std::size_t at = out.size();
    const std::int32_t index = levels[j].index;
    if (index != no_index) {
      char digits[16];
      const auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
      out.append(digits, end);
    }
    record.indexes.push_back({at, out.size() - at, index});
    from = col + 1;
  }
  out.append(t.line, from, t.line.size() - from);
  if (static_cast<int>(out.size()) > MACOM.LINMAX) {
    proc_run.substituted_valid = false;
    return false;
  }
  record.pattern.assign(t.pattern);
  proc_run.substituted_valid = true;
  return true;
}

}  // namespace

bool EXECS_next_line(std::uint32_t settings, const line_reading** replayed) {
  proc_run.read_level = 0;
  if (level == 0 || IOCOM.IN == IOCOM.L8) return false;
  if (loop_word_ours && INPCOM.LOOP[0] == no_index) {
    // The command loop ended the loop (Stop): every level ends.
    loop_word_ours = false;
    while (level > 0) drop_level();
    return false;
  }
  if (on(OCOM.ODONT)) {
    while (level > 0) drop_level();
    return false;
  }
  proc_level& p = levels[level];
  if (p.exhausted) return false;
  std::int64_t start, words;
  if (!level_text(p, start, words)) {
    // The text is gone (deleted by the procedure itself): every level ends;
    // the sample it left stays.
    forget_levels();
    return false;
  }
  if (replayed != nullptr) {
    *replayed = nullptr;
    if (const translated_line* t = translation_for(p, start, words, settings)) {
      const bool substitute = t->symbols.find_first_not_of(' ') != std::string::npos;
      if (!substitute || replay_substitution(*t)) {
        put_command_line(substitute ? std::string_view(proc_run.substituted.text)
                                    : std::string_view(t->line));
        p.pos = t->next;
        p.exhausted = t->last;
        *replayed = &t->reading;
        return true;
      }
    }
  }
  proc_run.read_from = p.pos;
  std::string& line = proc_run.next_line;
  line.clear();
  bool marker = false;
  while (p.pos < words) {
    const word8 w = wk_text(start + 4 + p.pos);
    ++p.pos;
    const std::string_view text = text_of(w);
    if (text == line_end_word) {
      marker = true;
      break;
    }
    line += text;
  }
  if (!marker) p.exhausted = true;
  std::size_t last = line.find_last_not_of(' ');
  line.resize(last == std::string::npos ? 0 : last + 1);
  if (static_cast<int>(line.size()) > linmax) line.resize(linmax);
  put_command_line(line);
  if (line.find('[') != std::string::npos) OCOM.OSBRAK = T_;
  proc_run.read_level = level;
  proc_run.read_to = p.pos;
  proc_run.read_last = p.exhausted;
  return true;
}

namespace {
// The characters std::to_chars writes for v.
std::size_t index_digits(std::int32_t v) {
  std::uint32_t u = v < 0 ? 0u - static_cast<std::uint32_t>(v) : static_cast<std::uint32_t>(v);
  std::size_t n = v < 0 ? 2 : 1;
  while (u >= 10) {
    u /= 10;
    ++n;
  }
  return n;
}
}  // namespace

int read_kept_line(bool after_kept, const expr::kept_code** code,
                   const std::vector<std::int32_t>** values) {
  // What EXECS_next_line and INPUT check before they take a line from its
  // earlier reading.
  if (level == 0 || IOCOM.IN == IOCOM.L8) return 0;
  if ((loop_word_ours && INPCOM.LOOP[0] == no_index) || on(OCOM.ODONT)) return 0;
  proc_level& p = levels[level];
  if (p.exhausted) return 0;
  std::uint32_t settings = 0;
  if (!plain_reading(settings)) return 0;
  // A line found to hold earlier in this round of kept turns holds still
  // (see kept_round) while the variable counts are as they were; in window
  // mode the front end answers between turns, so it is checked again.
  translated_line* t = nullptr;
  bool checked = false;
  if (p.pos >= 0 && p.pos < static_cast<std::int64_t>(p.translation_at.size()) &&
      !window_mode(MACOM.MOS)) {
    const std::int32_t k = p.translation_at[static_cast<std::size_t>(p.pos)];
    if (k >= 0) {
      translated_line& c = p.translations[static_cast<std::size_t>(k)];
      checked = c.checked_round == proc_run.kept_round && c.reading.settings == settings &&
                c.checked_nvars == DATCOM.NVARS && c.checked_ndl == DATCOM.NDL &&
                c.checked_maxvar == DATCOM.MAXVAR;
      if (checked) t = &c;
    }
  }
  if (t == nullptr) {
    std::int64_t start, words;
    if (!level_text(p, start, words)) return 0;
    t = translation_for(p, start, words, settings);
    if (t == nullptr) return 0;
  }
  const int command = t->reading.command;
  if (command != cmd_genr && command != cmd_procend) return 0;
  // The line with its symbols replaced, as replay_substitution makes it:
  // its length with the digits of each index.
  std::vector<std::int32_t>& index = proc_run.kept_values;
  const std::size_t marks = t->marks.size();
  index.resize(marks);
  std::size_t length = t->line.size();
  for (std::size_t i = 0; i < marks; ++i) {
    const std::int32_t v = levels[t->marks[i].second].index;
    if (v == no_index) return 0;
    index[i] = v;
    length += index_digits(v) - 1;
  }
  if (static_cast<int>(length) > MACOM.LINMAX || length > linmax) return 0;
  bool keeps = true;  // what is found below holds for the rest of the round
  if (command == cmd_genr) {
    const std::size_t pos = static_cast<std::size_t>(std::max(t->reading.istart, 1) - 1);
    if (checked) {
      // What kept_generation_ready checks that differs from pass to pass:
      // a negative index is compiled afresh (it reads as a sign).
      for (const std::int32_t v : index)
        if (v < 0) return 0;
    } else {
      std::vector<std::size_t>& at = proc_run.kept_at;
      at.clear();
      std::size_t shift = 0;
      for (std::size_t i = 0; i < marks; ++i) {
        const std::size_t col = t->marks[i].first;
        at.push_back(col + shift);
        shift += index_digits(index[i]) - 1;
        // An index lies ahead of the statement's start on every pass only
        // when its mark does (its column moves with the digits before it).
        if (col < pos) keeps = false;
      }
      if (!kept_generation_ready(t->kept, t->pattern, pos, at, index)) return 0;
    }
  }
  if (!checked) {
    t->checked_round = keeps ? proc_run.kept_round : 0;
    t->checked_nvars = DATCOM.NVARS;
    t->checked_ndl = DATCOM.NDL;
    t->checked_maxvar = DATCOM.MAXVAR;
  }
  // Taken: the line into the command line. After such a line the buffer is
  // blank from its length on, and only what it covered needs blanking.
  proc_run.read_level = 0;
  const int old = INPCOM.LENGTH > 0 ? INPCOM.LENGTH : 0;
  char* out = VCOM.line;
  std::size_t from = 0;
  for (std::size_t i = 0; i < marks; ++i) {
    const std::size_t col = t->marks[i].first;
    out = std::copy(t->line.data() + from, t->line.data() + col, out);
    out = std::to_chars(out, VCOM.line + linmax, index[i]).ptr;
    from = col + 1;
  }
  out = std::copy(t->line.data() + from, t->line.data() + t->line.size(), out);
  const std::size_t clear =
      after_kept ? static_cast<std::size_t>(old)
                 : std::min<std::size_t>(std::max<std::size_t>(static_cast<std::size_t>(old), 1024),
                                         linmax);
  if (length < clear) std::fill(VCOM.line + length, VCOM.line + clear, ' ');
  INPCOM.LENGTH = static_cast<std::int32_t>(length);
  // The record of the last substitution no longer describes the line.
  proc_run.substituted_valid = false;
  p.pos = t->next;
  p.exhausted = t->last;
  take_line_reading(t->reading);
  *code = command == cmd_genr ? t->kept.get() : nullptr;
  *values = &index;
  return command;
}

void keep_line_reading(const line_reading& reading) {
  if (proc_run.read_level == 0 || proc_run.read_level != level) return;
  new_kept_round();
  proc_level& p = levels[level];
  const std::string& line = proc_run.next_line;
  if (line.find_first_of("[\x01") != std::string::npos) return;
  std::int64_t start, words;
  if (!level_text(p, start, words) || proc_run.read_to > words) return;
  translated_line t;
  for (std::int64_t w = proc_run.read_from; w < proc_run.read_to; ++w)
    t.words.push_back(wk_text(start + 4 + w));
  t.next = proc_run.read_to;
  t.last = proc_run.read_last;
  level_symbols(t.symbols);
  t.line = line;
  t.pattern = line;
  // The symbols DOSUB replaces: every column but the first, the innermost
  // level taking a symbol two levels share.
  signed char level_of[256];
  std::fill(std::begin(level_of), std::end(level_of), static_cast<signed char>(-1));
  for (int j = 1; j <= level; ++j)
    if (levels[j].symbol != ' ')
      level_of[static_cast<unsigned char>(levels[j].symbol)] = static_cast<signed char>(j);
  for (std::size_t c = 1; c < line.size(); ++c) {
    const int j = level_of[static_cast<unsigned char>(line[c])];
    if (j < 0) continue;
    t.marks.push_back({c, j});
    t.pattern[c] = '\x01';
  }
  t.reading = reading;
  const auto from = static_cast<std::size_t>(proc_run.read_from);
  if (p.translation_at.size() <= from) p.translation_at.resize(from + 1, -1);
  std::int32_t& k = p.translation_at[from];
  if (k >= 0) {
    p.translations[static_cast<std::size_t>(k)] = std::move(t);
  } else {
    k = static_cast<std::int32_t>(p.translations.size());
    p.translations.push_back(std::move(t));
  }
  proc_run.read_level = 0;
}

void PROCEND_block() {
  trace_if("DOEND");
  if (level == 0) return;
  proc_level& p = levels[level];
  if (p.index != no_index) {
    // The next index in 64 bits: a step past the 32-bit range ends the loop,
    // and the index is left at the range's end.
    const std::int64_t next = std::int64_t(p.index) + p.step;
    const bool more = p.step > 0 ? next <= p.end : next >= p.end;
    p.index = static_cast<std::int32_t>(std::clamp<std::int64_t>(next, -2147483647, 2147483647));
    if (more) {
      set_level_result(level, p.index);
      p.pos = p.restart;
      p.exhausted = false;
      mark_loop_word();
      return;
    }
  }
  drop_level();
}

void loop::EXECUTE_block() {
  trace_if("EXECS");
  std::string word = first_word_after_keyword();
  std::string name = upper(word.substr(0, name_len));
  std::int64_t start, words;
  if (!name.empty() && text_of_variable(name, start, words)) {
    open_level(name, false);
    return;
  }
  if (!word.empty() && NAMCHK(word[0]) >= 0) {
    std::string file = procedure_file_for(word);
    if (!file.empty()) {
      if (level >= 1) {
        print_lines({" ...ERROR..YOU NEED TO PRELOAD THE " + name + " PROC WITH THE COMMAND:",
                     "    FILE PROC " + file});
        XXIT(0);
      }
      if (on(OSCOM.ODMMP))
        print_line(" " + file + (VTECOM.VPROC[0] != ' ' ? " NOBLANK" : " BLANK"));
      if (rt::open(IOCOM.L82, file, {rt::file_status::old_file}) != rt::io_ok) {
        report_error(" ...ERROR..CANNOT OPEN PROCEDURE FILE " + file, cmd_execute * 1000 + 2);
        return;
      }
      IOCOM.IN = IOCOM.L82;
      IOCOM.INDATA = IOCOM.L82;
      file_pending = true;
      file_procedure = name;
      return;
    }
  }
  std::string line = current_line();
  line.resize(72, ' ');
  report_error(" ...ERROR.." + name + " IS INVALID VARIABLE FOR EXEC " + line,
               cmd_execute * 1000 + 1);
  if (++invalid_exec_count >= 6) XXIT(0);
}

bool procedure_file_finished() {
  if (!file_pending) return false;
  file_pending = false;
  std::int64_t start, words;
  if (!text_of_variable(file_procedure, start, words)) return false;
  return open_level(file_procedure, false);
}

bool loop_substitution_wanted() {
  if (IOCOM.IN == IOCOM.L8) return INPCOM.LOOP[0] != no_index;
  for (int j = 1; j <= level; ++j)
    if (levels[j].symbol != ' ') return true;
  return false;
}

std::string DOTRAN(int k) {
  if (level > 0 && IOCOM.IN != IOCOM.L8) {
    if (k < 1 || k > level) return "";
    return index_text(levels[k].index);
  }
  if (k < 1 || k > 2) return "";
  return index_text(INPCOM.LOOP[k - 1]);
}

void DOSUB() {
  // Symbols of the levels, innermost last; an index is written only where
  // its symbol occurs.
  char symbols[max_levels];
  std::int32_t indexes[max_levels];
  const bool oldstyle = IOCOM.IN == IOCOM.L8;
  int n = 0;
  if (oldstyle) {
    n = oldstyle_symbols(symbols);
  } else {
    for (int j = 1; j <= level; ++j) {
      symbols[n] = levels[j].symbol;
      indexes[n] = levels[j].index;
      ++n;
    }
  }
  if (n == 0) return;
  // The index of level i, written as index_text writes it (nothing for no
  // index) straight into the output.
  auto index_of = [&](int i) { return oldstyle ? INPCOM.LOOP[i] : indexes[i]; };
  auto append_index = [](std::string& to, std::int32_t index) {
    if (index == no_index) return;
    char digits[16];
    const auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
    to.append(digits, end);
  };
  const int len = INPCOM.LENGTH > 0 ? INPCOM.LENGTH : 0;
  const std::string_view line(VCOM.line, static_cast<std::size_t>(len));
  // Level of each symbol character (the innermost level when two share one).
  signed char level_of[256];
  std::fill(std::begin(level_of), std::end(level_of), static_cast<signed char>(-1));
  for (int i = 0; i < n; ++i)
    if (symbols[i] != ' ')
      level_of[static_cast<unsigned char>(symbols[i])] = static_cast<signed char>(i);
  // The record of this substitution is built beside the line itself; the
  // output goes into its text.
  substituted_line& record = proc_run.substituted;
  proc_run.substituted_valid = false;
  std::string& out = record.text;
  std::string& pattern = record.pattern;
  out.clear();
  pattern.assign(line);
  record.indexes.clear();
  int counts[max_levels] = {};
  // The first character is never replaced; the others are copied in runs
  // up to the next symbol.
  std::size_t from = 0;
  for (std::size_t c = 1; c < line.size(); ++c) {
    const int hit = level_of[static_cast<unsigned char>(line[c])];
    if (hit < 0) continue;
    out.append(line, from, c - from);
    const std::size_t at = out.size();
    append_index(out, index_of(hit));
    record.indexes.push_back({at, out.size() - at, index_of(hit)});
    pattern[c] = '\x01';
    ++counts[hit];
    from = c + 1;
  }
  out.append(line, from, line.size() - from);
  if (on(OSCOM.ODMMP)) {
    std::string shown(" ");
    shown += line;
    print_line(shown);
    std::string stuff = "DOSUB STUFF";
    for (int i = 0; i < n; ++i) stuff += std::string(" ") + symbols[i] + ed::I(counts[i], 5);
    print_line(stuff);
  }
  if (static_cast<int>(out.size()) > MACOM.LINMAX) {
    print_line(" ...ERROR..STATEMENT TOO LONG AFTER DO SUBSTITUTION");
    if (!on(OSCOM.OTALK)) OSCOM.OSCAN = T_;
    OCOM.ODONT = T_;
    return;
  }
  // A line that holds the mark character itself cannot be told apart.
  proc_run.substituted_valid = line.find('\x01') == std::string_view::npos;
  if (!record.indexes.empty()) {  // without a replacement the line stands as it is
    std::fill(VCOM.line, VCOM.line + std::max<std::size_t>(line.size(), out.size()), ' ');
    std::copy(out.begin(), out.end(), VCOM.line);
  }
  INPCOM.LENGTH = static_cast<std::int32_t>(out.size());
}

const substituted_line* loop::current_substitution() {
  if (!proc_run.substituted_valid) return nullptr;
  const substituted_line& r = proc_run.substituted;
  const std::string_view now(VCOM.line,
                             static_cast<std::size_t>(INPCOM.LENGTH > 0 ? INPCOM.LENGTH : 0));
  return now == r.text ? &r : nullptr;
}

}  // namespace vk
