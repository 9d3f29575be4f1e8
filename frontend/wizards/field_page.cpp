/*
 * Builds wizard pages and sub-dialogs from lists of Field descriptions, whose getters and setters
 * connect each control to a page model. FieldControls creates the widgets, load() copies the model
 * into them and save() copies them back. A user's change runs save, load and the enabling rules in
 * that order, so that choices and rules that depend on other fields see the new values.
 * FieldDialog adds OK with a check, and Cancel through a snapshot of the model; FieldPageWidget
 * puts the same controls in a scrolling wizard page. VariableTreeBox is the tree of datasets and
 * names that variable pickers choose from, and it can ask its source for more data.
 */
#include "frontend/wizards/field_page.hpp"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "frontend/base/file_types.hpp"
#include "frontend/base/message_box.hpp"
#include "frontend/wizards/list_widgets.hpp"

namespace vk::fe::wiz {

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& t) { return t.toStdString(); }

// The texts from top to bottom, so an index in the result is also the row in the list.
std::vector<std::string> entries(const QListWidget* l) {
  std::vector<std::string> v;
  for (int i = 0; i < l->count(); ++i) v.push_back(s(l->item(i)->text()));
  return v;
}
// An unchanged list is left untouched: load() runs after each change, and clearing the widget
// would lose the user's selection, current row and scroll position.
void set_entries(QListWidget* l, const std::vector<std::string>& v) {
  if (entries(l) == v) return;
  l->clear();
  for (const auto& n : v) l->addItem(q(n));
}

QLabel* bold_label(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  QFont f = l->font();
  f.setBold(true);
  l->setFont(f);
  return l;
}

// Message icon numbers to Qt icons. A number other than 16, 0 or 64, such as 48, gives the warning
// icon.
QMessageBox::Icon icon_of(int icon) {
  return icon == 16   ? QMessageBox::Critical
         : icon == 0  ? QMessageBox::NoIcon
         : icon == 64 ? QMessageBox::Information
                      : QMessageBox::Warning;
}

}  // namespace

// The fields are all moved into bound_ before the first control is built, because handlers made by
// the build functions keep pointers to the stored Field. Adding to bound_ later could move its
// elements and leave those pointers dangling. The source is kept as a pointer and not owned, so it
// must outlive the controls.
FieldControls::FieldControls(QWidget* owner, QVBoxLayout* layout, std::vector<Field> fields,
                             const VariableSource* source)
    : owner_(owner), source_(source) {
  bound_.reserve(fields.size());
  for (Field& f : fields) bound_.push_back({std::move(f)});
  for (Bound& b : bound_) build(b, layout);
}

