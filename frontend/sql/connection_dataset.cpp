/*
 * Fetches a connection's rows into a text data file and picks the file a caller should read.
 * ReadConnectionData reports its outcome through FetchResult instead of letting driver errors out,
 * and builds the file under a temporary name that is renamed at the end. GetConnectionDataset
 * reaches a fetch only through its hooks, and falls back to the stored file when that fetch fails.
 */
#include "frontend/sql/connection_dataset.hpp"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace vk::sql {

namespace fs = std::filesystem;

FetchResult ReadConnectionData(const std::string& connection_string,
                               const std::string& display_name, const std::string& sql,
                               const std::string& path, const PasswordSource& password_source) {
  FetchResult result;
  std::unique_ptr<Connection> conn;
  try {
    // A stored string has no password: the user is asked only when the
    // server wants one.
    try {
      conn = connect(ConnectionString::parse(connection_string), 5);
    } catch (const DriverError& e) {
      if (!password_source || !wants_password(e)) throw;
      // The first attempt passed no password source, so connect() could not ask; this one may, if
      // the string names a user.
      conn = connect(ConnectionString::parse(connection_string), 5, password_source);
    }
  } catch (const DriverError& e) {
    result.message = connect_failure_text(display_name, GetConnectionErrors(e.messages()));
    return result;
  }
  result.connected = true;
  // The process id keeps two running programs from sharing a part file, and staying in path's
  // folder lets the rename replace the old file in one step.
  const std::string part = path + ".part" + std::to_string(getpid());
  try {
    auto rs = conn->execute(sql);
    // Results without columns, such as that of an UPDATE, are passed over; result sets after the
    // first one with columns are not read.
    bool have = rs->next_result();
    while (have && rs->columns().empty()) have = rs->next_result();
    if (!have) {
      result.message = "The query returned no rows.";
      return result;
    }
    std::vector<Cell> row;
    // The first row is read before the file is opened, so an empty result creates no part file.
    if (!rs->fetch(row)) {
      result.message = "The query returned no rows.";
      return result;
    }
    std::ofstream out(part, std::ios::binary | std::ios::trunc);
    if (!out) {
      result.message = "The data file " + path + " cannot be written.";
      return result;
    }
    for (const auto& c : rs->columns()) out << c.name << ' ';
    out << "\r\n";
    do {
      // A row of 1, NULL and abc becomes "1 -99999 abc". Binary cells get the same mark because
      // their text is not converted.
      for (size_t j = 0; j < row.size(); ++j) {
        if (j) out << ' ';
        if (row[j].null)
          out << "-99999";
        else if (is_binary_type(rs->columns()[j].type))
          out << "-99999";
        else
          out << row[j].text;
      }
      out << "\r\n";
    } while (rs->fetch(row));
    out.close();
    // Closing flushes the buffer, so a full disk shows here at the latest; the exception lands in
    // the catch-all below and the rename is skipped.
    if (!out) throw std::runtime_error("write");
    fs::rename(part, path);
    result.ok = true;
  } catch (const DriverError& e) {
    result.message = GetConnectionErrors(e.messages());
  } catch (...) {
    if (result.message.empty()) result.message = "The data file " + path + " cannot be written.";
  }
  std::error_code ec;
  // The error_code overload keeps a failed removal from throwing.
  if (!result.ok) fs::remove(part, ec);
  return result;
}

std::string connection_dataset_path(const std::string& workspace_path, const std::string& title,
                                    const std::string& location) {
  if (!location.empty()) return location;
  // With workspace "/w/a.x" and title "Sales" this gives "/w/Sales.vkd".
  return (fs::path(workspace_path).parent_path() / (title + ".vkd")).string();
}

std::string GetConnectionDataset(const std::string& title, const std::string& stored_location,
                                 const DatasetChoiceHooks& hooks) {
  std::string path;
  if (hooks.fetch && hooks.fetch(path).ok) return path;
  if (!stored_location.empty()) {
    if (hooks.reuse) return stored_location;
    const std::string text =
        "It has not been possible to establish the connection " + title +
        ". The data provider may be locked, offline, unreachable or access is blocked by security "
        "protocols.  If this problem persists, try to recreate the connection and consider using a "
        "snapshot if the data does not change and you do not need a dynamic connection.\r\n\r\n"
        "Do you want to use the dataset that was cached the first time this connection was "
        "established?";
    // Stays false unless the hook sets it; a missing ask hook counts as No.
    bool always = false;
    const bool yes = hooks.ask && hooks.ask(text, always);
    if (always && hooks.set_reuse) hooks.set_reuse();
    return yes ? stored_location : std::string();
  }
  if (hooks.refused)
    hooks.refused("It has not been possible to establish the connection configured in " + title +
                  ".  The data provider may be locked, offline, unreachable or access is blocked "
                  "by security protocols. Try to recreate the connection and consider using a "
                  "snapshot if you do not need a dynamic connection.");
  return {};
}

}  // namespace vk::sql
