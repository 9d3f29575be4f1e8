/*
 * Treats an option text as items between bars and moves between that form and plain command words.
 * The loader holds two lower-cased copies: lookups read text_, which never changes, while takes
 * erase from other_, so what is left there is what no taker claimed. leftover_words turns that
 * rest back into words, and saved_option_text builds the bar form that a loader can read again.
 */
#include "frontend/wizards/option_text.hpp"

#include "frontend/base/line_wrap.hpp"

namespace vk::fe::wiz {

namespace {

// Erases the first item of s that reads exactly item (the text between two
// bars, or between a bar and the end); true when one was found. The bar in
// front of the item goes with it, the bar after it stays as the separator.
bool erase_item(std::string& s, const std::string& item) {
  // The needle has a bar in front only, so it also hits longer items. In "|hetcov|het|" the needle
  // "|het" first matches at 0, where a "c" follows, and the search goes on to 7, where a bar
  // follows; "|hetcov|" remains.
  const std::string needle = "|" + item;
  for (std::size_t p = s.find(needle); p != std::string::npos; p = s.find(needle, p + 1)) {
    const std::size_t end = p + needle.size();
    if (end == s.size() || s[end] == '|') {
      s.erase(p, needle.size());
      return true;
    }
  }
  return false;
}

}  // namespace

// text_ is declared before other_, so it is already lower-cased when other_ copies it. Swapping
// the members would copy an unset string.
OptionLoader::OptionLoader(std::string_view text)
    : text_(lower_ascii(std::string(text))), other_(text_) {}

// Needs a bar on both sides, so a word that ends the text without a closing bar is not seen.
bool OptionLoader::has_switch(std::string_view word) const {
  return text_.find("|" + std::string(word) + "|") != std::string::npos;
}

// Presence is asked of text_, so a switch already taken still reports true to a second taker.
bool OptionLoader::take_switch(std::string_view word) {
  const bool present = has_switch(word);
  if (present) remove_switch(word);
  return present;
}

void OptionLoader::remove_switch(std::string_view word) {
  while (erase_item(other_, std::string(word))) {
  }
}

// Occurrences are counted in text_: for "|start=a|start=b|" occurrence 1 gives "b". An item
// "|iter=|" gives an empty string, not nullopt.
std::optional<std::string> OptionLoader::value(std::string_view key, int occurrence) const {
  const std::string needle = "|" + std::string(key) + "=";
  std::size_t p = text_.find(needle);
  for (int i = 0; i < occurrence && p != std::string::npos; ++i) p = text_.find(needle, p + 1);
  if (p == std::string::npos) return std::nullopt;
  const std::size_t b = p + needle.size();
  const std::size_t e = text_.find('|', b);
  return text_.substr(b, e == std::string::npos ? std::string::npos : e - b);
}

std::optional<std::string> OptionLoader::take_value(std::string_view key, int occurrence) {
  auto v = value(key, occurrence);
  if (v) erase_item(other_, std::string(key) + "=" + *v);
  return v;
}

std::string leftover_words(std::string_view other) {
  std::string out;
  std::size_t p = 0;
  // The bound includes other.size() so that an empty text still ends cleanly: the last step sets p
  // one past it.
  while (p <= other.size()) {
    std::size_t bar = other.find('|', p);
    if (bar == std::string_view::npos) bar = other.size();
    const std::string item = trim(other.substr(p, bar - p));
    if (!item.empty()) out += item + " ";
    p = bar + 1;
  }
  return out;
}

std::string saved_option_text(std::string_view words) {
  std::string s = trim(words);
  if (s.empty()) return {};
  std::string once;
  // After a blank is copied, one directly following blank is skipped. Three blanks therefore leave
  // two, which become two bars with an empty item between them.
  for (std::size_t i = 0; i < s.size(); ++i) {
    once += s[i];
    if (s[i] == ' ' && i + 1 < s.size() && s[i + 1] == ' ') ++i;
  }
  for (char& c : once)
    if (c == ' ') c = '|';
  return "|" + once + "|";
}

std::string saved_options_section(int page_id, int probit_model) {
  const char* title = nullptr;
  switch (page_id) {
    case kDiagnosticsPage:
      title = "Diagnostic Tests";
      break;
    case kConfidPage:
      title = "Confidence Intervals";
      break;
    case kForecastPage:
      title = "Forecasting";
      break;
    case kOlsPage:
      title = "Ordinary Least Squares";
      break;
    case kGlsPage:
      title = "Generalized Least Squares";
      break;
    case kStatPage:
      title = "Descriptive Statistics";
      break;
    case kProbitPage:
      title = probit_model == 1   ? "Logit Regression"
              : probit_model == 3 ? "Tobit Regression"
                                  : "Probit Regression";
      break;
    case kAutoPage:
      title = "Autocorrelation Models";
      break;
    case kCointPage:
      title = "Cointegration and Unit Root Tests";
      break;
    case kHetPage:
      title = "Heteroskedastic Models";
      break;
    case kArimaIdentPage:
      title = "ARIMA Modelling - Identification Stage";
      break;
    case kArimaEstPage:
      title = "ARIMA Modelling - Estimation Stage";
      break;
    case kArimaForecastPage:
      title = "ARIMA Modelling - Forecasting Stage";
      break;
    case kBayesPage:
      title = "Bayesian Inequality Constrained Estimation";
      break;
    case kNlPage:
      title = "Nonlinear Regression";
      break;
    case kTwoSlsPage:
      title = "Two Stage Least Squares Regression";
      break;
    case kSystemPage:
      title = "Systems of Equations";
      break;
    default:
      return {};
  }
  return std::string("Wizard\\Save\\") + title;
}

std::string rtrim_blanks(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  return s;
}

std::string rtrim_line(std::string_view s) {
  std::size_t e = s.size();
  while (e > 0 && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r' || s[e - 1] == '\n'))
    --e;
  return std::string(s.substr(0, e));
}

// word must bring its own "=", and a value of blanks counts as not empty.
void append_option(std::string& words, const char* word, const std::string& value) {
  if (!value.empty()) words += std::string(word) + value + " ";
}

}  // namespace vk::fe::wiz
