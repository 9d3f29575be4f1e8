/*
 * Turns clicks on the message list into line marks in the running script's editor. The clicked
 * method takes the number from the row's Line column and passes it with the running view to the
 * mark or the unmark function. Both bring the editor's window forward first, then work on the
 * 1-based number, subtracting one for the editor's 0-based lines.
 */
#include "frontend/workspace/messages_pane.hpp"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeView>

#include "frontend/base/window_context.hpp"
#include "frontend/editor/scintilla_view.hpp"
#include "frontend/workspace/messages_model.hpp"

namespace vk::fe {

namespace {

void bring_forward(QWidget& view) {
  // The editor sits somewhere inside its MDI sub-window, so the parents are climbed to the nearest
  // one; a view outside any sub-window is left as it is.
  for (QWidget* w = view.parentWidget(); w; w = w->parentWidget())
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) {
      if (QMdiArea* area = sub->mdiArea()) area->setActiveSubWindow(sub);
      sub->raise();
      return;
    }
}

}  // namespace

int MessageRowLine(const QString& line_text) {
  bool ok = false;
  const int n = line_text.trimmed().toInt(&ok);
  return ok && n > 0 ? n : 0;
}

bool MarkMessageLine(CScintillaView& view, int line) {
  bring_forward(view);
  if (line <= 0) return false;
  // The caret three lines above keeps the marked line in sight below it.
  view.setCursorPosition(std::max(0, line - 4), 0);
  view.ensureLineVisible(line - 1);
  view.markerAdd(line - 1, CScintillaView::kMessageLine);
  view.viewport()->update();
  return true;
}

bool UnmarkMessageLine(CScintillaView& view, int line) {
  bring_forward(view);
  if (line <= 0 || view.markersAtLine(line - 1) == 0) return false;
  view.markerDelete(line - 1, CScintillaView::kMessageLine);
  view.viewport()->update();
  return true;
}

MessagesPaneClicks::MessagesPaneClicks(WindowContext& ctx, QTreeView& list)
    : QObject(&list), ctx_(ctx) {
  connect(&list, &QTreeView::clicked, this,
          [this](const QModelIndex& index) { clicked(index, false); });
  // Qt sends clicked for the first half of a double click as well, so the line is marked and then
  // unmarked.
  connect(&list, &QTreeView::doubleClicked, this,
          [this](const QModelIndex& index) { clicked(index, true); });
}

void MessagesPaneClicks::clicked(const QModelIndex& index, bool twice) {
  if (!index.isValid() || !ctx_.RunningView) return;
  const QString number =
      index.sibling(index.row(), MessagesModel::LineColumn).data().toString().trimmed();
  if (number.isEmpty()) return;
  CScintillaView& view = *ctx_.RunningView;
  const int line = MessageRowLine(number);
  if (twice)
    UnmarkMessageLine(view, line);
  else
    MarkMessageLine(view, line);
}

}  // namespace vk::fe
