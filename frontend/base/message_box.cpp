/*
 * Shows the program's message boxes and its save and font dialogs, or passes them to observers
 * that answer in the user's place. The message functions ask the message observer first and build
 * a QMessageBox only when none is set. The file and font dialogs are prepared in full and then go
 * through run_modal_dialog, so a dialog observer receives them ready for use. Both observers are
 * process-wide state and stay in force until they are set again.
 */
#include "frontend/base/message_box.hpp"

#include <QCheckBox>
#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QLineEdit>

#include "frontend/base/file_types.hpp"

namespace vk::fe {

namespace {
// A function-local static is built on first use, so an observer can be set even during static
// initialization elsewhere.
MessageObserver& observer() {
  static MessageObserver o;
  return o;
}
}  // namespace

static DialogObserver& dialog_observer() {
  static DialogObserver o;
  return o;
}

void set_message_observer(MessageObserver o) { observer() = std::move(o); }

void set_dialog_observer(DialogObserver o) { dialog_observer() = std::move(o); }

// The dialog observer takes precedence. With only a message observer set, the dialog is not shown
// and counts as cancelled, so nothing waits for input.
int run_modal_dialog(QDialog& dialog) {
  if (dialog_observer()) return dialog_observer()(dialog);
  if (observer()) return QDialog::Rejected;
  return dialog.exec();
}

// selected works both ways: it names the filter to start with and receives the one chosen. After a
// cancel it is unchanged and the result is empty.
QString ask_save_file_name(QWidget* parent, const QString& title, const QString& start,
                           const QString& filters, QString* selected) {
  QFileDialog dialog(parent, title, QString(), filters);
  dialog.setAcceptMode(QFileDialog::AcceptSave);
  dialog.setFileMode(QFileDialog::AnyFile);
  const QStringList list = filters.split(";;");
  if (selected && list.contains(*selected)) dialog.selectNameFilter(*selected);
  // Set after selectNameFilter so that the suffix belongs to the filter really in force; the
  // connection below keeps it in step when the user picks another.
  dialog.setDefaultSuffix(FilterExtension(dialog.selectedNameFilter()));
  QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                   [&dialog](const QString& f) { dialog.setDefaultSuffix(FilterExtension(f)); });
  if (!start.isEmpty()) {
    const QFileInfo info(start);
    // A bare file name carries no folder, so the dialog's own starting folder is kept in that
    // case.
    if (info.isAbsolute() || start.contains('/')) dialog.setDirectory(info.absolutePath());
    dialog.selectFile(info.fileName());
  }
  if (run_modal_dialog(dialog) != QDialog::Accepted) return {};
  const QString filter = dialog.selectedNameFilter();
  if (selected) *selected = filter;
  const QString path = dialog.selectedFiles().value(0);
  return path.isEmpty() ? path : WithFilterExtension(path, filter);
}

// face and size give the starting font and are overwritten only when the dialog is accepted.
bool ChooseFontDialog(QWidget* parent, QString& face, QString& size, const QFont& current) {
  QFont start = current;
  if (!face.isEmpty()) start.setFamily(face.left(31));
  // toInt gives 0 for text that is not a whole number, such as "12pt", and the size of current
  // then stays.
  if (const int points = size.trimmed().toInt(); points > 0) start.setPointSize(points);
  QFontDialog dialog(start, parent);
  // The dialog's own sample box, which the native dialogs do not offer.
  dialog.setOption(QFontDialog::DontUseNativeDialog);
  dialog.setWindowTitle(QObject::tr("Select Font and Size"));
  // The sample box is recognized by its text alone; if no edit holds exactly this text, the dialog
  // simply keeps its own sample.
  for (QLineEdit* edit : dialog.findChildren<QLineEdit*>())
    if (edit->text() == QLatin1String("AaBbYyZz"))
      edit->setText(QStringLiteral("AaBbYyZz 0123456789"));
  if (run_modal_dialog(dialog) != QDialog::Accepted) return false;
  const QFont chosen = dialog.currentFont();
  face = chosen.family();
  size = QString::number(chosen.pointSize());
  return true;
}

QMessageBox::StandardButton show_message(QWidget* parent, QMessageBox::Icon icon,
                                         const QString& text, QMessageBox::StandardButtons buttons,
                                         const QString& title) {
  // The observer's answer is returned as if the user had pressed that button; it does not receive
  // the title or the parent.
  if (observer()) return observer()(icon, text, buttons);
  QMessageBox box(icon, title, text, buttons, parent);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

// True means that the message need not be shown again: OK was pressed with the box ticked. An
// observer has no box to tick, so its OK alone counts as both.
bool show_message_once(QWidget* parent, const QString& text) {
  if (observer())
    return observer()(QMessageBox::Information, text, QMessageBox::Ok) == QMessageBox::Ok;
  QMessageBox box(QMessageBox::Information, QStringLiteral("VOSKET"), text, QMessageBox::Ok,
                  parent);
  // The box owns the check box, so its state has to be read before box goes out of scope.
  auto* again = new QCheckBox(QObject::tr("Do not show this message again."), &box);
  box.setCheckBox(again);
  return box.exec() == QMessageBox::Ok && again->isChecked();
}

QMessageBox::StandardButton ask_yes_no_once(QWidget* parent, QMessageBox::Icon icon,
                                            const QString& text, bool& dont_show) {
  return ask_yes_no_with_box(parent, icon, text, QObject::tr("Do not show this message again."),
                             dont_show);
}

QMessageBox::StandardButton ask_yes_no_with_box(QWidget* parent, QMessageBox::Icon icon,
                                                const QString& text, const QString& box_text,
                                                bool& ticked) {
  // Cleared first because the observer path returns without setting it, so an observed question
  // always reports an unticked box.
  ticked = false;
  if (observer()) return observer()(icon, text, QMessageBox::Yes | QMessageBox::No);
  QMessageBox box(icon, QStringLiteral("VOSKET"), text, QMessageBox::Yes | QMessageBox::No, parent);
  box.setDefaultButton(QMessageBox::Yes);
  auto* check = new QCheckBox(box_text, &box);
  box.setCheckBox(check);
  const auto answer = static_cast<QMessageBox::StandardButton>(box.exec());
  // The tick is reported whichever button was pressed, so a caller that wants it only with Yes
  // must test the answer too.
  ticked = check->isChecked();
  return answer;
}

}  // namespace vk::fe