// Creates the control for one field and records in b.widget the widget that the enabling rule
// switches. For an edit or combo that is the surrounding row, which is why load() and save() look
// for the real control with findChild. The widgets stay empty here; values arrive with load().
void FieldControls::build(Bound& b, QVBoxLayout* layout) {
  const Field& f = b.field;
  const QString label = q(f.label);
  // The common reaction to a change. The loading_ guard is needed because load() itself makes
  // controls signal, for example setChecked() emits toggled; saving at that moment would write
  // controls not yet loaded over the model. The load after the save shows what the model made of
  // the input and refreshes lists that depend on it.
  auto on_change = [this] {
    if (loading_) return;
    save();
    load();
    refreshEnabling();
    if (changed) changed();
  };
  // A row: its label beside the control; the row is what the enabling rule
  // switches, so that the label follows its control.
  auto row = [&](QWidget* control, bool above = false) {
    auto* box = new QWidget(owner_);
    QBoxLayout* l = above ? static_cast<QBoxLayout*>(new QVBoxLayout(box))
                          : static_cast<QBoxLayout*>(new QHBoxLayout(box));
    l->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(label, box);
    caption->setBuddy(control);  // a marked letter moves to the control
    l->addWidget(caption);
    control->setParent(box);
    l->addWidget(control, 1);
    layout->addWidget(box);
    // The control is named after its label as written, including a marker for the shortcut letter.
    control->setObjectName(label);
    b.widget = box;
    return control;
  };
  switch (f.kind) {
    case Field::Heading:
      b.widget = bold_label(label, owner_);
      layout->addWidget(b.widget);
      break;
    case Field::Note: {
      // Line breaks written CR LF show as one break.
      auto* l =
          new QLabel(QString(label).replace(QLatin1String("\r\n"), QLatin1String("\n")), owner_);
      l->setTextFormat(Qt::PlainText);
      l->setWordWrap(true);
      b.widget = l;
      layout->addWidget(l);
      break;
    }
    case Field::Check: {
      auto* c = new QCheckBox(label, owner_);
      c->setObjectName(label);
      QObject::connect(c, &QCheckBox::toggled, owner_, on_change);
      b.widget = c;
      layout->addWidget(c);
      break;
    }
    case Field::Edit: {
      auto* e = static_cast<QLineEdit*>(row(new QLineEdit));
      if (f.max_length > 0) e->setMaxLength(f.max_length);
      // textEdited comes only from typing, not from setText(), so load() does not trigger it. Code
      // that sets the text for the user must call on_change itself, as the browse button does.
      QObject::connect(e, &QLineEdit::textEdited, owner_, on_change);
      if (!f.browse_title.empty()) build_browse(e, f, on_change);
      break;
    }
    case Field::Radio: {
      auto* g = new QGroupBox(label, owner_);
      g->setObjectName(label);
      auto* gl = new QVBoxLayout(g);
      auto* group = new QButtonGroup(g);
      for (std::size_t i = 0; i < f.choices.size(); ++i) {
        auto* r = new QRadioButton(q(f.choices[i]), g);
        r->setObjectName(q(f.choices[i]));
        // The button id is the index in choices, and this is the number that get_int and set_int
        // exchange with the model: the third choice is 2. Reordering the choices therefore changes
        // what a stored number means.
        group->addButton(r, static_cast<int>(i));
        gl->addWidget(r);
      }
      QObject::connect(group, &QButtonGroup::idClicked, owner_, on_change);
      b.widget = g;
      layout->addWidget(g);
      break;
    }
    case Field::Combo: {
      // A label of more than 40 characters goes above the combo instead of beside it, so that it
      // does not squeeze the control.
      auto* c = static_cast<QComboBox*>(row(new QComboBox, f.label.size() > 40));
      QObject::connect(c, &QComboBox::activated, owner_, on_change);
      break;
    }
    case Field::Pick:
      build_pick(b, layout, on_change);
      break;
    case Field::Dialog:
      build_dialog(b, layout);
      break;
    case Field::EditList: {
      auto* box = new CMyListBoxEx(label, owner_);
      box->setObjectName(label + " box");
      box->setMinimumHeight(150);
      box->changed = on_change;
      b.widget = box;
      layout->addWidget(box, 1);
      break;
    }
    case Field::Rows: {
      auto* rows = new CoefficientRows(f.add_row, owner_);
      rows->setObjectName(label);
      rows->changed = on_change;
      b.widget = rows;
      layout->addWidget(rows, 1);
      break;
    }
    case Field::Equations:
      build_equations(b, layout, on_change);
      break;
  }
}

