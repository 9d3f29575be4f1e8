/*
 * Styles and folds command scripts inside a QScintilla editor by giving ColouriseVosketDoc and
 * FoldVosketDoc a narrow view of the document. The editor asks styleText for a byte range; it
 * builds a fresh EditorAccessor, through which both routines read characters and write styles and
 * fold levels back as Scintilla messages. Colouring runs first and folding second, over the same
 * accessor. The remaining overrides tell the editor how a style number looks.
 */
#include "frontend/editor/qsci_vosket_lexer.hpp"

#include <Qsci/qsciscintilla.h>

#include <cstdint>

namespace vk::fe {

namespace {

// The editor's document seen through the lexer's accessor.
class EditorAccessor : public LexAccessor {
 public:
  // Length and text pointer are fetched once here. Scintilla's pointer holds until the text
  // changes, so an accessor must not outlive one styling pass.
  EditorAccessor(QsciScintilla* ed, QsciLexerCustom* lexer) : ed_(ed), lexer_(lexer) {
    length_ = ed_->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
    chars_ = reinterpret_cast<const char*>(
        static_cast<std::intptr_t>(ed_->SendScintilla(QsciScintillaBase::SCI_GETCHARACTERPOINTER)));
  }
  long length() const override { return length_; }
  // A position outside 0 to length - 1 reads as NUL, so looking past either end needs no check by
  // the caller.
  char charAt(long pos) const override {
    return pos >= 0 && pos < length_ && chars_ ? chars_[pos] : '\0';
  }
  int styleAt(long pos) const override {
    return static_cast<int>(ed_->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, pos));
  }
  // Writes runs rather than single bytes: setStyling carries on where the last call stopped, so
  // startStyling is needed once. Styles {1,1,1,5,5} from position 40 become setStyling(3, 1) and
  // setStyling(2, 5).
  void setStyles(long start, const std::vector<unsigned char>& styles) override {
    if (styles.empty()) return;
    lexer_->startStyling(static_cast<int>(start));
    std::size_t i = 0;
    while (i < styles.size()) {
      std::size_t j = i;
      while (j < styles.size() && styles[j] == styles[i]) ++j;
      lexer_->setStyling(static_cast<int>(j - i), styles[i]);
      i = j;
    }
  }
  long lineFromPosition(long pos) const override {
    return ed_->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, pos);
  }
  long lineStart(long line) const override {
    return ed_->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, line);
  }
  int levelAt(long line) const override {
    return static_cast<int>(ed_->SendScintilla(QsciScintillaBase::SCI_GETFOLDLEVEL, line));
  }
  void setLevel(long line, int level) override {
    ed_->SendScintilla(QsciScintillaBase::SCI_SETFOLDLEVEL, line, level);
  }

 private:
  QsciScintilla* ed_;
  QsciLexerCustom* lexer_;
  long length_ = 0;
  const char* chars_ = nullptr;
};

}  // namespace

QsciLexerVosket::QsciLexerVosket(QObject* parent)
    : QsciLexerCustom(parent), words_(default_word_lists()) {}

// QScintilla takes an empty description to mean that the style number is unused, so a new style
// needs a case here.
QString QsciLexerVosket::description(int style) const {
  switch (style) {
    case kStyleDefault:
      return "Default";
    case kStyleComment:
      return "Comment";
    case kStyleNumber:
      return "Number";
    case kStyleString:
      return "String";
    case kStyleStringEol:
      return "Unclosed string";
    case kStyleOperator:
      return "Operator";
    case kStyleWord:
      return "Identifier";
    case kStyleCommand:
      return "Command";
    case kStyleOption:
      return "Option";
    case kStyleOther:
      return "Other";
    case kStyleContinuation:
      return "Continuation";
    default:
      return {};
  }
}

QColor QsciLexerVosket::defaultColor(int style) const {
  switch (style) {
    case kStyleComment:
      return QColor(0, 128, 0);
    case kStyleNumber:
      return QColor(160, 32, 32);
    case kStyleCommand:
    case kStyleOther:
      return QColor(0, 0, 255);
    case kStyleOption:
      return QColor(96, 0, 128);
    default:
      return QColor(0, 0, 0);
  }
}

QFont QsciLexerVosket::defaultFont(int style) const {
  QFont f(QStringLiteral("Courier New"), 10);
  f.setStyleHint(QFont::TypeWriter);
  if (style == kStyleOperator) f.setBold(true);
  if (capitalise_ && (style == kStyleCommand || style == kStyleOption || style == kStyleOther))
    f.setCapitalization(QFont::AllUppercase);
  return f;
}

QColor QsciLexerVosket::defaultPaper(int) const { return QColor(255, 255, 255); }

void QsciLexerVosket::styleText(int start, int end) {
  auto* ed = editor();
  if (!ed || end <= start) return;
  EditorAccessor acc(ed, this);
  ColouriseVosketDoc(start, end - start, words_, acc);
  // Fold levels belong to whole lines, so folding backs up to the line's start: with start 57 in a
  // line that begins at 50 and end 80, it covers 30 bytes from 50.
  const long from = acc.lineStart(acc.lineFromPosition(start));
  FoldVosketDoc(from, end - from, acc);
}

}  // namespace vk::fe
