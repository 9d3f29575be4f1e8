// Message boxes of the front end. Tests install an observer that records the
// texts and answers instead of a modal box.
#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

namespace vk::fe {

using MessageObserver = std::function<QMessageBox::StandardButton(
    QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons buttons)>;

void set_message_observer(MessageObserver observer);

QMessageBox::StandardButton show_message(QWidget* parent, QMessageBox::Icon icon,
                                         const QString& text,
                                         QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                         const QString& title = QStringLiteral("VOSKET"));

}  // namespace vk::fe
