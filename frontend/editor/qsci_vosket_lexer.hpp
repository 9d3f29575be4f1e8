// The command-language lexer plugged into the editing component.
#pragma once

#include <Qsci/qscilexercustom.h>

#include "frontend/editor/vosket_lexer.hpp"

namespace vk::fe {

// Supplies styles, colours and folding to the editor, which calls styleText for a range. The word
// lists are taken at construction; setCapitalise changes what defaultFont answers, and the
// editor's own styles must be updated separately.
class QsciLexerVosket : public QsciLexerCustom {
  Q_OBJECT
 public:
  explicit QsciLexerVosket(QObject* parent = nullptr);
  const char* language() const override { return "vosket"; }
  QString description(int style) const override;
  QColor defaultColor(int style) const override;
  QFont defaultFont(int style) const override;
  QColor defaultPaper(int style) const override;
  void styleText(int start, int end) override;
  void setCapitalise(bool on) { capitalise_ = on; }

 private:
  WordLists words_;
  bool capitalise_ = false;
};

}  // namespace vk::fe
