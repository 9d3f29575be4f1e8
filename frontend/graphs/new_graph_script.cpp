/*
 * Wizard answers become the text of a data file and of the gnuplot script that plots it; nothing
 * is written to disk here. CheckNewGraphAnswers has to run first, since it drops empty names and
 * fills in the sample range the data text uses. The other functions repeat none of its checks.
 * Data columns and script agree only by position: the first chosen variable is column 1 and the X
 * axis, and each later one is a curve or coordinate.
 */
#include "frontend/graphs/new_graph_script.hpp"

#include <cstdlib>

namespace vk::fe {

namespace {

// Styles 80 and 81 must be defined before the grid and border lines that refer to them. Colours
// stay in quotes because a bare # starts a gnuplot comment. With the cycle of 9, a tenth curve
// uses the first colour again.
const char* const kStyleHeader[] = {"# VOSKET GLOBAL STYLES HEADER - START",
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
                                    "set ytics nomirror",
                                    "set key"};

// Indexed by line_style - 1, so 3 gives linespoints.
const char* const kDataStyles[] = {"set style data points", "set style data lines",
                                   "set style data linespoints", "set style data impulses",
                                   "set style data boxes"};

// Text without a leading number gives 0, and "12abc" gives 12.
int atoi_text(const QString& s) { return std::atoi(s.toLocal8Bit().constData()); }

}  // namespace

// The answers are changed along the way: names and sample limits already stored stay so when a
// later check fails.
QString CheckNewGraphAnswers(NewGraphAnswers& a, const QString& begin_text, const QString& end_text,
                             int max_observations) {
  const int n = static_cast<int>(a.chosen.size());
  if (n < 2) return "Please select at least two variables to graph.";
  if (a.graph_type == 2 && n != 3) return "3D Graphs require 3 variables.";
  QStringList kept;
  for (const QString& name : a.chosen)
    if (!name.isEmpty()) kept << name;
  a.chosen = kept;
  if (begin_text.isEmpty()) return "Please specify a sample beginning";
  if (end_text.isEmpty()) return "Please specify a sample end";
  a.begin = atoi_text(begin_text);
  a.end = atoi_text(end_text);
  if (max_observations >= 0) {
    // The end is tested before the start: with 100 observations, 150 to 120 is reported as a bad
    // end.
    if (a.end > max_observations)
      return "Sample end exceeds that maximum number of data observations.";
    if (a.begin > max_observations)
      return "Sample start exceeds that maximum number of data observations.";
  }
  // Equal limits are refused too, so a sample spans at least two rows.
  if (a.begin >= a.end) return "Sample end must be greater than sample beginning.";
  return {};
}

// The zero is a literal character, not padding: 3 gives "W03.vkd" and 12 gives "W012.vkd".
QString NewGraphDataName(int k) { return QString::asprintf("W0%d.vkd", k); }
QString NewGraphScriptName(int k) { return QString::asprintf("W0%d.gnu", k); }

std::string NewGraphDataText(const NewGraphAnswers& a, const std::vector<QStringList>& rows,
                             const std::vector<int>& columns) {
  std::string out;
  if (a.graph_type != 2) {
    for (const QString& name : a.chosen) out += name.toStdString() + "   ";
    out += "\r\n";
  }
  for (int r = a.begin; r <= a.end; ++r) {
    // Row numbers outside the data are passed over: with three rows, a sample of 0 to 5 writes
    // rows 1 to 3.
    if (r < 1 || r > static_cast<int>(rows.size())) continue;
    const QStringList& row = rows[std::size_t(r - 1)];
    // An index outside the row gives an empty item, still followed by its blanks, instead of
    // reading past the end.
    for (int c : columns) out += (c >= 0 && c < row.size() ? row[c].toStdString() : "") + "   ";
    out += "\r\n";
  }
  return out;
}

std::string EscapedHeading(const QString& heading) {
  std::string s;
  s.reserve(std::size_t(heading.size()) + 8);
  for (char c : heading.toStdString()) {
    if (c == '\\' || c == '"')
      s += '\\', s += c;
    else if (c == '`')
      s += "\\140";  // no command substitution
    else if (static_cast<unsigned char>(c) < 32)
      s += ' ';
    else
      s += c;
  }
  return s;
}

std::string NewGraphScript(const NewGraphAnswers& a, const QString& data_name) {
  const std::string eol = "\r\n";
  std::string data = "\"";
  data += EscapedHeading(data_name);
  data += '"';
  const int n = static_cast<int>(a.chosen.size());
  std::string s;
  for (const char* line : kStyleHeader) s += line + eol;
  auto label = [&](const char* setting, const QString& heading) {
    s += setting;
    s += " \"";
    s += EscapedHeading(heading);
    s += '"';
    s += eol;
  };
  if (n > 0) label("set xlabel", a.chosen[0]);
  // With more than two variables the Y axis gets no label.
  if (n == 2) label("set ylabel", a.chosen[1]);
  // A style outside 1 to 5 adds no line, which leaves gnuplot's own default.
  if (a.line_style >= 1 && a.line_style <= 5) s += kDataStyles[a.line_style - 1] + eol;
  if (a.graph_type == 2) {
    s += "splot " + data + " notitle" + eol;
  } else {
    s += "plot";
    // Curve i plots column i against column 1. Three variables give two curves, "using 1: 2" and
    // "using 1: 3", joined by a comma and a continued line, and titled with chosen[1] and
    // chosen[2].
    for (int i = 2; i <= n; ++i) {
      if (i > 2) {
        s += ",\\";
        s += eol;
      }
      s += " " + data + " using 1: " + std::to_string(i) + " lw 2 title \"";
      s += EscapedHeading(a.chosen[i - 1]);
      s += '"';
    }
    s += eol;
  }
  // This stays last, as gnuplot stops reading the script here.
  s += "quit" + eol;
  return s;
}

}  // namespace vk::fe