// A list of equations with buttons to add and remove. Unlike the other lists, the model is changed
// first, by add_entry or set_list, and the widget is only refilled from it: save() has no case for
// this kind. The on_change call after each edit brings the widget up to date through load().
void FieldControls::build_equations(Bound& b, QVBoxLayout* layout,
                                    const std::function<void()>& on_change) {
  const Field& f = b.field;
  const QString label = q(f.label);
  auto* box = new QWidget(owner_);
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(0, 0, 0, 0);
  auto* caption = new QLabel(label, box);
  v->addWidget(caption);
  auto* h = new QHBoxLayout;
  auto* list = new QListWidget(box);
  list->setObjectName(label);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setMinimumHeight(90);
  caption->setBuddy(list);
  h->addWidget(list, 1);
  auto* buttons = new QVBoxLayout;
  auto* add = new QPushButton(q(f.add_label), box);
  add->setObjectName(q(f.add_label));
  add->setAutoDefault(false);
  auto* remove = new QPushButton(q(f.remove_label), box);
  remove->setObjectName(q(f.remove_label));
  remove->setAutoDefault(false);
  buttons->addWidget(add);
  buttons->addWidget(remove);
  buttons->addStretch(1);
  h->addLayout(buttons);
  v->addLayout(h);
  layout->addWidget(box);
  b.widget = box;
  const Field* field = &b.field;
  QObject::connect(add, &QPushButton::clicked, owner_, [this, field, list, on_change] {
    // The equation dialog gets a copy of the source, or an empty one when these controls were made
    // without a source.
    CPW_SYS_EQNS d(source_ ? *source_ : VariableSource{}, owner_);
    if (run_modal_dialog(d) != QDialog::Accepted) return;
    const std::string added = d.model().equation();
    field->add_entry(added);
    // Refills the list, so it has to come before the search for the new item below. That search
    // asks for case sensitivity because MatchFixedString alone ignores letter case.
    on_change();
    // The new equation is selected, wherever the sorted list filed it.
    const auto found = list->findItems(q(added), Qt::MatchFixedString | Qt::MatchCaseSensitive);
    if (!found.isEmpty()) list->setCurrentItem(found.front());
  });
  QObject::connect(remove, &QPushButton::clicked, owner_, [field, list, on_change] {
    QListWidgetItem* current = list->currentItem();
    // A current item can remain after its selection has been cleared; requiring both keeps Remove
    // from deleting a row that is not highlighted.
    if (!current || !current->isSelected()) return;
    std::vector<std::string> v = field->get_list();
    const int row = list->row(current);
    // The row serves as an index into the model's list, which works because load() shows that list
    // in its own order. The range check covers a model list that is shorter than what is shown.
    if (row < 0 || row >= static_cast<int>(v.size())) return;
    v.erase(v.begin() + row);
    field->set_list(v);
    on_change();
  });
}

// Adds a "..." button to the row of an edit field. The edit must already be in its row, since the
// button goes into the layout of the edit's parent.
void FieldControls::build_browse(QLineEdit* e, const Field& f,
                                 const std::function<void()>& on_change) {
  const QString label = q(f.label);
  auto* browse = new QPushButton(QStringLiteral("..."), e->parentWidget());
  browse->setObjectName(label + " ...");
  browse->setAutoDefault(false);
  e->parentWidget()->layout()->addWidget(browse);
  QObject::connect(browse, &QPushButton::clicked, owner_,
                   [this, e, on_change, title = q(f.browse_title), kind = f.browse_kind] {
                     QFileDialog d(owner_, title);
                     d.setAcceptMode(QFileDialog::AcceptSave);
                     QStringList filters;
                     for (const auto& [text, patterns] : GetFileFilters(kind)) {
                       const QString t = q(text);
                       // Qt separates patterns by spaces, so the filter is rebuilt: a text "Data
                       // (*.a;*.b)" with patterns "*.a;*.b" becomes "Data (*.a *.b)". A text
                       // without " (" is kept whole, since indexOf gives -1 and left(-1) returns
                       // the full string.
                       filters << t.left(t.indexOf(" (")) + " (" + q(patterns).replace(';', ' ') +
                                      ")";
                     }
                     d.setNameFilters(filters);
                     if (run_modal_dialog(d) != QDialog::Accepted) return;
                     const QStringList chosen = d.selectedFiles();
                     if (chosen.isEmpty()) return;
                     // setText() does not emit textEdited, so the call that follows is what
                     // carries the chosen name into the model.
                     e->setText(chosen.front().trimmed());
                     on_change();
                   });
}

