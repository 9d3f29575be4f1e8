// The data-access layer of the query windows and of the workspace's
// connection items: a connection string, a Connection opened from it by one
// of three drivers (SQLite, the embedded default; PostgreSQL through libpq;
// ODBC through unixODBC), and the ResultStream of one batch that hands its
// result sets and rows over one at a time, so that no driver holds a whole
// result in memory.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vk::sql {

// One entry of a connection's error list: what the driver said.
struct DriverMessage {
  std::string description;
  std::string sql_state;
  int native = 0;
  std::string source;
};

// A failed driver call, with the driver's messages.
class DriverError : public std::runtime_error {
 public:
  explicit DriverError(std::vector<DriverMessage> messages);
  const std::vector<DriverMessage>& messages() const { return messages_; }

 private:
  std::vector<DriverMessage> messages_;
};

// The connection's error list as one text: each message as
// "%s\nState: %s, Native: %d, Source: %s", the blocks separated by CR LF.
std::string GetConnectionErrors(const std::vector<DriverMessage>& messages);

// "It has not been possible to connect to %s. The driver responded with the
// following message: %s\r\n\r\n"
std::string connect_failure_text(const std::string& display_name, const std::string& errors);

// A connection string: "Key=Value;Key=Value" (keys without case), or a bare
// path, which names an SQLite database file. The password is never part of
// the text that is stored or shown: stored() drops it, masked() shows it as
// asterisks.
class ConnectionString {
 public:
  ConnectionString() = default;
  static ConnectionString parse(std::string_view text);

  // SQLite, PostgreSQL or ODBC (from Provider=, else SQLite).
  std::string provider() const;
  std::string get(std::string_view key) const;  // empty when absent
  bool has(std::string_view key) const;
  void set(std::string_view key, std::string value);
  void remove(std::string_view key);
  bool has_password() const;
  std::string password() const;

  std::string text() const;    // everything, the password included: for the driver only
  std::string stored() const;  // without the password: what the workspace keeps
  std::string masked() const;  // the password as "********": what logs and dumps show

  // Whether a key names a secret ("Password", "Pwd", and the like).
  static bool is_secret_key(std::string_view key);

 private:
  std::vector<std::pair<std::string, std::string>> pairs_;
};

// Called when a connection string that wants a password has none (the string
// was stored without it): answers the password, or nullopt-like false when the
// user gave none. The windowed program asks the user or the desktop keyring.
using PasswordSource = std::function<bool(const ConnectionString& cs, std::string& password)>;

// The type numbers of the columns and properties (the numbers the type texts
// are keyed on, AdoTypeDescription).
enum DataType : int {
  kEmpty = 0,
  kSmallInt = 2,
  kInteger = 3,
  kSingle = 4,
  kDouble = 5,
  kDate = 7,
  kBoolean = 11,
  kDecimal = 14,
  kTinyInt = 16,
  kBigInt = 20,
  kGuid = 72,
  kBinary = 128,
  kChar = 129,
  kWChar = 130,
  kNumeric = 131,
  kDbDate = 133,
  kDbTime = 134,
  kDbTimeStamp = 135,
  kVarChar = 200,
  kLongVarChar = 201,
  kVarWChar = 202,
  kLongVarWChar = 203,
  kVarBinary = 204,
  kLongVarBinary = 205,
};
bool is_binary_type(int type);

struct ColumnInfo {
  std::string name;
  int type = kVarChar;    // DataType
  std::string type_name;  // the driver's own name of the type
};

// One cell as read: NULL, or its text (binary values are not converted).
struct Cell {
  bool null = true;
  std::string text;
};

// The value of a property: the small tagged value the property texts are
// made from (VariantToText).
struct Variant {
  int vt = 0;  // 0 empty, 1 null, 2 i2, 3 i4, 5 r8, 8 string, 11 bool, 17 byte; | 0x2000 array, |
               // 0x4000 by reference
  std::int64_t i = 0;
  double r = 0;
  std::string s;
  explicit Variant(int type = 0, std::int64_t integer_value = 0, double real_value = 0,
                   std::string text_value = {})
      : vt(type), i(integer_value), r(real_value), s(std::move(text_value)) {}
  static Variant null() { return Variant{1}; }
  static Variant integer(std::int64_t v) { return Variant{3, v}; }
  static Variant real(double v) { return Variant{5, 0, v}; }
  static Variant text(std::string v) { return Variant{8, 0, 0, std::move(v)}; }
  static Variant boolean(bool v) { return Variant{11, v ? -1 : 0}; }
};

struct Property {
  std::string name;
  int type = kVarWChar;
  Variant value;
  int attributes = 0x200;  // 0x1 required, 0x2 optional, 0x200 read, 0x400 write
};

