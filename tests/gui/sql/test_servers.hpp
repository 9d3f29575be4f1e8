// Real databases for the data-connection tests and the benchmark: a private
// PostgreSQL server (initdb + pg_ctl in a temporary folder, reached through a
// unix socket there, stopped at the end) and the SQLite ODBC driver
// registered in a private ODBC configuration folder.
#pragma once

#include <string>
#include <vector>

namespace vk::sqltest {

// Runs program with its arguments (no shell); standard output and error go
// to out_file when one is given. Returns the exit code (-1: not started).
int run_program(const std::vector<std::string>& argv, const std::string& out_file = {});
std::string read_file(const std::string& path);
std::string make_temp_folder(const std::string& stem);

class PgTestServer {
 public:
  // The folder of initdb and pg_ctl, or empty when the server is not installed.
  static std::string bin_folder();
  // initdb, then pg_ctl start, then waits until a connection succeeds.
  bool start(std::string& why);
  void stop();
  ~PgTestServer() { stop(); }
  // "Provider=PostgreSQL;Host=<socket folder>;Port=<port>;Database=postgres;User ID=<user>"
  std::string connection_string() const;
  std::string socket_folder() const { return folder_; }
  int port() const { return port_; }
  std::string user() const { return user_; }

 private:
  std::vector<std::string> as_server_user(std::vector<std::string> argv) const;
  void start_watchdog();
  int watchdog_pid_ = -1;
  int watchdog_fd_ = -1;
  std::string folder_;
  std::string bin_;
  std::string user_;
  int port_ = 0;
  bool running_ = false;
  bool as_other_user_ = false;
};

// Registers the SQLite ODBC driver as "VOSKET SQLite3" in a private
// ODBCSYSINI / ODBCINI folder (set in the environment; the caller removes
// it). Empty on success, else why it could not.
std::string register_sqlite_odbc_driver(std::string& folder);
std::string sqlite_odbc_driver_file();

}  // namespace vk::sqltest
