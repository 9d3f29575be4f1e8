// The modeless Find and Replace dialogs of a script view.
#pragma once

#include <QDialog>

class QCheckBox;
class QLineEdit;
class QRadioButton;

class QInputDialog;

namespace vk::fe {

class CScintillaView;

class FindReplaceDialog : public QDialog {
  Q_OBJECT
 public:
  // replace: the Replace dialog (else Find).
  FindReplaceDialog(CScintillaView* view, bool replace);
  bool isReplace() const { return replace_; }
  void setFindText(const QString& text);
  QString findText() const;
  QString replaceText() const;
  void findNext();
  void replaceOne();
  void replaceAll();

 private:
  // Moves the dialog off the text just found.
  void moveOffSelection();

  CScintillaView* view_;
  bool replace_;
  QLineEdit* find_ = nullptr;
  QLineEdit* with_ = nullptr;
  QCheckBox* case_ = nullptr;
  QCheckBox* word_ = nullptr;
  QCheckBox* regexp_ = nullptr;
  QRadioButton* down_ = nullptr;
};

// Opens the view's Find (replace false) or Replace dialog, offering the
// selection (when it is on one line) or the last search text.
FindReplaceDialog* OpenFindDialog(CScintillaView* view, bool replace);

// Go To Line and Go To Character: ask for the number, then go there.
// The Go To Line dialog, offering the caret's line.
QInputDialog* MakeGoToLineDialog(CScintillaView* view);
void OnGoToLine(CScintillaView* view);
void OnGoToCharacter(CScintillaView* view);

}  // namespace vk::fe