// Two lists with add and remove buttons between them. The left side is a tree or a plain list,
// kept in b.source; the right side is the field's own list, which load() and save() find by its
// object name, the label.
void FieldControls::build_pick(Bound& b, QVBoxLayout* layout,
                               const std::function<void()>& on_change) {
  const Field& f = b.field;
  const QString label = q(f.label);
  auto* box = new QWidget(owner_);
  auto* h = new QHBoxLayout(box);
  h->setContentsMargins(0, 0, 0, 0);
  auto* left = new QVBoxLayout;
  // A picker of variables chooses from the tree of the workspace's data
  // and memory; any other from a plain list.
  VariableTreeBox* tree = nullptr;
  QListWidget* from = nullptr;
  // Memory names take precedence over the workspace source and are shown without the Get Data
  // button. A variable picker that has neither, such as one in a FieldDialog, which is given no
  // source, falls back to the plain list.
  if (f.variable_tree && f.tree_memory) {
    tree = new VariableTreeBox(memory_source(f.tree_memory()), box, false);
    left->addWidget(tree);
  } else if (f.variable_tree && source_) {
    tree = new VariableTreeBox(*source_, box);
    left->addWidget(tree);
  } else {
    auto* caption = new QLabel(q(f.source_label), box);
    left->addWidget(caption);
    from = new QListWidget(box);
    // With the general caption, the left list is named label plus " available", so a search by the
    // label alone finds the right-hand list.
    from->setObjectName(f.source_label == "Variables available:" ? label + " available"
                                                                 : q(f.source_label));
    from->setSelectionMode(QAbstractItemView::ExtendedSelection);
    caption->setBuddy(from);
    left->addWidget(from);
  }
  auto* mid = new QVBoxLayout;
  auto* add = new QPushButton(q(f.add_label), box);
  auto* remove = new QPushButton(q(f.remove_label), box);
  add->setObjectName(q(f.add_label));
  remove->setObjectName(q(f.remove_label));
  mid->addStretch(1);
  mid->addWidget(add);
  mid->addWidget(remove);
  mid->addStretch(1);
  auto* right = new QVBoxLayout;
  auto* to_caption = new QLabel(label, box);
  right->addWidget(to_caption);
  auto* to = new QListWidget(box);
  to->setObjectName(label);
  to_caption->setBuddy(to);
  if (f.single) {
    to->setSelectionMode(QAbstractItemView::SingleSelection);
    // One text line plus 8 pixels: the list holds a single variable and should look like an edit
    // field.
    to->setMaximumHeight(to->fontMetrics().height() + 8);
  } else {
    to->setSelectionMode(QAbstractItemView::ExtendedSelection);
  }
  right->addWidget(to);
  if (f.single) right->addStretch(1);
  h->addLayout(left, 1);
  h->addLayout(mid);
  h->addLayout(right, 1);
  layout->addWidget(box);
  b.widget = box;
  if (tree) {
    // A tree is no QListWidget, so the casts of b.source in load() and save() yield null and leave
    // it alone; only the right-hand list is exchanged with the model.
    b.source = tree->tree();
    const bool single = f.single;
    // The adding rules work on a plain copy of the right-hand names, which is then written back. A
    // single picker uses AddOneVariable in place of AddVariables.
    auto add_item = [tree, to, single, on_change] {
      std::vector<std::string> list = entries(to);
      if (single)
        AddOneVariable(list, tree->selectedItem());
      else
        AddVariables(list, tree->selectedItem());
      set_entries(to, list);
      tree->tree()->setFocus();
      on_change();
    };
    // "Remove" takes the entry that holds the focus (the first when none
    // has had it); other selected entries stay.
    auto remove_item = [to, on_change] {
      if (to->count() == 0) return;
      // currentRow() is -1 when there is no current entry, and max() turns that into row 0.
      // takeItem() hands the item to the caller, so it has to be deleted here.
      delete to->takeItem(std::max(0, to->currentRow()));
      on_change();
    };
    QObject::connect(add, &QPushButton::clicked, owner_, add_item);
    QObject::connect(tree->tree(), &QTreeWidget::itemDoubleClicked, owner_, add_item);
    QObject::connect(remove, &QPushButton::clicked, owner_, remove_item);
    return;
  }
  b.source = from;
  // A field that can store its left list moves entries between the two sides. Without set_source
  // the left list is fixed: adding copies an entry and removing just drops it from the right.
  const bool moves = static_cast<bool>(f.set_source);
  // Selected entries in list order.
  auto selected_rows = [](QListWidget* l) {
    std::vector<int> rows;
    for (auto* it : l->selectedItems()) rows.push_back(l->row(it));
    std::sort(rows.begin(), rows.end());
    return rows;
  };
  auto add_selected = [from, to, moves, on_change, selected_rows] {
    const std::vector<int> rows = selected_rows(from);
    for (int r : rows) {
      const QString t = from->item(r)->text();
      // When copying, a name already on the right is skipped, with letter case ignored: "gdp" is
      // not added beside "GDP". When moving, the entry leaves the left list, so it is added
      // without this test.
      if (moves || to->findItems(t, Qt::MatchFixedString).isEmpty()) to->addItem(t);
    }
    if (moves)
      for (auto it = rows.rbegin(); it != rows.rend(); ++it) delete from->takeItem(*it);
    from->setFocus();  // the next pick follows from the keyboard
    on_change();
  };
  auto remove_selected = [from, to, moves, on_change, selected_rows] {
    const std::vector<int> rows = selected_rows(to);
    // The texts are copied back to the left before the loop below deletes their items. They go to
    // the end of that list, not to their former places.
    if (moves)
      for (int r : rows) from->addItem(to->item(r)->text());
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) delete to->takeItem(*it);
    on_change();
  };
  QObject::connect(add, &QPushButton::clicked, owner_, add_selected);
  QObject::connect(from, &QListWidget::itemDoubleClicked, owner_, add_selected);
  QObject::connect(remove, &QPushButton::clicked, owner_, remove_selected);
}

