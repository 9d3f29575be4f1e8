/*
 * Builds the graph properties dialog from a set of already read values and turns its widgets back
 * into values when the user applies them. The constructor lays out three tab pages, and their edit
 * signals lead to changed(), which enables Apply. Apply and OK both go through ApplyAndRender():
 * values() collects the widgets, CheckAxesPage tests them, ApplyGraphProperties writes them into a
 * copy of the script, and the render callback receives the result. The dialog's own script text is
 * the shared state; font choices are written into it at once, the other edits only on applying.
 */
#include "frontend/graphs/graph_properties_sheet.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include "frontend/base/message_box.hpp"
#include "frontend/base/utility.hpp"
#include "frontend/graphs/gnuplot_script.hpp"

namespace vk::fe {

namespace {

// The lowest byte is red, so 0x0000FF is pure red and 0xFF0000 pure blue, the reverse of the usual
// web notation.
QColor to_qcolor(std::int32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }
// Inverse of to_qcolor; alpha is dropped and the top byte stays zero. Red 224, green 230, blue 239
// gives 0xEFE6E0.
std::int32_t from_qcolor(const QColor& c) {
  return std::int32_t(c.red()) | (std::int32_t(c.green()) << 8) | (std::int32_t(c.blue()) << 16);
}
// QColor::name() yields #rrggbb, which puts the bytes into the order a style sheet expects; the
// packed number printed as hex would swap red and blue.
void paint_button(QPushButton* b, std::int32_t c) {
  b->setStyleSheet(QString("background-color: %1").arg(to_qcolor(c).name()));
}

// The button ids are the positions in texts, so checkedId() can be stored directly as a property
// value, and reordering the texts changes what is written to the script. The owner widget owns
// both the group and the buttons; the layout only arranges them.
QButtonGroup* radio_group(QWidget* owner, QLayout* layout, const QStringList& texts) {
  auto* g = new QButtonGroup(owner);
  for (int i = 0; i < texts.size(); ++i) {
    auto* r = new QRadioButton(texts[i], owner);
    g->addButton(r, i);
    layout->addWidget(r);
  }
  return g;
}

// An id without a button is ignored. The group then has no checked button and its checkedId() is
// -1, which values() has to expect.
void check(QButtonGroup* g, int id) {
  if (QAbstractButton* b = g->button(id)) b->setChecked(true);
}

}  // namespace

// The dialog works on its own copies of the values and the script. initial_ must be filled before
// the pages are built, because the page functions read it and values() later starts from it.
CGraphProperties::CGraphProperties(
    const GraphPropertyValues& values, const std::string& script_text,
    std::function<bool(const std::string&, const QString&, int)> render, QWidget* parent)
    : QDialog(parent),
      initial_(values),
      text_(script_text),
      line_width_(values.line_width),
      render_(std::move(render)),
      tabs_(new QTabWidget(this)) {
  setWindowTitle(tr("Graph Properties"));
  auto* banner = new QLabel(
      tr("<b>Graph Properties</b><br>Edit common graph settings. For greater customization, "
         "choose Edit Source."),
      this);
  banner->setMinimumHeight(50);
  banner->setContentsMargins(10, 4, 10, 4);
  banner->setAutoFillBackground(true);
  banner->setBackgroundRole(QPalette::Base);
  // The tab order matters: ApplyAndRender() selects the Axes page by index 1.
  tabs_->addTab(generalPage(), tr("General"));
  tabs_->addTab(axesPage(), tr("Axes"));
  tabs_->addTab(plotsPage(), tr("3D Plots"));
  auto* box = new QDialogButtonBox(
      QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
  // The pages are built before this pointer is set, and changed() dereferences it. Page code must
  // therefore not trigger changed() while it fills its widgets.
  apply_button_ = box->button(QDialogButtonBox::Apply);
  // Enter in a field is OK, never a font or colour button.
  for (QPushButton* b : findChildren<QPushButton*>()) b->setAutoDefault(false);
  // Comes after the loop, which also visits the buttons of the button box. The loop itself must
  // follow the addTab calls, since findChildren only reaches the font and colour buttons once
  // their pages are below the dialog.
  box->button(QDialogButtonBox::Ok)->setDefault(true);
  apply_button_->setEnabled(false);
  connect(box, &QDialogButtonBox::accepted, this, &CGraphProperties::accept);
  connect(box, &QDialogButtonBox::rejected, this, &CGraphProperties::reject);
  // Apply stays enabled when applying fails, so the user can correct the value and try again.
  connect(apply_button_, &QPushButton::clicked, this, [this] {
    if (ApplyAndRender()) apply_button_->setEnabled(false);
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 8);
  layout->addWidget(banner);
  auto* inner = new QVBoxLayout;
  inner->setContentsMargins(8, 0, 8, 0);
  inner->addWidget(tabs_);
  inner->addWidget(box);
  layout->addLayout(inner);
  // The auto box is given its state before its signal is connected, so the width field's matching
  // state has to be set here.
  updateEnabling();
  apply_button_->setEnabled(false);
  title_->setFocus();
}

QWidget* CGraphProperties::generalPage() {
  const GraphPropertyValues& v = initial_;
  auto* page = new QWidget;
  auto* grid = new QGridLayout(page);
  // Title and its font.
  title_ = new QLineEdit(v.title, page);
  auto* title_font = new QPushButton(tr("Font"), page);
  // Kind 0 is the title's font; the axes page passes 1 to 3 for x, y and z.
  connect(title_font, &QPushButton::clicked, this, [this] { chooseFont(0); });
  auto* title_row = new QHBoxLayout;
  title_row->addWidget(new QLabel(tr("Title: "), page));
  title_row->addWidget(title_);
  title_row->addWidget(title_font);
  grid->addLayout(title_row, 0, 0, 1, 2);
  // Switches, style and clipping.
  auto* show = new QGroupBox(page);
  auto* show_layout = new QVBoxLayout(show);
  grid_ = new QCheckBox(tr("Show &Grid"), show);
  border_ = new QCheckBox(tr("Show &Border"), show);
  key_ = new QCheckBox(tr("Show &Key"), show);
  for (QCheckBox* c : {grid_, border_, key_}) show_layout->addWidget(c);
  grid_->setChecked(v.show_grid);
  border_->setChecked(v.show_border);
  key_->setChecked(v.show_key);
  line_style_ = new QComboBox(show);
  // The list position is the stored line_style value, so the names must keep the order of the
  // style words.
  for (const char* n : kGraphStyleNames) line_style_->addItem(n);
  line_style_->setCurrentIndex(v.line_style);
  clipping_ = new QComboBox(show);
  clipping_->addItems({"No Clipping", "Clip near points", "Clip one point", "Clip two points"});
  clipping_->setCurrentIndex(v.clipping);
  auto* style_form = new QFormLayout;
  style_form->addRow(tr("Line &style: "), line_style_);
  style_form->addRow(tr("&Clipping:"), clipping_);
  show_layout->addLayout(style_form);
  grid->addWidget(show, 1, 0);
  // Boxes.
  auto* boxes = new QGroupBox(tr("Boxes (e.g. histograms)"), page);
  auto* boxes_layout = new QFormLayout(boxes);
  box_width_ = new QLineEdit(v.box_width, boxes);
  box_width_->setMaxLength(4);
  auto_box_ = new QCheckBox(tr("&Auto"), boxes);
  auto_box_->setChecked(v.auto_box_width);
  boxes_layout->addRow(tr("Box &width: "), box_width_);
  boxes_layout->addRow(auto_box_);
  // toggled also fires on programmatic changes, unlike clicked. The connection is made after
  // setChecked above, so building the page does not reach changed() before the Apply button
  // exists.
  connect(auto_box_, &QCheckBox::toggled, this, [this] {
    box_width_->setEnabled(!auto_box_->isChecked());
    changed();
  });
  grid->addWidget(boxes, 1, 1);
  // Tics.
  auto* tics = new QGroupBox(tr("Tics"), page);
  auto* tics_layout = new QHBoxLayout(tics);
  tics_ = radio_group(tics, tics_layout, {tr("&None"), tr("&Inward"), tr("&Outward")});
  check(tics_, v.tics);
  grid->addWidget(tics, 2, 0);
  // Key.
  auto* key = new QGroupBox(tr("Key"), page);
  auto* key_layout = new QVBoxLayout(key);
  auto* orientation_row = new QHBoxLayout;
  orientation_ = radio_group(key, orientation_row, {tr("Horizontal"), tr("Vertical")});
  check(orientation_, v.key_orientation);
  key_layout->addLayout(orientation_row);
  key_layout->addWidget(new QLabel(tr("Placement:"), key));
  auto* placement = new QGridLayout;
  position_ = new QButtonGroup(key);
  const QStringList places = {"T/L",   "Top", "T/R",    "Left", "Center",
                              "Right", "B/L", "Bottom", "B/R"};
  for (int i = 0; i < 9; ++i) {
    auto* r = new QRadioButton(places[i], key);
    position_->addButton(r, i);
    // Ids run row by row through a three by three grid: id 5, "Right", lands in row 1, column 2.
    // The same id is the key_position value.
    placement->addWidget(r, i / 3, i % 3);
  }
  check(position_, v.key_position);
  key_layout->addLayout(placement);
  key_outside_ = new QCheckBox(tr("Place outside"), key);
  key_outside_->setChecked(v.key_outside);
  key_layout->addWidget(key_outside_);
  key_box_ = new QComboBox(key);
  for (int i = 0; i <= 9; ++i) key_box_->addItem(QString::number(i));
  // A style outside the list would leave the combo box without a selection and make values()
  // return -1. With the clamp, 12 shows as 9, and 9 is what gets written on applying.
  key_box_->setCurrentIndex(std::clamp(v.key_box_style, 0, 9));
  auto* box_form = new QFormLayout;
  box_form->addRow(tr("Box style:"), key_box_);
  key_layout->addLayout(box_form);
  // Spans rows 2 and 3, next to the tics box and the font and colour box in the left column.
  grid->addWidget(key, 2, 1, 2, 1);
  // Other: font size and the background colours.
  auto* other = new QGroupBox(tr("Other"), page);
  auto* other_form = new QFormLayout(other);
  font_size_ = new QComboBox(other);
  for (const char* n : kGraphFontSizeNames) font_size_->addItem(n);
  font_size_->setCurrentIndex(v.font_size);
  other_form->addRow(tr("Font &size: "), font_size_);
  graph_colour_ = new QPushButton(other);
  area_colour_ = new QPushButton(other);
  // The buttons only display a colour; these two members hold the actual values, and values()
  // reads them. Each change must update both the member and the button.
  graph_colour_value_ = v.graph_colour;
  area_colour_value_ = v.area_colour;
  paint_button(graph_colour_, graph_colour_value_);
  paint_button(area_colour_, area_colour_value_);
  connect(graph_colour_, &QPushButton::clicked, this, [this] {
    const QColor c = QColorDialog::getColor(to_qcolor(graph_colour_value_), this);
    // An invalid colour means the colour dialog was cancelled; the old colour stays and Apply is
    // not enabled.
    if (!c.isValid()) return;
    graph_colour_value_ = from_qcolor(c);
    paint_button(graph_colour_, graph_colour_value_);
    changed();
  });
  connect(area_colour_, &QPushButton::clicked, this, [this] {
    const QColor c = QColorDialog::getColor(to_qcolor(area_colour_value_), this);
    if (!c.isValid()) return;
    area_colour_value_ = from_qcolor(c);
    paint_button(area_colour_, area_colour_value_);
    changed();
  });
  other_form->addRow(new QLabel(tr("Background Colors"), other));
  other_form->addRow(tr("Graph:"), graph_colour_);
  other_form->addRow(tr("Graph Area:"), area_colour_);
  grid->addWidget(other, 3, 0);
  // Every change enables Apply.
  connect(title_, &QLineEdit::textEdited, this, &CGraphProperties::changed);
  connect(box_width_, &QLineEdit::textEdited, this, &CGraphProperties::changed);
  // The auto box is not in this list because its own toggled handler already calls changed().
  for (QCheckBox* c : {grid_, border_, key_, key_outside_})
    connect(c, &QCheckBox::clicked, this, &CGraphProperties::changed);
  for (QComboBox* c : {line_style_, clipping_, key_box_, font_size_})
    connect(c, &QComboBox::activated, this, &CGraphProperties::changed);
  for (QButtonGroup* g : {tics_, orientation_, position_})
    connect(g, &QButtonGroup::idClicked, this, &CGraphProperties::changed);
  return page;
}

QWidget* CGraphProperties::axesPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  static const char* const axes[] = {"X-Axis", "Y-Axis", "Z-Axis"};
  static const char* const ranges[] = {"X Range", "Y Range", "Z Range"};
  for (int a = 0; a < 3; ++a) {
    const GraphAxisValues& x = initial_.axis[a];
    // Refers to the member array, so the controls created here remain reachable for the handlers
    // and for values(). The handlers capture the index by value, because the loop variable is gone
    // when they run.
    AxisControls& c = axes_[a];
    auto* box = new QGroupBox(tr(axes[a]), page);
    auto* g = new QGridLayout(box);
    c.label = new QLineEdit(x.label, box);
    c.font = new QPushButton(tr("Font..."), box);
    connect(c.font, &QPushButton::clicked, this, [this, a] { chooseFont(a + 1); });
    g->addWidget(new QLabel(tr("Label:"), box), 0, 0);
    g->addWidget(c.label, 0, 1, 1, 3);
    g->addWidget(c.font, 0, 4);
    auto* range = new QGroupBox(tr(ranges[a]), box);
    auto* rl = new QGridLayout(range);
    c.auto_range = new QCheckBox(tr("Set range automatically"), range);
    c.auto_range->setChecked(x.auto_range);
    c.minimum = new QLineEdit(x.minimum, range);
    c.maximum = new QLineEdit(x.maximum, range);
    rl->addWidget(c.auto_range, 0, 0, 1, 4);
    rl->addWidget(new QLabel(tr("Min:"), range), 1, 0);
    rl->addWidget(c.minimum, 1, 1);
    rl->addWidget(new QLabel(tr("Max:"), range), 1, 2);
    rl->addWidget(c.maximum, 1, 3);
    g->addWidget(range, 1, 0, 1, 3);
    auto* flags = new QVBoxLayout;
    c.log = new QCheckBox(tr("Log scale"), box);
    c.reverse = new QCheckBox(tr("Reverse axis"), box);
    c.rotate = new QCheckBox(tr("Rotate Tic text"), box);
    c.mirror = new QCheckBox(tr("Mirror Tics"), box);
    c.log->setChecked(x.log);
    c.reverse->setChecked(x.reverse);
    c.rotate->setChecked(x.rotate);
    c.mirror->setChecked(x.mirror);
    for (QCheckBox* f : {c.log, c.reverse, c.rotate, c.mirror}) {
      flags->addWidget(f);
      connect(f, &QCheckBox::clicked, this, &CGraphProperties::changed);
    }
    g->addLayout(flags, 1, 3, 1, 2);
    c.tics = new QLineEdit(x.tics, box);
    g->addWidget(new QLabel(tr("&Tic Interval:"), box), 2, 0);
    g->addWidget(c.tics, 2, 1);
    g->addWidget(new QLabel(tr("i.e. interval OR beg,interval,end"), box), 2, 2, 1, 3);
    connect(c.tics, &QLineEdit::textEdited, this, [this, a](const QString& t) {
      // Filters while typing, following the rule described in graph_properties.hpp: "0, 5" is left
      // alone, while "0, 5x" becomes "0,5".
      const QString kept = FilterNumericText(t);
      // setText does not emit textEdited, so this handler does not call itself. It is skipped when
      // nothing was filtered, since replacing the text would move the cursor to the end.
      if (kept != t) axes_[a].tics->setText(kept);
      changed();
    });
    for (QLineEdit* e : {c.label, c.minimum, c.maximum})
      connect(e, &QLineEdit::textEdited, this, &CGraphProperties::changed);
    connect(c.auto_range, &QCheckBox::clicked, this, [this, a] {
      // Only the fields' enabled state changes. Typed limits stay in them, return when the
      // automatic range is switched off, and are still read by values().
      axes_[a].minimum->setEnabled(!axes_[a].auto_range->isChecked());
      axes_[a].maximum->setEnabled(!axes_[a].auto_range->isChecked());
      if (a < 2) changed();
    });
    // setChecked does not emit clicked, so the handler above has not run and the starting state is
    // set by hand.
    c.minimum->setEnabled(!x.auto_range);
    c.maximum->setEnabled(!x.auto_range);
    // The z axis can be edited only for a 3D plot. Its disabled widgets still hold the values read
    // from the script, and values() returns them unchanged.
    if (a == 2) box->setEnabled(initial_.three_d);
    layout->addWidget(box);
  }
  return page;
}

QWidget* CGraphProperties::plotsPage() {
  const GraphPropertyValues& v = initial_;
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* general = new QGroupBox(tr("General"), page);
  auto* gl = new QVBoxLayout(general);
  parametric_ = new QCheckBox(tr("&Parametric"), general);
  surface_ = new QCheckBox(tr("&Surface Mesh"), general);
  palette_ = new QCheckBox(tr("Palette &Mapped"), general);
  parametric_->setChecked(v.parametric);
  surface_->setChecked(v.surface_mesh);
  palette_->setChecked(v.palette_mapped);
  for (QCheckBox* c : {parametric_, surface_, palette_}) gl->addWidget(c);
  // Needs two conditions, a 3D plot and parametric_allowed, so it is set apart from the other 3D
  // switches below.
  parametric_->setEnabled(v.three_d && v.parametric_allowed);
  auto* mapping = new QGroupBox(tr("Mapping"), page);
  auto* ml = new QVBoxLayout(mapping);
  mapping_ = radio_group(mapping, ml,
                         {tr("&None"), tr("C&artesian"), tr("S&pherical"), tr("C&ylindrical")});
  check(mapping_, v.mapping);
  auto* contours = new QGroupBox(tr("Contours"), page);
  auto* cl = new QVBoxLayout(contours);
  no_contours_ = new QCheckBox(tr("&No Contours"), contours);
  cl->addWidget(no_contours_);
  smoothing_ = radio_group(contours, cl, {tr("&Linear"), tr("&Cubic Spline"), tr("&B-spline")});
  check(smoothing_, v.smoothing);
  on_base_ = new QCheckBox(tr("C&ontours on Base"), contours);
  on_surface_ = new QCheckBox(tr("Contours on &Surfaces"), contours);
  on_base_->setChecked(v.contours_on_base);
  on_surface_->setChecked(v.contours_on_surface);
  cl->addWidget(on_base_);
  cl->addWidget(on_surface_);
  connect(no_contours_, &QCheckBox::clicked, this, [this] {
    const bool on = !no_contours_->isChecked();
    // Disabling the buttons keeps their checked state, so the earlier smoothing choice is still
    // there when contours are switched on again.
    for (QAbstractButton* b : smoothing_->buttons()) b->setEnabled(on);
    on_base_->setEnabled(on);
    on_surface_->setEnabled(on);
    changed();
  });
  for (QCheckBox* c : {parametric_, surface_, palette_, on_base_, on_surface_})
    connect(c, &QCheckBox::clicked, this, &CGraphProperties::changed);
  for (QButtonGroup* g : {mapping_, smoothing_})
    connect(g, &QButtonGroup::idClicked, this, &CGraphProperties::changed);
  layout->addWidget(general);
  layout->addWidget(mapping);
  layout->addWidget(contours);
  layout->addStretch();
  // Disabling a group box disables everything inside it. The General box stays enabled, and its
  // three switches are set one by one because parametric has a stricter condition.
  for (QGroupBox* g : {mapping, contours}) g->setEnabled(v.three_d);
  surface_->setEnabled(v.three_d);
  palette_->setEnabled(v.three_d);
  return page;
}

void CGraphProperties::updateEnabling() { box_width_->setEnabled(!auto_box_->isChecked()); }

// Only enables the button and records no difference: typing a value and then restoring it still
// leaves Apply enabled.
void CGraphProperties::changed() { apply_button_->setEnabled(true); }

void CGraphProperties::showMessage(const QString& message) {
  show_message(this, QMessageBox::Warning, message);
}

// Fonts are not part of GraphPropertyValues. The choice is read from and written to text_
// directly, so it reaches the graph with the next ApplyAndRender(), which starts from that text.
// Cancelling the font dialog leaves text_ unchanged.
void CGraphProperties::chooseFont(int kind) {
  std::string face, size;
  GnuplotScript::GetFont(text_, kind, face, size);
  QString chosen_face = QString::fromStdString(face), chosen_size = QString::fromStdString(size);
  if (!ChooseFontDialog(this, chosen_face, chosen_size, font())) return;
  GnuplotScript::SetFont(text_, kind, chosen_face.toStdString(), chosen_size.toStdString());
  changed();
}

GraphPropertyValues CGraphProperties::values() const {
  // Starting from the initial values keeps the fields that no widget here edits, such as
  // line_width, three_d and parametric_allowed. Starting from a default object would lose them.
  GraphPropertyValues v = initial_;
  v.title = title_->text();
  v.show_grid = grid_->isChecked();
  v.show_border = border_->isChecked();
  v.show_key = key_->isChecked();
  v.box_width = box_width_->text();
  v.auto_box_width = auto_box_->isChecked();
  v.font_size = font_size_->currentIndex();
  v.key_outside = key_outside_->isChecked();
  v.key_orientation = orientation_->checkedId();
  v.key_box_style = key_box_->currentIndex();
  v.key_position = position_->checkedId();
  v.graph_colour = graph_colour_value_;
  v.area_colour = area_colour_value_;
  v.tics = tics_->checkedId();
  v.clipping = clipping_->currentIndex();
  v.line_style = line_style_->currentIndex();
  for (int a = 0; a < 3; ++a) {
    const AxisControls& c = axes_[a];
    GraphAxisValues& x = v.axis[a];
    x.label = c.label->text();
    x.auto_range = c.auto_range->isChecked();
    x.minimum = c.minimum->text();
    x.maximum = c.maximum->text();
    x.log = c.log->isChecked();
    x.reverse = c.reverse->isChecked();
    x.rotate = c.rotate->isChecked();
    x.mirror = c.mirror->isChecked();
    x.tics = c.tics->text();
  }
  v.parametric = parametric_->isChecked();
  v.surface_mesh = surface_->isChecked();
  v.palette_mapped = palette_->isChecked();
  v.mapping = mapping_->checkedId();
  v.no_contours = no_contours_->isChecked();
  v.contours_on_base = on_base_->isChecked();
  v.contours_on_surface = on_surface_->isChecked();
  // checkedId() is -1 when no smoothing button is checked; that becomes 0, linear.
  v.smoothing = std::max(0, smoothing_->checkedId());
  return v;
}

// Returns true only when the checks pass, the script is updated and the callback, if there is one,
// succeeds. The checks come first, so a failed one leaves the stored script untouched.
bool CGraphProperties::ApplyAndRender() {
  const GraphPropertyValues v = values();
  if (v.line_width < 1 || v.line_width > 9) {
    showMessage(tr("Please enter an integer between 1 and 9."));
    return false;
  }
  const QString check_message = CheckAxesPage(v);
  if (!check_message.isEmpty()) {
    // Shows the Axes page before the message, so the rejected field is in view.
    tabs_->setCurrentIndex(1);
    showMessage(check_message);
    return false;
  }
  // Works on copies and commits the three members together after success. A refused label thus
  // cannot leave the text updated while the font size name or line width is still the old one.
  std::string text = text_;
  QString font = font_size_name_;
  int width = line_width_;
  const QString refused = ApplyGraphProperties(text, v, font, width);
  if (!refused.isEmpty()) {
    showMessage(refused);
    return false;
  }
  text_ = text;
  font_size_name_ = font;
  line_width_ = width;
  // Calling an empty std::function would throw, so a missing callback counts as success. When the
  // callback returns false, the new text is already stored and stays so.
  return render_ ? render_(text_, font_size_name_, line_width_) : true;
}

void CGraphProperties::accept() {
  // A refused label still closes the sheet (the graph keeps the last applied
  // settings); a failed check keeps it open on its page.
  const GraphPropertyValues v = values();
  // ApplyAndRender() returns false both for failed checks and for a refused label, but only the
  // former keep the sheet open, so the checks are repeated here. The call below then runs into the
  // same failure and shows its message.
  if (!CheckAxesPage(v).isEmpty() || v.line_width < 1 || v.line_width > 9) {
    ApplyAndRender();
    return;
  }
  ApplyAndRender();
  // Calls the base class explicitly, since a plain accept() would call this function again.
  QDialog::accept();
}

}  // namespace vk::fe
