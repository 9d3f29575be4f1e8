// Message boxes of the front end. Tests install an observer that records the
// texts and answers instead of a modal box.
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

class QDialog;
class QFont;
class QWidget;

namespace vk::fe {

using MessageObserver = std::function<QMessageBox::StandardButton(
    QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons buttons)>;

void set_message_observer(MessageObserver observer);

// Modal dialogs of the program (welcome, procedure chooser): tests answer them
// through an observer instead of a modal loop. Without a dialog observer but
// with a message observer, a dialog is answered Rejected at once.
using DialogObserver = std::function<int(QDialog& dialog)>;
void set_dialog_observer(DialogObserver observer);
int run_modal_dialog(QDialog& dialog);

// The save dialog: a name typed without an extension gets the chosen
// filter's ("a" under "VOSKET Script (*.vka)" is saved as a.vka), also in
// the question about overwriting. The chosen filter goes to *selected.
// Empty when cancelled. Tests answer it through the dialog observer.
QString ask_save_file_name(QWidget* parent, const QString& title, const QString& start,
                           const QString& filters, QString* selected = nullptr);

// The font dialog "Select Font and Size", started on face and size (points
// as decimal text) over the other properties of current: true, with both
// replaced by the user's choice, when the user pressed OK. Tests answer it
// through the dialog observer.
bool ChooseFontDialog(QWidget* parent, QString& face, QString& size, const QFont& current);

QMessageBox::StandardButton show_message(QWidget* parent, QMessageBox::Icon icon,
                                         const QString& text,
                                         QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                         const QString& title = QStringLiteral("VOSKET"));

// A message with a "do not show this message again" box: true when the user
// closed it with OK and the box ticked (an observer answers Ok for that).
bool show_message_once(QWidget* parent, const QString& text);

// A Yes/No question with a "do not show this message again" box: the answer,
// and in dont_show whether the box was ticked (an observer is asked with Yes
// and No and never ticks it).
QMessageBox::StandardButton ask_yes_no_once(QWidget* parent, QMessageBox::Icon icon,
                                            const QString& text, bool& dont_show);

// A Yes/No question with a check box of its own text: the answer, and in
// ticked whether the box was ticked (an observer never ticks it).
QMessageBox::StandardButton ask_yes_no_with_box(QWidget* parent, QMessageBox::Icon icon,
                                                const QString& text, const QString& box_text,
                                                bool& ticked);

}  // namespace vk::fe
