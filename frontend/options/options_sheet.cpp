/*
 * Shows the options in a tabbed modal dialog and writes them back when it is accepted. ShowOptions
 * drives the sequence: it loads an OptionsPages, runs the sheet, reads the widgets through pages,
 * stores the result and then restarts the engine if the precision changed. Most edits stay in the
 * widgets until OK, but two buttons act at once: Restore Defaults clears the profile, and Set
 * replaces the engine's input. pages_ keeps the values from opening together with the flags those
 * buttons and Reset Layout leave for the store step.
 */
#include "frontend/options/options_sheet.hpp"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QTabWidget>
#include <QVBoxLayout>

#include "frontend/base/message_box.hpp"
#include "frontend/base/run_controller.hpp"
#include "frontend/base/settings.hpp"

namespace vk::fe {

namespace {

// Any non-zero value checks the box. Since checked reads it back as 0 or 1, a stored 5 comes back
// as 1.
QCheckBox* check(QWidget* page, QLayout* layout, const QString& text, int value) {
  auto* c = new QCheckBox(text, page);
  c->setChecked(value != 0);
  layout->addWidget(c);
  return c;
}

// Each button's id is its position in texts, so checkedId returns the same number that value
// holds. A value outside the list checks no button, and checkedId then gives -1.
QButtonGroup* radios(QWidget* page, QLayout* layout, const QStringList& texts, int value) {
  auto* g = new QButtonGroup(page);
  for (int i = 0; i < texts.size(); ++i) {
    auto* r = new QRadioButton(texts[i], page);
    g->addButton(r, i);
    layout->addWidget(r);
    r->setChecked(i == value);
  }
  return g;
}

QLineEdit* path_row(QWidget* page, QVBoxLayout* layout, const QString& label, const QString& value,
                    const QString& instruction) {
  layout->addWidget(new QLabel(label, page));
  auto* row = new QHBoxLayout;
  auto* edit = new QLineEdit(value, page);
  edit->setMaxLength(260);
  auto* browse = new QPushButton("...", page);
  row->addWidget(edit, 1);
  row->addWidget(browse);
  layout->addLayout(row);
  // With page as the context object, the connection ends when the page is destroyed, so the
  // captured pointers are not used after that.
  QObject::connect(browse, &QPushButton::clicked, page, [page, edit, instruction] {
    QFileDialog picker(page, QObject::tr("Select directory..."), edit->text());
    picker.setFileMode(QFileDialog::Directory);
    picker.setOption(QFileDialog::ShowDirsOnly);
    // The instruction stands beside the chosen folder's name.
    picker.setLabelText(QFileDialog::FileName, instruction);
    // Cancelling the picker leaves the typed path as it was.
    if (run_modal_dialog(picker) != QDialog::Accepted || picker.selectedFiles().isEmpty()) return;
    QString d = picker.selectedFiles().front();
    if (d.isEmpty()) return;
    // The slash is added only where it is absent, so the root "/" stays single. Paths typed by
    // hand get theirs from NormaliseOptionPath when they are stored.
    if (!d.endsWith('/')) d += '/';
    edit->setText(d);
  });
  return edit;
}

int checked(const QCheckBox* c) { return c->isChecked() ? 1 : 0; }

}  // namespace

COptionsDialog::COptionsDialog(const OptionsPages& pages, Profile& profile, RunController* run,
                               QWidget* parent)
    : QDialog(parent), pages_(pages), profile_(profile), run_(run) {
  setObjectName("OptionsSheet");
  setWindowTitle(tr("Options"));
  auto* layout = new QVBoxLayout(this);
  auto* header = new QLabel(
      tr("<b>VOSKET Options</b><br>Edit all global VOSKET Options.  Environment changes come "
         "into effect when windows are next used."),
      this);
  header->setMinimumHeight(50);
  layout->addWidget(header);
  tabs_ = new QTabWidget(this);
  layout->addWidget(tabs_, 1);
  const OptionsPages& o = pages_;

  // The pages are created without a parent; addTab at the end of the constructor hands them to the
  // tab widget, which then owns them.
  auto* general = new QWidget;
  auto* g = new QVBoxLayout(general);
  files_ = path_row(general, g, tr("Specify the default path for VOSKET Workspaces. "),
                    o.files_path, tr("Root path for Workspaces:"));
  procedures_ = path_row(general, g,
                         tr("If you store your procedures in a single location, set the path "
                            "below:"),
                         o.procedures_path, tr("Default directory for Procedure files"));
  not_register_ = check(general, g, tr("Do not re-register document types each time VOSKET starts"),
                        o.not_register_extns);
  auto* restore = new QPushButton(tr("&Restore Defaults"), general);
  g->addWidget(restore, 0, Qt::AlignLeft);
  g->addStretch();
  // The profile is cleared as soon as the question is answered with OK, so cancelling the sheet
  // afterwards does not bring the settings back. The widgets keep showing the old values, and
  // restore_done stops those from being written again on OK.
  connect(restore, &QPushButton::clicked, this, [this] {
    if (show_message(this, QMessageBox::Question, QString::fromLatin1(kRestoreQuestion),
                     QMessageBox::Ok | QMessageBox::Cancel) != QMessageBox::Ok)
      return;
    profile_.removeAll();
    show_message(this, QMessageBox::Information, QString::fromLatin1(kRestoreDone));
    pages_.restore_done = true;
  });

  auto* performance = new QWidget;
  auto* pf = new QVBoxLayout(performance);
  // Double precision has id 0 and quad precision id 1, matching the stored QuadPrecision value.
  precision_ = radios(performance, pf, {tr("Double Precision (Default)"), tr("Quad Precision")},
                      o.quad_precision);
  auto* limits = new QFormLayout;
  par_ = new QLineEdit(QString::number(o.par), performance);
  size_ = new QLineEdit(QString::number(o.size), performance);
  // Ten digits are enough for the largest PAR, 1797783552, and fit a long long. The validator
  // limits only the characters; the range is tested in takeLimits.
  for (QLineEdit* e : {par_, size_})
    e->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]{0,10}"), e));
  limits->addRow(ParLimitLabel(), par_);
  limits->addRow(tr("Maximum number of variables (SIZE):\n  Default: 10000"), size_);
  pf->addLayout(limits);
  set_ = new QPushButton(tr("Set"), performance);
  pf->addWidget(set_, 0, Qt::AlignLeft);
  pf->addStretch();
  connect(set_, &QPushButton::clicked, this, &COptionsDialog::OnApplyLimits);

