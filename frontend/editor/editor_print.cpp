/*
 * Prints a script with a header and footer on each page. PrintScript builds a ScriptPrinter, sets
 * it up, optionally lets the user change it in the print dialog, and hands it the view's lines.
 * The printer calls back formatPage for the pages, which draws the two lines of text and shrinks
 * the area left for the script. Their fonts and colours come from short style texts parsed by
 * StyleSpec.
 */
#include "frontend/editor/editor_print.hpp"

#include <Qsci/qsciprinter.h>

#include <QDateTime>
#include <QFileInfo>
#include <QLocale>
#include <QPainter>
#include <QPrintDialog>

#include "frontend/base/message_box.hpp"
#include "frontend/editor/scintilla_view.hpp"

namespace vk::fe {

// Anything that is not a hex digit counts as 0, including characters outside Latin-1, which
// toLatin1 turns into 0.
int HexDigitValue(QChar c) {
  const char ch = c.toLatin1();
  if (ch >= '0' && ch <= '9') return ch - '0';
  if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
  if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
  return 0;
}

// Items are read from left to right, so a later one overrides an earlier one, and unknown items
// are ignored. The mask records which properties the text named, which tells an explicit "notbold"
// from a default that was never mentioned.
StyleSpec::StyleSpec(const QString& text) {
  for (const QString& raw : text.split(',', Qt::SkipEmptyParts)) {
    const QString item = raw.trimmed();
    const int colon = item.indexOf(':');
    if (colon >= 0) {
      const QString key = item.left(colon), value = item.mid(colon + 1);
      auto colour = [&](QColor& c) {
        // The first character is skipped as the '#', so "#FF8000" gives 255, 128, 0. A value under
        // seven characters leaves both the colour and its mask bit as they were.
        if (value.size() < 7) return false;
        c = QColor(HexDigitValue(value[1]) * 16 + HexDigitValue(value[2]),
                   HexDigitValue(value[3]) * 16 + HexDigitValue(value[4]),
                   HexDigitValue(value[5]) * 16 + HexDigitValue(value[6]));
        return true;
      };
      if (key == "font") {
        font = value;
        // A comma would end the item, so a font list is written with '|' and gets its commas back
        // here.
        font.replace('|', ',');
        mask |= kFont;
      } else if (key == "size") {
        size = value.toInt();
        mask |= kSize;
      } else if (key == "fore") {
        if (colour(fore)) mask |= kFore;
      } else if (key == "back") {
        if (colour(back)) mask |= kBack;
      } else if (key == "case") {
        caseForce = value == "u" ? 1 : value == "l" ? 2 : 0;
        mask |= kCase;
      }
      continue;
    }
    // Each switch has an on and an off word. Either one sets the mask bit, and only the on word
    // makes the field true.
    struct Word {
      const char* on;
      const char* off;
      bool* field;
      int bit;
    } words[] = {{"bold", "notbold", &bold, kBold},
                 {"italics", "notitalics", &italics, kItalics},
                 {"eolfilled", "noteolfilled", &eolfilled, kEolFilled},
                 {"underlined", "notunderlined", &underlined, kUnderlined},
                 {"visible", "notvisible", &visible, kVisible},
                 {"changeable", "notchangeable", &changeable, kChangeable}};
    for (auto& w : words) {
      if (item == w.on || item == w.off) {
        *w.field = item == w.on;
        mask |= w.bit;
      }
    }
  }
}

QString print_header(const QString& title, const QString& date, const QString& time, int page) {
  return title + " - Printed on " + date + ", " + time + " - Page " + QString::number(page);
}

// A script without a path gets no footer text. A path whose file does not exist keeps the labels,
// with the date and time empty.
QString print_footer(const QString& path, const QString& file_date, const QString& file_time) {
  if (path.isEmpty()) return {};
  return path + " - File date: " + file_date + " - File time: " + file_time;
}

namespace {

// Falls back to Arial and to 9 points when the style names no font or no positive size.
QFont font_of(const StyleSpec& s) {
  QFont f(s.font.isEmpty() ? QStringLiteral("Arial") : s.font, s.size > 0 ? s.size : 9);
  f.setBold(s.bold);
  f.setItalic(s.italics);
  f.setUnderline(s.underlined);
  return f;
}

class ScriptPrinter : public QsciPrinter {
 public:
  ScriptPrinter(const QString& title, const QString& path) : title_(title), path_(path) {
    // The time is taken once per job, so all pages carry the same print date even when a long job
    // passes midnight.
    const QDateTime now = QDateTime::currentDateTime();
    date_ = QLocale::system().toString(now.date(), QLocale::ShortFormat);
    time_ = QLocale::system().toString(now.time(), QLocale::ShortFormat);
    QFileInfo info(path);
    if (!path.isEmpty() && info.exists()) {
      const QDateTime m = info.lastModified();
      file_date_ = QLocale::system().toString(m.date(), QLocale::ShortFormat);
      file_time_ = QLocale::system().toString(m.time(), QLocale::ShortFormat);
    }
  }

