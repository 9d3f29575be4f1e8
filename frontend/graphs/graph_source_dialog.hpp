// "Edit Graph Source": the graph's gnuplot script as plain text. Apply saves
// and renders it while the dialog stays open; OK keeps the text for the
// window; Cancel saves and renders the text the dialog opened with.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QPlainTextEdit;
class QPushButton;

namespace vk::fe {

class CGraphSource : public QDialog {
  Q_OBJECT
 public:
  // apply: saves a text to the script, renders it and reloads the picture.
  CGraphSource(const std::string& source, std::function<void(const std::string&)> apply,
               const QString& program_folder, QWidget* parent = nullptr);
  // The text after OK.
  std::string source() const { return source_; }
  QPlainTextEdit* editor() const { return edit_; }
  QPushButton* applyButton() const { return apply_button_; }

  void OnApply();
  void reject() override;
  void accept() override;

 private:
  void openDocument(const QString& name);

  std::string source_;
  std::function<void(const std::string&)> apply_;
  QString program_folder_;
  QPlainTextEdit* edit_;
  QPushButton* apply_button_;
};

}  // namespace vk::fe
