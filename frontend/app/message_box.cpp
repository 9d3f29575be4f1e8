/*
 * Shows a message box and returns the button pressed, unless an observer has been set, which then
 * gives the answer itself.
 */
#include "frontend/app/message_box.hpp"

namespace vk::fe {

namespace {
MessageObserver& observer() {
  static MessageObserver o;
  return o;
}
}  // namespace

// Setting an empty function brings the real boxes back.
void set_message_observer(MessageObserver o) { observer() = std::move(o); }

QMessageBox::StandardButton show_message(QWidget* parent, QMessageBox::Icon icon,
                                         const QString& text, QMessageBox::StandardButtons buttons,
                                         const QString& title) {
  // The observer is not told the parent or the title.
  if (observer()) return observer()(icon, text, buttons);
  QMessageBox box(icon, title, text, buttons, parent);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace vk::fe