  // Called both to measure a page and to draw it. The area must shrink by the same amount in both
  // cases, or the page breaks worked out while measuring would not match the drawn pages.
  void formatPage(QPainter& painter, bool drawing, QRect& area, int pagenr) override {
    const StyleSpec head("font:Arial,size:12,bold"), foot("font:Arial Narrow,size:10,italics");
    const QFont hf = font_of(head), ff = font_of(foot);
    // Measured on the painter's device, since line heights in printer dots differ from those on
    // the screen.
    const int hl = QFontMetrics(hf, painter.device()).lineSpacing();
    const int fl = QFontMetrics(ff, painter.device()).lineSpacing();
    if (drawing) {
      // Keeps the header's and footer's font and pen from carrying over into the script text.
      painter.save();
      painter.setFont(hf);
      painter.setPen(head.fore);
      painter.drawText(QRect(area.left() + 5, area.top(), area.width() - 5, hl),
                       Qt::AlignLeft | Qt::AlignBottom, print_header(title_, date_, time_, pagenr));
      // With a line height of 40 the rule lies 50 below the top and the script starts at 60. The
      // footer mirrors this at the bottom.
      painter.drawLine(area.left(), area.top() + hl + hl / 4, area.right(),
                       area.top() + hl + hl / 4);
      painter.setFont(ff);
      painter.setPen(foot.fore);
      const int fy = area.bottom() - fl;
      painter.drawLine(area.left(), fy - fl / 4, area.right(), fy - fl / 4);
      painter.drawText(QRect(area.left() + 5, fy, area.width() - 5, fl),
                       Qt::AlignLeft | Qt::AlignTop, print_footer(path_, file_date_, file_time_));
      painter.restore();
    }
    area.setTop(area.top() + hl * 3 / 2);
    area.setBottom(area.bottom() - fl * 3 / 2);
  }

 private:
  QString title_, path_, date_, time_, file_date_, file_time_;
};

}  // namespace

bool PrintScript(CScintillaView* view, bool show_dialog, const QString& title, const QString& path,
                 QPrinter* target) {
  ScriptPrinter printer(title, path);
  // Only the output format and file name are taken from the given printer; the job itself runs on
  // the local one.
  if (target) {
    printer.setOutputFormat(target->outputFormat());
    printer.setOutputFileName(target->outputFileName());
  }
  printer.setDocName(title);
  // Margins by the user's measurement system.
  const bool metric = QLocale::system().measurementSystem() == QLocale::MetricSystem;
  // The order is left, top, right, bottom. The second set is 1.5 and 1 inch in millimetres.
  printer.setPageMargins(metric ? QMarginsF(15, 10, 10, 15) : QMarginsF(38.1, 25.4, 25.4, 38.1),
                         QPageLayout::Millimeter);
  printer.setWrapMode(QsciScintilla::WrapWord);
  // Negative line numbers make printRange take the whole script.
  int from = -1, to = -1;
  if (show_dialog) {
    QPrintDialog dialog(&printer, view);
    // Selection can be chosen only when there is one, and is then the preset choice.
    dialog.setOption(QAbstractPrintDialog::PrintSelection, view->hasSelectedText());
    if (view->hasSelectedText()) dialog.setPrintRange(QAbstractPrintDialog::Selection);
    dialog.setMinMax(1, 65535);
    if (dialog.exec() != QDialog::Accepted) return false;
    if (dialog.printRange() == QAbstractPrintDialog::Selection) {
      int l1, i1, l2, i2;
      view->getSelection(&l1, &i1, &l2, &i2);
      // Only the line numbers are used, so a selection that starts or ends inside a line prints
      // that line in full.
      from = l1;
      to = l2;
    }
  }
  if (!printer.printRange(view, from, to)) {
    // Cancelling the dialog also returns false, but without a message.
    show_message(view, QMessageBox::Critical, "Can not start printer document.");
    return false;
  }
  return true;
}

}  // namespace vk::fe
