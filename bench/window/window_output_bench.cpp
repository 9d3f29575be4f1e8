// Printed lines through the windowed program against the console runner.
// Runs a script whose loop prints one line per pass (200,000 by default)
// once through vosketq and once through the script window of vosketw (same
// binary128 engine; --dp uses binary64 in the window), and prints both wall
// times, their ratio, the lines shown, and the program's resident memory
// before the run, after it and after Clear All of the output window.
// Then a chatty run (SMPL 1 1, DO #=1,10000000, GENR X=#, ENDO) for a few
// seconds: how late the UI thread answers a timer and an event posted from
// another thread (as a click would be) while it runs, how long Stop takes to
// end it, and the memory for the text shown.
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
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "bench/window/bench_support.hpp"
#include "frontend/app/main_frame.hpp"
#include "frontend/app/vosketw_app.hpp"
#include "frontend/base/engine_host.hpp"
#include "frontend/base/settings.hpp"
#include "frontend/editor/child_frame.hpp"
#include "frontend/editor/output_view.hpp"
#include "frontend/editor/scintilla_view.hpp"

using namespace vk::fe;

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
  if (!app.InitInstance({"vosketw", script})) return 2;  // a file: no welcome dialog
  if (!wait_for([&] { return app.state().EngineState == EngineState::Idle; }, 30000)) {
    std::fprintf(stderr, "the engine did not start\n");
    return 2;
  }
  auto* child = app.mainFrame()->OpenScript(script);
  const long rss_before = resident_kib();
  t.restart();
  child->OnRun();
  const bool done = wait_for(
      [&] {
        return app.state().EngineState == EngineState::Idle &&
               app.mainFrame()->messagesContain("Completed - (");
      },
      600000);
  auto* out = child->view()->TextOutputView.data();
  out->flushPending();
  const double window_s = t.elapsed() / 1000.0;
  const int shown = int(out->lineCount());
  const long rss_after = resident_kib();
  out->OnClearAll();
  QCoreApplication::processEvents();
  const long rss_cleared = resident_kib();

  // The chatty run, measured while it goes on.
  const QString chatty = QDir(home.path()).filePath("chatty.vka");
  {
    QFile f(chatty);
    f.open(QIODevice::WriteOnly);
    f.write("SMPL 1 1\nDO #=1,10000000\nGENR X=#\nENDO\n");
  }
  auto* chatty_child = app.mainFrame()->OpenScript(chatty);
  const long rss_chatty_before = resident_kib();
  chatty_child->OnRun();
  using clock = std::chrono::steady_clock;
  std::vector<double> timer_late, event_late;
  QElapsedTimer since_tick;
  since_tick.start();
  QTimer tick;
  tick.setInterval(100);
  QObject::connect(&tick, &QTimer::timeout, [&] {
    timer_late.push_back(std::max<qint64>(0, since_tick.elapsed() - 100));
    since_tick.restart();
  });
  tick.start();
  std::atomic<bool> probing{true}, prober_done{false};
  QObject probe_target;
  std::thread prober([&] {
    while (probing) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      const auto sent = clock::now();
      std::atomic<bool> answered{false};
      QMetaObject::invokeMethod(
          &probe_target,
          [&, sent] {
            event_late.push_back(
                std::chrono::duration<double, std::milli>(clock::now() - sent).count());
            answered = true;
          },
          Qt::QueuedConnection);
      while (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    prober_done = true;
  });
  const int chatty_ms = 10000;
  QElapsedTimer run_clock;
  run_clock.start();
  while (run_clock.elapsed() < chatty_ms)
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  probing = false;
  while (!prober_done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  prober.join();
  tick.stop();
  t.restart();
  chatty_child->OnStop();
  const bool stopped =
      wait_for([&] { return app.state().EngineState == EngineState::Idle; }, 600000);
  const double stop_s = t.elapsed() / 1000.0;
  auto* chatty_out = chatty_child->view()->TextOutputView.data();
  chatty_out->flushPending();
  const long chatty_chars = chatty_out->document()->characterCount();
  const int chatty_lines = int(chatty_out->lineCount());
  const long rss_chatty_after = resident_kib();
  auto summary = [](std::vector<double> v) {
    if (v.empty()) return QString("none");
    std::sort(v.begin(), v.end());
    return QString("median %1 ms, 95% %2 ms, max %3 ms (%4 samples)")
        .arg(v[v.size() / 2], 0, 'f', 1)
        .arg(v[v.size() * 95 / 100], 0, 'f', 1)
        .arg(v.back(), 0, 'f', 1)
        .arg(v.size());
  };

  std::printf("lines printed by the loop: %d (engine %s in the window)\n", lines,
              quad ? "binary128" : "binary64");
  std::printf("console runner: %.2f s (%lld bytes of output)\n", console_s, console_bytes);
  std::printf("script window:  %.2f s (%d lines shown)%s\n", window_s, shown,
              done ? "" : " - DID NOT FINISH");
  std::printf("ratio window / console: %.2f\n", window_s / console_s);
  std::printf("resident memory: %ld KiB before the run, %ld KiB after, %ld KiB after Clear All\n",
              rss_before, rss_after, rss_cleared);
  std::printf("chatty run, %d s: %d lines shown (%ld characters)\n", chatty_ms / 1000, chatty_lines,
              chatty_chars);
  std::printf("  100 ms timer late by: %s\n", qPrintable(summary(timer_late)));
  std::printf("  event from another thread answered after: %s\n", qPrintable(summary(event_late)));
  std::printf("  Stop to idle: %.2f s%s\n", stop_s, stopped ? "" : " - DID NOT STOP");
  std::printf("  resident memory: %ld KiB before, %ld KiB after Stop\n", rss_chatty_before,
              rss_chatty_after);
  {
    Profile p;
    p.setInt("Options\\Performance", "QuadPrecision", 0);
    p.sync();
  }
  return done ? 0 : 1;
}
