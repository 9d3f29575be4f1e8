// Printed lines through the windowed program against the console runner.
// Runs a script whose loop prints one line per pass (200,000 by default)
// once through vosketq and once through the script window of vosketw (same
// binary128 engine; --dp uses binary64 in the window), and prints both wall
// times, their ratio, the lines shown, and the program's resident memory
// before the run, after it and after Clear All of the output window.
//
//   build/bench/window_output_bench [lines] [--dp]
//   QT_QPA_PLATFORM=offscreen build/bench/window_output_bench 200000
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>

#include "frontend/app/engine_host.hpp"
#include "frontend/app/main_frame.hpp"
#include "frontend/app/settings.hpp"
#include "frontend/app/vosketw_app.hpp"
#include "frontend/editor/child_frame.hpp"
#include "frontend/editor/output_view.hpp"
#include "frontend/editor/scintilla_view.hpp"

using namespace vk::fe;

namespace {

long resident_kib() {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLong();
  return -1;
}

bool wait_for(const std::function<bool()>& done, int timeout_ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > timeout_ms) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  int lines = 200000;
  bool quad = true;
  for (int i = 1; i < argc; ++i) {
    const QString a = argv[i];
    if (a == "--dp")
      quad = false;
    else if (a.toInt() > 0)
      lines = a.toInt();
  }
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath("config").toUtf8());
  const QString script = QDir(home.path()).filePath("lines.vka");
  {
    QFile f(script);
    f.open(QIODevice::WriteOnly);
    f.write(QString("SET ECHO\nDO #=1,%1\nENDO\n").arg(lines).toUtf8());
  }

  // The console runner, its output read through a pipe and dropped.
  QProcess console;
  console.setWorkingDirectory(home.path());
  QElapsedTimer t;
  t.start();
  console.start(QStringLiteral(VK_CONSOLE), {script});
  console.closeWriteChannel();  // after the script the runner reads its input: none
  qint64 console_bytes = 0;
  while (console.state() != QProcess::NotRunning) {
    console.waitForReadyRead(100);
    console_bytes += console.readAllStandardOutput().size();
  }
  console_bytes += console.readAllStandardOutput().size();
  const double console_s = t.elapsed() / 1000.0;

  {
    Profile p;
    p.setInt("Options\\Performance", "QuadPrecision", quad ? 1 : 0);
    p.setInt("Options\\Environment", "SuppressSaveChanges", 1);
    p.sync();
  }
  set_engine_search_folders({QStringLiteral(VK_ENGINE_DIR)});
  CVOSKETWApp app;
  if (!app.InitInstance({"vosketw"})) return 2;
  if (!wait_for([&] { return app.state().EngineState == 1; }, 30000)) {
    std::fprintf(stderr, "the engine did not start\n");
    return 2;
  }
  auto* child = app.mainFrame()->OpenScript(script);
  const long rss_before = resident_kib();
  t.restart();
  child->OnRun();
  const bool done = wait_for(
      [&] {
        return app.state().EngineState == 1 && app.mainFrame()->messagesContain("Completed - (");
      },
      600000);
  auto* out = child->view()->TextOutputView.data();
  out->flushPending();
  const double window_s = t.elapsed() / 1000.0;
  const int shown = out->document()->blockCount();
  const long rss_after = resident_kib();
  out->OnClearAll();
  QCoreApplication::processEvents();
  const long rss_cleared = resident_kib();

  std::printf("lines printed by the loop: %d (engine %s in the window)\n", lines,
              quad ? "binary128" : "binary64");
  std::printf("console runner: %.2f s (%lld bytes of output)\n", console_s, console_bytes);
  std::printf("script window:  %.2f s (%d lines shown)%s\n", window_s, shown,
              done ? "" : " - DID NOT FINISH");
  std::printf("ratio window / console: %.2f\n", window_s / console_s);
  std::printf("resident memory: %ld KiB before the run, %ld KiB after, %ld KiB after Clear All\n",
              rss_before, rss_after, rss_cleared);
  {
    Profile p;
    p.setInt("Options\\Performance", "QuadPrecision", 0);
    p.sync();
  }
  return done ? 0 : 1;
}
