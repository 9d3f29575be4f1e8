// CParagraph: the word-wrapping text block of the sheets' header banner. The
// text is kept as words (each with the blank that ends it); a layout pass
// places them line by line within a width and a height, measured by the
// caller's font, and ends the last line that fits with "..." when the text
// does not fit. No widgets: the banner draws the lines it returns.
#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace vk::fe::wiz {

class CParagraph {
 public:
  struct Extent {
    int width = 0, height = 0;
  };
  // The width and height of a text in the font it is drawn in.
  using Measure = std::function<Extent(const QString&)>;
  // One text output: the line and where it starts (top-left).
  struct Line {
    QString text;
    int x = 0, y = 0;
  };

  CParagraph() { SetText(QString()); }
  CParagraph(const QString& text, int x, int y, quint16 width, quint16 height);

  void SetText(const QString& text);
  const QString& GetText() const { return m_Text; }
  const QStringList& words() const { return m_Words; }
  void SetOrigin(int x, int y) { m_OriginX = x, m_OriginY = y; }
  int originX() const { return m_OriginX; }
  int originY() const { return m_OriginY; }
  void SetMaxWidth(quint16 w) { m_MaxWidth = w; }
  quint16 GetMaxWidth() const { return m_MaxWidth; }
  void SetMaxHeight(quint16 h) { m_MaxHeight = h; }
  quint16 GetMaxHeight() const { return m_MaxHeight; }
  // 0 left, 1 centre, 2 right.
  void SetAlignment(int a) { m_Alignment = a; }
  int alignment() const { return m_Alignment; }

  // The lines Draw puts out, in order.
  std::vector<Line> Layout(const Measure& measure) const;

 private:
  int m_Alignment = 0;
  QStringList m_Words;
  QString m_Text;
  int m_OriginX = 0, m_OriginY = 0;
  quint16 m_MaxWidth = 0, m_MaxHeight = 0;
};

}  // namespace vk::fe::wiz