  auto* environment = new QWidget;
  auto* e = new QVBoxLayout(environment);
  // The order of the texts defines the stored numbers: console mode is 1, and the position below
  // runs from 0 for tabbed to 2 for horizontal tiles.
  mode_ = radios(environment, e, {tr("&Multiple window"), tr("&Console")}, o.window_mode);
  posn_ = radios(environment, e, {tr("&Tabbed"), tr("Tile &Vertically"), tr("Tile &Horizontally")},
                 o.window_posn);
  vertical_ = check(environment, e, tr("Hide &Vertical Panels"), o.vertical_panels);
  horizontal_ = check(environment, e, tr("Hide Horizontal &Panels"), o.horizontal_panels);
  autoload_ = check(environment, e, tr("&Automatically load last Workspace on Start (except demo)"),
                    o.autoload);
  not_ask_ = check(environment, e, tr("&Do not ask me to save the Workspace when exiting VOSKET"),
                   o.not_ask_save);
  suppress_ = check(environment, e, tr("Do &not ask to 'Save Changes' when closing output windows"),
                    o.suppress_save);
  disable_groups_ =
      check(environment, e, tr("Disable tab &groups, so that windows can tile"), o.disable_groups);
  auto* reset = new QPushButton(tr("&Reset Layout"), environment);
  e->addWidget(reset, 0, Qt::AlignLeft);
  e->addStretch();
  // Only a flag is set here. StoreOptionsPages writes the zeros on OK, so Cancel drops the reset,
  // and the radio buttons on the page do not change.
  connect(reset, &QPushButton::clicked, this, [this] {
    pages_.layout_reset = true;
    show_message(this, QMessageBox::Information, QString::fromLatin1(kLayoutReset));
  });

  auto* scripts = new QWidget;
  auto* s = new QVBoxLayout(scripts);
  save_on_run_ = check(scripts, s, tr("&Autosave Script Editor before each Run"), o.save_on_run);
  capitalise_ = check(scripts, s, tr("&Capitalize key words"), o.capitalise);
  whitespace_ = check(scripts, s, tr("Show &whitespace"), o.whitespace);
  line_numbers_ = check(scripts, s, tr("&Hide line numbers"), o.line_numbers);
  folding_ = check(scripts, s, tr("Hide &Folding margin"), o.folding);
  breakpoints_ = check(scripts, s, tr("Hide &Breakpoint margin"), o.breakpoints);
  syntax_ = check(scripts, s, tr("&Disable syntax coloring"), o.syntax_colour);
  talk_ = check(scripts, s, tr("Default to &Talk Mode"), o.default_talk);
  // Hidden boxes are still filled from the profile and read by pages, so their stored settings
  // survive an OK.
  syntax_->hide();
  talk_->hide();
  s->addStretch();

