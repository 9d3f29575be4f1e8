#include "engine/output/gnuplot_files.hpp"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string_view>

#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/output/macdep.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/syscmd.hpp"
#include "engine/output/web_mode.hpp"
#include "engine/runtime/units.hpp"
#include "engine/runtime/work_folder.hpp"

namespace vk {
namespace {

struct plot_driver {
  int command_count = 0;
  int data_count = 0;
  bool run = false;
  std::string command_file;  // name of the current command file
  std::string picture = "GN456789";
  // Picture names under SET RANSEED: drawn from the seed, so a run that
  // fixes its random numbers also names its pictures the same way.
  std::int32_t seed = 0;
  std::mt19937 names;
  std::string web_command, web_name;  // the recent-plots page's entry
  bool failed = false;                // a file of the current plot could not be made
};
run_record<plot_driver> PD;

std::string trim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  std::size_t b = 0;
  while (b < s.size() && s[b] == ' ') ++b;
  return s.substr(b);
}
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
// "C000.GNU" onward; past 999 the number takes more digits, so that no
// file of the run is overwritten by a later one.
std::string numbered(char lead, int n) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%c%03d.GNU", lead, n);
  return buf;
}
std::string folder() { return std::string(trimmed(text_of(VTECOM.VPREF))); }
// The next numbered name, counter moved past it. In the windowed modes the
// folder outlives the engine session and its files may be graphs a
// workspace keeps (a new session starts counting at 0 again), so a number
// whose file already exists is passed over.
std::string next_numbered(char lead, int& counter) {
  std::string name = numbered(lead, counter++);
  if (!window_mode(MACOM.MOS)) return name;
  std::error_code ec;
  while (std::filesystem::exists(rt::in_work_folder(gnuplot_path(name)), ec))
    name = numbered(lead, counter++);
  return name;
}
// Free-form line: one leading blank.
void line(std::string_view text) { rt::write_record(IOCOM.L84, std::string(" ").append(text)); }

const char* const style_block[] = {"# VOSKET GLOBAL STYLES HEADER - START",
                                   "set style line 80 lt 1 lc rgb \"#404040\"",
                                   "set style line 81 lt 0 lc rgb \"#808080\" # dash",
                                   "set linetype  1 lc rgb \"dark-violet\"",
                                   "set linetype  2 lc rgb \"#009e73\"",
                                   "set linetype  3 lc rgb \"#56b4e9\"",
                                   "set linetype  4 lc rgb \"#e69f00\"",
                                   "set linetype  5 lc rgb \"#f0e442\"",
                                   "set linetype  6 lc rgb \"#0072b2\"",
                                   "set linetype  7 lc rgb \"#e51e10\"",
                                   "set linetype  8 lc rgb \"black\"",
                                   "set linetype  9 lc rgb \"gray50\"",
                                   "set linetype cycle 9",
                                   "# VOSKET GLOBAL STYLES HEADER - END",
                                   "set grid back ls 81",
                                   "set border 3 front ls 80",
                                   "set border 3 back ls 80",
                                   "set xtics nomirror",
                                   "set ytics nomirror"};

// The six characters of a new picture name: characters 5 to 10 of a random
// real in F10.7 (" 0.1234567" gives "234567"), from the machine service or,
// under SET RANSEED, from the run's seeded sequence. Each picture of a run
// has its own name, so a second graph does not replace the first.
std::string new_picture() {
  std::string text(10, ' ');
  if (GENCOM.LSEED != 0) {
    if (PD.seed != GENCOM.LSEED) {
      PD.seed = GENCOM.LSEED;
      PD.names.seed(static_cast<std::uint32_t>(PD.seed));
    }
    const double r = static_cast<double>(PD.names()) / 4294967296.0;
    char buf[32];
    std::snprintf(buf, sizeof buf, "%10.7f", r);
    text = buf;
  } else {
    std::int32_t code = 25;
    MACDEP(code, text);
  }
  std::string chars = text.size() >= 10 ? text.substr(4, 6) : std::string();
  for (char& c : chars)
    if (c == ' ') c = '0';
  return chars.size() == 6 ? "GN" + chars : "GN456789";
}

