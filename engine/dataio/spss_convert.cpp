/*
 * Turns an SPSS data definition into a command file, pulling lines from a source and pushing the
 * result to a sink. The variable lines after DATA LIST build the READ and FORMAT texts side by
 * side; both are held back until the last variable is known, because FORMAT is written first and
 * its closing parenthesis depends on the last item. The sections that follow are translated line
 * by line as they arrive. An error writes its message to the sink and ends the run with false,
 * leaving the lines already written in place.
 */
#include "engine/dataio/spss_convert.hpp"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "engine/core/real.hpp"
#include "engine/core/real_format.hpp"

namespace vk {
namespace {

constexpr std::size_t input_width = 70;
constexpr int max_read_lines = 24;

// The value_labels section gives no output; it is recognised so that its heading ends the section
// before it and its lines are dropped.
enum class section { none, variable_labels, value_labels, missing_values };

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

std::string trim(std::string_view s) {
  std::size_t b = s.find_first_not_of(" \t");
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find_last_not_of(" \t");
  return std::string(s.substr(b, e - b + 1));
}

std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.pop_back();
  return s;
}

// Headings are recognised in any letter case: definition files are often
// written in lower case.
section heading_of(const std::string& line) {
  std::string u = upper(line);
  if (u.find("VARIABLE LABELS") != std::string::npos) return section::variable_labels;
  if (u.find("VALUE LABELS") != std::string::npos) return section::value_labels;
  if (u.find("MISSING VALUES") != std::string::npos) return section::missing_values;
  return section::none;
}

// The first run of non-blank characters; empty when the run reaches column
// 70 (no blank follows it inside the line) or there is none.
std::string first_name(const std::string& line70) {
  std::size_t b = line70.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  std::size_t e = line70.find(' ', b);
  if (e == std::string::npos) return {};
  return line70.substr(b, e - b);
}

// Takes digits with an optional plus sign and blanks around them. Values above 100000 are refused
// inside the loop, which also keeps the sum from overflowing; v is set only on success.
bool parse_int_field(std::string_view text, int& v) {
  std::string t = trim(text);
  if (t.empty()) return false;
  std::size_t i = 0;
  if (t[0] == '+') i = 1;
  if (i >= t.size()) return false;
  long long acc = 0;
  for (; i < t.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(t[i]))) return false;
    acc = acc * 10 + (t[i] - '0');
    if (acc > 100000) return false;
  }
  v = static_cast<int>(acc);
  return true;
}

// The whole text must be one number: "9 X" is refused because something other than blanks follows
// the 9. On failure v keeps its old value.
bool parse_code(const std::string& text, real& v) {
  std::size_t used = 0;
  real x{};
  if (!parse_real(text, x, &used)) return false;
  if (!trim(std::string_view(text).substr(used)).empty()) return false;
  v = x;
  return true;
}

std::size_t find_ci(const std::string& hay, std::string_view needle) {
  return upper(hay).find(upper(needle));
}

// The collected lines and the open format group are never reset by run(), so an object serves one
// conversion.
class converter {
 public:
  converter(const line_source& in, const line_sink& out) : in_(in), out_(out) {}

  bool run() {
    out_("PAR 5000");
    out_("SAMPLE 1 xxx");
    std::optional<std::string> line;
    for (;;) {
      line = next();
      if (!line) return fail(" ...ERROR..NO DATA LIST STATEMENT");
      if (upper(*line).find("DATA LIST") != std::string::npos) break;
    }
    // Variable lines.
    read_lines_.push_back("READ (xxxxxxxx.txt)");
    format_lines_.push_back("FORMAT(");
    int nvars = 0;
    for (;;) {
      line = next();
      if (!line || heading_of(*line) != section::none) break;
      if (!add_variable(*line)) return false;
      ++nvars;
    }
    if (nvars == 0) return fail(" ...ERROR..INVALID DATA LIST");
    // The final flush must not break the line, since the comma it leaves at the end is the one
    // replaced below: "FORMAT(2F1.0,F3.0," becomes "FORMAT(2F1.0,F3.0)". The check on nvars
    // guarantees that there is such a comma.
    flush_group(/*last=*/true);
    std::string& fl = format_lines_.back();
    std::size_t comma = fl.rfind(',');
    fl[comma] = ')';
    for (const auto& l : format_lines_) out_(rtrim(l));
    read_lines_.back() += " / FORMAT";
    for (const auto& l : read_lines_) out_(rtrim(l));
    out_("DELETE FORMAT$");
    out_("STAT / ALL");

    // Sections, in any order, each until another heading or the end.
    bool had_missing = false;
    // On entry line holds the heading that ended the variable lines. The inner loop stops on the
    // next heading without consuming it, so it is handled on the next pass; an empty line value
    // means the input has ended.
    while (line) {
      section s = heading_of(*line);
      if (s == section::variable_labels) {
        out_("");
        out_("* Variable labels");
      } else if (s == section::missing_values) {
        had_missing = true;
        out_("");
        out_("* Missing value codes");
      }
      for (;;) {
        line = next();
        if (!line || heading_of(*line) != section::none) break;
        if (s == section::variable_labels) {
          out_(rtrim("*" + *line));
        } else if (s == section::missing_values) {
          if (!missing_line(*line)) return false;
        }
      }
    }
    // Written once after all sections, so several missing-value sections share one set of commands
    // and every IF line comes before the second STAT.
    if (had_missing) {
      out_("SET SKIPMISS");
      out_("SET NOWARNMISS");
      out_("");
      out_("* Summary statistics");
      out_("*  N - number of non-missing observations");
      out_("*  Carefully check the MININUM and MAXIMUM to ensure valid values.");
      out_("STAT / ALL");
    }
    out_("STOP");
    return true;
  }