  auto* graphs = new QWidget;
  auto* gf = new QFormLayout(graphs);
  graph_size_ = new QComboBox(graphs);
  for (const char* t : kGraphSizes) graph_size_->addItem(t);
  graph_size_->setCurrentIndex(o.graph_size);
  graph_font_ = new QComboBox(graphs);
  for (const char* t : kGraphFontSizes) graph_font_->addItem(t);
  graph_font_->setCurrentIndex(o.graph_font_size);
  line_width_ = new QLineEdit(QString::number(o.line_thickness), graphs);
  // Two digits let 10 to 99 be typed; accept narrows the value to 1 to 9.
  line_width_->setValidator(
      new QRegularExpressionValidator(QRegularExpression("[0-9]{0,2}"), line_width_));
  background_ = new QLineEdit(o.background, graphs);
  area_ = new QLineEdit(o.area_background, graphs);
  // Shorter texts pass as well, so a colour may reach the profile with fewer than six digits.
  for (QLineEdit* c : {background_, area_})
    c->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9a-fA-F]{0,6}"), c));
  gf->addRow(tr("Default graph size:"), graph_size_);
  gf->addRow(tr("Default font size:"), graph_font_);
  gf->addRow(tr("Default line width:"), line_width_);
  gf->addRow(tr("Default Graph Background Color:"), background_);
  gf->addRow(tr("Default Graph Area Background Color:"), area_);
  auto* boxes = new QVBoxLayout;
  hide_graph_ = check(graphs, boxes, tr("&Hide graphs"), o.hide_graph);
  max_graph_ = check(graphs, boxes, tr("Create &maximised"), o.max_graph);
  alternate_ = check(graphs, boxes, tr("Use alternate &graph format"), o.alternate_format);
  max_graph_->hide();
  alternate_->hide();
  gf->addRow(boxes);

  auto* console = new QWidget;
  auto* cf = new QFormLayout(console);
  back_ = new QComboBox(console);
  font_ = new QComboBox(console);
  for (const char* t : kConsoleColours) {
    back_->addItem(t);
    font_->addItem(t);
  }
  // This has to follow the filling, because the first item added to an empty combo box becomes
  // current. An index of -1 leaves the box blank and reads back as -1, which keeps the unlisted
  // colour when stored.
  back_->setCurrentIndex(o.back_colour);
  font_->setCurrentIndex(o.font_colour);
  font_size_ = new QComboBox(console);
  // An editable box can hold a size that is not in the list, such as "11". The text is set after
  // the items are added, since adding the first one would replace it.
  font_size_->setEditable(true);
  font_size_->addItems({"10", "12", "14", "16", "18", "20"});
  font_size_->lineEdit()->setMaxLength(2);
  font_size_->setEditText(o.font_size);
  cf->addRow(tr("&Background Color:"), back_);
  cf->addRow(tr("&Font Color:"), font_);
  cf->addRow(tr("Font &Size:"), font_size_);
  auto* cboxes = new QVBoxLayout;
  maximised_ = check(console, cboxes, tr("&Always create window maximized"), o.maximised);
  maximised_->hide();
  hide_messages_ = check(console, cboxes, tr("Suppress 'Save Changes' &messages on window close"),
                         o.hide_messages);
  cf->addRow(cboxes);

  // The order matters beyond its looks: index 1 is used for the Performance page and index 4 for
  // the Graphs page when a refused value has to be shown.
  tabs_->addTab(general, " General ");
  tabs_->addTab(performance, "Performance");
  tabs_->addTab(environment, " Environment ");
  tabs_->addTab(scripts, "Scripts");
  tabs_->addTab(graphs, " Graphs");
  tabs_->addTab(console, " Console ");

  // Once the Performance page has shown, OK needs PAR and SIZE in range.
  connect(tabs_, &QTabWidget::currentChanged, this, [this](int i) {
    if (i == 1) performance_shown_ = true;
  });
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

