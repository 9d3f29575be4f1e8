#include "frontend/graphs/graph_window.hpp"

#include <QApplication>
#include <QClipboard>
#include <QImageReader>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>

#include "frontend/app/graph_render.hpp"

namespace vk::fe {

CGraphView::CGraphView(QWidget* parent) : QScrollArea(parent), image_(new QLabel) {
  image_->setAlignment(Qt::AlignCenter);
  image_->setBackgroundRole(QPalette::Base);
  setWidget(image_);
  setWidgetResizable(true);
  setAlignment(Qt::AlignCenter);
}

bool CGraphView::OnOpenDocument(const QString& script) {
  script_ = script;
  picture_ = GraphPicturePath(script);
  return Reload();
}

bool CGraphView::Reload() {
  QImageReader reader(picture_);
  const QImage img = reader.read();
  if (img.isNull()) {
    image_->setPixmap({});
    image_->setText(tr("The graph could not be drawn."));
    return false;
  }
  image_->setPixmap(QPixmap::fromImage(img));
  return true;
}

void CGraphView::setTitle(const QString& t) {
  title_ = t;
  setWindowTitle(t);
  if (parentWidget()) parentWidget()->setWindowTitle(t);
}

void CGraphView::copyCommand() { QApplication::clipboard()->setPixmap(image_->pixmap()); }

bool CGraphView::printCommand(const QString& title) {
  QPrinter printer;
  printer.setDocName(title.isEmpty() ? title_ : title);
  QPrintDialog dialog(&printer, this);
  if (dialog.exec() != QDialog::Accepted) return false;
  QPainter p(&printer);
  const QPixmap pm = image_->pixmap();
  const QRect page = p.viewport();
  const QSize s = pm.size().scaled(page.size(), Qt::KeepAspectRatio);
  p.setViewport(page.x(), page.y(), s.width(), s.height());
  p.setWindow(pm.rect());
  p.drawPixmap(0, 0, pm);
  return true;
}

}  // namespace vk::fe
