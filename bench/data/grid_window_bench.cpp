// Opening and scrolling a large dataset in a data window (offscreen). Never a
// test: the offscreen test gui.grid_window only checks that it works.
//
//   QT_QPA_PLATFORM=offscreen grid_window_bench [ROWS] [COLUMNS]   (default 100000 by 50)
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "frontend/data/dataset_files.hpp"
#include "frontend/data/grid_view.hpp"

using namespace vk::fe;

namespace {
double seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }
double cpu_seconds() { return double(std::clock()) / CLOCKS_PER_SEC; }
}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const std::size_t rows = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  const std::size_t columns = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 50;
  QTemporaryDir dir;
  Dataset d(rows, columns);
  for (std::size_t c = 0; c < columns; ++c) {
    d.setName(c, QString("V%1").arg(c + 1));
    for (std::size_t r = 0; r < rows; ++r) d.setValue(r, c, double(r) * 1.25 + double(c) / 7.0);
  }
  const QString path = dir.filePath("big.vkd");
  if (!SaveDataset(d, path).isEmpty()) return 1;

  QElapsedTimer t;
  double cpu = cpu_seconds();
  t.start();
  CGridView view;
  view.resize(1200, 800);
  if (!view.OnOpenDocument(path, false)) return 1;
  const double open_s = seconds(t), open_cpu = cpu_seconds() - cpu;

  cpu = cpu_seconds();
  t.restart();
  view.show();
  QApplication::processEvents();
  view.grid()->viewport()->repaint();
  const double show_s = seconds(t), show_cpu = cpu_seconds() - cpu;

  // 200 steps from the top to the bottom, each painted.
  QScrollBar* bar = view.grid()->verticalScrollBar();
  cpu = cpu_seconds();
  t.restart();
  const int steps = 200;
  for (int i = 0; i <= steps; ++i) {
    bar->setValue(int(qint64(bar->maximum()) * i / steps));
    view.grid()->viewport()->repaint();
  }
  const double scroll_s = seconds(t), scroll_cpu = cpu_seconds() - cpu;

  // Insert a column and a row in the middle (every column and row shifts).
  cpu = cpu_seconds();
  t.restart();
  view.grid()->setCurrentIndex(view.grid()->model()->index(int(rows / 2), int(columns / 2)));
  view.grid()->OnInsertColumnRight();
  view.grid()->OnInsertRowAbove();
  view.grid()->viewport()->repaint();
  const double insert_s = seconds(t), insert_cpu = cpu_seconds() - cpu;

  std::printf("%zu rows by %zu columns\n", rows, columns);
  std::printf("| step | wall s | CPU s |\n|---|---:|---:|\n");
  std::printf("| open (read the file, fill the model) | %.3f | %.3f |\n", open_s, open_cpu);
  std::printf("| show and paint | %.3f | %.3f |\n", show_s, show_cpu);
  std::printf("| scroll top to bottom, %d painted steps | %.3f | %.3f |\n", steps, scroll_s,
              scroll_cpu);
  std::printf("| insert a column and a row in the middle | %.3f | %.3f |\n", insert_s, insert_cpu);
  return 0;
}