// A button that opens a further dialog on the same model.
void FieldControls::build_dialog(Bound& b, QVBoxLayout* layout) {
  const QString label = q(b.field.label);
  auto* button = new QPushButton(label, owner_);
  button->setObjectName(label);
  button->setAutoDefault(false);  // Enter still moves the wizard on
  auto* hl = new QHBoxLayout;
  hl->addWidget(button);
  hl->addStretch(1);
  layout->addLayout(hl);
  b.widget = button;
  const Field* field = &b.field;
  QObject::connect(button, &QPushButton::clicked, owner_, [this, field] {
    // Stores the present control values first, because the dialog's fields and its caption are
    // computed from the model when it opens.
    if (!loading_) save();
    // The computed caption wins over the fixed one, and if the result is empty the button's label
    // is used.
    const std::string caption = field->get_caption ? field->get_caption() : field->caption;
    FieldDialog d(q(caption.empty() ? field->label : caption), field->dialog(), field->dialog_ok,
                  owner_);
    // The result is not needed: on Cancel the dialog has already restored the model, so reloading
    // is right in both cases.
    run_modal_dialog(d);
    load();
    refreshEnabling();
    if (changed) changed();
  });
}

// Copies the model into the controls. It also runs while the user is working, so edits, combos and
// lists are rewritten only where they differ; this keeps the cursor, for example, in place during
// typing. Headings, notes and dialog buttons hold no value and are passed over.
void FieldControls::load() {
  loading_ = true;
  for (Bound& b : bound_) {
    const Field& f = b.field;
    switch (f.kind) {
      case Field::Check:
        static_cast<QCheckBox*>(b.widget)->setChecked(f.get_bool());
        break;
      case Field::Edit: {
        auto* e = b.widget->findChild<QLineEdit*>();
        if (e->text() != q(f.get_text())) e->setText(q(f.get_text()));
        break;
      }
      case Field::Radio: {
        const int i = f.get_int();
        const auto buttons = b.widget->findChildren<QRadioButton*>();
        auto* group = buttons.isEmpty() ? nullptr : buttons.front()->group();
        if (!group) break;
        if (auto* r = group->button(i))
          r->setChecked(true);
        else if (auto* c = group->checkedButton()) {
          // An exclusive group does not let its checked button be unchecked, so exclusivity is
          // lifted for a moment. This shows a model number without a button, such as -1, as no
          // choice at all.
          group->setExclusive(false);
          c->setChecked(false);
          group->setExclusive(true);
        }
        break;
      }
      case Field::Combo: {
        auto* c = b.widget->findChild<QComboBox*>();
        const auto choices = f.get_choices ? f.get_choices() : f.choices;
        QStringList items;
        for (const auto& x : choices) items << q(x);
        QStringList now;
        for (int i = 0; i < c->count(); ++i) now << c->itemText(i);
        if (now != items) {
          c->clear();
          c->addItems(items);
        }
        // A text that is not among the choices gives index -1 and an empty combo. The next save()
        // then stores an empty string, so a choice that is no longer offered also disappears from
        // the model.
        c->setCurrentIndex(c->findText(q(f.get_text())));
        break;
      }
      case Field::Pick: {
        if (auto* from = qobject_cast<QListWidget*>(b.source)) set_entries(from, f.get_source());
        set_entries(b.widget->findChild<QListWidget*>(q(f.label)), f.get_list());
        break;
      }
      case Field::EditList:
        static_cast<CMyListBoxEx*>(b.widget)->setEntries(f.get_list());
        break;
      case Field::Rows:
        static_cast<CoefficientRows*>(b.widget)->setRows(f.get_rows());
        break;
      case Field::Equations:
        set_entries(b.widget->findChild<QListWidget*>(q(f.label)), f.get_list());
        break;
      default:
        break;
    }
  }
  loading_ = false;
}

