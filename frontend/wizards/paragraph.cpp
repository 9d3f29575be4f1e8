#include "frontend/wizards/paragraph.hpp"

namespace vk::fe::wiz {

CParagraph::CParagraph(const QString& text, int x, int y, quint16 width, quint16 height)
    : m_OriginX(x), m_OriginY(y), m_MaxWidth(width), m_MaxHeight(height) {
  SetText(text);
}

void CParagraph::SetText(const QString& text) {
  m_Text = text;
  m_Words.clear();
  // Within a run of blanks and line ends the first blank stays, each line
  // feed becomes a blank and carriage returns go.
  QString norm;
  bool blank_kept = false;
  for (const QChar c : text) {
    if (c == ' ') {
      if (!blank_kept) norm += ' ';
      blank_kept = true;
    } else if (c == '\n') {
      norm += ' ';
    } else if (c != '\r') {
      norm += c;
      blank_kept = false;
    }
  }
  // Every word keeps the blank that ends it; the last one has none and may
  // be empty.
  qsizetype from = 0;
  for (qsizetype b; (b = norm.indexOf(' ', from)) >= 0; from = b + 1)
    m_Words << norm.mid(from, b - from + 1);
  m_Words << norm.mid(from);
}

std::vector<CParagraph::Line> CParagraph::Layout(const Measure& measure) const {
  std::vector<Line> out;
  if (m_Words.isEmpty()) return out;
  int x = 2, y = 2;
  QString line;
  auto fits = [&](const Extent& e) {
    return x + e.width < m_MaxWidth || y + 2 * e.height < m_MaxHeight;
  };
  // r: the pen position after the line's last character.
  auto put = [&](const QString& text, int r) {
    int start = m_OriginX + 2;
    if (m_Alignment == 1) start = m_OriginX + (m_MaxWidth - r) / 2 + 2;
    if (m_Alignment == 2) start = m_OriginX + m_MaxWidth - r - 2;
    out.push_back({text, start, m_OriginY + y});
  };
  const QString dots = "...";
  for (qsizetype i = 0; i < m_Words.size(); ++i) {
    const QString& w = m_Words[i];
    const Extent we = measure(w);
    if (i + 1 < m_Words.size()) {
      const Extent ne = measure(m_Words[i + 1]);
      if (!fits({we.width + ne.width, we.height})) {
        const Extent wd = measure(w + dots);
        if (fits(wd))
          put(line + w + dots, x + wd.width);
        else
          put(line + dots, x + measure(dots).width);
        return out;
      }
    }
    if (!fits(we)) {
      const Extent de = measure(dots);
      if (fits(de)) put(line + dots, x + de.width);
      return out;
    }
    if (x + we.width > m_MaxWidth) {
      put(line, x);
      x = 2;
      y += we.height;
      line.clear();
    }
    line += w;
    x += we.width;
  }
  if (!line.isEmpty()) put(line, x);
  return out;
}

}  // namespace vk::fe::wiz
