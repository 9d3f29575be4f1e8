// The connection dialog's fields and the connection string they make: an
// SQLite file, a PostgreSQL server (host, port, database, user) or an ODBC
// data source name. The password goes only into the string handed to the
// driver; what the window keeps and shows is the string without it.
#pragma once

#include <string>

#include "frontend/sql/data_source.hpp"

namespace vk::sql {

enum class SourceKind { SQLite, PostgreSQL, ODBC };

struct ConnectionForm {
  SourceKind kind = SourceKind::SQLite;
  std::string file;  // SQLite
  std::string host = "localhost";
  std::string port = "5432";
  std::string database;
  std::string user;  // PostgreSQL and ODBC
  std::string dsn;   // ODBC
  std::string password;

  // The string for the driver (the password included when one was typed).
  ConnectionString connection_string() const;
  // The fields of a string (a stored one holds no password).
  static ConnectionForm from(const ConnectionString& cs);
  // The message of the first field that cannot be used; empty when all can.
  std::string validate() const;
};

}  // namespace vk::sql
