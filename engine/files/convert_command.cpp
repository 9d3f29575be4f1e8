// CONVERT: the line-by-line text-file converter (platform and precision
// rewrites of source text, comments, tabs, line ends, routine splitting,
// find/replace/insert), the SPSS-style definition converter, the binary
// converter and the two batch modes over numbered files.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/spss_convert.hpp"
#include "engine/files/file_command.hpp"
#include "engine/files/files_commands.hpp"
#include "engine/output/macdep.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/runtime/format_io.hpp"
#include "engine/runtime/units.hpp"
#include "engine/session/command_lines.hpp"
#include "engine/session/options.hpp"
#include "engine/session/record_reader.hpp"

namespace vk {

namespace {

constexpr option_table<25, 7, 0, 3> convert_options{
    {{"FSPLIT",   "LIST",   "REWIND",   "TOPC",     "TOCDC",  "REUSE",    "TOMAC",
      "DELCOM",   "TOSUN",  "TOUNIX",   "DELETECR", "LCUC",   "CLOSE",    "ADDCR",
      "SCAN",     "CHANGE", "MSFLAHEY", "DELTAB",   "INSERT", "LONGVERS", "LONGMAIL",
      "LABELCON", "TOQUAD", "FROMSPSS", "ADDQUOTE"}},
    {{"INUNIT", "OUTUNIT", "LINES", "BEG", "END", "LABELROW", "SKIPLINE"}},
    {},
    {{"SUFFIX", "ACCESS", "FORM"}}};
// Positions are looked up by word, so they follow the table when its words are reordered. They
// count from 1, hence the - 1 wherever OPTCOM.NOPT is indexed directly.
constexpr int s_fsplit = convert_options.switches.position("FSPLIT"),
              s_list = convert_options.switches.position("LIST"),
              s_rewind = convert_options.switches.position("REWIND"),
              s_topc = convert_options.switches.position("TOPC"),
              s_tocdc = convert_options.switches.position("TOCDC"),
              s_reuse = convert_options.switches.position("REUSE"),
              s_tomac = convert_options.switches.position("TOMAC"),
              s_delcom = convert_options.switches.position("DELCOM"),
              s_tosun = convert_options.switches.position("TOSUN"),
              s_tounix = convert_options.switches.position("TOUNIX"),
              s_deletecr = convert_options.switches.position("DELETECR"),
              s_lcuc = convert_options.switches.position("LCUC"),
              s_close = convert_options.switches.position("CLOSE"),
              s_addcr = convert_options.switches.position("ADDCR"),
              s_scan = convert_options.switches.position("SCAN"),
              s_change = convert_options.switches.position("CHANGE"),
              s_msflahey = convert_options.switches.position("MSFLAHEY"),
              s_deltab = convert_options.switches.position("DELTAB"),
              s_insert = convert_options.switches.position("INSERT"),
              s_longvers = convert_options.switches.position("LONGVERS"),
              s_longmail = convert_options.switches.position("LONGMAIL"),
              s_labelcon = convert_options.switches.position("LABELCON"),
              s_toquad = convert_options.switches.position("TOQUAD"),
              s_fromspss = convert_options.switches.position("FROMSPSS"),
              s_addquote = convert_options.switches.position("ADDQUOTE");
constexpr int i_inunit = convert_options.integers.position("INUNIT"),
              i_outunit = convert_options.integers.position("OUTUNIT"),
              i_lines = convert_options.integers.position("LINES"),
              i_beg = convert_options.integers.position("BEG"),
              i_end = convert_options.integers.position("END"),
              i_labelrow = convert_options.integers.position("LABELROW"),
              i_skipline = convert_options.integers.position("SKIPLINE");
constexpr int n_suffix = convert_options.names.position("SUFFIX"),
              n_access = convert_options.names.position("ACCESS"),
              n_form = convert_options.names.position("FORM");

using opt::iopt;
using opt::sw;

// Replaces the first occurrence of from by to; false when there is none.
bool replace_first(std::string& line, const std::string& from, const std::string& to) {
  // One call changes one occurrence, so a caller that expects repeats must call again, as tocdc
  // does for D0. Most callers pass a replacement as long as the pattern, which keeps the rest of a
  // fixed-column source line in its columns.
  const std::size_t p = line.find(from);
  if (p == std::string::npos) return false;
  line.replace(p, from.size(), to);
  return true;
}

// Fills up with blanks but never cuts: longer text comes back unchanged, so a caller that needs an
// exact width adds a substr, as batch does.
std::string pad(std::string s, std::size_t n) {
  if (s.size() < n) s.resize(n, ' ');
  return s;
}

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A file name made from text of a converted file: letters, digits and
// underscores only.
std::string sanitised(const std::string& text, const std::string& fallback) {
  // Dots, blanks and path separators fall away, so "SUB/1.X" becomes "SUB1X". Both callers pass a
  // non-empty fallback, so the resulting name part is never empty.
  std::string out;
  for (char c : text)
    if (std::isalnum(static_cast<unsigned char>(c)) || c == '_') out.push_back(c);
  return out.empty() ? fallback : out;
}

std::string answer(const std::string& prompt) {
  print_line(prompt);
  char buf[256];
  std::fill(std::begin(buf), std::end(buf), ' ');
  READIT_text(IOCOM.IN, buf, 255);
  return std::string(trimmed(std::string_view(buf, 255)));
}

// Text before the first "!" of an answer (empty without one).
std::string marked_text(const std::string& prompt) {
  // Blanks before the "!" belong to the answer, so "  A !" gives "  A ". Without a "!" the result
  // is empty: as a search string it turns the search in run off, as a replacement it deletes the
  // text found.
  print_line(prompt);
  print_line("");
  char buf[256];
  std::fill(std::begin(buf), std::end(buf), ' ');
  READIT_text(IOCOM.IN, buf, 255);
  std::string s(buf, 255);
  const std::size_t bang = s.find('!');
  return bang == std::string::npos ? std::string() : s.substr(0, bang);
}

bool open_file(int unit, const std::string& name, rt::file_status status, bool unformatted) {
  std::int32_t iostat = 0;
  return AFILO(unit, name, status,
               unformatted ? rt::file_form::unformatted : rt::file_form::formatted, afilo_ordinary,
               iostat) == 0;
}

// Rewrites double precision source to single precision. Each pattern and its replacement have the
// same length ("DSQRT" becomes " SQRT"), so no text moves to another column. D0 is replaced up to
// 11 times a line, so "1.0D0+2.0D0" becomes "1.0E0+2.0E0"; every other pattern is replaced once a
// line.
void tocdc(std::string& l) {
  const char* pairs[][2] = {{"REAL*8", "REAL  "},
                            {"REAL*4", "REAL  "},
                            {"INTEGER*4", "INTEGER  "},
                            {"INTEGER*2", "INTEGER  "},
                            {"DOUBLE PRECISION", "REAL            "},
                            {"3D-15", "3E-15"}};
  for (auto& p : pairs) replace_first(l, p[0], p[1]);
  for (int k = 0; k < 11; ++k) replace_first(l, "D0", "E0");
  const char* more[][2] = {{"1D-", "1E-"},     {"1D1", "1E1"},     {"1D2", "1E2"},
                           {"1D3", "1E3"},     {"DSQRT", " SQRT"}, {"DLOG", " LOG"},
                           {"DEXP", " EXP"},   {"DMAX", "AMAX"},   {"DMOD", "AMOD"},
                           {"DABS", " ABS"},   {"DSIN", " SIN"},   {"DTAN", " TAN"},
                           {"DCOS", " COS"},   {"DACOS", " ACOS"}, {"DATAN", " ATAN"},
                           {"DSIGN", " SIGN"}, {"DMIN", "AMIN"}};
  for (auto& p : more) replace_first(l, p[0], p[1]);
}

// Holds the settings of one conversion. CONVER fills in units, modes and strings and then calls
// either run, which converts one input line by line, or batch, which reads numbered files.
struct converter {
  int in = 87, out = 88;
  // CONVER sets unformatted whenever it sets transparent, so padded 80-character output always
  // goes out as unformatted records.
  bool unformatted = false, transparent = false;
  std::string search, replacement;
  // A line starting with tag3 is made active by blanking the tag; a line starting with an entry of
  // tag5 is dropped together with the line after it. run changes both for other platforms.
  std::string tag3 = "C?T";
  std::vector<std::string> tag5 = {"C?$PC", "C?$PP", "C?$EQ"};

