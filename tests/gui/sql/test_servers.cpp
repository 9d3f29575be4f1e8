/*
 * Starts a private PostgreSQL server for the tests and registers an SQLite driver with ODBC, both
 * inside temporary folders. PgTestServer::start finds the programs, creates a cluster, launches it
 * on a Unix socket, forks a watchdog and then connects until that works. It fills in the folder,
 * user and port that connection_string reads, so that call belongs after a successful start.
 * stop() undoes the work, also after a start that failed halfway. Outside the watchdog, programs
 * run through run_program, without a shell.
 */
#include "tests/gui/sql/test_servers.hpp"

#include <errno.h>
#include <fcntl.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

extern char** environ;

namespace vk::sqltest {
namespace fs = std::filesystem;

// argv must not be empty, and its first entry needs a full path because posix_spawn does not
// search PATH. The result is the exit status, or -1 if the program could not be started or was
// ended by a signal.
int run_program(const std::vector<std::string>& argv, const std::string& out_file) {
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With /dev/null as input, a program that asks a question reads end of file instead of waiting
  // for the terminal.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (!out_file.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, out_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    // This must follow the open of descriptor 1. Sharing one open file gives both streams a common
    // offset, so errors and output do not overwrite each other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened reads as an empty string. Binary mode keeps CRLF as it is.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// mkdtemp replaces the six X characters in place, so it needs the string's own writable buffer. An
// empty result means failure.
std::string make_temp_folder(const std::string& stem) {
  std::string t = (fs::temp_directory_path() / (stem + "-XXXXXX")).string();
  if (!mkdtemp(t.data())) return {};
  return t;
}

std::string PgTestServer::bin_folder() {
  std::vector<std::string> found;
  std::error_code ec;
  // The error code overload turns a missing folder into an empty loop instead of an exception.
  for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec))
    if (fs::exists(e.path() / "bin" / "initdb") && fs::exists(e.path() / "bin" / "pg_ctl"))
      found.push_back((e.path() / "bin").string());
  if (found.empty()) return {};
  std::sort(found.begin(), found.end());
  // The last path in text order wins, so with folders 14 and 16 installed the result is the one
  // under 16.
  return found.back();
}

// The "--" ends runuser's own options, so that -D and the like reach the command. start must have
// set as_other_user_ and user_ before this is used.
std::vector<std::string> PgTestServer::as_server_user(std::vector<std::string> argv) const {
  if (!as_other_user_) return argv;
  std::vector<std::string> out = {"/usr/sbin/runuser", "-u", user_, "--"};
  out.insert(out.end(), argv.begin(), argv.end());
  return out;
}

namespace {

// A loopback port nobody listens on now (the socket file's name uses it).
int free_port() {
  const int s = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 makes the kernel choose a free port, which getsockname then reads back. It is released
  // before the return, so it is not reserved for the server.
  a.sin_port = 0;
  int port = 0;
  if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    port = ntohs(a.sin_port);
  }
  if (s >= 0) close(s);
  return port ? port : 15432;
}

}  // namespace

bool PgTestServer::start(std::string& why) {
  bin_ = bin_folder();
  if (bin_.empty()) {
    why = "the PostgreSQL server (initdb, pg_ctl) is not installed";
    return false;
  }
  folder_ = make_temp_folder("vk-pg");
  if (folder_.empty()) {
    why = "no temporary folder";
    return false;
  }
  // initdb refuses root: the server then runs as the postgres system user.
  if (geteuid() == 0) {
    as_other_user_ = true;
    const passwd* pw = getpwnam("postgres");
    if (!pw) pw = getpwnam("nobody");
    if (!pw) {
      why = "running as root and neither postgres nor nobody exists";
      return false;
    }
    user_ = pw->pw_name;
    // The server's user has to own the folder before initdb runs, as initdb creates the data
    // folder in it under that user.
    if (chown(folder_.c_str(), pw->pw_uid, pw->pw_gid) != 0) {
      why = "cannot hand the server folder to " + user_;
      return false;
    }
  } else {
    const passwd* pw = getpwuid(geteuid());
    user_ = pw ? pw->pw_name : "postgres";
  }
  chmod(folder_.c_str(), 0700);
  const std::string data = folder_ + "/data";
  const std::string log = folder_ + "/server.log";
  // Trust authentication is why connection_string carries no password. The superuser gets the name
  // in user_, the same one the connections use.
  if (run_program(as_server_user({bin_ + "/initdb", "-D", data, "-A", "trust", "-U", user_, "-E",
                                  "UTF8", "--locale=C", "--no-sync"}),
                  folder_ + "/initdb.log") != 0) {
    why = "initdb failed: " + read_file(folder_ + "/initdb.log");
    return false;
  }
  // Another process may take the port between free_port and the launch, so up to five tries each
  // pick a new one.
  for (int attempt = 0; attempt < 5 && !running_; ++attempt) {
    port_ = free_port();
    // No TCP address is listened on. The port only becomes part of the socket file's name inside
    // folder_.
    const std::string options = "-c listen_addresses='' -c unix_socket_directories='" + folder_ +
                                "' -p " + std::to_string(port_) + " -c fsync=off";
    // -w: pg_ctl waits until the server accepts connections (up to 300 s).
    const int rc = run_program(as_server_user({bin_ + "/pg_ctl", "-D", data, "-l", log, "-o",
                                               options, "-w", "-t", "300", "start"}),
                               folder_ + "/pg_ctl.log");
    running_ = rc == 0;
  }
  if (!running_) {
    why = "pg_ctl start failed: " + read_file(folder_ + "/pg_ctl.log") + read_file(log);
    return false;
  }
  // The watchdog starts before the wait below, so the server is also cleaned up if this process
  // dies while waiting.
  start_watchdog();
  // Ready when a connection succeeds (retried, without a fixed wait).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
  const std::string conninfo =
      "host=" + folder_ + " port=" + std::to_string(port_) + " dbname=postgres user=" + user_;
  while (std::chrono::steady_clock::now() < deadline) {
    PGconn* c = PQconnectdb(conninfo.c_str());
    const bool ok = PQstatus(c) == CONNECTION_OK;
    // libpq needs PQfinish after a failed connect too, or the connection object leaks.
    PQfinish(c);
    if (ok) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // running_ stays true here, so stop() still shuts the server down.
  why = "the server did not accept connections: " + read_file(log);
  return false;
}

// A child that outlives nothing: when this process ends in any way (even
// killed), the pipe closes and the child stops the server and removes its
// folder. Everything it runs is prepared before the fork.
void PgTestServer::start_watchdog() {
  int fd[2];
  // Close-on-exec keeps the write end out of programs spawned later. A copy held by one of them
  // would keep the pipe open after this process has ended.
  if (pipe2(fd, O_CLOEXEC) != 0) return;
  const std::vector<std::string> stop = as_server_user(
      {bin_ + "/pg_ctl", "-D", folder_ + "/data", "-m", "immediate", "-w", "-t", "120", "stop"});
  const std::vector<std::string> remove = {"/bin/rm", "-rf", folder_};
  std::vector<char*> stop_args, remove_args;
  for (const auto& a : stop) stop_args.push_back(const_cast<char*>(a.c_str()));
  stop_args.push_back(nullptr);
  for (const auto& a : remove) remove_args.push_back(const_cast<char*>(a.c_str()));
  remove_args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    // The child must drop its own copy of the write end, or its read would never see end of file.
    close(fd[1]);
    char c;
    while (read(fd[0], &c, 1) > 0 || errno == EINTR) {
    }
    // The server is stopped first and its folder removed second. Each command gets its own process
    // because execv replaces the one that calls it.
    for (char** args : {stop_args.data(), remove_args.data()}) {
      const pid_t p = fork();
      if (p == 0) {
        const int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        execv(args[0], args);
        // _exit skips the exit handlers and buffered output that the fork copied from the test
        // process.
        _exit(127);
      }
      int status;
      if (p > 0) waitpid(p, &status, 0);
    }
    _exit(0);
  }
  close(fd[0]);
  if (pid < 0) {
    close(fd[1]);
    return;
  }
  watchdog_pid_ = pid;
  watchdog_fd_ = fd[1];
}

