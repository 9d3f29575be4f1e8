// vosketw: the windowed program.
#include <QApplication>

#include "frontend/app/vosketw_app.hpp"

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  QApplication::setApplicationName("VOSKETW");
  QApplication::setOrganizationName("Quor");
  vk::fe::CVOSKETWApp app;
  if (!app.InitInstance(QApplication::arguments())) return app.startupExitCode();
  const int rc = QApplication::exec();
  app.ExitInstance();
  return rc;
}
