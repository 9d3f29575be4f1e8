// CMDARG: the console command line: maintenance switches, PAR=, SIZE=,
// TEMP=, ENV=, the input file (unit 80) and the output file (unit 666),
// then the date and time. File names are used as typed; option words are
// matched without regard to case.

#include <cctype>
#include <chrono>
#include <ctime>
#include <string>
#include <vector>

#include "engine/core/edit_format.hpp"
#include "engine/core/engine_exit.hpp"
#include "engine/core/records.hpp"
#include "engine/interp/interpreter.hpp"
#include "engine/interp/startup.hpp"
#include "engine/output/macdep.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/runtime/file_search.hpp"
#include "engine/runtime/units.hpp"
#include "engine/runtime/work_folder.hpp"
#include "engine/session/lexical.hpp"
#include "platform/voskextern/voskextern.h"

namespace vk {

namespace {

// Turns the text of the command line into engine settings and open units before a run. CMDARG
// splits the line into words, obeys the switches that end the run at once, then takes the options
// and opens the input and output files, asking again for names that fail. Option words are looked
// up in an upper-cased copy; upper keeps the length, so a position found there also holds in the
// line as typed. The helpers that end the run do so by throwing engine_exit, so nothing after such
// a call is executed. Results go to args and mode and to shared records such as MACOM, IOCOM and
// VTICOM.
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::vector<std::string> words_of(const std::string& line) {
  std::vector<std::string> w;
  std::size_t p = 0;
  while (p < line.size()) {
    while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
    std::size_t e = p;
    while (e < line.size() && line[e] != ' ' && line[e] != '\t') ++e;
    // Trailing blanks leave e equal to p at the end of the line; the test keeps them from adding
    // an empty word.
    if (e > p) w.push_back(line.substr(p, e - p));
    p = e;
  }
  return w;
}

// Number after an option word KEY= (the 8 characters after it).
bool option_number(const std::string& line, const std::string& key, std::int64_t& value) {
  std::string u = upper(line);
  std::size_t p = u.find(key);
  if (p == std::string::npos) return false;
  // The 8 characters can run into the next word: "PAR=500 SIZE=90" gives "500 SIZE", which the cut
  // at the first blank reduces to "500".
  std::string field = line.substr(p + key.size(), 8);
  std::size_t blank = field.find(' ');
  if (blank != std::string::npos) field.resize(blank);
  // A value that is not a number still counts as given: it becomes -1 and the error flag is taken
  // back, so a bad option does not stop the run here.
  if (!FSUMS(field, 0)) {
    OCOM.ODONT = F_;
    value = -1;
    return true;
  }
  value = static_cast<std::int64_t>(FCOM.FVAL);
  return true;
}

// Reads one reply line from the console (front end in the window modes).
bool read_reply(std::string& reply) {
  std::string t(255, ' ');
  std::int32_t code = 12;
  if (window_mode(MACOM.MOS)) {
    MACDEP(code, t);
    reply = std::string(trimmed(t));
    return true;
  }
  if (rt::read_record(5, reply) != rt::io_ok) return false;
  while (!reply.empty() && (reply.back() == ' ' || reply.back() == '\r')) reply.pop_back();
  std::size_t b = reply.find_first_not_of(' ');
  reply = b == std::string::npos ? "" : reply.substr(b);
  return true;
}

// Tries the name exactly as typed, then looks in its folder for a file that differs only in case.
// "data/Job" searches "data", "Job" searches "." and "/Job" searches "/". Without a match the
// first error code is returned.
int open_input(const std::string& name) {
  rt::open_options o;
  o.status = rt::file_status::old_file;
  int rc = rt::open(80, name, o);
  if (rc == rt::io_ok) return rc;
  std::size_t slash = name.rfind('/');
  std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : name.substr(0, slash));
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  std::string alt = rt::find_file_nocase(folder, base);
  if (alt.empty()) return rc;
  return rt::open(80, alt, o);
}

void end_quietly() { throw engine_exit{0, true}; }

// The console's input ended while a file name or an answer was asked for
// (a batch run with nothing to answer): the run did nothing that was asked
// of it, so the runner must not report success.
void end_unanswered() { throw engine_exit{1, false}; }

// Reads a reply that may only be asked for; an ended input ends the run
// with an error status.
void ask(std::string& reply) {
  if (!read_reply(reply)) end_unanswered();
}

void date_and_time(const std::string& line) {
  auto now = std::chrono::system_clock::now();
  std::time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  int ms = static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  if (!trimmed(line).empty()) print_line("      " + std::string(trimmed(line)));
  char buf[64];
  std::snprintf(buf, sizeof buf, " DATE:%02d/%02d/%04d TIME:%02d:%02d", tm.tm_mon + 1, tm.tm_mday,
                tm.tm_year + 1900, tm.tm_hour, tm.tm_min);
  print_line(buf);
  // The date is packed as yyyymmdd: 5 March 2024 is stored as 20240305. tm counts months from 0
  // and years from 1900, hence the two additions.
  TEMCOM.at(res_date) =
      static_cast<real>((tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday);
  // hhmmss.s
  long long tenths =
      (static_cast<long long>(tm.tm_hour) * 10000 + tm.tm_min * 100 + tm.tm_sec) * 10 + ms / 100;
  // Counting in whole tenths keeps one decimal: 14:05:09.3 gives 1405093 tenths, stored as
  // 140509.3.
  TEMCOM.at(res_time) = static_cast<real>(tenths) / 10;
}

}  // namespace

// mode goes in as the start mode and may come back changed by ENV=. In mode_window_p the command
// line is not fetched, so there are no words and only the date and time step is left to do.
void CMDARG(console_args& args, std::int32_t& mode) {
  MACOM.MOS = mode;
  args = console_args{};
  set_text(VTICOM.VIN5, "");
  set_text(VTICOM.VOUT6, "");
  std::string line;
  if (mode != mode_window_p) {
    char buf[1024];
    std::int32_t n = GetCommandLineX(buf, static_cast<std::int32_t>(sizeof buf));
    line.assign(buf, static_cast<std::size_t>(n < 0 ? 0 : n));
  }
  std::vector<std::string> w = words_of(line);
  std::string u = upper(line);
  bool dde = false;
  if (!w.empty()) {
    for (const std::string& word : w) {
      std::string uw = upper(word);
      if (uw == "$SEARCH") {
        print_line(" SEARCHING FOR VOSKET FILES");
        for (const std::string& folder : settings_folders()) {
          for (const char* f : {"VOSKETWX.INI", "CONFIG.VKA"}) {
            std::string p = rt::find_file_nocase(folder, f);
            if (!p.empty()) print_line(" " + p);
          }
        }
        std::string mod = engine_module_folder();
        if (!mod.empty()) print_line(" " + mod);
        end_quietly();
      }
      if (uw == "$CLEAN") {
        std::string t(255, ' ');
        std::int32_t code = 28;
        MACDEP(code, t);
        print_line(" REGISTRY CLEANED");
        end_quietly();
      }
      if (uw == "$MOS") {
        std::int32_t v[6] = {};
        XGETVR(v);
        std::string s = " MOS:";
        for (int i = 0; i < 5; ++i) s += ed::I(v[i], 12);
        print_line(s);
        end_quietly();
      }
      // Only noted here, so a $ switch later on the line is still obeyed. Once the loop ends, the
      // flag skips all option and file handling.
      if (uw == "/DDE") dde = true;
    }
  }
  if (!w.empty() && !dde) {
    // A "/" standing alone before the options is a separator, not a path.
    std::vector<std::string> kept;
    for (std::string& word : w) {
      if (word == "/") continue;
      // One leading slash is taken off a known option, so "/par=500" becomes "par=500", while a
      // word like "/home/job" stays whole as a path.
      if (word.size() > 1 && word[0] == '/') {
        std::string rest = upper(word.substr(1));
        if (rest.rfind("PAR=", 0) == 0 || rest.rfind("SIZE=", 0) == 0 ||
            rest.rfind("TEMP=", 0) == 0 || rest.rfind("ENV=", 0) == 0)
          word = word.substr(1);
      }
      kept.push_back(word);
    }
    w = kept;
    line.clear();
    // The line is rebuilt from the kept words with single blanks, and u is made again from it,
    // since positions found in u are used to cut text out of line.
    for (const std::string& word : w) line += (line.empty() ? "" : " ") + word;
    u = upper(line);
    std::int64_t v = 0;
    if (option_number(line, "PAR=", v)) args.par = v;
    if (option_number(line, "SIZE=", v)) args.size = v;
    if (std::size_t p = u.find("TEMP="); p != std::string::npos) {
      std::string t = line.substr(p + 5);
      t = t.substr(0, t.find(' '));
      set_text(VTECOM.VTEMP, t);
    }
    for (const std::string& word : w)
      if (word == "%") OSCOM.ODB = T_;
    // Written directly after DUMP, as in DUMPENV=, the option also replaces a folder set by TEMP=,
    // because it is handled later.
    if (std::size_t p = u.find("ENV="); p != std::string::npos) {
      if (p >= 4 && u.compare(p - 4, 4, "DUMP") == 0)
        set_text(VTECOM.VTEMP, engine_module_folder() + "/");
      std::string sel = u.substr(p + 4, 8);
      sel.resize(8, ' ');
      if (sel == "WIN     ") mode = mode_file_win;
      if (sel == "DOS     ") mode = mode_console;
      if (sel == "TALK    ") mode = mode_log;
      // Must be set before file names are asked for: read_reply chooses between the window and
      // unit 5 by MACOM.MOS.
      MACOM.MOS = mode;
    }
    for (const std::string& word : w) {
      if (word == "?") {
        print_line(" Usage: VOSKET[D|Q] [? | {<in filename> [<out filename>]}]");
        end_quietly();
      }
    }
    std::vector<std::string> names;
    for (const std::string& word : w)
      if (word != "%") names.push_back(word);
    args.input_file = true;
    print_line("VOSKET " + line);
    // An "=" in the first word marks an option, so no input file is opened; an empty list is given
    // "=" to take the same path. A file name therefore has to come before PAR= and the like.
    std::string in = names.empty() ? "=" : names[0];
    if (in.find('=') != std::string::npos) {
      args.input_file = false;
    } else {
      // Repeats until a file opens. An empty reply ends the run with status 0, an ended input with
      // status 1.
      while (open_input(in) != rt::io_ok) {
        print_line(" " + in + " IS NOT FOUND, ENTER NEW INPUTFILE..");
        ask(in);
        if (in.empty()) end_quietly();
      }
      // The units are switched only after the open has succeeded.
      IOCOM.L5 = 80;
      IOCOM.IN = 80;
      set_text(VTICOM.VIN5, in);
      OCOM.O5 = T_;
      if (names.size() > 1 && names[1].find('=') == std::string::npos) {
        std::string out = names[1];
        rt::open_options o;
        o.status = rt::file_status::new_file;
        // A leading "-" agrees to overwriting in advance: "-out.lis" opens out.lis without the
        // question.
        if (out.size() > 1 && out[0] == '-') {
          out = out.substr(1);
          o.status = rt::file_status::unknown;
        }
        if (out == "PRN" || out == "prn") o.status = rt::file_status::unknown;
        for (int rc; (rc = rt::open(666, out, o)) != rt::io_ok;) {
          if (rc != rt::err_file_exists) {
            // A missing or unwritable folder: only another name can help.
            rt::write_record(6, " ...WARNING..'" + out + "' CANNOT BE OPENED");
            rt::write_record(6, " ENTER NEW OUTPUT FILENAME..");
            rt::flush(6);
            ask(out);
            if (out.empty()) end_quietly();
            continue;
          }
          rt::write_record(6, " ...WARNING..'" + out + "' ALREADY EXISTS");
          rt::write_record(6, " OVERWRITE (Y/N): ");
          rt::flush(6);
          std::string reply;
          ask(reply);
          if (!reply.empty() && (reply[0] == 'y' || reply[0] == 'Y')) {
            // The loop then tries the same name again, this time accepting an existing file.
            o.status = rt::file_status::unknown;
          } else {
            rt::write_record(6, " ENTER NEW OUTPUT FILENAME..");
            rt::flush(6);
            ask(out);
            if (out.empty()) end_quietly();
          }
        }
        IOCOM.L6 = 666;
        IOCOM.L66 = 666;
        set_text(VTICOM.VOUT6, out);
        OCOM.O6 = T_;
        // The text may stand anywhere in the name, so ".html" matches as well.
        if (!on(OSCOM.OHTM) && upper(out).find(".HTM") != std::string::npos) {
          OCOM.OHTML = T_;
          print_line(" <HTML><PRE> ");
          print_line(" ");
        }
      }
    }
  }
  date_and_time(line);
}

}  // namespace vk