void run_gnuplot(const std::string& name, const std::string& port) {
  const bool html = on(OSCOM.OHTM) || on(OCOM.OHTML);
  if (!on(OSCOM.OGRAPH) || upper(trim(port)) == "NONE" || !PD.run || MACOM.MOS == mode_window_p)
    return;
  // The file name is handed over as one argument, never through a shell;
  // what gnuplot prints goes to the engine output.
  (void)html;
  std::string pending;
  run_captured(
      {"gnuplot", gnuplot_path(name)},
      [](void* ctx, const char* data, std::int32_t n) {
        auto& text = *static_cast<std::string*>(ctx);
        text.append(data, static_cast<std::size_t>(n));
      },
      &pending);
  // A command file without a terminal (a console run with no display) makes
  // gnuplot say that it draws nothing: its own chatter, kept out of the
  // listing; anything else it says (errors in the file) is shown.
  auto show = [](const std::string& line) {
    if (line.find("Plotting with an 'unknown' terminal") != std::string::npos ||
        line.find("No output will be generated") != std::string::npos)
      return;
    print_line(std::string(" ").append(line));
  };
  std::size_t start = 0;
  for (std::size_t i = 0; i < pending.size(); ++i)
    if (pending[i] == '\n') {
      show(pending.substr(start, i - start));
      start = i + 1;
    }
  if (start < pending.size()) show(pending.substr(start));
}

// The recent-plots page of the web mode (SET HTML or output to an HTML
// file): the picture line in the output and a link on "myplots.htm".
void web_page(int op) {
  if (!(on(OSCOM.OHTM) || on(OCOM.OHTML))) return;
  std::string format = lower(trim(std::string(text_of(VTICOM.VGIF))));
  if (format.empty()) format = "png";
  std::string slashed = folder();
  for (char& c : slashed)
    if (c == '\\') c = '/';
  // The page names pictures by their web path: a picture in the client's
  // folder is /temp/<client>/<name>, never the server's folder.
  std::string shown = slashed;
  const std::string& client_dir = web_client_folder();
  if (!client_dir.empty() && shown.rfind(client_dir + "/", 0) == 0)
    shown = "/temp/" + std::filesystem::path(client_dir).filename().string() + "/" +
            shown.substr(client_dir.size() + 1);
  std::string full = PD.picture + "." + format;
  if (!on(OCOM.OHTML) && !shown.empty()) full = shown + full;
  // Names go into HTML attributes and text: markup characters are escaped.
  auto html = [](const std::string& t) { return html_escape(t, true); };
  if (on(OSCOM.OGRAPH) && op != 4) print_raw_line(" <IMG SRC=\"" + html(full) + "\">");
  const std::string page = slashed + "myplots.htm";
  const bool existed = std::filesystem::exists(rt::in_work_folder(page));
  rt::open_options o;
  o.position = rt::file_position::append;
  rt::open(IOCOM.L84, page, o);
  if (!existed) {
    line("<HTML>");
    line("LIST OF RECENT PLOTS<br>");
  }
  line("<a href=\"" + html(full) + "\">");
  line(html(PD.web_command + " " + PD.web_name) + "</A><BR>");
  rt::close(IOCOM.L84);
  PD.web_command = PD.web_name = std::string();
}

}  // namespace

void set_web_page_entry(std::string_view command, std::string_view name) {
  PD.web_command = ed::A(command, 8);
  PD.web_name = ed::A(name, 60);
}

std::string gnuplot_path(const std::string& name) { return folder() + name; }

std::string gnuplot_quoted(std::string_view text) {
  std::string s = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"')
      s += std::string("\\") + c;
    else if (c == '`')
      s += "\\140";
    else if (static_cast<unsigned char>(c) < 32 || c == 127)
      s += ' ';
    else
      s += c;
  }
  return s + "\"";
}

void plotgx_reset() { PD = plot_driver{}; }

namespace {
// A plot's file that cannot be made (a read-only folder) ends the plot:
// reported once, with $ERR, and gnuplot is not run on files that are not
// there.
bool made(int rc, const std::string& name, std::int32_t& status) {
  if (rc == rt::io_ok) return true;
  if (!PD.failed) report_error(" ...ERROR..CANNOT OPEN FILE FOR WRITING: " + name, 3001);
  PD.failed = true;
  status = 1;
  return false;
}
}  // namespace

