// INPUT: the next logical command line. Reads physical lines, joins '&'
// continuations, substitutes [name] texts, handles the lines that are
// complete in themselves (comments, colon lines, system lines, MENU, GOTO,
// TITLE, FORMAT, TIMEFMT, AXISFMT, NAMEFMT, character definitions), echoes
// the line and looks its keyword up.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/core/run_record.hpp"
#include "engine/interp/controllers.hpp"
#include "engine/interp/interpreter.hpp"
#include "engine/interp/loops.hpp"
#include "engine/interp/mail_form_reader.hpp"
#include "engine/output/macdep.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/output/syscmd.hpp"
#include "engine/output/utilities.hpp"
#include "engine/runtime/units.hpp"
#include "engine/session/command_lines.hpp"
#include "engine/session/lexical.hpp"
#include "engine/session/record_reader.hpp"
#include "engine/session/variables.hpp"

namespace vk {

namespace {

// banner_flag: the flag that '=' clears (the line was not composed by the
// front end).
// keywords: the last keyword lookups (the keyword, SET LONG when looked up,
// the command found), since a loop's lines repeat the same few keywords.
struct keyword_lookup {
  word8 word{};
  bool long_names = false;
  std::int32_t command = -1;  // -1: unused
};
struct input_state {
  bool banner_flag = true;
  bool prev_banner_flag = true;
  word8 goto_label = make_word("");
  std::array<keyword_lookup, 4> keywords;
  std::size_t next_keyword = 0;
};
run_record<input_state> input_run;

int looked_up_command(const word8& word) {
  const bool long_names = on(OSCOM.OLONG);
  for (const keyword_lookup& k : input_run.keywords)
    if (k.command >= 0 && k.long_names == long_names && k.word == word) return k.command;
  keyword_lookup& k = input_run.keywords[input_run.next_keyword];
  input_run.next_keyword = (input_run.next_keyword + 1) % input_run.keywords.size();
  k = {word, long_names, command_lookup(text_of(word))};
  return k.command;
}
bool& banner_flag = input_run.banner_flag;
bool& prev_banner_flag = input_run.prev_banner_flag;
word8& goto_label = input_run.goto_label;

bool menu_flagged(int k) {
  switch (find_command(k)->star) {
    case menu_star::always:
      return true;
    case menu_star::demo:
      return on(OCOM.ODEMO);
    case menu_star::novars:
      return DATCOM.NVARS == 0;
    case menu_star::notest:
      return ADDCOM.KTEST <= 0;
    case menu_star::nosample:
      return DATCOM.IEND < 0;
    case menu_star::none:
      break;
  }
  return false;
}

void write_menu() {
  static constexpr std::array<int, n_menu_entries> order = menu_order();
  std::vector<std::string> lines{"", "", " "};
  std::string row;
  for (std::size_t i = 0; i < order.size(); ++i) {
    int k = order[i];
    row += "  ";
    row += menu_flagged(k) ? '*' : ' ';
    row += ed::A(command_words[k - 1], 8);
    if ((i + 1) % 6 == 0 || i + 1 == order.size()) {
      lines.push_back(row);
      row.clear();
    }
  }
  lines.insert(lines.end(), {"", "", "  * INDICATES COMMAND CANNOT BE USED AT THIS STEP", ""});
  print_lines(lines);
}

bool is_title_command(int k) {
  const command_facts* c = find_command(k);
  if (c == nullptr || !c->title) return false;
  return k != cmd_olsq || INPCOM.LKOD != cmd_system;
}

// The title printed before the current command, and the line count then.
struct printed_title_state {
  std::string text;
  std::int32_t line = -1;
};
run_record<printed_title_state> printed_title;

void print_title(char cc) {
  if (on(OCOM.OPROC) || !on(OCOM.OPUT)) return;
  if (LENBLK(text_of(VTCOM.TITLE), 15) <= 1) return;
  char first = cc != ' ' ? cc : (on(OSCOM.OCC) ? '1' : ' ');
  print_lines({std::string(1, first) + std::string(text_of(VTCOM.TITLE)), ""});
  printed_title.text = std::string(text_of(VTCOM.TITLE));
  printed_title.line = INPCOM.LINES;
  set_text(VTCOM.TITLE, "");
}

int last_nonblank(int from, int to) {
  for (int c = to; c >= from; --c)
    if (VCOM.col(c) != ' ') return c;
  return 0;
}

// Echo of the columns start..last: cc + "|_" (or "| ") + 127 characters,
// further output lines " | " + 127 characters.
void echo(char cc, bool continuation, int start, int last) {
  std::vector<std::string> lines;
  std::string text;
  for (int c = start; c <= last; ++c) text.push_back(VCOM.col(c));
  std::size_t p = 0;
  std::string head = std::string(1, cc) + (continuation ? "| " : "|_");
  do {
    lines.push_back(head + text.substr(p, 127));
    p += 127;
    head = " | ";
  } while (p < text.size());
  print_lines(lines);
}

void linmax_warning() {
  print_line(" ...WARNING..COMMAND MAY BE NEAR OR OVER THE" + ed::I(linmax, 4) +
             " CHARACTER LIMIT");
}

// Stores the text (already shifted to column 1, length len) in the
// CHARACTER variable name. Returns false when nothing could be created.
bool store_character_variable(const std::string& name, int len, bool format) {
  std::int64_t words = (len + 7) / 8;
  if (words < 1) words = 1;
  std::int32_t k = NAMLOC(name);
  std::int64_t p = 0;
  if (k > 0) {
    std::int32_t r = k;
    std::int64_t s, f, l, n;
    int t;
    INFO(r, s, f, t, l, n);
    if (f == 1 && l >= words) p = s;
    if (p == 0) {
      set_text(VNAME(k), name_len, "");
      ++DATCOM.NDL;
    }
  }
  if (p == 0) {
    if (!room_for_new_variable(words)) return false;
    k = ++DATCOM.NVARS;
    p = ADDCOM.LASADD + 1;
    ADDCOM.LASADD += words + 4;
    ADDCOM.KTEST = 0;  // the new storage covers the last estimation's results
    KADD(k) = p;
    std::string nm = name;
    if (on(OSCOM.OLC)) nm = std::string(text_of(upper_word(nm)));
    set_text(VNAME(k), name_len, nm);
  }
  // Every header word is written: new storage may hold what an earlier
  // command left in the work array (an estimation's scratch, NaN included).
  WK(p) = 1;
  WK(p + 1) = vt_char;
  WK(p + 2) = static_cast<real>(words);
  WK(p + 3) = len;
  for (std::int64_t i = 1; i <= words; ++i) {
    std::string w;
    for (int c = 0; c < 8; ++c) {
      int col = static_cast<int>((i - 1) * 8 + c + 1);
      w.push_back(col <= len ? VCOM.col(col) : ' ');
    }
    wk_set_text(p + 3 + i, w);
  }
  if (format) {
    DATCOM.LFMT = static_cast<std::int32_t>(words);
    ADDCOM.KFMT = p + 4;
    char prev = ' ';
    bool reported = false;
    for (int c = 1; c <= len; ++c) {
      char ch = VCOM.col(c);
      if ((ch == 'I' || ch == 'i') && (prev == '(' || prev == ',') && !reported) {
        print_line(" ...ERROR..IN FORMAT..USE F,E,D,G FORMAT NOT I FORMAT");
        reported = true;
      }
      if (ch != ' ') prev = ch;
    }
  }
  return true;
}

// Replaces [name] by the text of the CHARACTER variable name. Returns false
// when the line must be dropped.
bool substitute_brackets(int start, int& last) {
  for (;;) {
    if (start > last || VCOM.col(start) == ']') return true;
    int open = 0;
    for (int c = start; c <= last; ++c)
      if (VCOM.col(c) == '[') {
        open = c;
        break;
      }
    if (open == 0) return true;
    int close = 0;
    for (int c = open + 1; c <= last; ++c)
      if (VCOM.col(c) == ']') {
        close = c;
        break;
      }
    if (close == 0) {
      print_line(" ...MISSING ]");
      return false;
    }
    std::string name;
    for (int c = open + 1; c <= open + 8; ++c) name.push_back(c < close ? VCOM.col(c) : ' ');
    for (int c = open; c <= close; ++c) VCOM.col(c) = ' ';
    std::int32_t k = NAMLOC(name);
    if (k <= 0) return true;
    std::int32_t r = k;
    std::int64_t s, f, l, n;
    int t;
    INFO(r, s, f, t, l, n);
    if (t != vt_char) return true;
    std::int64_t chars = n;
    std::int64_t width = close - open + 1;
    std::int64_t new_last = last + (chars - width);
    if (new_last > linmax) {
      linmax_warning();
      return false;
    }
    // Shift the text after ']' so exactly chars characters fit at '['.
    std::string tail;
    for (int c = close + 1; c <= last; ++c) tail.push_back(VCOM.col(c));
    for (int c = open; c <= std::max<std::int64_t>(last, new_last); ++c) VCOM.col(c) = ' ';
    for (std::int64_t i = 0; i < chars; ++i) {
      word8 w = wk_text(s + 4 + i / 8);
      VCOM.col(static_cast<int>(open + i)) = w[static_cast<std::size_t>(i % 8)];
    }
    for (std::size_t i = 0; i < tail.size(); ++i)
      VCOM.col(static_cast<int>(open + chars + static_cast<std::int64_t>(i))) = tail[i];
    last = static_cast<int>(new_last);
    if (last > INPCOM.LENGTH) INPCOM.LENGTH = last;
  }
}

// Reads one physical record of unit IN into columns start..end. Returns 1
// for a record, 0 for end of input, -1 to read again (error reported).
int read_physical(int start, int end) {
  const int n = end - start + 1;
  if (on(OSCOM.OTALK) && IOCOM.IN == IOCOM.L5) {
    READIT_text(IOCOM.IN, &VCOM.col(start), n);
    if (on(OCOM.OERR)) {
      std::string rec;
      for (int c = start; c <= std::min(end, start + 88); ++c) rec.push_back(VCOM.col(c));
      print_line(" ...ERROR..READ ERROR ON UNIT" + ed::I(IOCOM.IN, 3) + " IN LINE" +
                 ed::I(INPCOM.LINES, 4));
      print_line("  " + rec);
      if (++MACOM.NRDERR > 5) XXIT(0);
      return -1;
    }
    if (on(OCOM.OEOF)) return 0;
    std::memset(&VCOM.col(start) + n, ' ', static_cast<std::size_t>(linmax - end));
    return 1;
  }
  if (!rt::is_open(IOCOM.IN)) {
    if (IOCOM.IN == IOCOM.L80 || IOCOM.IN == 5) return 0;
    print_line(" ...NOTE..UNIT" + ed::I(IOCOM.IN, 5) + " IS NOT OPEN");
  }
  std::memset(&VCOM.col(start), ' ', static_cast<std::size_t>(linmax - start + 1));
  std::string record;
  int rc;
  // A command file (FILE INPUT, a procedure file) is read from its unit even
  // when it has become the main input unit; other window-mode input comes
  // from the front end, the standard input unit included (where STOP HOLD or
  // STOP RESET in a command file hands input back).
  const bool file_unit = IOCOM.IN == IOCOM.L80 || IOCOM.IN == IOCOM.L82;
  if (window_mode(MACOM.MOS) && !file_unit &&
      (IOCOM.IN == IOCOM.L5 || IOCOM.IN == IOCOM.L99 || IOCOM.IN == IOCOM.L55)) {
    READIT_text(IOCOM.IN, &VCOM.col(start), n);
    return on(OCOM.OEOF) || on(OCOM.OERR) ? 0 : 1;
  }
  rc = rt::read_record(IOCOM.IN, record);
  if (rc != rt::io_ok) return 0;
  std::size_t k = std::min<std::size_t>(record.size(), static_cast<std::size_t>(n));
  std::memcpy(&VCOM.col(start), record.data(), k);
  return 1;
}

// SET LASTCOM: the previous command line kept in the CHARACTER variable C$
// between the marker numbers 1984 and 1985. Room is kept for 128 words; a
// longer command keeps its first 126 words.
void store_last_command() {
  constexpr int room = 128;
  int len = INPCOM.LENGTH;
  if (len <= 0) return;
  if (len > (room - 2) * 8) len = (room - 2) * 8;
  std::int32_t ref = 0;
  NEWVAR("C$", 1, vt_char, room, room * 8, ref);
  if (ref <= 0 || on(OCOM.ODONT)) return;
  INPCOM.LCOM = ref;
  std::int64_t p = KADD(ref);
  int words = (len + 7) / 8;
  WK(p + 1) = vt_char;
  WK(p + 2) = words + 2;
  WK(p + 3) = len + 16;
  WK(p + 4) = 1984;
  for (int i = 0; i < words; ++i) {
    std::string w;
    for (int c = 1; c <= 8; ++c) {
      int col = i * 8 + c;
      w.push_back(col <= len ? VCOM.col(col) : ' ');
    }
    wk_set_text(p + 5 + i, w);
  }
  WK(p + 5 + words) = 1985;
}

// Steps 18-21: the characters ahead of the command word (carriage
// control, comment and menu marks, the shell line, the output and pause
// switches, a skipped command). col moves to the word; cc takes the
// carriage control. True when the line needs nothing more: skipped, written
// to a unit or run by the shell.
bool leading_characters(int& col, char& cc, int start, int last, bool& comment) {
  bool skip_whole = false;
  for (;;) {
    char c = VCOM.col(col);
    int cls = NAMCHK(c);
    if (cls == 1 || c == '2' || c == '9') break;
    if (cls == 0) {
      cc = c;
      ++col;
    } else if (c == '*') {
      std::string_view head(&VCOM.col(1), 16);
      if (head.substr(0, 8) == "*#######" && head.substr(8, 8) == "LINES   ") {
        --INPCOM.LINES;
        print_line("*$$$$$$$LINES=" + ed::list_int(INPCOM.LINES));
        skip_whole = true;
        break;
      }
      INPCOM.LENGTH = MACOM.IRECW;
      INPCOM.IKOD = cmd_menu;
      comment = true;
      break;
    } else if (c == ':') {
      INPCOM.IKOD = cmd_menu;
      comment = true;
      char d1 = VCOM.col(2), d2 = VCOM.col(3);
      if (NAMCHK(d1) == 0 && NAMCHK(d2) == 0 && VCOM.col(4) == ':' && !on(OCOM.OPROC) &&
          banner_flag) {
        int unit = (d1 - '0') * 10 + (d2 - '0');
        if (unit > 0) {
          int l = last_nonblank(5, linmax);
          std::string text;
          for (int k = 5; k <= l; ++k) text.push_back(VCOM.col(k));
          for (std::size_t p = 0; p < text.size() || p == 0; p += 127) {
            rt::write_record(unit, text.substr(p, 127));
            if (text.empty()) break;
          }
          skip_whole = true;
        }
      }
      break;
    } else if (c == '$' && !on(OCOM.OPROC)) {
      INPCOM.LENGTH = MACOM.IRECW;
      // The user's whole shell line goes to SYSCMD, however long.
      std::string line;
      int last = last_nonblank(2, linmax);
      for (int k = 2; k <= last; ++k) line.push_back(VCOM.col(k));
      SYSCMD(line);
      skip_whole = true;
      break;
    } else if (c == '?') {
      OCOM.OPUT = F_;
      ++col;
    } else if (c == '^') {
      PAUSEM(7);
      ++col;
    } else if (c == '&') {
      OSCOM.OKOD = lg(!on(OSCOM.OKOD));
      INPCOM.IKOD = INPCOM.LASKOD;
      print_line(std::string(" ..COMMAND NAME MODE =") + (on(OSCOM.OKOD) ? "T" : "F") +
                 " TYPE & TO CHANGE");
      ++col;
    } else if (c == '=') {
      banner_flag = false;
      ++col;
    } else if (c == '/') {
      std::string text;
      for (int k = start; k <= last; ++k) text.push_back(VCOM.col(k));
      std::vector<std::string> lines;
      std::size_t p = 0;
      do {
        lines.push_back(" ..COMMAND SKIPPED.." + text.substr(p, 100));
        p += 100;
      } while (p < text.size());
      print_lines(lines);
      skip_whole = true;
      break;
    } else {
      cc = c;
      ++col;
    }
    while (col < MACOM.IRECW && VCOM.col(col) == ' ') ++col;
    if (col >= MACOM.IRECW) {
      skip_whole = true;
      break;
    }
  }
  return skip_whole;
}

// Step 27: the text of a definition or of TITLE, FORMAT, TIMEFMT, AXISFMT
// or NAMEFMT moved to the front of the line and stored.
void store_text(bool definition, const std::string& store_name) {
  int istart = SCNCOM.ISTART - (definition ? 0 : 1);
  if (definition) istart = SCNCOM.ISTART;  // column of the ':'
  int len = INPCOM.LENGTH - istart;
  if (len < 0) len = 0;
  std::memmove(VCOM.line, VCOM.line + istart, static_cast<std::size_t>(linmax - istart));
  std::memset(VCOM.line + linmax - istart, ' ', static_cast<std::size_t>(istart));
  INPCOM.LENGTH = len;
  if (store_name == "TITLE") {
    std::memcpy(VTCOM.TITLE, VCOM.line, 80);
  } else if (store_name == "TIMEFMT$") {
    std::memcpy(VTICOM.VTIMEF, VCOM.line, 255);
  } else if (store_name == "AXISFMT$") {
    std::memcpy(VTICOM.VAXISF, VCOM.line, 255);
  } else if (store_name == "NAMEFMT$") {
    std::memcpy(VTICOM.VNAMEF, VCOM.line, 255);
  } else {
    store_character_variable(store_name, len, store_name == "FORMAT$");
  }
}

// The switches a line's keyword lookup depends on.
std::uint32_t reading_settings() {
  return (on(OSCOM.OFREN) ? 1u : 0u) | (on(OSCOM.OLONG) ? 2u : 0u) | (on(OSCOM.OLDDO) ? 4u : 0u);
}

// What INPUT does for a plain command line, from its earlier reading (the
// line itself is in place, its loop symbols replaced).
void take_reading(const line_reading& r) {
  OCOM.OREAD = T_;
  INPCOM.IKOD = r.command;
  OCOM.OPUT = r.quiet ? F_ : OSCOM.OOPUT;
  banner_flag = true;
  prev_banner_flag = true;
  SCNCOM.ISTART = r.istart;
  if (is_title_command(INPCOM.IKOD)) print_title(' ');
}

// A running procedure's line given before is taken with the reading INPUT
// made of it then when nothing that reading skipped can act on it now: no
// body is being recorded, no debugger, dump or editor mode, no GOTO search
// and no echo. line_in_buffer: a line waits in the buffer already.
bool plain_reading_settings(bool line_in_buffer) {
  return !line_in_buffer && !on(OCOM.OPROC) && !on(OSCOM.ODEB) && !on(OSCOM.ODMMP) &&
         on(OSCOM.OKOD) && INPCOM.LKOD != cmd_voskedit && INPCOM.IKOD != cmd_goto &&
         (!(on(OSCOM.OECHO) || on(OSCOM.OSCR)) ||
          (!on(OSCOM.ODECHO) && loop_substitution_wanted()));
}

}  // namespace

bool plain_reading(std::uint32_t& settings) {
  if (on(OSCOM.OTRACE) || !plain_reading_settings(!on(OCOM.OREAD))) return false;
  settings = reading_settings();
  return true;
}

void take_line_reading(const line_reading& r) {
  MACOM.ILINE = 0;
  INPCOM.LASKOD = INPCOM.IKOD;
  OCOM.OEOF = F_;
  OCOM.OERR = F_;
  take_reading(r);
}

void loop::INPUT() {
  trace_if("INPUT");
restart:
  MACOM.ILINE = 0;
  int unrecognised = 0;
  const bool do_open_at_entry = INPCOM.LKOD == cmd_do;

  for (;;) {  // step 6: one physical line (plus its continuations)
    int start = 1;
    int end = MACOM.IRECW;
    INPCOM.LASKOD = INPCOM.IKOD;
    OCOM.OEOF = F_;
    OCOM.OERR = F_;
    char cc = ' ';
    bool continuation = false;
    bool text_storing = false;
    bool definition = false;
    std::string store_name;
    word8 word = make_word("");
    bool line_in_buffer = !on(OCOM.OREAD);
    // A running procedure supplies its next stored line, a line it gave
    // before with its earlier reading when that reading still holds.
    bool procedure_line = false;
    const bool plain_settings = plain_reading_settings(line_in_buffer);
    const std::uint32_t settings = reading_settings();
    const line_reading* replayed = nullptr;
    if (!line_in_buffer && EXECS_next_line(settings, plain_settings ? &replayed : nullptr)) {
      if (replayed != nullptr) {
        take_reading(*replayed);
        trace_if(".INPUT");
        return;
      }
      line_in_buffer = true;
      procedure_line = true;
      end = std::max(end, INPCOM.LENGTH);
    }
    // The reading of this line, kept when it turns out a plain command.
    bool translatable = procedure_line && plain_settings;
    line_reading reading;
    reading.settings = settings;

    if (!line_in_buffer) {
      if (on(OSCOM.OTALK) && INPCOM.LKOD != cmd_voskedit && IOCOM.IN != IOCOM.L8 &&
          IOCOM.IN != IOCOM.L82 && INPCOM.IKOD != cmd_execute) {
        if (on(OCOM.ODEMO) && prev_banner_flag)
          print_line(std::string(text_of(VTCOM.TITLE)).substr(0, 80));
        CMDPRMT();
      }
    }

    if (!line_in_buffer && on(OSCOM.OLCOM)) store_last_command();

    // A stored procedure or loop line is blank past its length (the replay
    // trims it and blanks the rest of the buffer; a [name] substitution
    // moves the length with the text), so its scans for the last character
    // start there rather than at the record width.
    auto line_last = [&](int from, int to) {
      if (procedure_line && !continuation) to = std::min(to, std::max(INPCOM.LENGTH, from - 1));
      return last_nonblank(from, to);
    };
    bool restart_line = false;
    for (;;) {  // steps 10-26 for one part (first line or continuation)
      if (!line_in_buffer) {
        ++INPCOM.LINES;
        int got = read_physical(start, end);
        if (got < 0) {
          restart_line = true;
          break;
        }
        if (got == 0) {
          OCOM.OEOF = T_;
          OCOM.OREAD = T_;
          trace_if(".INPUT");
          return;
        }
        for (int c = start; c <= end; ++c)
          if (VCOM.col(c) == VPLCOM.V1TAB) VCOM.col(c) = ' ';
        if (!continuation && window_mode(MACOM.MOS) && on(OSCOM.ODEB)) DEBUGIT();
      }
      int last = line_last(1, end);
      if (!continuation && !line_in_buffer && last == 0) {
        OUTBUF();
        restart_line = true;
        break;
      }
      if (continuation) {
        int part_last = last_nonblank(start, end);
        if (part_last == 0) {
          // An empty continuation line ends the command.
          if (INPCOM.IKOD != cmd_namefmt) {
            INPCOM.LENGTH = last_nonblank(1, start);
            break;
          }
        }
      }
      // [name] texts are replaced when a line runs, not while a loop or
      // procedure body is being recorded.
      if (on(OCOM.OSBRAK) && !on(OCOM.OPROC) && (!line_in_buffer || procedure_line)) {
        INPCOM.LENGTH = std::max(INPCOM.LENGTH, last);
        if (!substitute_brackets(start, last)) {
          restart_line = true;
          break;
        }
      }
      // GOTO search: skip lines until the label.
      if (!continuation && INPCOM.IKOD == cmd_goto && (IOCOM.IN == IOCOM.L8 || !do_open_at_entry)) {
        std::string_view first(&VCOM.col(1), 8);
        if (first != text_of(goto_label)) {
          restart_line = true;
          break;
        }
      }

      if (!continuation) {
        // Steps 18-23: first-character processing.
        OCOM.OREAD = T_;
        INPCOM.IKOD = 0;
        OCOM.OPUT = OSCOM.OOPUT;
        banner_flag = true;
        int col = 1;
        while (col < MACOM.IRECW && VCOM.col(col) == ' ') ++col;
        if (col >= MACOM.IRECW) {
          restart_line = true;
          break;
        }
        bool comment = false;
        const int lead_from = col;
        if (leading_characters(col, cc, start, last, comment)) {
          restart_line = true;
          break;
        }
        reading.first_col = lead_from;
        for (int c = lead_from; c < col && translatable; ++c) {
          if (VCOM.col(c) == '?') {
            reading.quiet = true;
          } else if (VCOM.col(c) != ' ') {
            translatable = false;
          }
        }
        if (comment || cc != ' ') translatable = false;
        if (!comment) {
          // Step 22: keyword scan and lookup.
          prev_banner_flag = banner_flag;
          if (!on(OSCOM.OKOD)) {
            INPCOM.IKOD = INPCOM.LASKOD;
            SCNCOM.ISTART = 1;
          } else {
            int p = col;
            while (p <= linmax) {
              char d = VCOM.col(p);
              if (NAMCHK(d) < 0 && d != '_') break;
              ++p;
            }
            word = make_word(
                std::string_view(&VCOM.col(col), static_cast<std::size_t>(std::min(p - col, 8))));
            SCNCOM.ISTART = p;
            if (VCOM.col(p) == ':') {
              definition = true;
              text_storing = true;
              store_name = std::string(trimmed(text_of(word)));
              SCNCOM.ISTART = p;
            } else {
              CASECV(word.data(), 8, 8);
              if (text_of(word) == std::string_view("FORMAT  ", 8)) {
                INPCOM.IKOD = cmd_format;
                text_storing = true;
              } else {
                if (on(OSCOM.OFREN)) FRKEYW(word.data());
                INPCOM.IKOD = looked_up_command(word);
                reading.command = INPCOM.IKOD;
                reading.istart = SCNCOM.ISTART;
                if (INPCOM.IKOD == 0) {
                  translatable = false;
                  std::string t(text_of(word));
                  std::int32_t code = 29;
                  MACDEP(code, t);
                  if (code > 0 && code <= n_keywords) INPCOM.IKOD = code;
                }
                if (INPCOM.IKOD == 0) {
                  std::string_view line(VCOM.line, static_cast<std::size_t>(std::max(last, 1)));
                  if (line.find("---------------------") != std::string_view::npos) {
                    restart_line = true;
                    break;
                  }
                  if (mail_form_marker(line)) read_mail_form(line);
                  // Step 25: unrecognised command.
                  if (on(OSCOM.OECHO) || on(OSCOM.OSCR)) echo(cc, false, start, last);
                  if (on(OSCOM.OSTA) && window_mode(MACOM.MOS)) {
                    std::string t2(text_of(word));
                    std::int32_t code = 19;
                    MACDEP(code, t2);
                  }
                  if (INPCOM.LKOD != cmd_voskedit) {
                    print_line(" ...ERROR..UNKNOWN COMMAND..." + std::string(text_of(word)));
                    if (!on(OSCOM.OTALK)) {
                      print_line(" ...WARNING..CHECK OUTPUT CAREFULLY");
                      if (++unrecognised >= 5) {
                        print_line(" ...ERROR..NO MORE COMMANDS WILL BE READ");
                        XXIT(0);
                      }
                    }
                  }
                  restart_line = true;
                  break;
                }
              }
            }
          }
          if (INPCOM.IKOD != 0 && !definition) {
            // Step 23.
            if (!on(OSCOM.OLDDO)) {
              if (INPCOM.IKOD == cmd_do) INPCOM.IKOD = cmd_procedur;
              if (INPCOM.IKOD == cmd_endo) INPCOM.IKOD = cmd_procend;
            }
            if (INPCOM.LKOD != cmd_voskedit) {
              if (INPCOM.IKOD == cmd_menu) {
                if (on(OSCOM.OECHO) || on(OSCOM.OSCR)) echo(cc, false, start, last);
                write_menu();
                restart_line = true;
                break;
              }
              if (is_title_command(INPCOM.IKOD)) print_title(cc);
            }
          }
        }
      }

      // Step 24: echo.
      {
        int l = line_last(start, std::max(end, start));
        if (continuation) l = last_nonblank(start, end);
        // SET NODOECHO keeps the lines a DO loop replays out of the echo.
        const bool loop_line = loop_substitution_wanted();
        if ((on(OSCOM.OECHO) || on(OSCOM.OSCR)) && (!loop_line || on(OSCOM.ODECHO))) {
          echo(cc, continuation, start, std::max(l, start));
          translatable = false;
        }
        if (on(OSCOM.OSTA) && window_mode(MACOM.MOS) && on(OSCOM.ODEB)) {
          std::string t(text_of(word));
          std::int32_t code = 19;
          MACDEP(code, t);
        }
      }
      // Step 26.
      if (INPCOM.IKOD == cmd_menu) {
        restart_line = true;
        break;
      }
      if (INPCOM.LKOD == cmd_voskedit) {
        if (INPCOM.IKOD == cmd_voskedit) INPCOM.LKOD = 1;
        restart_line = true;
        break;
      }
      if (INPCOM.IKOD == cmd_goto && (IOCOM.IN == IOCOM.L8 || !do_open_at_entry)) {
        std::string lab;
        for (int c = SCNCOM.ISTART + 1; c <= SCNCOM.ISTART + 8; ++c) lab.push_back(VCOM.col(c));
        goto_label = make_word(lab);
        restart_line = true;
        break;
      }
      if (!continuation && !on(OCOM.OPROC)) {
        switch (INPCOM.IKOD) {
          case cmd_title:
            store_name = "TITLE";
            text_storing = true;
            break;
          case cmd_format:
            store_name = "FORMAT$";
            text_storing = true;
            break;
          case cmd_timefmt:
            store_name = "TIMEFMT$";
            text_storing = true;
            break;
          case cmd_axisfmt:
            store_name = "AXISFMT$";
            text_storing = true;
            break;
          case cmd_namefmt:
            store_name = "NAMEFMT$";
            text_storing = true;
            break;
          default:
            break;
        }
      }
      // Continuation.
      int part_last = line_last(start, end);
      if (part_last > 0 && VCOM.col(part_last) == '&') translatable = false;
      if (part_last > 0 && VCOM.col(part_last) == '&' && on(OCOM.OCONT)) {
        start = part_last;
        VCOM.col(part_last) = ' ';
        end = start + MACOM.IRECW - 1;
        if (end > linmax) {
          linmax_warning();
          end = linmax;
        }
        continuation = true;
        line_in_buffer = false;
        ++INPCOM.LINES;
        --INPCOM.LINES;  // counted by the read
        continue;
      }
      INPCOM.LENGTH = part_last > 0 ? part_last : last_nonblank(1, start);
      if (loop_substitution_wanted()) {
        DOSUB();
        if (on(OCOM.ODONT)) translatable = false;
      }
      break;
    }
    if (restart_line) continue;

    if (!text_storing) {
      if (translatable && !definition && reading.command > 0) {
        reading.command = INPCOM.IKOD;
        keep_line_reading(reading);
      }
      trace_if(".INPUT");
      return;
    }
    // A command's own block takes the line back as a command of its own,
    // the text unstored.
    if (own_line_reading()) {
      if (definition) INPCOM.IKOD = 0;
      trace_if(".INPUT");
      return;
    }
    store_text(definition, store_name);
    goto restart;
  }
}

std::string loop::current_title() {
  if (LENBLK(text_of(VTCOM.TITLE), 15) > 1) return std::string(text_of(VTCOM.TITLE));
  return printed_title.line == INPCOM.LINES ? printed_title.text : std::string();
}

}  // namespace vk