 private:
  // Next non-blank input line, cut or padded to 70 characters.
  std::optional<std::string> next() {
    for (;;) {
      std::optional<std::string> l = in_();
      if (!l) return std::nullopt;
      std::string s = *l;
      if (!s.empty() && s.back() == '\r') s.pop_back();
      for (char& c : s)
        if (c == '\t') c = ' ';
      // Cutting comes before the blank test, so a line with text only beyond column 70 is skipped.
      // The padding afterwards gives a short name the blank that first_name needs behind it.
      if (s.size() > input_width) s.resize(input_width);
      if (s.find_first_not_of(' ') == std::string::npos) continue;
      s.resize(input_width, ' ');
      return s;
    }
  }

  bool fail(const char* msg) {
    out_(msg);
    return false;
  }

  bool add_variable(const std::string& line) {
    std::string name = first_name(line);
    if (name.empty()) return fail(" ...ERROR..INVALID DATA LIST");
    // READ line: first name at column 21, then one blank between names.
    std::string& rl = read_lines_.back();
    if (!fresh_read_line_) rl += ' ';
    if (read_lines_.size() == 1 && rl.size() < 20) rl.resize(20, ' ');
    rl += name;
    fresh_read_line_ = false;
    // The length is tested after the name is added, so names are never split. A full line gets the
    // continuation mark and a new one is opened at once, which is why the limit is checked here
    // and not when the next name arrives.
    if (rl.size() >= 58) {
      rl += " &";
      if (static_cast<int>(read_lines_.size()) >= max_read_lines)
        return fail(" ...ERROR..TOO MANY VARIABLES");
      read_lines_.push_back("   ");
      fresh_read_line_ = true;
    }
    // Columns: two characters before the first '-', three after it.
    std::size_t dash = line.find('-');
    // The dash must be in column 4 or later, which also keeps dash - 2 from going below zero. For
    // "AGE 12-14" the fields are "12" and "14 ", giving a width of 3 and the item "F3.0,".
    if (dash == std::string::npos || dash + 1 < 4)
      return fail(" ...ERROR..INVALID FORMAT FOR DATA LIST");
    int first = 0, last = 0;
    if (!parse_int_field(std::string_view(line).substr(dash - 2, 2), first) ||
        !parse_int_field(std::string_view(line).substr(dash + 1, 3), last) || last < first)
      return fail(" ...ERROR..INVALID FORMAT FOR DATA LIST");
    // Widths of ten columns or more keep all their digits.
    std::string item = std::string("F").append(std::to_string(last - first + 1)) + ".0,";
    // Neighbouring variables of equal width share one item with a repeat count: three of width 1
    // give "3F1.0,". A different width closes the group first.
    if (group_count_ > 0 && item != group_item_) flush_group(false);
    if (group_count_ == 0) group_item_ = item;
    ++group_count_;
    return true;
  }

  void flush_group(bool last) {
    if (group_count_ == 0) return;
    std::string text = group_count_ == 1 ? group_item_ : std::to_string(group_count_) + group_item_;
    std::string& fl = format_lines_.back();
    fl += text;
    group_count_ = 0;
    // A continuation line is opened only when another group is sure to follow, so the last format
    // line is never left without an item.
    if (!last && fl.size() + 1 > 59) {
      fl += " &";
      format_lines_.push_back("   ");
    }
  }

