/*
 * Converts between the dialog's fields and a ConnectionString, and checks the fields.
 * connection_string() and validate() both switch on kind and look just at that kind's fields.
 * connection_string() does no checking itself, so validate() should have returned an empty text
 * first.
 */
#include "frontend/sql/connection_form.hpp"

#include <algorithm>
#include <cctype>

namespace vk::sql {

namespace {

std::string trimmed(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r\n");
  // Text of blanks alone must leave here, since substr would throw on npos.
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

}  // namespace

ConnectionString ConnectionForm::connection_string() const {
  ConnectionString cs;
  switch (kind) {
    case SourceKind::SQLite:
      cs.set("Provider", "SQLite");
      cs.set("Data Source", trimmed(file));
      break;
    case SourceKind::PostgreSQL:
      cs.set("Provider", "PostgreSQL");
      cs.set("Host", trimmed(host));
      if (!trimmed(port).empty()) cs.set("Port", trimmed(port));
      cs.set("Database", trimmed(database));
      if (!trimmed(user).empty()) cs.set("User ID", trimmed(user));
      // The password is not trimmed, as blanks may belong to it. Both "Password" here and "PWD"
      // below are keys that is_secret_key() knows, so stored() drops them.
      if (!password.empty()) cs.set("Password", password);
      break;
    case SourceKind::ODBC:
      cs.set("Provider", "ODBC");
      cs.set("DSN", trimmed(dsn));
      if (!trimmed(user).empty()) cs.set("UID", trimmed(user));
      if (!password.empty()) cs.set("PWD", password);
      break;
  }
  return cs;
}

ConnectionForm ConnectionForm::from(const ConnectionString& cs) {
  ConnectionForm f;
  const std::string p = cs.provider();
  // The order of the keys is their priority: the first one present wins, even when its value is
  // empty.
  auto first = [&](std::initializer_list<const char*> keys) {
    for (const char* k : keys)
      if (cs.has(k)) return cs.get(k);
    return std::string();
  };
  if (p == "PostgreSQL") {
    f.kind = SourceKind::PostgreSQL;
    // Assigned even when no key matches, so the defaults "localhost" and "5432" give way to empty
    // text.
    f.host = first({"Host", "Server", "Data Source", "Address"});
    f.port = first({"Port"});
    f.database = first({"Database", "Initial Catalog", "dbname"});
    f.user = first({"User ID", "User", "UID", "Username"});
  } else if (p == "ODBC") {
    f.kind = SourceKind::ODBC;
    f.dsn = first({"DSN"});
    f.user = first({"UID", "User ID", "User"});
  } else {
    // Any other provider keeps the default kind, SQLite.
    f.file = first({"Data Source", "Database"});
  }
  f.password = cs.password();
  return f;
}

std::string ConnectionForm::validate() const {
  switch (kind) {
    case SourceKind::SQLite:
      if (trimmed(file).empty()) return "Please enter the database file.";
      break;
    case SourceKind::PostgreSQL: {
      if (trimmed(host).empty()) return "Please enter the server's host name.";
      const std::string p = trimmed(port);
      if (!p.empty()) {
        // At most five digits keeps stoi from overflowing, and the digit test runs before it, so
        // it gets no letters. "70000" passes here and fails the range test.
        const bool digits = p.size() <= 5 && std::all_of(p.begin(), p.end(), [](unsigned char c) {
                              return std::isdigit(c) != 0;
                            });
        if (!digits || std::stoi(p) < 1 || std::stoi(p) > 65535)
          return "Please enter a port between 1 and 65535.";
      }
      if (trimmed(database).empty()) return "Please enter the database name.";
      break;
    }
    case SourceKind::ODBC:
      if (trimmed(dsn).empty()) return "Please choose a data source name.";
      break;
  }
  return {};
}

}  // namespace vk::sql