// Copies the controls into the model, field by field in page order. Equations are left out because
// their buttons write to the model directly.
void FieldControls::save() {
  for (Bound& b : bound_) {
    const Field& f = b.field;
    switch (f.kind) {
      case Field::Check:
        f.set_bool(static_cast<QCheckBox*>(b.widget)->isChecked());
        break;
      case Field::Edit:
        f.set_text(s(b.widget->findChild<QLineEdit*>()->text()));
        break;
      case Field::Radio: {
        const auto buttons = b.widget->findChildren<QRadioButton*>();
        if (buttons.isEmpty()) break;
        const int id = buttons.front()->group()->checkedId();
        // With no button checked the id is -1, and the model keeps the number it had.
        if (id >= 0) f.set_int(id);
        break;
      }
      case Field::Combo: {
        auto* c = b.widget->findChild<QComboBox*>();
        f.set_text(c->currentIndex() < 0 ? std::string() : s(c->currentText()));
        break;
      }
      case Field::Pick:
        f.set_list(entries(b.widget->findChild<QListWidget*>(q(f.label))));
        // Only a picker that moves entries stores its left list too; both sides must be saved
        // together, or a moved name would appear twice or be lost at the next load().
        if (auto* from = qobject_cast<QListWidget*>(b.source); from && f.set_source)
          f.set_source(entries(from));
        break;
      case Field::EditList:
        f.set_list(static_cast<CMyListBoxEx*>(b.widget)->entries());
        break;
      case Field::Rows:
        f.set_rows(static_cast<CoefficientRows*>(b.widget)->rows());
        break;
      default:
        break;
    }
  }
}

// The rules read the model, not the widgets, so save() or load() must come first. Fields without a
// rule keep their state.
void FieldControls::refreshEnabling() {
  for (Bound& b : bound_)
    if (b.field.enabled) b.widget->setEnabled(b.field.enabled());
}

// Gives the focus to the first field that can take it. A picker starts at its left side, where the
// choice is made. A radio group is skipped, because a group box that is not checkable accepts no
// focus.
void FieldControls::focusFirst() {
  for (Bound& b : bound_) {
    QWidget* w = b.field.kind == Field::Pick ? b.source : control(q(b.field.label));
    if (w && w->isEnabled() && w->focusPolicy() != Qt::NoFocus && b.field.kind != Field::Heading &&
        b.field.kind != Field::Note) {
      w->setFocus();
      return;
    }
  }
}

// Finds the widget the user works with, not the row around it, by the label exactly as written in
// the field. The first field with that label wins; an unknown label gives null.
QWidget* FieldControls::control(const QString& label) const {
  for (const Bound& b : bound_) {
    if (q(b.field.label) != label) continue;
    if (b.field.kind == Field::Edit) return b.widget->findChild<QLineEdit*>();
    if (b.field.kind == Field::Combo) return b.widget->findChild<QComboBox*>();
    if (b.field.kind == Field::Pick || b.field.kind == Field::Equations)
      return b.widget->findChild<QListWidget*>(label);
    if (b.field.kind == Field::EditList) return static_cast<CMyListBoxEx*>(b.widget)->list();
    if (b.field.kind == Field::Rows) return static_cast<CoefficientRows*>(b.widget)->nameEdit();
    return b.widget;
  }
  return nullptr;
}

