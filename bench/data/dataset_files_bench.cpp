// Saving and loading a large dataset in the data window's formats (text with
// names, csv, .xlsx), against R's data.table (fwrite/fread) and openxlsx
// (write.xlsx/read.xlsx) on the same files. Never a test.
//
//   dataset_files_bench [ROWS] [COLUMNS]      (default 100000 by 50)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <map>
#include <random>

#include "frontend/data/dataset_files.hpp"

using namespace vk::fe;

namespace {

double seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }

// Processor seconds of this process: the work is single-threaded, so on a
// busy machine this is the steadier reading.
double cpu_seconds() { return double(std::clock()) / CLOCKS_PER_SEC; }

// R's times for the same work, by label; empty when R or a package is missing.
std::map<std::string, double> r_times(const QString& folder, std::size_t rows) {
  // The raw string ends only at )R", so the quotes and brackets of the R code need no escapes. %2,
  // the row count, is filled in twice. R evaluates the argument e inside system.time but in the
  // caller's scope, so x and y stay set for later calls, and fwrite and write.xlsx are timed on
  // data already in memory. A failed stopifnot makes Rscript exit with an error, and then no R
  // time is used at all.
  const QString script = QString(R"R(
f <- "%1"
ok <- function(p) requireNamespace(p, quietly = TRUE)
t <- function(label, e) { s <- system.time(e)[["elapsed"]]; cat(label, s, "\n") }
if (ok("data.table")) {
  library(data.table)
  setDTthreads(1)
  t("fread_csv", x <- fread(file.path(f, "bench.csv")))
  stopifnot(nrow(x) == %2)
  t("fwrite_csv", fwrite(x, file.path(f, "r.csv")))
  setDTthreads(0)
  t("fread_csv_threads", x <- fread(file.path(f, "bench.csv")))
  t("fwrite_csv_threads", fwrite(x, file.path(f, "r.csv")))
}
if (ok("openxlsx")) {
  library(openxlsx)
  t("read_xlsx", y <- read.xlsx(file.path(f, "bench.xlsx")))
  stopifnot(nrow(y) == %2)
  t("write_xlsx", write.xlsx(y, file.path(f, "r.xlsx")))
}
)R")
                             .arg(folder)
                             .arg(rows);
  QProcess r;
  r.start("Rscript", {"-e", script});
  std::map<std::string, double> out;
  // Waits up to ten minutes. A program that cannot be started also ends here, so a machine without
  // Rscript gives an empty map.
  if (!r.waitForFinished(600000) || r.exitCode() != 0) {
    std::fprintf(stderr, "R did not run: %s\n", r.readAllStandardError().constData());
    return out;
  }
  for (const QByteArray& line : r.readAllStandardOutput().split('\n')) {
    // cat leaves a space before the newline, as in "fread_csv 0.12 ", which simplified() drops so
    // that the split gives two words; a blank line gives one and is skipped.
    const QList<QByteArray> w = line.simplified().split(' ');
    if (w.size() == 2) out[w[0].toStdString()] = w[1].toDouble();
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const std::size_t rows = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100000;
  const std::size_t columns = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 50;
  // Deletes the folder when main returns, so R has to read the files before that.
  QTemporaryDir dir;
  const QString folder = dir.path();

  // Normal values with 15 significant digits (what a spreadsheet keeps), one
  // in about a thousand missing.
  std::mt19937_64 rng(1);
  std::normal_distribution<double> normal(0, 1000);
  Dataset d(rows, columns);
  for (std::size_t c = 0; c < columns; ++c) {
    d.setName(c, QString("X%1").arg(c + 1));
    for (std::size_t r = 0; r < rows; ++r) {
      char digits[32];
      std::snprintf(digits, sizeof digits, "%.15g", normal(rng));
      // Missing cells follow from position, not chance: row 32, column 5, counted from 0, gives 32
      // * 31 + 5 = 997. normal(rng) has already run for such a cell, so the other values do not
      // depend on the pattern.
      d.setValue(r, c, (r * 31 + c) % 997 == 0 ? kMissingCode : std::strtod(digits, nullptr));
    }
  }
  std::printf("%zu rows x %zu columns\n\n", rows, columns);
  std::printf("%-6s %10s %10s %10s %10s %12s\n", "format", "save s", "save cpu", "load s",
              "load cpu", "file MB");
  std::map<std::string, double> ours;
  for (const char* ext : {"vkd", "csv", "xlsx"}) {
    const QString path = QDir(folder).filePath(QString("bench.") + ext);
    QElapsedTimer t;
    t.start();
    double cpu = cpu_seconds();
    const QString failed = SaveDataset(d, path);
    const double save = seconds(t), save_cpu = cpu_seconds() - cpu;
    if (!failed.isEmpty()) {
      std::fprintf(stderr, "%s: %s\n", ext, failed.toLocal8Bit().constData());
      return 1;
    }
    t.restart();
    cpu = cpu_seconds();
    const DatasetLoad l = LoadDataset(path);
    const double load = seconds(t), load_cpu = cpu_seconds() - cpu;
    // The row count catches a file that loads without an error but short; columns and values are
    // not compared.
    if (!l.error.isEmpty() || l.data.rowCount() != rows) {
      std::fprintf(stderr, "%s: %s\n", ext, l.error.toLocal8Bit().constData());
      return 1;
    }
    // These keys, such as save_csv, must match the second column of pairs below, where operator[]
    // would turn a misspelt key into a time of 0.
    ours[std::string("save_") + ext] = save;
    ours[std::string("load_") + ext] = load;
    std::printf("%-6s %10.2f %10.2f %10.2f %10.2f %12.1f\n", ext, save, save_cpu, load, load_cpu,
                double(QFileInfo(path).size()) / 1e6);
  }

  if (std::getenv("VK_BENCH_NO_R")) return 0;
  const auto r = r_times(folder, rows);
  if (r.empty()) return 0;
  std::printf("\n%-34s %8s %8s %10s\n", "work", "ours s", "R s", "ours / R");
  const struct {
    const char* label;
    const char* ours;
    const char* r;
  } pairs[] = {
      {"csv load / fread, one thread", "load_csv", "fread_csv"},
      {"csv save / fwrite, one thread", "save_csv", "fwrite_csv"},
      {"csv load / fread, threads", "load_csv", "fread_csv_threads"},
      {"csv save / fwrite, threads", "save_csv", "fwrite_csv_threads"},
      {"xlsx load / openxlsx read.xlsx", "load_xlsx", "read_xlsx"},
      {"xlsx save / openxlsx write.xlsx", "save_xlsx", "write_xlsx"},
  };
  for (const auto& p : pairs) {
    const auto it = r.find(p.r);
    if (it == r.end()) continue;
    // Above 1 means slower than R: 0.50 s against 0.25 s gives 2.00. An R time of 0 prints a ratio
    // of 0 instead of dividing by it.
    std::printf("%-34s %8.2f %8.2f %10.2f\n", p.label, ours[p.ours], it->second,
                it->second > 0 ? ours[p.ours] / it->second : 0.0);
  }
  return 0;
}
