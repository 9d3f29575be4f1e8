// The Messages pane's clicks: a click on a message row shows its script line
// in the running script's editor and marks it; a double click takes the mark
// off again. Header and summary rows (no line number) do nothing, and nothing
// happens while no script view has run.
#pragma once

#include <QObject>
#include <QString>

class QModelIndex;
class QTreeView;

namespace vk::fe {

struct WindowContext;
class CScintillaView;

// The script line of a row's Line column (1-based); 0 for a blank or a zero.
int MessageRowLine(const QString& line_text);
// Brings the view's window forward, puts the caret three lines above line
// (1-based) and marks the line; false when the line is not above 0.
bool MarkMessageLine(CScintillaView& view, int line);
// Takes the message mark off line (1-based) when the line carries a marker;
// other markers stay.
bool UnmarkMessageLine(CScintillaView& view, int line);

class MessagesPaneClicks : public QObject {
  Q_OBJECT
 public:
  MessagesPaneClicks(WindowContext& ctx, QTreeView& list);

 private:
  void clicked(const QModelIndex& index, bool twice);
  WindowContext& ctx_;
};

}  // namespace vk::fe
