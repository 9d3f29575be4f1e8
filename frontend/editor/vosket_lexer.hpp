// Colouring and folding of command-language scripts. The passes work on an
// abstract document (characters, stored styles, fold levels) so the editor
// adapter and the headless tests share one implementation.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace vk::fe {

// Styles the colouring pass produces.
enum LexStyle : int {
  kStyleDefault = 0,
  kStyleComment = 1,
  kStyleNumber = 2,
  kStyleString = 4,
  kStyleStringEol = 5,
  kStyleOperator = 6,
  kStyleWord = 7,
  kStyleCommand = 8,
  kStyleOption = 9,
  kStyleOther = 10,
  kStyleContinuation = 14,
};

constexpr int kFoldBase = 0x400;
constexpr int kFoldNumberMask = 0x0FFF;
constexpr int kFoldWhiteFlag = 0x1000;
constexpr int kFoldHeaderFlag = 0x2000;

class LexAccessor {
 public:
  virtual ~LexAccessor() = default;
  virtual long length() const = 0;
  virtual char charAt(long pos) const = 0;  // '\0' outside the document
  virtual int styleAt(long pos) const = 0;  // the style stored now
  // Stores the styles of [start, start + styles.size()).
  virtual void setStyles(long start, const std::vector<unsigned char>& styles) = 0;
  virtual long lineFromPosition(long pos) const = 0;
  virtual long lineStart(long line) const = 0;
  virtual int levelAt(long line) const = 0;
  virtual void setLevel(long line, int level) = 0;
  virtual bool foldCompact() const { return true; }
};

// The three word lists: 0 "Commands", 1 "Options", 2 "Other" (blank-separated).
struct WordLists {
  std::vector<std::string> lists[3];
  bool contains(int list, std::string_view lower_word) const;
};

// The command words (list 0: the engine's commands and their abbreviations)
// and option words (list 1) the script view loads.
const std::string& command_word_text();
// The commands a completion list offers, whole words (no abbreviations) in
// lower case and sorted: the command list's words and the engine's keywords.
std::vector<std::string> command_names();
// True when the word (lower case) is a whole command keyword of the engine.
bool is_catalogue_keyword(std::string_view lower_word);
const std::string& option_word_text();
WordLists default_word_lists();
// The option words of a command (lower case, in table order); empty when it has none.
std::vector<std::string> command_options(std::string_view lower_command);

bool IsWordChar(char c);
bool IsAlnumAscii(char c);
// True when word is an option of the command (substring test of its option text).
bool ClassifyWord(std::string_view command_word, std::string_view word);
int FoldLevelChange(std::string_view lower_word);

// Styles [start, start + length), widening the start back to the line of the
// nearest earlier command keyword.
void ColouriseVosketDoc(long start, long length, const WordLists& words, LexAccessor& doc);
// Sets the fold levels of the lines of [start, start + length) from the stored
// styles; returns the level reached at the end of the range.
int FoldVosketDoc(long start, long length, LexAccessor& doc);

// An in-memory document: used headless (tests, run-file preparation).
class MemoryDocument : public LexAccessor {
 public:
  explicit MemoryDocument(std::string text);
  long length() const override { return static_cast<long>(text_.size()); }
  char charAt(long pos) const override;
  int styleAt(long pos) const override;
  void setStyles(long start, const std::vector<unsigned char>& styles) override;
  long lineFromPosition(long pos) const override;
  long lineStart(long line) const override;
  int levelAt(long line) const override;
  void setLevel(long line, int level) override;

  const std::string& text() const { return text_; }
  long lineCount() const { return static_cast<long>(line_starts_.size()); }
  // Colours and folds the whole text.
  void lex(const WordLists& words);
  // Style of the first character of the first occurrence of needle at or after from.
  int styleOf(std::string_view needle, long from = 0) const;

 private:
  std::string text_;
  std::vector<unsigned char> styles_;
  std::vector<long> line_starts_;
  std::vector<int> levels_;
};

}  // namespace vk::fe
