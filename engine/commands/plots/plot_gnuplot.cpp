// The gnuplot files of a PLOT, GRAPH or CONFIDENCE picture: the head and
// plot lines of the command file and the rows of the data file.
#include <cstdint>
#include <string>

#include "engine/commands/plots/plot_record.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/output/gnuplot_files.hpp"
#include "engine/output/messages.hpp"
#include "engine/runtime/units.hpp"
#include "engine/session/command_lines.hpp"

namespace vk::plots {
namespace {

void command_line(const std::string& text) { rt::write_record(IOCOM.L84, " " + text); }

// A name in 8 columns as a gnuplot string.
std::string label(const std::string& name) { return gnuplot_quoted(ed::A(name, 8)); }

// Writes the picture's rows, each value in a 20-column field, at most 50
// to a line; the region points of CONFIDENCE are set apart by lines holding
// one blank.
void write_rows(const plot_data& d) {
  const plot_record& p = record();
  const std::size_t n = d.x.size();
  const std::size_t corners = p.tplot ? 4 : 0, middle = p.middle ? 1 : 0;
  const std::size_t boundary = n >= corners + middle ? n - corners - middle : n;
  auto row = [&](std::size_t i) {
    std::string text;
    int count = 0;
    auto put = [&](real v) {
      if (count == 50) {
        rt::write_record(IOCOM.L83, text);
        text.clear();
        count = 0;
      }
      text += data_field(v);
      ++count;
    };
    if (!p.time || p.histogram) put(d.x[i]);
    for (const auto& s : d.series) put(s[i]);
    rt::write_record(IOCOM.L83, text);
  };
  for (std::size_t i = 0; i < n; ++i) {
    if ((middle != 0 || corners != 0) && i == boundary) rt::write_record(IOCOM.L83, " ");
    if (middle != 0 && corners != 0 && i == boundary + 1) rt::write_record(IOCOM.L83, " ");
    row(i);
  }
  if (middle != 0 && corners == 0 && n > 0) rt::write_record(IOCOM.L83, " ");
  // The rectangle is closed by its first corner.
  if (corners != 0 && n >= corners) row(n - corners);
}

// The formats of the TIMEFMT and AXISFMT commands for a time axis.
void time_axis_lines() {
  auto text = [](const char* t, std::size_t n) {
    std::string s(t, n);
    for (int i = 0; i < 2 && !s.empty() && s.front() == ' '; ++i) s.erase(0, 1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
    return s;
  };
  const std::string timefmt = text(VTICOM.VTIMEF, sizeof VTICOM.VTIMEF);
  const std::string axisfmt = text(VTICOM.VAXISF, sizeof VTICOM.VAXISF);
  if (!timefmt.empty()) rt::write_record(IOCOM.L84, "set timefmt " + gnuplot_quoted(timefmt));
  if (!axisfmt.empty()) rt::write_record(IOCOM.L84, "set format x " + gnuplot_quoted(axisfmt));
  command_line("set xdata time");
}

}  // namespace

std::string data_field(real v) {
  std::string f = ed::F(v, 20, 5);
  if (f.find('*') == std::string::npos) return f;
  return ed::G(v, 20, 12);
}

void PLOTGN(const plot_data& d, std::size_t k, int style) {
  trace_if("PLOTGN");
  plot_record& p = record();
  const std::size_t nseries = d.series.size();
  // A three-dimensional graph is one series: the 1st, 2nd and 3rd variables
  // are the horizontal, vertical and depth coordinates.
  const bool same = p.same && !p.three;
  const bool first = !same || k == 1;
  const bool points = style >= 0 && ((p.dash && !p.lineonly) ? true : p.line);
  std::int32_t status = p.hold ? 1 : 0;
  std::string data = p.datafile;
  // NOBLANK continues a picture that HOLD kept open.
  const bool overlay = !p.blank && p.held;
  if (first) {
    // Every picture gets its own data file with all of its rows.
    PLOTGX(2, status, data, data, data, data);
    if (!overlay) {
      PLOTGX(0, status, p.output, p.device, p.port, p.commfile, p.append, p.wide);
      if (p.time_axis) time_axis_lines();
    }
    write_rows(d);
    p.datafile = "DATA.GNU";
    p.last_data = data;
  }
  if (first && !overlay) {
    command_line("# VOSKET COMMAND:" + ed::A(p.command, 8));
    std::size_t rows = d.x.size() + (p.middle ? 1 : 0) + (p.tplot ? 2 : 0);
    if (p.three) rows /= 2;
    command_line("set samples" + ed::I(static_cast<std::int64_t>(rows), 8));
    if (!p.axis) command_line("set nozeroaxis");
    if (!on(OCOM.ODEMO)) {
      std::string title = current_title().substr(0, 64);
      while (!title.empty() && (title.back() == ' ' || title.back() == '\0')) title.pop_back();
      command_line("set title " + gnuplot_quoted(title));
    }
    if (p.three) {
      for (const char* l : {"set key off", "set parametric", "set isosamples 2"}) command_line(l);
      command_line("set zlabel " + label(d.names[1]));
    } else {
      command_line(p.key && !p.tplot && !p.histogram ? "set key" : "set key off");
    }
    command_line("set xlabel " + label(d.xname));
    command_line("set ylabel");
    if (!same || nseries == 1) command_line("set ylabel " + label(d.names[k - 1]));
    if (p.histogram) command_line("set ylabel \"frequency\"");
  }
  // The plot line: file and columns in fixed places, then title and style.
  std::string folder = gnuplot_path("");
  for (char& c : folder)
    if (c == '\\') c = '/';
  // The name keeps its 8 columns outside the quotes, so a short name
  // names its file without trailing blanks.
  std::string data_name = p.last_data;
  while (!data_name.empty() && data_name.back() == ' ') data_name.pop_back();
  std::string quoted = gnuplot_quoted(folder + data_name);
  if (quoted.size() < folder.size() + 10) quoted.resize(folder.size() + 10, ' ');
  std::string ln = " plot  " + quoted + " using     ";
  if (p.three) {
    ln.replace(1, 5, "splot");
    ln.replace(ln.size() - 11, 11, std::string(11, ' '));
    ln += " ";
  } else if (p.time && !p.histogram) {
    ln += " " + ed::I(static_cast<std::int64_t>(k), 2) + "  ";
  } else {
    ln += " 1:      " + ed::I(static_cast<std::int64_t>(k) + 1, 2) + "  ";
  }
  std::string style_field(13, ' ');
  if (points)
    style_field = " w linespoint";
  else if (p.histogram)
    style_field = " w boxes     ";
  else if (style == 0 || p.lineonly)
    style_field = " w lines     ";
  ln += " lw 2 title " + label(d.names[k - 1]) + " " + style_field;
  const bool more = same && k < nseries;
  if (!p.three) ln += more || p.hold ? ",\\" : "  ";
  if (!first || overlay) ln.replace(1, 4, "    ");
  rt::write_record(IOCOM.L84, ln);
  if (more) return;
  rt::close(IOCOM.L83);
  // HOLD keeps the command file open: the next plot's lines continue it.
  p.held = p.hold && !p.three;
  if (p.held) return;
  if (!p.axis) command_line("set zeroaxis");
  if (on(OSCOM.OHTM) || on(OCOM.OHTML))
    command_line("quit ");
  else if (on(OCOM.OGPAUS))
    command_line("pause -1 ");
  set_web_page_entry(p.command, d.names[0]);
  PLOTGX(1, status, p.output, p.device, p.port, p.commfile, p.append, p.wide);
}

}  // namespace vk::plots