// What a connection says about itself.
struct ProviderInfo {
  std::string provider_name;  // "SQLite", "PostgreSQL", "ODBC"
  std::string dbms_name;      // "SQLite", "PostgreSQL", or what the ODBC driver reports
  std::string dbms_version;
  std::string data_source;  // the file, the host and database, or the DSN
  std::string current_catalog;
  bool multiple_results = true;  // a batch may hand back several result sets
  std::string driver_name;       // ODBC: the driver's file
};

// The result sets of one batch, read forward only. Not thread-safe, except
// that the owning Connection's cancel() may be called from another thread
// while a call here blocks.
class ResultStream {
 public:
  virtual ~ResultStream();
  // Moves to the next result of the batch (the first at the first call);
  // false when the batch has no more. Throws DriverError when the statement
  // behind it failed.
  virtual bool next_result() = 0;
  // Columns of the current result; empty for a statement that returns no rows.
  virtual const std::vector<ColumnInfo>& columns() const = 0;
  // Rows the current statement changed; -1 when the driver does not say.
  virtual long long rows_affected() const = 0;
  // The next row of the current result into row (one cell a column); false at
  // its end. Throws DriverError.
  virtual bool fetch(std::vector<Cell>& row) = 0;
};

struct TableEntry {
  std::string name;
  std::string type;  // "TABLE", "VIEW", "SYSTEM TABLE"
  std::string schema;
  std::string catalog;
};

struct ProcedureEntry {
  std::string name;
  std::string schema;
  std::string catalog;
};

class Connection {
 public:
  virtual ~Connection();
  virtual const ProviderInfo& info() const = 0;
  // Runs a batch: the statements of sql, or with params one statement whose
  // placeholders ("?"; PostgreSQL "$1", "$2" ...) take the values, bound and
  // never pasted into the text. The stream is positioned before the first result.
  virtual std::unique_ptr<ResultStream> execute(const std::string& sql,
                                                const std::vector<std::string>& params = {}) = 0;
  // Asks the server or library to stop what this connection runs now; any
  // thread. Does nothing when nothing runs.
  virtual void cancel() = 0;
  // An identifier as the driver's SQL writes it in quotes, embedded quotes doubled.
  virtual std::string quote_identifier(std::string_view name) const = 0;
  // Whether a name must be quoted to be read back as itself.
  virtual bool needs_quoting(std::string_view name) const;
  // Catalog: tables and views (system tables when asked), the columns of a
  // table in order, the stored procedures.
  virtual std::vector<TableEntry> tables(bool views, bool system_tables) = 0;
  virtual std::vector<std::string> column_names(const std::string& table) = 0;
  virtual std::vector<ProcedureEntry> procedures() = 0;
  // The databases the connection can make current, in the driver's order
  // (PostgreSQL: the server's databases; ODBC: the catalogs the driver
  // reports; SQLite: the main file and the attached ones), and the switch to
  // one of them (throws DriverError; the connection stays as it was). A
  // driver that cannot switch lists none.
  virtual bool can_switch_database() const { return false; }
  virtual std::vector<std::string> databases() { return {}; }
  virtual std::string current_database() { return info().current_catalog; }
  virtual void use_database(const std::string& name);
  // The properties of the connection, of the command and of the row set
  // (Connection, Command, Recordset blocks of the properties dump).
  virtual std::vector<Property> connection_properties() const;
  int command_timeout = 0;  // seconds, 0 = no limit
  int cache_size = 100;     // rows the driver fetches at a time where it can choose

 protected:
  std::string connection_text_;  // the string as given (password masked)
};

// Opens a connection. password_source is asked when the string wants a
// password it does not hold. timeout_s limits the connect (0 = the driver's
// default). Throws DriverError.
std::unique_ptr<Connection> connect(const ConnectionString& cs, int timeout_s = 0,
                                    const PasswordSource& password_source = {});

// Whether a failed connect failed for want of a password (the server's
// authorization refused it): a stored string is then tried again with the
// password asked of the user.
bool wants_password(const DriverError& e);

// Driver entry points (one file each).
std::unique_ptr<Connection> connect_sqlite(const ConnectionString& cs, int timeout_s);
std::unique_ptr<Connection> connect_postgresql(const ConnectionString& cs, int timeout_s);
std::unique_ptr<Connection> connect_odbc(const ConnectionString& cs, int timeout_s);

// The data sources configured for ODBC (the user's and the system's), by name.
std::vector<std::string> odbc_data_sources();

// The first keyword of a statement (comments and blanks skipped), upper case.
std::string first_keyword(std::string_view statement);

// Splits a batch into its statements at semicolons outside quotes and
// comments (for drivers that run one statement at a time).
std::vector<std::string> split_statements(std::string_view batch);

}  // namespace vk::sql
