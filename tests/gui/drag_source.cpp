// A window that drags the files named on its command line, as a file
// manager would: the scenarios under a virtual display press the mouse on it
// and release it over the program.
#include <QApplication>
#include <QDrag>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

namespace {

class DragSource : public QLabel {
 public:
  explicit DragSource(QList<QUrl> urls) : urls_(std::move(urls)) {
    setWindowTitle(QStringLiteral("drag source"));
    setText(QStringLiteral("drag me"));
    setAlignment(Qt::AlignCenter);
    resize(160, 100);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    auto* data = new QMimeData;
    data->setUrls(urls_);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->exec(Qt::CopyAction);
  }

 private:
  QList<QUrl> urls_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QList<QUrl> urls;
  for (const QString& f : app.arguments().mid(1)) urls << QUrl::fromLocalFile(f);
  DragSource source(urls);
  source.show();
  return app.exec();
}