  void not_converted(const std::string& name, const std::string& code) {
    out_("* ...WARNING..MISSING VALUE CODE NOT CONVERTED: " + name + " " + code);
  }

  static bool is_keyword(const std::string& t, std::initializer_list<const char*> words) {
    std::string u = upper(t);
    return std::any_of(words.begin(), words.end(), [&](const char* w) { return u == w; });
  }

  // Returns false only when the name, the opening parenthesis or the first code or lower bound is
  // missing. Codes that cannot be translated are reported in the output and the conversion goes
  // on.
  bool missing_line(const std::string& line) {
    std::string name = first_name(line);
    if (name.empty()) return fail(" ...ERROR..INVALID MISSING VALUE STATEMENT");
    std::size_t open = line.find('(');
    if (open == std::string::npos) return fail(" ...ERROR..INVALID MISSING VALUE CODE");
    std::size_t close = line.find(')', open);
    // Without a closing parenthesis the rest of the line is taken as the codes.
    std::string inside =
        line.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    std::size_t thru = find_ci(inside, "thru");
    if (thru != std::string::npos) {
      std::string lo = trim(inside.substr(0, thru));
      std::string hi = trim(inside.substr(thru + 4));
      if (lo.empty()) return fail(" ...ERROR..INVALID MISSING VALUE CODE");
      bool lo_open = is_keyword(lo, {"LO", "LOWEST"});
      bool hi_open = hi.empty() || is_keyword(hi, {"HI", "HIGHEST"});
      real lv{}, hv{};
      bool lo_ok = lo_open || parse_code(lo, lv);
      bool hi_ok = hi_open || parse_code(hi, hv);
      // With both ends open no condition would be left to write, so such a range is reported like
      // an unreadable one.
      if (!lo_ok || !hi_ok || (lo_open && hi_open)) {
        not_converted(name, trim(inside));
        return true;
      }
      if (!lo_open && lv <= 0) return true;
      // An open end drops its half of the condition. "AGE (97 THRU 99)" gives
      // "IF(AGE.GE.97.AND.AGE.LE.99) AGE= -99999", and "AGE (97 THRU HI)" keeps only the ".GE."
      // part.
      std::string cond;
      if (!lo_open) cond = name + ".GE." + lo;
      if (!hi_open) cond += (cond.empty() ? "" : ".AND.") + name + ".LE." + hi;
      out_("IF(" + cond + ") " + name + "= -99999");
      return true;
    }
    // A list of discrete codes: the first gives the condition; later codes
    // below it are not covered by ".GE." and are reported.
    std::vector<std::string> codes;
    std::size_t pos = 0;
    for (;;) {
      std::size_t comma = inside.find(',', pos);
      codes.push_back(
          trim(inside.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos)));
      if (comma == std::string::npos) break;
      pos = comma + 1;
    }
    if (codes.front().empty()) return fail(" ...ERROR..INVALID MISSING VALUE CODE");
    real first{};
    // The condition is built on the first code, so when that one is not a number the whole list is
    // reported, readable codes included.
    if (!parse_code(codes.front(), first)) {
      for (const auto& c : codes) not_converted(name, c);
      return true;
    }
    if (first > 0) out_("IF(" + name + ".GE." + codes.front() + ") " + name + "= -99999");
    for (std::size_t i = 1; i < codes.size(); ++i) {
      real v{};
      if (codes[i].empty()) continue;
      // For (8,9) the test ".GE.8" already takes in 9 and nothing is reported; for (9,8) the test
      // is ".GE.9" and 8 is reported.
      if (!parse_code(codes[i], v) || (v < first && v > 0) || (first <= 0 && v > 0))
        not_converted(name, codes[i]);
    }
    return true;
  }

  // References, not copies: the source and the sink must outlive the converter.
  const line_source& in_;
  const line_sink& out_;
  std::vector<std::string> read_lines_;
  std::vector<std::string> format_lines_;
  bool fresh_read_line_ = false;
  std::string group_item_;
  int group_count_ = 0;
};

}  // namespace

bool SPSSIN(const line_source& in, const line_sink& out) {
  converter c(in, out);
  return c.run();
}

std::vector<std::string> spss_convert_lines(const std::vector<std::string>& lines) {
  std::size_t i = 0;
  std::vector<std::string> out;
  // The result of SPSSIN is not passed on; after a failure the error message is the last line
  // returned. Both lambdas work on the locals i and out, which live until the call is over.
  SPSSIN(
      [&]() -> std::optional<std::string> {
        if (i >= lines.size()) return std::nullopt;
        return lines[i++];
      },
      [&](const std::string& l) { out.push_back(l); });
  return out;
}

}  // namespace vk