namespace {

// What the fields' models hold now, as the setters that put it back; a
// dialog's own fields are held too, so that Cancel also undoes an OK given
// in a dialog opened from this one.
void snapshot_fields(const std::vector<Field>& fields, std::vector<std::function<void()>>& puts) {
  for (const Field& f : fields) {
    // A field with its own keep function supplies its restoring step itself, and the getters and
    // setters below are not used for it.
    if (f.keep) {
      puts.push_back(f.keep());
      continue;
    }
    switch (f.kind) {
      case Field::Check:
        // The getter runs now, and the value is stored in the closure beside a copy of the setter.
        // The step thus stays usable after the Field is gone, which matters for the temporary
        // lists returned by dialog().
        puts.push_back([set = f.set_bool, v = f.get_bool()] { set(v); });
        break;
      case Field::Edit:
      case Field::Combo:
        puts.push_back([set = f.set_text, v = f.get_text()] { set(v); });
        break;
      case Field::Radio:
        puts.push_back([set = f.set_int, v = f.get_int()] { set(v); });
        break;
      case Field::Rows:
        puts.push_back([set = f.set_rows, v = f.get_rows()] { set(v); });
        break;
      case Field::Pick:
      case Field::EditList:
      case Field::Equations:
        puts.push_back([set = f.set_list, v = f.get_list()] { set(v); });
        // A picker that moves names needs both sides restored, otherwise a name moved before
        // Cancel would be missing on the left.
        if (f.set_source) puts.push_back([set = f.set_source, v = f.get_source()] { set(v); });
        break;
      case Field::Dialog:
        snapshot_fields(f.dialog(), puts);
        break;
      default:
        break;
    }
  }
}

}  // namespace

// Reads the values through the fields' getters, not from the widgets, so changes not yet saved are
// not part of it. The returned function owns all it needs except the model that the setters write
// to.
std::function<void()> FieldControls::snapshot() const {
  std::vector<Field> fields;
  for (const Bound& b : bound_) fields.push_back(b.field);
  std::vector<std::function<void()>> puts;
  snapshot_fields(fields, puts);
  // Put back in reverse, so that a value held twice ends as it was first.
  return [puts] {
    for (auto it = puts.rbegin(); it != puts.rend(); ++it) (*it)();
  };
}

FieldDialog::FieldDialog(const QString& caption, std::vector<Field> fields,
                         std::function<Check()> ok_check, QWidget* parent)
    : QDialog(parent), ok_check_(std::move(ok_check)) {
  setWindowTitle(caption);
  auto* v = new QVBoxLayout(this);
  controls_ = std::make_unique<FieldControls>(this, v, std::move(fields));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  v->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &FieldDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The controls write the model as they change (for the enabling rules):
  // Cancel puts back what the dialog found.
  const auto restore = controls_->snapshot();
  // The rejected signal also comes when the dialog is closed with Escape, so that way out restores
  // the model as well.
  connect(this, &QDialog::rejected, this, [restore] { restore(); });
  controls_->load();
  controls_->refreshEnabling();
  controls_->focusFirst();
}

// The check reads the model, so the controls are saved first. A failed check shows its message and
// returns without closing, and the user can correct the input or cancel. Without a check, OK
// always closes.
void FieldDialog::accept() {
  controls_->save();
  if (ok_check_)
    if (const Check c = ok_check_()) {
      show_message(this, icon_of(c->icon), q(c->text));
      return;
    }
  QDialog::accept();
}

// The controls are built into an inner widget that the scroll area takes over, and they must exist
// before its size hint is read. The hint is limited to 760 by 520 and a margin is added: 900 by
// 300 gives a minimum of 784 by 308.
FieldPageWidget::FieldPageWidget(PageFields fields, QWidget* parent, const VariableSource* source)
    : WizardPageWidget(parent) {
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(bold_label(q(fields.title), this));
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* inner = new QWidget(scroll);
  auto* v = new QVBoxLayout(inner);
  controls_ = std::make_unique<FieldControls>(inner, v, std::move(fields.fields), source);
  v->addStretch(1);
  scroll->setWidget(inner);
  // The page asks for room for its controls (a long page scrolls), so that
  // the wizard grows to show it.
  scroll->setMinimumSize(inner->sizeHint().boundedTo(QSize(760, 520)) + QSize(24, 8));
  outer->addWidget(scroll, 1);
}

