// vosketw: the windowed program.
#include <QApplication>
#include <cstdlib>
#include <exception>

#include "frontend/app/vosketw_app.hpp"
#include "frontend/base/message_box.hpp"

namespace {
// An exception that nothing caught: the user is told, and the program ends.
[[noreturn]] void terminate_handler() {
  vk::fe::show_message(
      nullptr, QMessageBox::Critical,
      "A critical error has occurred in VOSKET. If this problem continues please contact VOSKET "
      "technical support.\r\n\r\nPlease see the Options dialog to activate features like "
      "'Autosave Command File on Run' and 'Automatically load last Workspace'.\r\n\r\nVOSKET will "
      "now restart.");
  // Ends the process at once, without static destructors or exit handlers that would work on the
  // state the exception left behind.
  std::_Exit(0);
}
}  // namespace

int main(int argc, char** argv) {
  std::set_terminate(terminate_handler);
  QApplication qt(argc, argv);
  QApplication::setApplicationName("VOSKETW");
  QApplication::setOrganizationName("Quor");
  // Declared after the QApplication and so destroyed before it, as widgets need it to the end.
  vk::fe::CVOSKETWApp app;
  // When start-up declines, neither the event loop nor ExitInstance runs.
  if (!app.InitInstance(QApplication::arguments())) return app.startupExitCode();
  const int rc = QApplication::exec();
  app.ExitInstance();
  return rc;
}
