#include "frontend/workspace/messages_pane.hpp"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTreeWidget>

#include "frontend/base/window_context.hpp"
#include "frontend/editor/scintilla_view.hpp"

namespace vk::fe {

namespace {

void bring_forward(QWidget& view) {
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

MessagesPaneClicks::MessagesPaneClicks(WindowContext& ctx, QTreeWidget& list)
    : QObject(&list), ctx_(ctx) {
  connect(&list, &QTreeWidget::itemClicked, this,
          [this](QTreeWidgetItem* item) { clicked(item, false); });
  connect(&list, &QTreeWidget::itemDoubleClicked, this,
          [this](QTreeWidgetItem* item) { clicked(item, true); });
}

void MessagesPaneClicks::clicked(QTreeWidgetItem* item, bool twice) {
  if (!item || item->text(1).trimmed().isEmpty() || !ctx_.RunningView) return;
  CScintillaView& view = *ctx_.RunningView;
  const int line = MessageRowLine(item->text(1));
  if (twice)
    UnmarkMessageLine(view, line);
  else
    MarkMessageLine(view, line);
}

}  // namespace vk::fe
