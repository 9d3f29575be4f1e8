/*
 * Finds the command around a script line and derives what the view needs from it, working on plain
 * strings with no state of its own. A line goes through CommandAt to a range and through
 * CommandText to its text, which the template and title functions can then take. Title lookup
 * ignores case, and an empty result means that no analysis edits the command.
 */
#include "frontend/editor/command_text.hpp"

#include <cctype>

#include "frontend/base/line_wrap.hpp"

namespace vk::fe {

namespace {

// The words must be in upper case, because EditCommandTitle upper-cases its input and then
// compares for equality.
const struct {
  const char* word;
  const char* title;
} kAnalyses[] = {
    {"OLS", "Ordinary Least Squares"},
    {"GLS", "Generalized Least Squares"},
    {"CONFID", "Confidence Intervals"},
    {"DIAGNOS", "Diagnostic Tests"},
    {"FC", "Forecasting"},
    {"STAT", "Descriptive Statistics"},
    {"PROBIT", "Probit Regression"},
    {"LOGIT", "Logit Regression"},
    {"TOBIT", "Tobit Regression"},
    {"AUTO", "Autocorrelation Models"},
    {"COINT", "Cointegration and Unit Root Tests"},
    {"HET", "Heteroskedastic Models"},
    {"ARIMA", "ARIMA Modelling"},
    {"BAYES", "Bayesian Inequality Constrained Estimation"},
    {"NL", "Nonlinear Regression"},
    {"DISTRIB", "Probability Distributions"},
    {"INST", "Instrumental Variables Estimation"},
    {"2SLS", "Two Stage Least Squares"},
    {"SYSTEM", "Systems of Equations"},
};

}  // namespace

CommandRange CommandAt(const std::vector<std::string>& lines, int line) {
  CommandRange r{line, line};
  if (lines.empty() || line < 0 || line >= static_cast<int>(lines.size())) return r;
  while (r.first_line > 0 && lines[r.first_line - 1].find('&') != std::string::npos) --r.first_line;
  // Once set, this stays set for the rest of the scan, so a run of equation lines is taken in one
  // after another.
  bool system = false;
  for (int l = line; l < static_cast<int>(lines.size()); ++l) {
    r.last_line = l;
    if (lower_ascii(lines[l]).find("system ") != std::string::npos) system = true;
    if (l + 1 >= static_cast<int>(lines.size())) break;
    if (lines[l].find('&') != std::string::npos) continue;
    if (system && lower_ascii(trim(lines[l + 1])).find("ols ") != std::string::npos) continue;
    break;
  }
  return r;
}

// Breaks go between lines only, so a one-line command has none.
std::string CommandText(const std::vector<std::string>& lines, const CommandRange& range) {
  std::string out;
  for (int l = range.first_line; l <= range.last_line && l < static_cast<int>(lines.size()); ++l)
    out += lines[l] + (l < range.last_line ? "\r\n" : "");
  return out;
}

// "?OLS y x" gives "OLS", but a bare "OLS" gives an empty string because no delimiter ends it.
std::string FirstWord(const std::string& text) {
  std::size_t p = 0;
  while (p < text.size() && (text[p] == '?' || text[p] == '=')) ++p;
  const std::string rest = text.substr(p);
  const auto e = rest.find_first_of("|( /\r\n");
  return e == std::string::npos ? std::string() : rest.substr(0, e);
}

// "ols y x &\r\n  z" becomes "ols|y|x|z|".
std::string EditCommandTemplate(const std::string& command_text) {
  std::string t = trim(command_text);
  // Continuation marks and line breaks become blanks first, so that the collapsing below also
  // removes the gaps they leave.
  for (char& c : t)
    if (c == '&' || c == '\r' || c == '\n') c = ' ';
  for (int pass = 0; pass < 3; ++pass)
    for (auto p = t.find("  "); p != std::string::npos; p = t.find("  ", p)) t.erase(p, 1);
  for (char& c : t)
    if (c == ' ') c = '|';
  return t + "|";
}

std::string EditCommandTitle(const std::string& first_word) {
  const std::string u = upper_ascii(first_word);
  for (const auto& a : kAnalyses)
    if (u == a.word) return a.title;
  return {};
}

// Leading white space is skipped here, and a word with nothing after it leaves the command
// disabled.
bool EditCommandEnabled(const std::string& first_line) {
  std::string t = first_line;
  while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.erase(t.begin());
  const auto e = t.find_first_of(" /\r\n");
  if (e == std::string::npos) return false;
  return !EditCommandTitle(trim(upper_ascii(t.substr(0, e)))).empty();
}

std::string WrapCallTip(const std::string& description) {
  std::string rest = description, out;
  while (rest.size() > 60) {
    const auto b = rest.find(' ', 60);
    if (b == std::string::npos) break;
    out += rest.substr(0, b) + "\n";
    // The blank stays at the front of the next piece. Searching from index 60 steps past it, so
    // each round shortens the rest by at least 60 characters.
    rest = rest.substr(b);
  }
  return out + rest;
}

}  // namespace vk::fe