  bool read_line(std::string& l) {
    if (!unformatted) return rt::read_record(in, l) == rt::io_ok;
    // Unformatted input is read as 80-character records, so such a line is always 80 long,
    // trailing blanks included.
    char buf[80];
    if (rt::read_unformatted(in, {rt::item(buf, 80)}) != rt::io_ok) return false;
    l.assign(buf, 80);
    return true;
  }
  void write_line(const std::string& l) {
    // Only transparent output keeps trailing blanks. Elsewhere they are cut, including those left
    // at the end of a line by a replacement or by a blanked carriage return.
    const std::string text = transparent ? pad(l, 80) : rtrim(l);
    if (!unformatted) {
      rt::write_record(out, text);
    } else {
      rt::write_unformatted(out, {rt::item(std::string_view(text))});
    }
  }
  void run();
  void split_file(const std::string& line, bool& verbatim, bool& stop);
  void batch();
};

// Starts a new output file at a "C./" line. The routine name is taken from columns 14 to 20, so
// "C./ ADD NAME=OLS" gives OLS; a line too short for a name gives UNKNOWN. Sets stop when there is
// no file left to write to.
void converter::split_file(const std::string& line, bool& verbatim, bool& stop) {
  std::string routine = line.size() > 13 ? rtrim(line.substr(13, 7)) : "";
  routine = sanitised(routine, "UNKNOWN");
  std::string base = routine;
  const bool unix_names = sw(s_tosun) || sw(s_tounix);
  // With TOSUN or TOUNIX the file name is the routine name in lower case without its last
  // character: SUB12 with suffix f is written to sub1.f. A one-letter name keeps its letter.
  if (unix_names) {
    if (base.size() > 1) base.pop_back();
    for (char& c : base) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  const std::string file = base + "." + sanitised(opt::nopt(n_suffix), "FOR");
  print_line(" ..WRITING ROUTINE:" + pad(routine, 6) + " ON " + pad(file, 12));
  // While verbatim is set, run skips the tag, platform and comment rewrites. It is decided afresh
  // at each "C./" line, so it covers exactly one routine.
  verbatim = routine == "CONVER";
  rt::open_options o;
  // Without REUSE an existing file makes the open fail, so nothing is overwritten unless the
  // option asks for it.
  o.status = sw(s_reuse) ? rt::file_status::unknown : rt::file_status::new_file;
  const int rc = rt::open(out, file, o);
  if (rc != rt::io_ok) {
    print_line(" ...ERROR..FILE NOT USED IT ALREADY EXISTS:" + pad(file, 12) +
               " ERROR=" + ed::I(rc, 5));
    // A failed open ends the run only when the unit has no file. If one is still connected,
    // conversion goes on and writes to that file.
    if (!rt::is_open(out)) {
      print_line(" ...ERROR..NO OUTPUT FILE AVAILABLE, CONVERSION STOPPED");
      stop = true;
    }
  }
}

// Passes each line through the steps in a fixed order: tabs, upper case, search, carriage return,
// routine split, tag and platform rewrites, output. Later steps see the result of earlier ones:
// with LCUC, for example, the search string has to be in upper case to be found.
void converter::run() {
  const bool topc = sw(s_topc), tomac = sw(s_tomac);
  if (tomac) {
    tag3 = "C?A";
    tag5 = {"C?$A ", "C?$A ", "C?$A "};
  }
  if (sw(s_tosun) || sw(s_tounix)) {
    tag3 = "C?N";
    tag5 = {"C?$N ", "C?$N ", "C?$N "};
  }
  const bool finder = sw(s_change) || sw(s_scan) || sw(s_insert);
  long long count = 0;
  const long long limit = iopt(i_lines);
  int drop = 0;
  bool verbatim = false;
  std::string line;
  while (read_line(line)) {
    ++count;
    if (count > limit) break;
    // A tab at 0-based position t becomes 8 - t % 8 blanks, which reaches the next multiple of 8:
    // 5 blanks at position 3, 8 at position 8. Tabs are taken from the left, because each
    // expansion shifts the ones behind it.
    if (sw(s_deltab)) {
      std::size_t t;
      while ((t = line.find('\t')) != std::string::npos)
        line.replace(t, 1, std::string(8 - t % 8, ' '));
    }
    if (sw(s_lcuc))
      for (char& c : line) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    bool insert_after = false;
    // The test for an empty search string is needed because find reports an empty string in every
    // line.
    if (finder && !search.empty() && line.find(search) != std::string::npos) {
      print_line(" LINE " + ed::I(count, 5));
      print_line(" " + line);
      if (sw(s_change)) {
        replace_first(line, search, replacement);
        print_line(" " + line);
      }
      if (sw(s_insert)) {
        print_line(" " + replacement);
        // The new line can't be written yet, because the found line still has rewrites ahead. It
        // follows that line at the output step, and is left out when that line is dropped.
        insert_after = true;
      }
    }
    if (sw(s_deletecr)) {
      const std::size_t cr = line.find('\r');
      if (cr != std::string::npos) line[cr] = ' ';
    }
    if (sw(s_fsplit) && line.rfind("C./", 0) == 0) {
      bool stop = false;
      split_file(line, verbatim, stop);
      if (stop) break;
    }
    // SPSSIN takes over the rest of the input. The line in hand has already been read from the
    // unit, so the reader returns it first and only then goes on to read_line. The return skips
    // the line count message.
    if (sw(s_fromspss)) {
      bool first = true;
      const std::string first_line = line;
      SPSSIN(
          [&]() -> std::optional<std::string> {
            if (first) {
              first = false;
              return first_line;
            }
            std::string l;
            if (!read_line(l)) return std::nullopt;
            return l;
          },
          [&](const std::string& l) { write_line(l); });
      return;
    }
    bool dropped = false;
    if (!verbatim) {
      // drop counts the lines still to be removed after a tagged line. It is kept across loop
      // passes, and a line removed this way is not examined for tags itself.
      if (drop > 0) {
        --drop;
        dropped = true;
      }
      if (!dropped && sw(s_tocdc)) tocdc(line);
      if (!dropped && (topc || tomac) && line.rfind("C?", 0) == 0) {
        // Padding lets short lines take part in the comparisons: a bare "C?" counts as "C? " and
        // is blanked like it.
        const std::string h5 = pad(line.substr(0, 5), 5), h3 = pad(line.substr(0, 3), 3);
        if (h5 == "C?MAP" || h5 == "C?PLO" || h5 == "C?NEX" ||
            std::find(tag5.begin(), tag5.end(), h5) != tag5.end()) {
          dropped = true;
          drop = 1;
        } else if (h3 == "C?2") {
          // "C?2" removes three lines, itself and the next two, where the tags above remove two.
          dropped = true;
          drop = 2;
        } else {
          // The order of these three tests matters. Blanking the tag, or turning "C?O" into "C/O",
          // takes the line out of reach of the last test, which drops whatever still starts with
          // "C?".
          if (h3 == "C? " || h3 == tag3) line.replace(0, 3, "   ");
          if (topc && line.rfind("C?O", 0) == 0) line.replace(0, 3, "C/O");
          if (line.rfind("C?", 0) == 0) dropped = true;
        }
      }
      if (!dropped && topc) {
        replace_first(line, "DATA(1)", "DATT(*)");
        replace_first(line, "INLIST(1)", "INLIST(*)");
        replace_first(line, "CHARACTER*8 DFMT", "REAL*8 DFMT     ");
        replace_first(line, "DFMT,END", "VFM2,END");
        replace_first(line, "DFMT,ERR", "VFM2,ERR");
        replace_first(line, "DFMT)", "VFM2)");
      }
      if (!dropped && tomac) {
        replace_first(line, "COMPLEX*16", "COMPLEX   ");
        replace_first(line, "DCMPLX", " CMPLX");
      }
      // REAL*16 is one character longer than REAL*8, so the text behind it moves one column to the
      // right. The DOUBLE PRECISION replacement is padded and keeps the columns.
      if (!dropped && sw(s_toquad)) {
        replace_first(line, "REAL*8", "REAL*16");
        replace_first(line, "DOUBLE PRECISION", "REAL*16         ");
      }
      // Comes after the tag step, so a line whose tag was blanked is no longer taken for a
      // comment, and "C/O" lines stay because no blank follows their C. TOMAC drops comments even
      // without DELCOM.
      if (!dropped && (sw(s_delcom) || tomac) && line.rfind("C ", 0) == 0) dropped = true;
    }
    if (dropped) continue;
    // SCAN only reports the lines found and writes nothing, which is why CONVER asks for no output
    // file with it.
    if (!sw(s_scan)) {
      write_line(line);
      if (insert_after) write_line(replacement);
    }
    if (sw(s_list)) print_line(" " + line);
  }
  print_line(" NUMBER OF LINES PROCESSED=" + ed::I(count, 10));
}

// Reads the files named by the numbers BEG to END, 1 to 10 when not given, and passes over numbers
// whose file can't be opened. LONGVERS copies the VOSK records with the file number in front;
// LONGMAIL writes one label a file.
void converter::batch() {
  print_line(std::string(" VERSION=") + (sw(s_longvers) ? "T" : "F") +
             " MAIL=" + (sw(s_longmail) ? "T" : "F"));
  const int beg = iopt(i_beg) < 1 ? 1 : iopt(i_beg);
  const int end = iopt(i_end) < 1 ? 10 : iopt(i_end);
  const int rows = std::max(iopt(i_labelrow), 1);
  for (int n = beg; n <= end; ++n) {
    rt::open_options o;
    o.status = rt::file_status::old_file;
    if (rt::open(in, std::to_string(n), o) != rt::io_ok) continue;
    std::vector<std::string> label(static_cast<std::size_t>(rows), std::string(40, ' '));
    std::string rec;
    for (int k = 0; k < 999 && rt::read_record(in, rec) == rt::io_ok; ++k) {
      // Exactly 54 characters, so the fields cut out below always exist; the longest, 40
      // characters from position 14, ends at 54.
      rec = pad(rec, 54).substr(0, 54);
      const std::string tag = rec.substr(0, 4);
      if (sw(s_longvers) && tag == "VOSK")
        rt::write_record(out, std::string(" ").append(ed::I(n, 5)) + " " + rec);
      if (!sw(s_longmail)) continue;
      if (tag == "NAMR") {
        for (int r = 3; r <= rows; ++r)
          label[static_cast<std::size_t>(r - 1)] = std::string(40, ' ');
      } else if (tag == "CITY" && rows >= 6) {
        label[5] = pad(rec.substr(14, 15), 40);
      } else if (tag == "STAT" && rows >= 6) {
        std::string l = rtrim(label[5]) + " " + rtrim(rec.substr(14, 40));
        label[5] = pad(l, 40).substr(0, 40);
      }
    }
    rt::close(in);
    // All rows are written, blank ones too, so each file read takes the same LABELROW lines of
    // output, 11 by default.
    if (sw(s_longmail))
      for (const std::string& l : label) rt::write_record(out, " " + l);
  }
  rt::close(out);
}

}  // namespace

void CONVER() {
  trace_if("CONVER");
  opt::begin(convert_options);
  // Defaults have to be set between begin and OPTION, so that words given on the command replace
  // them. Name options are compared by their first eight letters, hence SEQUENTI and FORMATTE.
  opt::set_sw(s_close, true);
  iopt(i_lines) = 999999999;
  iopt(i_labelrow) = 11;
  set_text(OPTCOM.NOPT[n_suffix - 1], "FOR");
  set_text(OPTCOM.NOPT[n_access - 1], "SEQUENTI");
  set_text(OPTCOM.NOPT[n_form - 1], "FORMATTE");
  if (SCNCOM.NOPS > 0) OPTION(convert_options);
  if (on(OCOM.ODONT)) return;
  // The Unix suffix replaces FOR whether it is the default or was typed; any other suffix is kept.
  if ((sw(s_tosun) || sw(s_tounix)) && opt::nopt(n_suffix) == "FOR")
    set_text(OPTCOM.NOPT[n_suffix - 1], "f");
  converter c;
  const std::string access = opt::nopt(n_access), form = opt::nopt(n_form);
  c.transparent = access.rfind("TRANSPAR", 0) == 0;
  c.unformatted = c.transparent || form.rfind("UNFORMAT", 0) == 0;
  const bool batch = sw(s_longvers) || sw(s_longmail);
  const bool asked = iopt(i_inunit) < 1;
  c.in = asked ? 87 : iopt(i_inunit);
  // Batch opens its numbered files itself, so it needs no input name, but it still asks for an
  // output file below.
  if (asked && !batch) {
    const std::string name = answer(" ENTER INPUT FILENAME:");
    if (!on(OSCOM.OTALK)) print_line(" " + name);
    rt::close(87);
    std::int32_t iostat = 0;
    if (AFILO(87, name, rt::file_status::old_file,
              c.unformatted && !sw(s_msflahey) ? rt::file_form::unformatted
                                               : rt::file_form::formatted,
              afilo_read, iostat) != 0)
      return;
  }
  // FSPLIT opens an output file for each routine in split_file, so there is no single name to ask
  // for.
  if (asked && !sw(s_scan) && !sw(s_fsplit)) {
    const std::string name = answer(" ENTER OUTPUT FILENAME:");
    if (!on(OSCOM.OTALK)) print_line(" " + name);
    if (!open_file(IOCOM.L88, name, rt::file_status::unknown, c.unformatted || sw(s_msflahey)))
      return;
  }
  c.out = iopt(i_outunit) < 1 ? IOCOM.L88 : iopt(i_outunit);
  if (batch) {
    c.batch();
    return;
  }
  // Both files are open by now, the input as formatted and the output as unformatted. The work is
  // left to MACDEP, and run is not reached.
  if (sw(s_msflahey)) {
    std::int32_t code = 3;
    std::string text(8, ' ');
    MACDEP(code, text);
    rt::close(87);
    rt::close(IOCOM.L88);
    return;
  }
  if (sw(s_change) || sw(s_scan) || sw(s_insert)) {
    c.search = marked_text(" ENTER ORIGINAL  STRING, END WITH !");
    // CHANGE and INSERT share this one string; with both given, it replaces the found text and is
    // also written as a new line after it.
    if (sw(s_change) || sw(s_insert))
      c.replacement = marked_text(" ENTER REPLACEMENT or NEW STRING, END WITH !");
  }
  if (sw(s_rewind)) rt::rewind(c.in);
  rt::inquiry q;
  if (rt::inquire(c.in, q) != rt::io_ok || !q.opened) {
    print_line(" NO FILE ASSIGNED TO UNIT " + ed::I(c.in, 2));
    return;
  }
  // An FSPLIT run may start without an open output unit, since split_file opens it at the first
  // "C./" line.
  if (!sw(s_scan) && !sw(s_fsplit) && !rt::is_open(c.out)) {
    print_line(" NO FILE ASSIGNED TO UNIT " + ed::I(c.out, 2));
    return;
  }
  print_line(" CONVERSION OF FILE:" + pad(q.name, 50));
  c.run();
  if (sw(s_close)) {
    rt::close(c.out);
    rt::close(c.in);
  }
}

}  // namespace vk
