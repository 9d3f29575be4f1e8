/*
 * Keeps one action for each command id and applies its rules when it is registered, when it is
 * triggered by id and on every update. Registering an id again refits the existing action, so
 * menus and toolbars holding it stay valid. After a handler has run, all entries are refreshed.
 */
#include "frontend/base/action_registry.hpp"

#include <QWidget>

namespace vk::fe {

ActionRegistry::ActionRegistry(QWidget* owner) : QObject(owner), owner_(owner) {}

QAction* ActionRegistry::add(int id, const QString& text, const QKeySequence& key,
                             std::function<void()> handler, Rule enabled, Rule checked) {
  Entry& e = entries_[id];
  if (!e.action) {
    e.action = new QAction(text, owner_);
    e.action->setData(id);
    // Keys work wherever the focus is inside the owner's window (the editor,
    // an output window, a pane), not only on the toolbar that shows the button.
    e.action->setShortcutContext(Qt::WindowShortcut);
    if (owner_) owner_->addAction(e.action);
    // Captures the id and not the handler, so a later registration under the same id takes effect
    // without a new connection.
    connect(e.action, &QAction::triggered, this, [this, id] {
      auto it = entries_.find(id);
      if (it == entries_.end()) return;
      // The menu's state may be older than the run state: check again.
      if (it->second.enabled && !it->second.enabled()) return;
      if (it->second.handler) it->second.handler();
      update();
    });
  }
  e.action->setText(text);
  // An empty key leaves an earlier shortcut in place.
  if (!key.isEmpty()) e.action->setShortcut(key);
  e.handler = std::move(handler);
  e.enabled = std::move(enabled);
  e.checked = std::move(checked);
  if (e.checked) e.action->setCheckable(true);
  apply(e);
  return e.action;
}

QAction* ActionRegistry::action(int id) const {
  auto it = entries_.find(id);
  return it == entries_.end() ? nullptr : it->second.action.data();
}

bool ActionRegistry::trigger(int id) {
  auto it = entries_.find(id);
  if (it == entries_.end() || !it->second.action) return false;
  // Rules are applied first because QAction::trigger() does nothing on a disabled action, and the
  // stored state may be stale.
  apply(it->second);
  if (!it->second.action->isEnabled()) return false;
  it->second.action->trigger();
  return true;
}

void ActionRegistry::apply(Entry& e) {
  if (!e.action) return;
  e.action->setEnabled(!e.enabled || e.enabled());
  // setChecked() emits toggled but not triggered, so refreshing a check mark does not run the
  // handler.
  if (e.checked) e.action->setChecked(e.checked());
}

std::map<QString, QList<QAction*>> ActionRegistry::keyOwners(QWidget* window) {
  std::map<QString, QList<QAction*>> keys;
  if (!window) return keys;
  QList<QAction*> all = window->actions();
  // An action can be both attached to the window and its child; listing it once keeps its key from
  // looking ambiguous.
  for (QAction* a : window->findChildren<QAction*>())
    if (!all.contains(a)) all << a;
  for (QAction* a : all)
    for (const QKeySequence& k : a->shortcuts())
      if (!k.isEmpty()) keys[k.toString(QKeySequence::PortableText)] << a;
  return keys;
}

void ActionRegistry::update() {
  for (auto& [id, e] : entries_) apply(e);
}

}  // namespace vk::fe