void PLOTGX(int op, std::int32_t& status, std::string& name1, std::string& name2,
            std::string& name3, std::string& name4, bool append, bool wide) {
  trace_if("PLOTGX " + std::to_string(op));
  if (PD.failed && (op == 1 || op == 3 || op == 4)) {
    rt::close(IOCOM.L83);
    rt::close(IOCOM.L84);
    PD.failed = false;
    PD.web_command = PD.web_name = std::string();
    status = 1;
    return;
  }
  if (op == 4) {
    PD.run = true;
    run_gnuplot(trim(name4), name3);
    web_page(op);
    return;
  }
  const std::string commfile = trim(name4).empty() ? "COMM.GNU" : trim(name4);
  if (op == 2) {
    if (upper(trim(name1)) == "DATA.GNU")
      name1 = next_numbered('D', PD.data_count);
    else
      ++PD.data_count;
    rt::open_options o;
    o.status = rt::file_status::unknown;
    if (!made(rt::open(IOCOM.L83, gnuplot_path(trim(name1)), o), gnuplot_path(trim(name1)), status))
      return;
    // A replaced file starts empty.
    rt::rewind(IOCOM.L83);
    rt::endfile(IOCOM.L83);
    return;
  }
  if (op == 0) {
    const bool html = on(OSCOM.OHTM) || on(OCOM.OHTML);
    PD.run = !html;
    const int mode = MACOM.MOS;
    OCOM.OGPAUS = lg(!html && (mode == 10 || mode == 27 || mode == 28));
    PD.command_file = next_numbered('C', PD.command_count);
    PD.picture = new_picture();
    if (!made(rt::open(IOCOM.L84, gnuplot_path(PD.command_file), {}), gnuplot_path(PD.command_file),
              status))
      return;
    rt::rewind(IOCOM.L84);
    rt::endfile(IOCOM.L84);
    if (window_mode(mode))
      for (const char* l : style_block) line(l);
    const std::string device = lower(trim(name2));
    const std::string output = lower(trim(name1));
    if (!device.empty()) {
      PD.run = true;
      if (device.rfind("postscri", 0) == 0) {
        OCOM.OGPAUS = F_;
        line("set term postscript");
        if (output == "plot") line("set output \"GNU.ps\" ");
      } else if (device == "gif" || device == "png" || device == "jpg") {
        // gnuplot 5 draws png in colour by default and rejects "color"; its
        // terminal for jpg pictures is called jpeg.
        line(device == "gif"   ? "set term gif small"
             : device == "png" ? "set term png small"
                               : "set term jpeg small");
        std::string pic = PD.picture + "." + device;
        line("set output " + gnuplot_quoted(html ? pic : gnuplot_path(pic)));
        line(wide ? "set size 1.0,1.0" : "set size 0.5,0.5");
        line("set noxtics");
        return;
      } else {
        line("set term " + device);
      }
    }
    if (!output.empty() && output != "plot") line("set output " + gnuplot_quoted(trim(name1)));
    return;
  }
  // ops 1 and 3: finish the command file.
  if (op == 3) PD.run = false;
  line("quit");
  rt::close(IOCOM.L84);
  if (on(OSCOM.OGRAPH) && window_mode(MACOM.MOS)) {
    // The front end draws the file itself: it gets the full path, since the
    // engine's work folder is not the process's.
    std::string msg = "FILE_PLOT=" + rt::in_work_folder(gnuplot_path(PD.command_file));
    std::int32_t code = 23;
    MACDEP(code, msg);
  }
  rt::open_options o;
  o.position = append ? rt::file_position::append : rt::file_position::rewind;
  if (!made(rt::open(IOCOM.L84, gnuplot_path(commfile), o), gnuplot_path(commfile), status)) {
    PD.failed = false;
    return;
  }
  if (!append) rt::endfile(IOCOM.L84);
  if (on(OSCOM.OGRAPH)) {
    std::string f = folder();
    for (char& c : f)
      if (c == '\\') c = '/';
    line("load " + gnuplot_quoted(f + PD.command_file));
  }
  rt::close(IOCOM.L84);
  if (op == 1) run_gnuplot(PD.command_file, name3);
  web_page(op);
}

}  // namespace vk
