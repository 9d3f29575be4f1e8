// A graph window: the picture gnuplot drew from a graph script.
#pragma once

#include <QLabel>
#include <QScrollArea>

#include "frontend/app/document_registry.hpp"

namespace vk::fe {

class CGraphView : public QScrollArea, public DocumentCommands {
  Q_OBJECT
 public:
  explicit CGraphView(QWidget* parent = nullptr);
  // Shows the picture of a graph script (the .png beside it); false when
  // there is no picture to show.
  bool OnOpenDocument(const QString& script);
  bool Reload();
  QString scriptPath() const { return script_; }
  QString picturePath() const { return picture_; }
  bool hasPicture() const { return !image_->pixmap().isNull(); }
  QSize pictureSize() const { return image_->pixmap().size(); }
  void setTitle(const QString& t);

  DocumentKind documentKind() const override { return DocumentKind::Graph; }
  bool canCopy() const override { return hasPicture(); }
  void copyCommand() override;
  bool canPrint() const override { return hasPicture(); }
  bool printCommand(const QString& title) override;
  QString documentTitle() const override { return title_; }

 private:
  QLabel* image_;
  QString script_, picture_, title_;
};

}  // namespace vk::fe
