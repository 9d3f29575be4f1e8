/*
 * Lets the user edit a graph script as text and try it out while the dialog is open. The
 * constructor fills the editor and connects the buttons; Apply hands the edited text to the
 * callback, OK stores it for the owner to fetch, and Cancel hands back the opening text. That
 * works because source_ keeps the opening text until OK replaces it.
 */
#include "frontend/graphs/graph_source_dialog.hpp"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "frontend/base/message_box.hpp"

namespace vk::fe {

namespace {
// The script is held as bytes in the local 8-bit encoding and the editor works on QString; these
// two convert between them.
QString q(const std::string& s) { return QString::fromLocal8Bit(s.data(), qsizetype(s.size())); }
std::string b(const QString& s) { return s.toLocal8Bit().toStdString(); }
}  // namespace

CGraphSource::CGraphSource(const std::string& source, std::function<void(const std::string&)> apply,
                           const QString& program_folder, QWidget* parent)
    : QDialog(parent),
      source_(source),
      apply_(std::move(apply)),
      program_folder_(program_folder),
      edit_(new QPlainTextEdit(this)),
      apply_button_(new QPushButton(tr("Apply"), this)) {
  setWindowTitle(tr("Edit Graph Source"));
  edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
  QFont font("Arial");
  font.setPixelSize(16);
  edit_->setFont(font);
  // The script's own line ends stay as they are (CR LF shows as one break).
  QString text = q(source);
  // Undone by with_crlf when the text leaves the editor.
  text.replace("\r\n", "\n");
  edit_->setPlainText(text);
  auto* help = new QPushButton(tr("Help"), this);
  auto* manual = new QPushButton(tr("Manual"), this);
  auto* card = new QPushButton(tr("Quick Ref"), this);
  auto* ok = new QPushButton(tr("OK"), this);
  auto* cancel = new QPushButton(tr("Cancel"), this);
  // Return means OK. The other buttons lose autoDefault below, since a dialog button that has it
  // becomes the default when it gets the focus.
  ok->setDefault(true);
  apply_button_->setEnabled(false);
  for (QPushButton* p : {help, manual, card, apply_button_, cancel}) p->setAutoDefault(false);
  // Connected after the editor is filled, so loading the text does not count as a change.
  connect(edit_, &QPlainTextEdit::textChanged, this, [this] { apply_button_->setEnabled(true); });
  connect(apply_button_, &QPushButton::clicked, this, &CGraphSource::OnApply);
  connect(ok, &QPushButton::clicked, this, &CGraphSource::accept);
  connect(cancel, &QPushButton::clicked, this, &CGraphSource::reject);
  connect(help, &QPushButton::clicked, this, [this] { openDocument("gnuplot.html"); });
  connect(manual, &QPushButton::clicked, this, [this] { openDocument("gnuplot.pdf"); });
  connect(card, &QPushButton::clicked, this, [this] { openDocument("gpcard.pdf"); });
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(help);
  buttons->addWidget(manual);
  buttons->addWidget(card);
  buttons->addStretch();
  buttons->addWidget(apply_button_);
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 6, 6);
  layout->addWidget(edit_);
  layout->addLayout(buttons);
  resize(720, 620);
}

// The editor gives its text with "\n" alone, so each break gains exactly one carriage return.
static std::string with_crlf(const QString& text) {
  QString t = text;
  t.replace("\n", "\r\n");
  return b(t);
}

// Leaves source_ untouched, so Cancel can still go back past any number of applied versions. The
// button stays disabled until the next edit.
void CGraphSource::OnApply() {
  if (apply_) apply_(with_crlf(edit_->toPlainText()));
  apply_button_->setEnabled(false);
}

// Does not call the callback: the owner reads source() afterwards and must save and render it. The
// text is stored first because the base call closes the dialog.
void CGraphSource::accept() {
  source_ = with_crlf(edit_->toPlainText());
  QDialog::accept();
}

// Escape and the window's close button also end up here, as QDialog routes both to reject.
void CGraphSource::reject() {
  // The text the dialog opened with goes back to the script and is drawn
  // again, also when nothing was applied.
  if (apply_) apply_(source_);
  QDialog::reject();
}

void CGraphSource::openDocument(const QString& name) {
  const QString path = QDir(program_folder_).filePath(name);
  // The existence test comes first, so a missing file is never passed to the desktop; both
  // failures share one message.
  if (!QFileInfo::exists(path) || !QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
    show_message(this, QMessageBox::Warning, tr("The file '%1' could not be opened.").arg(path));
}

}  // namespace vk::fe
