// Streams a million rows from PostgreSQL (a private server started here) and
// from an SQLite file through the query batch into result grids, and through
// the bare driver stream, and compares time and peak memory with psql and
// sqlite3 exporting the same rows to /dev/null. Every measurement runs in a
// child process of its own, so each peak memory is that measurement's.
//
//   sql_stream_bench [rows]      (default 1000000)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "frontend/sql/data_source.hpp"
#include "frontend/sql/query_batch.hpp"
#include "tests/gui/sql/test_servers.hpp"

using namespace vk::sql;
namespace fs = std::filesystem;

namespace {

struct Measure {
  double seconds = 0;
  long peak_kb = 0;
  long long rows = 0;
};

// Runs work in a child; its time, peak resident memory and row count.
Measure in_child(const std::function<long long()>& work) {
  int fd[2];
  if (pipe(fd) != 0) return {};
  std::fflush(stdout);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fd[0]);
    const auto t0 = std::chrono::steady_clock::now();
    long long rows = work();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    Measure m{s, ru.ru_maxrss, rows};
    if (write(fd[1], &m, sizeof m) != sizeof m) _exit(1);
    _exit(0);
  }
  close(fd[1]);
  Measure m;
  if (read(fd[0], &m, sizeof m) != sizeof m) m = {};
  close(fd[0]);
  waitpid(pid, nullptr, 0);
  return m;
}

// An outside program's time and peak memory (its output to /dev/null).
Measure program(const std::vector<std::string>& argv) {
  std::fflush(stdout);
  const auto t0 = std::chrono::steady_clock::now();
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    freopen("/dev/null", "w", stdout);
    execv(args[0], args.data());
    _exit(127);
  }
  int status = 0;
  rusage ru{};
  wait4(pid, &status, 0, &ru);
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count(),
          ru.ru_maxrss, -1};
}

long long through_batch(const std::string& cs, const std::string& sql) {
  auto conn = connect(ConnectionString::parse(cs), 30);
  MessageQueue window;
  QueryBatch batch(*conn, window);
  // The reader at normal priority, as the outside programs run (the
  // default setting, Lowest, yields to everything else on a busy machine).
  batch.SetThreadPriorityName("Normal");
  batch.OnExecuteQuery(sql);
  while (batch.running()) window.wait_and_process(100);
  if (batch.status() != "Completed") std::fprintf(stderr, "%s\n", batch.messages().c_str());
  return batch.grids().empty() ? 0 : batch.grids()[0]->rows() - 1;
}

long long through_stream(const std::string& cs, const std::string& sql) {
  auto conn = connect(ConnectionString::parse(cs), 30);
  auto rs = conn->execute(sql);
  long long n = 0;
  std::vector<Cell> row;
  while (rs->next_result())
    while (rs->fetch(row)) ++n;
  return n;
}

void report(const char* what, const Measure& m, const Measure& base) {
  std::printf("  %-34s %8.2f s %9.1f MB", what, m.seconds, m.peak_kb / 1024.0);
  if (base.seconds > 0) std::printf("   time x%.2f", m.seconds / base.seconds);
  if (m.rows >= 0) std::printf("   (%lld rows)", m.rows);
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  const long long rows = argc > 1 ? std::atoll(argv[1]) : 1000000;
  const std::string folder = vk::sqltest::make_temp_folder("vk-sqlbench");
  const std::string sql = "SELECT i, name, x FROM t";
  std::printf("%lld rows of (integer, text, double)\n", rows);

  // SQLite.
  const std::string db = folder + "/bench.db";
  {
    auto c = connect(ConnectionString::parse("Provider=SQLite;Data Source=" + db + ";Mode=Create"));
    auto rs = c->execute(
        "CREATE TABLE t (i INTEGER, name TEXT, x REAL); "
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(rows) + ") INSERT INTO t SELECT i, 'row ' || i, i * 0.5 FROM n");
    while (rs->next_result()) {
    }
  }
  const std::string lite = "Provider=SQLite;Data Source=" + db;
  std::printf("SQLite\n");
  const Measure sqlite3 = program({"/usr/bin/sqlite3", "-csv", db, sql});
  report("sqlite3 -csv export", sqlite3, {});
  report("driver stream (rows dropped)", in_child([&] { return through_stream(lite, sql); }),
         sqlite3);
  report("query batch into result grid", in_child([&] { return through_batch(lite, sql); }),
         sqlite3);

  // PostgreSQL.
  vk::sqltest::PgTestServer server;
  std::string why;
  if (!server.start(why)) {
    std::printf("PostgreSQL: not measured (%s)\n", why.c_str());
  } else {
    const std::string pg = server.connection_string();
    {
      auto c = connect(ConnectionString::parse(pg), 30);
      auto rs = c->execute(
          "CREATE TABLE t AS SELECT i, 'row ' || i AS name, i * 0.5::float8 AS x "
          "FROM generate_series(1, " +
          std::to_string(rows) + ") i");
      while (rs->next_result()) {
      }
    }
    std::printf("PostgreSQL %s\n", vk::sqltest::PgTestServer::bin_folder().c_str());
    const std::string psql = vk::sqltest::PgTestServer::bin_folder() + "/psql";
    const std::string port = std::to_string(server.port());
    const Measure plain = program({psql, "-X", "-q", "-A", "-t", "-h", server.socket_folder(), "-p",
                                   port, "-U", server.user(), "-d", "postgres", "-c", sql});
    report("psql -A -t export", plain, {});
    const Measure copy =
        program({psql, "-X", "-q", "-h", server.socket_folder(), "-p", port, "-U", server.user(),
                 "-d", "postgres", "-c", "COPY (" + sql + ") TO STDOUT"});
    report("psql COPY TO STDOUT export", copy, {});
    report("driver stream (rows dropped)", in_child([&] { return through_stream(pg, sql); }),
           plain);
    report("query batch into result grid", in_child([&] { return through_batch(pg, sql); }), plain);
    server.stop();
  }
  fs::remove_all(folder);
  return 0;
}