OptionsPages COptionsDialog::pages() const {
  // Starting from the copy keeps what no widget holds: the texts read on opening, the opening
  // precision and the two button flags.
  OptionsPages o = pages_;
  o.files_path = files_->text();
  o.procedures_path = procedures_->text();
  o.not_register_extns = checked(not_register_);
  o.window_mode = mode_->checkedId();
  o.window_posn = posn_->checkedId();
  o.vertical_panels = checked(vertical_);
  o.horizontal_panels = checked(horizontal_);
  o.autoload = checked(autoload_);
  o.not_ask_save = checked(not_ask_);
  o.suppress_save = checked(suppress_);
  o.disable_groups = checked(disable_groups_);
  o.back_colour = back_->currentIndex();
  o.font_colour = font_->currentIndex();
  o.font_size = font_size_->currentText();
  o.maximised = checked(maximised_);
  o.hide_messages = checked(hide_messages_);
  o.save_on_run = checked(save_on_run_);
  o.capitalise = checked(capitalise_);
  o.whitespace = checked(whitespace_);
  o.line_numbers = checked(line_numbers_);
  o.folding = checked(folding_);
  o.breakpoints = checked(breakpoints_);
  o.syntax_colour = checked(syntax_);
  o.default_talk = checked(talk_);
  o.graph_size = graph_size_->currentIndex();
  o.graph_font_size = graph_font_->currentIndex();
  // An empty box gives 0, which accept refuses.
  o.line_thickness = line_width_->text().toInt();
  // Lower case keeps one spelling per colour: "FFFFFF" is stored as "ffffff", like the default.
  o.background = background_->text().toLower();
  o.area_background = area_->text().toLower();
  o.hide_graph = checked(hide_graph_);
  o.max_graph = checked(max_graph_);
  o.alternate_format = checked(alternate_);
  // With neither radio button checked the id is -1, which counts as double precision.
  o.quad_precision = precision_->checkedId() == 1 ? 1 : 0;
  o.par = par_->text().toLongLong();
  o.size = size_->text().toLongLong();
  return o;
}

// Serves both Set and OK. The arguments receive the typed numbers even when the result is false,
// so callers use them only after true. An empty box reads as 0 and is refused.
bool COptionsDialog::takeLimits(long long& par, long long& size) {
  par = par_->text().toLongLong();
  size = size_->text().toLongLong();
  const QString message = CheckEngineLimits(par, size);
  if (message.isEmpty()) return true;
  // The page comes to the front before the message, so the user sees the box concerned. The focus
  // test repeats PAR's range from CheckEngineLimits and must change with it; if PAR fits, the
  // fault lies in SIZE.
  tabs_->setCurrentIndex(1);
  show_message(this, QMessageBox::Warning, message);
  (par < 50 || par > 1797783552LL ? par_ : size_)->setFocus();
  return false;
}

void COptionsDialog::OnApplyLimits() {
  // Having no run controller is treated like a busy engine. The test comes before the limits are
  // read, so a busy engine is reported even when the numbers are out of range.
  if (!run_ || !run_->engineIdle()) {
    show_message(this, QMessageBox::Warning, QString::fromLatin1(kLimitsWhileBusy));
    return;
  }
  long long par = 0, size = 0;
  if (!takeLimits(par, size)) return;
  // The limits go out now and not on OK, so Cancel does not take them back. OK checks the two
  // boxes but sends nothing.
  run_->replaceInput(EngineLimitLines(par, size));
}

// Replaces the plain accept so that the sheet closes only after its checks pass. Each refusal
// returns early and leaves the sheet open with its contents.
void COptionsDialog::accept() {
  const OptionsPages o = pages();
  if (o.line_thickness < 1 || o.line_thickness > 9) {
    tabs_->setCurrentIndex(4);
    show_message(this, QMessageBox::Warning, tr("Please enter an integer between 1 and 9."));
    line_width_->setFocus();
    return;
  }
  long long par = 0, size = 0;
  // Until the page has been shown the user cannot have edited the limits, so values from the
  // engine that lie out of range do not block OK.
  if (performance_shown_ && !takeLimits(par, size)) return;
  QDialog::accept();
}

void ShowOptions(QWidget* parent, Profile& profile, OptionValues& current, RunController* run,
                 long long par, long long size, const std::function<void()>& restart) {
  COptionsDialog sheet(LoadOptionsPages(profile, current, par, size), profile, run, parent);
  // Cancel skips the store and the note, though a restore or a Set made earlier has already taken
  // effect.
  if (run_modal_dialog(sheet) != QDialog::Accepted) return;
  // The dialog is a local object and outlives its closing, so its widgets can still be read here.
  const OptionsPages o = sheet.pages();
  if (o.restore_done) return;
  QString files, procedures;
  const bool precision_changed = StoreOptionsPages(o, profile, current, files, procedures);
  // The restart comes after the store, so that the profile already holds the new precision. An
  // empty function is allowed and means no restart.
  if (precision_changed && restart) restart();
  // The default of 9999 makes a missing entry count as "not yet silenced". Once show_message_once
  // returns true, 1 is stored and the note no longer appears after later changes.
  if (profile.getInt("Messages", "OptionChanges", 9999) != 1) {
    QApplication::beep();
    if (show_message_once(parent, QString::fromLatin1(kOptionsNote)))
      profile.setInt("Messages", "OptionChanges", 1);
  }
}

}  // namespace vk::fe
