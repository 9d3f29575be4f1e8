// What the window benchmarks share: the process's resident memory and a
// wait that keeps the event loop turning.
#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <functional>

// The resident set in KiB (/proc/self/status), or -1.
inline long resident_kib() {
  QFile f("/proc/self/status");
  if (!f.open(QIODevice::ReadOnly)) return -1;
  for (const QByteArray& line : f.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').front().toLong();
  return -1;
}

// Turns the event loop until done() holds; false when timeout_ms passed first.
inline bool wait_for(const std::function<bool()>& done, int timeout_ms) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > timeout_ms) return false;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
  }
  return true;
}