void FieldPageWidget::load() {
  controls_->load();
  controls_->refreshEnabling();
  controls_->focusFirst();
}

void FieldPageWidget::save() { controls_->save(); }

// Takes the source by value, so datasets added here change this box's copy. The tree widget must
// exist before the closing FillVariableTree() call.
VariableTreeBox::VariableTreeBox(VariableSource source, QWidget* parent, bool get_data)
    : QWidget(parent), source_(std::move(source)) {
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(tr("Variables available:"), this), 1);
  get_data_ = new QPushButton(tr("Get Data..."), this);
  auto* menu = new QMenu(get_data_);
  menu->addAction(tr("From a file..."), this, &VariableTreeBox::OnFromFile);
  menu->addAction(tr("Connect (Datalink)..."), this, &VariableTreeBox::OnConnect);
  get_data_->setMenu(menu);
  row->addWidget(get_data_);
  get_data_->setVisible(get_data);
  v->addLayout(row);
  tree_ = new QTreeWidget(this);
  tree_->setHeaderHidden(true);
  tree_->setRootIsDecorated(true);
  tree_->setSelectionMode(QAbstractItemView::SingleSelection);
  v->addWidget(tree_, 1);
  FillVariableTree();
}

// Rebuilds the whole tree, which drops the selection. Each node from the source becomes a bold,
// expanded top entry with its names below it.
void VariableTreeBox::FillVariableTree() {
  tree_->clear();
  const QIcon dataset = style()->standardIcon(QStyle::SP_FileIcon);
  const QIcon system = style()->standardIcon(QStyle::SP_ComputerIcon);
  // The wiz:: prefix is required: inside this method the plain name means the member function,
  // which takes no argument.
  for (const VariableTreeNode& n : wiz::FillVariableTree(source_)) {
    auto* node = new QTreeWidgetItem(tree_, {q(n.text)});
    node->setIcon(0, n.image == kImageSystem ? system : dataset);
    QFont bold = node->font(0);
    bold.setBold(true);
    node->setFont(0, bold);
    for (const std::string& c : n.children) new QTreeWidgetItem(node, {q(c)});
    node->setExpanded(true);
  }
  if (tree_->topLevelItemCount() > 0) tree_->scrollToItem(tree_->topLevelItem(0));
}

// Describes the selection for the adding rules without Qt types. A top entry comes with the names
// below it and has_parent false; a name comes with has_parent true. No selection gives an empty
// item.
TreeItem VariableTreeBox::selectedItem() const {
  TreeItem t;
  const auto sel = tree_->selectedItems();
  if (sel.isEmpty()) return t;
  const QTreeWidgetItem* it = sel.front();
  t.text = s(it->text(0));
  t.has_parent = it->parent() != nullptr;
  for (int i = 0; i < it->childCount(); ++i) t.children.push_back(s(it->child(i)->text(0)));
  return t;
}

// Searches all levels for the exact text and selects the first match. If nothing matches, it
// returns false and leaves the present selection alone.
bool VariableTreeBox::selectName(const QString& name) {
  const auto found = tree_->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
  if (found.isEmpty()) return false;
  tree_->clearSelection();
  tree_->setCurrentItem(found.front());
  found.front()->setSelected(true);
  return true;
}

void VariableTreeBox::OnFromFile() {
  if (!source_.add_files) return;
  const std::string datasets = source_.add_files();
  // An empty result leaves the datasets and the tree as they are; any other replaces the former
  // dataset text as a whole.
  if (datasets.empty()) return;
  source_.datasets = datasets;
  FillVariableTree();
}

void VariableTreeBox::OnConnect() {
  // The connected callback runs only if the source can connect and reports success. The tree is
  // not refilled here.
  if (source_.connect && source_.connect() && connected) connected();
}

}  // namespace vk::fe::wiz
