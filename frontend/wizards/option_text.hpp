// Option texts of the analysis pages: the items of a command's option part
// between bars (|list|siglevel=5|), how a page recognises and takes items
// out of such a text, the form in which chosen option words are kept as the
// user's defaults, and the one table of profile keys those defaults live
// under. No widgets.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vk::fe::wiz {

// Restores a page from an option text. The text is lower-cased; other()
// starts as that text and loses every item the page takes, so it ends with
// the items no control of the page understood. Items are always taken out
// whole: taking the switch "het" leaves an item "hetcov" alone.
class OptionLoader {
 public:
  explicit OptionLoader(std::string_view text);

  const std::string& text() const { return text_; }
  const std::string& other() const { return other_; }

  // A switch is present when the word stands between two bars.
  bool has_switch(std::string_view word) const;
  // has_switch, and every item that is exactly the word is taken out.
  bool take_switch(std::string_view word);
  // Takes out every item that is exactly the word, present or not (the
  // positive twin of a "no..." word, for example).
  void remove_switch(std::string_view word);

  // The value of the n-th (0 = first) item "word=value"; nullopt when the
  // text has no such item. key is given without its "=".
  std::optional<std::string> value(std::string_view key, int occurrence = 0) const;
  // value(), and that one item is taken out.
  std::optional<std::string> take_value(std::string_view key, int occurrence = 0);

 private:
  std::string text_;
  std::string other_;
};

// The leftover items of a page as command words: bars become blanks, empty
// items are dropped, each word followed by one blank ("" when none).
std::string leftover_words(std::string_view other);

// The form in which option words are kept as defaults: trimmed; when not
// empty, each pair of blanks becomes one (one pass), each blank a bar, and a
// bar at each end. "" means nothing is written.
std::string saved_option_text(std::string_view words);

// Pages that keep saved defaults (their dialog ids).
enum PageId : int {
  kIntroPage = 202,
  kVariablesPage = 204,
  kEndPage = 205,
  kRestrictionsPage = 207,
  kConfidPage = 208,
  kDiagnosticsPage = 209,
  kHypothesisPage = 210,
  kForecastPage = 211,
  kOlsPage = 212,
  kGlsPage = 214,
  kSelectVariablesPage = 1520,
  kStatPage = 1523,
  kWritePrintPage = 1528,
  kProbitPage = 1531,
  kAutoPage = 1536,
  kCointPage = 1540,
  kHetPage = 1544,
  kArimaIdentPage = 1551,
  kSelectVariablePage = 1559,
  kArimaEstPage = 1561,
  kArimaForecastPage = 1566,
  kBayesPage = 1574,
  kNlPage = 1578,
  kNlCoefPage = 10015,
  kNlEqPage = 10016,
  kDistribPage = 10017,
  kTwoSlsPage = 10038,
  kSystemPage = 10039,
};

// The profile section under which a page's defaults are read and written
// (value "Options"); "" for pages without saved defaults. The probit page's
// key follows its model (1 logit, 2 probit, 3 tobit). The builder writes a
// procedure's options under the key of its option page, so what is saved is
// what that page reads back.
std::string saved_options_section(int page_id, int probit_model = 2);

// Reads and writes the saved defaults (section, value "Options").
class OptionStore {
 public:
  virtual ~OptionStore() = default;
  virtual std::string read(const std::string& section) const = 0;
  virtual void write(const std::string& section, const std::string& text) = 0;
};

// A field's text without the blanks and tabs that end it.
std::string rtrim_blanks(std::string s);
// A line's text without the blanks, tabs and line breaks that end it.
std::string rtrim_line(std::string_view s);
// Appends word, value and a blank when the value is not empty.
void append_option(std::string& words, const char* word, const std::string& value);

}  // namespace vk::fe::wiz
