// Printing a script: the editor's text or selection with a header line (title,
// print date and time, page) and a footer line (file path, file date and time).
#pragma once

#include <QColor>
#include <QString>

class QPrinter;

namespace vk::fe {

class CScintillaView;

// One style text such as "font:Arial,size:12,bold".
struct StyleSpec {
  enum Mask : int {
    kFont = 0x1,
    kSize = 0x2,
    kFore = 0x4,
    kBack = 0x8,
    kBold = 0x10,
    kItalics = 0x20,
    kEolFilled = 0x40,
    kUnderlined = 0x80,
    kCase = 0x100,
    kVisible = 0x200,
    kChangeable = 0x400,
  };
  QString font;
  int size = 0;
  QColor fore = Qt::black;
  QColor back = Qt::white;
  bool bold = false, italics = false, eolfilled = false, underlined = false;
  int caseForce = 0;  // 0 mixed, 1 upper, 2 lower
  bool visible = true, changeable = false;
  int mask = 0;

  explicit StyleSpec(const QString& text = {});
};

int HexDigitValue(QChar c);

// The header and footer texts of a printed page.
QString print_header(const QString& title, const QString& date, const QString& time, int page);
QString print_footer(const QString& path, const QString& file_date, const QString& file_time);

// CScintilla::Print. With show_dialog the print dialog chooses the printer
// (and the selection, when there is one); otherwise `printer` is used as it is
// set up. False when cancelled or when the job cannot start.
bool PrintScript(CScintillaView* view, bool show_dialog, const QString& title, const QString& path,
                 QPrinter* printer = nullptr);

}  // namespace vk::fe