// A second call does nothing, since each part resets the state it tests. A fast shutdown is tried
// first and an immediate one only if that fails.
void PgTestServer::stop() {
  if (running_) {
    const std::string data = folder_ + "/data";
    if (run_program(
            as_server_user({bin_ + "/pg_ctl", "-D", data, "-m", "fast", "-w", "-t", "120", "stop"}),
            folder_ + "/stop.log") != 0)
      run_program(as_server_user(
                      {bin_ + "/pg_ctl", "-D", data, "-m", "immediate", "-w", "-t", "120", "stop"}),
                  folder_ + "/stop.log");
    running_ = false;
  }
  if (watchdog_fd_ >= 0) {  // the watchdog finds the server stopped and ends
    close(watchdog_fd_);
    watchdog_fd_ = -1;
    int status;
    waitpid(watchdog_pid_, &status, 0);
  }
  if (!folder_.empty()) {
    std::error_code ec;
    // The watchdog may have removed the folder already; the error code keeps any failure here from
    // throwing.
    fs::remove_all(folder_, ec);
    folder_.clear();
  }
}

std::string PgTestServer::connection_string() const {
  return "Provider=PostgreSQL;Host=" + folder_ + ";Port=" + std::to_string(port_) +
         ";Database=postgres;User ID=" + user_;
}

std::string sqlite_odbc_driver_file() {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/usr/lib", ec)) {
    const fs::path p = e.path() / "odbc" / "libsqlite3odbc.so";
    if (fs::exists(p)) return p.string();
  }
  return {};
}

// An empty result means success, other texts say why it failed. The new folder is handed back
// through the argument, and removing it is left to the caller.
std::string register_sqlite_odbc_driver(std::string& folder) {
  const std::string driver = sqlite_odbc_driver_file();
  if (driver.empty()) return "the SQLite ODBC driver (libsqliteodbc) is not installed";
  folder = make_temp_folder("vk-odbc");
  if (folder.empty()) return "no temporary folder";
  // Both variables are set before odbcinst runs, as run_program passes it the current environment.
  // They point unixODBC at this folder instead of the system's own settings.
  setenv("ODBCSYSINI", folder.c_str(), 1);
  setenv("ODBCINI", (folder + "/odbc.ini").c_str(), 1);
  const std::string tmpl = folder + "/driver.tmpl";
  // The unnamed stream closes at the end of the statement, so the template is complete on disk
  // before odbcinst reads it.
  std::ofstream(tmpl) << "[VOSKET SQLite3]\nDescription=SQLite3 ODBC driver\nDriver=" << driver
                      << "\nSetup=" << driver << "\nUsageCount=1\n";
  // Opening in append mode creates the file if it is missing and keeps any content it has.
  std::ofstream(folder + "/odbc.ini", std::ios::app).flush();
  if (run_program({"/usr/bin/odbcinst", "-i", "-d", "-f", tmpl}, folder + "/odbcinst.log") != 0) {
    // Without the odbcinst program the file is written as it would have.
    std::ofstream(folder + "/odbcinst.ini") << read_file(tmpl);
  }
  return {};
}

}  // namespace vk::sqltest
