// A command that prints two warnings for each of 300,000 observations
// (SMPL 1 300000, GENR Y=0, GENR X=LOG(Y): 600,012 lines) through the console
// runner vosketq and through the script window of vosketw (same binary128
// engine; --dp uses binary64 in the window): wall time and lines a second of
// each, the lines the output window shows and the rows of the Messages list,
// how late a 100 ms timer and an event posted from another thread (as a
// click's) are answered on the UI thread meanwhile, and the resident memory.
// Then the same command ten times over, stopped once the Messages list has
// some thousands of rows: the time from Stop to an idle program and the
// warnings listed by then.
//
//   QT_QPA_PLATFORM=offscreen build/bench/warning_flood_bench [observations] [--dp]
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
#include "frontend/workspace/messages_model.hpp"

using namespace vk::fe;

namespace {

QString write_file(const QString& path, const QString& text) {
  QFile f(path);
  f.open(QIODevice::WriteOnly);
  f.write(text.toUtf8());
  return path;
}

// How late the UI thread answers a 100 ms timer and an event posted from
// another thread while it is being measured.
class Responsiveness {
 public:
  Responsiveness() {
    since_tick_.start();
    tick_.setInterval(100);
    QObject::connect(&tick_, &QTimer::timeout, [this] {
      timer_late_.push_back(std::max<qint64>(0, since_tick_.elapsed() - 100));
      since_tick_.restart();
    });
    tick_.start();
    prober_ = std::thread([this] {
      using clock = std::chrono::steady_clock;
      while (probing_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        const auto sent = clock::now();
        std::atomic<bool> answered{false};
        QMetaObject::invokeMethod(
            &target_,
            [&, sent] {
              event_late_.push_back(
                  std::chrono::duration<double, std::milli>(clock::now() - sent).count());
              answered = true;
            },
            Qt::QueuedConnection);
        while (!answered) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      done_ = true;
    });
  }
  void finish() {
    probing_ = false;
    while (!done_) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    prober_.join();
    tick_.stop();
  }
  QString timer() const { return summary(timer_late_); }
  QString events() const { return summary(event_late_); }

 private:
  static QString summary(std::vector<double> v) {
    if (v.empty()) return QString("none");
    std::sort(v.begin(), v.end());
    return QString("median %1 ms, 95% %2 ms, max %3 ms (%4 samples)")
        .arg(v[v.size() / 2], 0, 'f', 1)
        .arg(v[v.size() * 95 / 100], 0, 'f', 1)
        .arg(v.back(), 0, 'f', 1)
        .arg(v.size());
  }
  QTimer tick_;
  QElapsedTimer since_tick_;
  std::vector<double> timer_late_, event_late_;
  std::atomic<bool> probing_{true}, done_{false};
  QObject target_;
  std::thread prober_;
};

}  // namespace

int main(int argc, char** argv) {
  QApplication qt(argc, argv);
  int observations = 300000;
  bool quad = true;
  for (int i = 1; i < argc; ++i) {
    const QString a = argv[i];
    if (a == "--dp")
      quad = false;
    else if (a.toInt() > 0)
      observations = a.toInt();
  }
  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", QDir(home.path()).filePath("config").toUtf8());
  const QString script =
      write_file(QDir(home.path()).filePath("flood.vka"),
                 QString("SMPL 1 %1\nGENR Y=0\nGENR X=LOG(Y)\n").arg(observations));
  QString ten = QString("SMPL 1 %1\nGENR Y=0\n").arg(observations);
  for (int i = 0; i < 10; ++i) ten += "GENR X=LOG(Y)\n";
  const QString stopped = write_file(QDir(home.path()).filePath("stopped.vka"), ten);

  // The console runner, its output read through a pipe and counted.
  QProcess console;
  console.setWorkingDirectory(home.path());
  QElapsedTimer t;
  t.start();
  console.start(QStringLiteral(VK_CONSOLE), {script});
  console.closeWriteChannel();  // after the script the runner reads its input: none
  long long console_lines = 0;
  auto count_lines = [&] { console_lines += console.readAllStandardOutput().count('\n'); };
  while (console.state() != QProcess::NotRunning) {
    console.waitForReadyRead(100);
    count_lines();
  }
  count_lines();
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
  if (!wait_for([&] { return app.state().EngineState == EngineState::Idle; }, 60000)) {
    std::fprintf(stderr, "the engine did not start\n");
    return 2;
  }
  MessagesModel& rows = *app.mainFrame()->messagesModel();
  auto* child = app.mainFrame()->OpenScript(script);
  const long rss_before = resident_kib();
  t.restart();
  auto probes = std::make_unique<Responsiveness>();
  child->OnRun();
  const bool done = wait_for(
      [&] {
        return app.state().EngineState == EngineState::Idle && rows.contains("Completed - (");
      },
      1800000);
  const double window_s = t.elapsed() / 1000.0;
  probes->finish();
  auto* out = child->view()->TextOutputView.data();
  out->flushPending();
  const double shown_s = t.elapsed() / 1000.0;
  const long long shown = out->lineCount();
  const long rss_after = resident_kib();
  const int listed = rows.rows();
  const QString completion = rows.text(listed - 1, MessagesModel::MessageColumn);

  // Ten such commands, stopped while the warnings pour in.
  auto* stop_child = app.mainFrame()->OpenScript(stopped);
  stop_child->OnRun();
  wait_for([&] { return rows.rows() > 5000; }, 600000);
  const int rows_at_stop = rows.rows();
  t.restart();
  stop_child->OnStop();
  const bool idle = wait_for([&] { return app.state().EngineState == EngineState::Idle; }, 600000);
  const double stop_s = t.elapsed() / 1000.0;
  QCoreApplication::processEvents();

  std::printf("engine in the window: %s; %d observations\n", quad ? "binary128" : "binary64",
              observations);
  std::printf("console runner: %.2f s, %lld lines, %.0f lines/s\n", console_s, console_lines,
              console_lines / console_s);
  std::printf(
      "script window:  %.2f s to the completion row (%.2f s with all text inserted), "
      "%lld lines shown, %.0f lines/s%s\n",
      window_s, shown_s, shown, shown / shown_s, done ? "" : " - DID NOT FINISH");
  std::printf("ratio window / console: %.2f\n", shown_s / console_s);
  std::printf("Messages list: %d rows, last \"%s\"\n", listed, qPrintable(completion));
  std::printf("  100 ms timer late by: %s\n", qPrintable(probes->timer()));
  std::printf("  event from another thread answered after: %s\n", qPrintable(probes->events()));
  std::printf("resident memory: %ld KiB before the run, %ld KiB after\n", rss_before, rss_after);
  std::printf(
      "Stop during ten such commands, with %d rows listed: idle after %.2f s%s, "
      "%d rows listed then\n",
      rows_at_stop, stop_s, idle ? "" : " - DID NOT STOP", rows.rows());
  {
    Profile p;
    p.setInt("Options\\Performance", "QuadPrecision", 0);
    p.sync();
  }
  return done && idle ? 0 : 1;
}
