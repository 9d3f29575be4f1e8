// ODBC through unixODBC: any driver manager data source or driver. A batch
// goes to the driver whole when it hands back several result sets, else one
// statement at a time; rows are fetched one at a time with SQLFetch; cancel is
// SQLCancel on the running statement from another thread.
#include <sql.h>
#include <sqlext.h>

#include <atomic>
#include <cstring>
#include <mutex>

#include "frontend/sql/data_source.hpp"

namespace vk::sql {
namespace {

// Walks the diagnostic records of a handle from number 1 until SQLGetDiagRec finds no more. The
// list is never empty: a failure without records gets one general entry, so the error built from
// it has a message. Call it before the handle is freed or used for another ODBC call, which would
// clear the records.
std::vector<DriverMessage> diagnostics(SQLSMALLINT kind, SQLHANDLE h) {
  std::vector<DriverMessage> out;
  for (SQLSMALLINT i = 1;; ++i) {
    SQLCHAR state[6] = {0};
    SQLINTEGER native = 0;
    SQLCHAR text[1024] = {0};
    SQLSMALLINT len = 0;
    const SQLRETURN rc = SQLGetDiagRec(kind, h, i, state, &native, text, sizeof text, &len);
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) break;
    out.push_back({reinterpret_cast<char*>(text), reinterpret_cast<char*>(state),
                   static_cast<int>(native), "ODBC"});
  }
  if (out.empty())
    out.push_back({"The ODBC driver reported a failure without a message.", "HY000", 0, "ODBC"});
  return out;
}

bool ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

// Throws with the records of h, which must be the handle that holds the failure. For a failed
// SQLAllocHandle that is the parent handle, which is why new_statement passes dbc_.
void check(SQLRETURN rc, SQLSMALLINT kind, SQLHANDLE h) {
  if (!ok(rc)) throw DriverError(diagnostics(kind, h));
}

// Maps both the ODBC 3 date and time codes and the older ones. SQL_FLOAT is double precision in
// ODBC and so joins SQL_DOUBLE, while SQL_REAL is the single one. A code without a case counts as
// wide text, which works because fetch reads every column that is not binary as characters.
int type_from_sql(SQLSMALLINT t) {
  switch (t) {
    case SQL_CHAR:
      return kChar;
    case SQL_VARCHAR:
      return kVarChar;
    case SQL_LONGVARCHAR:
      return kLongVarChar;
    case SQL_WCHAR:
      return kWChar;
    case SQL_WVARCHAR:
      return kVarWChar;
    case SQL_WLONGVARCHAR:
      return kLongVarWChar;
    case SQL_DECIMAL:
      return kDecimal;
    case SQL_NUMERIC:
      return kNumeric;
    case SQL_SMALLINT:
      return kSmallInt;
    case SQL_INTEGER:
      return kInteger;
    case SQL_REAL:
      return kSingle;
    case SQL_FLOAT:
    case SQL_DOUBLE:
      return kDouble;
    case SQL_BIT:
      return kBoolean;
    case SQL_TINYINT:
      return kTinyInt;
    case SQL_BIGINT:
      return kBigInt;
    case SQL_BINARY:
      return kBinary;
    case SQL_VARBINARY:
      return kVarBinary;
    case SQL_LONGVARBINARY:
      return kLongVarBinary;
    case SQL_TYPE_DATE:
    case SQL_DATE:
      return kDbDate;
    case SQL_TYPE_TIME:
    case SQL_TIME:
      return kDbTime;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
      return kDbTimeStamp;
    case SQL_GUID:
      return kGuid;
    default:
      return kVarWChar;
  }
}

// Only for information types whose value is a string. A failed query gives an empty string, and
// callers build on that: a driver that does not answer SQL_MULT_RESULT_SETS counts as one that
// takes no batches.
std::string info_text(SQLHDBC dbc, SQLUSMALLINT what) {
  char buf[512] = {0};
  SQLSMALLINT len = 0;
  if (!ok(SQLGetInfo(dbc, what, buf, sizeof buf, &len))) return {};
  return buf;
}

// Declared ahead because the stream refers to its connection while the connection creates streams;
// the stream's methods are therefore defined after both classes.
class OdbcConnection;

// Runs the statements of one batch in turn on a single statement handle. next_result moves to a
// result and fills columns_ and affected_, then fetch reads its rows. The connection must outlive
// the stream, because the destructor hands the handle back to it.
class OdbcStream : public ResultStream {
 public:
  OdbcStream(OdbcConnection& owner, std::vector<std::string> statements,
             std::vector<std::string> params);
  ~OdbcStream() override;
  bool next_result() override;
  const std::vector<ColumnInfo>& columns() const override { return columns_; }
  long long rows_affected() const override { return affected_; }
  bool fetch(std::vector<Cell>& row) override;

 private:
  bool run(size_t index);  // executes statement index; false: it gave no result
  void describe();
  [[noreturn]] void fail();

  OdbcConnection& owner_;
  SQLHSTMT stmt_ = SQL_NULL_HSTMT;
  std::vector<std::string> statements_;
  std::vector<std::string> params_;
  // SQLBindParameter keeps the addresses of these lengths, so the vector gets its full size before
  // the first bind and must not grow before SQLExecute.
  std::vector<SQLLEN> param_lengths_;
  // Index of the next statement to run; the one that is running has index next_ - 1.
  size_t next_ = 0;
  bool started_ = false;
  bool done_ = false;
  bool known_statement_ = false;  // the current result is the first of a statement of its own
  std::vector<ColumnInfo> columns_;
  // -1 means that there is no count, as for a result with columns.
  long long affected_ = -1;
};

// Owns the environment and connection handles and registers in running_ the statement handle that
// cancel has to reach. Batches run through OdbcStream, catalog queries through catalog_rows; both
// take their handle from new_statement and give it to release_statement.
class OdbcConnection : public Connection {
 public:
  OdbcConnection(const ConnectionString& cs, int timeout_s) {
    ConnectionString odbc = cs;
    // Taken out of a copy: the driver manager does not get this key, while the masked text below
    // still comes from the full string.
    odbc.remove("Provider");
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
    // The version must be set before a connection handle can be allocated from the environment.
    SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
    // Has to be set before connecting to have an effect; zero or less leaves the driver's default.
    if (timeout_s > 0)
      SQLSetConnectAttr(dbc_, SQL_ATTR_LOGIN_TIMEOUT,
                        reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(timeout_s)), 0);
    const std::string text = odbc.text();
    SQLCHAR out[1024];
    SQLSMALLINT out_len = 0;
    // SQL_DRIVER_NOPROMPT makes an incomplete connection string fail here instead of opening a
    // dialog.
    const SQLRETURN rc = SQLDriverConnect(dbc_, nullptr, (SQLCHAR*)text.c_str(),
                                          static_cast<SQLSMALLINT>(text.size()), out, sizeof out,
                                          &out_len, SQL_DRIVER_NOPROMPT);
    if (!ok(rc)) {
      // The records are read before the handles go. The destructor does not run when a constructor
      // throws, so both handles are freed here.
      DriverError e(diagnostics(SQL_HANDLE_DBC, dbc_));
      SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
      SQLFreeHandle(SQL_HANDLE_ENV, env_);
      throw e;
    }
    connected_ = true;
    info_.provider_name = "ODBC";
    info_.dbms_name = info_text(dbc_, SQL_DBMS_NAME);
    info_.dbms_version = info_text(dbc_, SQL_DBMS_VER);
    info_.driver_name = info_text(dbc_, SQL_DRIVER_NAME);
    info_.data_source = info_text(dbc_, SQL_DATA_SOURCE_NAME);
    info_.current_catalog = info_text(dbc_, SQL_DATABASE_NAME);
    if (info_.data_source.empty()) info_.data_source = info_.current_catalog;
    driver_batches_ = info_text(dbc_, SQL_MULT_RESULT_SETS) == "Y";
    info_.multiple_results = true;  // batches are split here when the driver cannot
    const std::string q = info_text(dbc_, SQL_IDENTIFIER_QUOTE_CHAR);
    // ODBC reports a single space when identifiers cannot be quoted; that and a missing answer
    // both fall back to the double quote.
    quote_ = q.empty() || q == " " ? '"' : q[0];
    escape_ = info_text(dbc_, SQL_SEARCH_PATTERN_ESCAPE);
    connection_text_ = cs.masked();
  }
  ~OdbcConnection() override {
    if (connected_) SQLDisconnect(dbc_);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
    SQLFreeHandle(SQL_HANDLE_ENV, env_);
  }

  const ProviderInfo& info() const override { return info_; }

  std::unique_ptr<ResultStream> execute(const std::string& sql,
                                        const std::vector<std::string>& params) override {
    // A cancel meant for an earlier batch must not stop this one.
    cancel_requested_ = false;
    std::vector<std::string> statements;
    // Bound values are passed to one execution, so a text with parameters stays whole even if the
    // driver takes no batches. Nothing runs yet: the first next_result starts the first statement.
    if (driver_batches_ || !params.empty())
      statements.push_back(sql);
    else
      statements = split_statements(sql);
    return std::make_unique<OdbcStream>(*this, std::move(statements), params);
  }

  // Holds until the next batch: a statement of this batch that has not
  // started yet does not start.
  void cancel() override {
    // Held during SQLCancel too, so that release_statement cannot free the handle in the middle of
    // the call.
    std::lock_guard<std::mutex> lock(running_lock_);
    cancel_requested_ = true;
    if (running_ != SQL_NULL_HSTMT) SQLCancel(running_);
  }
  bool cancel_requested() const { return cancel_requested_; }

  // Doubles the closing quote inside the name: with the double quote, a"b becomes "a""b"; with
  // '[', the name a]b becomes [a]]b].
  std::string quote_identifier(std::string_view name) const override {
    const char close = quote_ == '[' ? ']' : quote_;
    std::string out(1, quote_);
    for (char c : name) {
      out += c;
      if (c == close) out += close;
    }
    return out + close;
  }

  // Allocates a handle, gives it the present command time-out and registers it as the one to
  // cancel. The caller must pass it to release_statement in the end.
  SQLHSTMT new_statement() {
    SQLHSTMT s = SQL_NULL_HSTMT;
    check(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &s), SQL_HANDLE_DBC, dbc_);
    if (command_timeout > 0)
      SQLSetStmtAttr(s, SQL_ATTR_QUERY_TIMEOUT,
                     reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(command_timeout)), 0);
    std::lock_guard<std::mutex> lock(running_lock_);
    running_ = s;
    return s;
  }
  void release_statement(SQLHSTMT s) {
    {
      // Unregistered before it is freed, so cancel cannot pick up a freed handle. The comparison
      // leaves another statement registered if one has taken the place since.
      std::lock_guard<std::mutex> lock(running_lock_);
      if (running_ == s) running_ = SQL_NULL_HSTMT;
    }
    SQLFreeHandle(SQL_HANDLE_STMT, s);
  }

  // A catalog function's rows, read through a stream of their own.
  std::vector<std::vector<Cell>> catalog_rows(const std::function<SQLRETURN(SQLHSTMT)>& call) {
    std::vector<std::vector<Cell>> out;
    SQLHSTMT s = new_statement();
    // Releases the handle on every way out, including the throws of check.
    struct Release {
      OdbcConnection* c;
      SQLHSTMT s;
      ~Release() { c->release_statement(s); }
    } release{this, s};
    check(call(s), SQL_HANDLE_STMT, s);
    SQLSMALLINT cols = 0;
    SQLNumResultCols(s, &cols);
    for (;;) {
      const SQLRETURN rc = SQLFetch(s);
      if (rc == SQL_NO_DATA) break;
      check(rc, SQL_HANDLE_STMT, s);
      std::vector<Cell> row(cols);
      for (SQLSMALLINT j = 0; j < cols; ++j) {
        char buf[1024];
        SQLLEN ind = 0;
        // A cell that is NULL or cannot be read keeps its initial state. A long value is cut to
        // the 1023 bytes that fit beside the terminator.
        if (ok(SQLGetData(s, j + 1, SQL_C_CHAR, buf, sizeof buf, &ind)) && ind != SQL_NULL_DATA) {
          row[j].null = false;
          row[j].text = buf;
        }
      }
      out.push_back(std::move(row));
    }
    return out;
  }

  // Puts the driver's escape before each wildcard and before the escape character itself: with a
  // backslash, my_table becomes my\_table. A driver without an escape gets the name unchanged.
  std::string pattern(const std::string& name) const {
    if (escape_.empty()) return name;
    std::string out;
    for (char c : name) {
      if (c == '_' || c == '%' || escape_.find(c) == 0) out += escape_;
      out += c;
    }
    return out;
  }

  std::vector<TableEntry> tables(bool views, bool system_tables) override {
    std::string types = "'TABLE'";
    if (views) types += ",'VIEW'";
    if (system_tables) types += ",'SYSTEM TABLE'";
    auto rows = catalog_rows([&](SQLHSTMT s) {
      return SQLTables(s, nullptr, 0, nullptr, 0, nullptr, 0, (SQLCHAR*)types.c_str(), SQL_NTS);
    });
    std::vector<TableEntry> out;
    // ODBC fixes the column order: 0 is the catalog, 1 the schema, 2 the table name and 3 the
    // type.
    for (auto& r : rows)
      if (r.size() >= 4) out.push_back({r[2].text, r[3].text, r[1].text, r[0].text});
    return out;
  }

  std::vector<std::string> column_names(const std::string& table) override {
    // The table argument of SQLColumns is a search pattern: its wildcards are
    // escaped, and only rows of exactly that table are kept.
    const std::string p = pattern(table);
    auto rows = catalog_rows([&](SQLHSTMT s) {
      return SQLColumns(s, nullptr, 0, nullptr, 0, (SQLCHAR*)p.c_str(), SQL_NTS, nullptr, 0);
    });
    std::vector<std::string> out;
    // Index 2 is the table name and 3 the column name. The comparison matters most without an
    // escape, when my_table as a pattern also matches myxtable.
    for (auto& r : rows)
      if (r.size() >= 4 && r[2].text == table) out.push_back(r[3].text);
    return out;
  }

  // What the driver manager and the driver report about the connection.
  std::vector<Property> connection_properties() const override {
    std::vector<Property> props = Connection::connection_properties();
    const struct {
      const char* name;
      SQLUSMALLINT what;
    } infos[] = {{"Driver Version", SQL_DRIVER_VER},
                 {"Driver ODBC Version", SQL_DRIVER_ODBC_VER},
                 {"ODBC Version", SQL_ODBC_VER},
                 {"Server Name", SQL_SERVER_NAME},
                 {"User Name", SQL_USER_NAME},
                 {"Read Only", SQL_DATA_SOURCE_READ_ONLY},
                 {"Multiple Result Sets", SQL_MULT_RESULT_SETS},
                 {"Identifier Quote", SQL_IDENTIFIER_QUOTE_CHAR},
                 {"Catalog Term", SQL_CATALOG_TERM},
                 {"Procedures", SQL_PROCEDURES}};
    // Asked anew on each call; an item the driver does not answer stays in the list with an empty
    // value.
    for (const auto& i : infos)
      props.push_back({i.name, kVarWChar, Variant::text(info_text(dbc_, i.what))});
    return props;
  }

  // The catalogs the driver reports; the current one is the connection's
  // current-catalog attribute.
  bool can_switch_database() const override { return true; }
  std::vector<std::string> databases() override {
    auto rows = catalog_rows([&](SQLHSTMT s) {
      return SQLTables(s, (SQLCHAR*)SQL_ALL_CATALOGS, SQL_NTS, (SQLCHAR*)"", SQL_NTS, (SQLCHAR*)"",
                       SQL_NTS, nullptr, 0);
    });
    std::vector<std::string> out;
    // Entries without a catalog name are left out, as they name nothing to switch to.
    for (auto& r : rows)
      if (!r.empty() && !r[0].null && !r[0].text.empty()) out.push_back(r[0].text);
    return out;
  }
  std::string current_database() override { return info_text(dbc_, SQL_DATABASE_NAME); }
  void use_database(const std::string& name) override {
    const SQLRETURN rc = SQLSetConnectAttr(dbc_, SQL_ATTR_CURRENT_CATALOG, (SQLPOINTER)name.c_str(),
                                           static_cast<SQLINTEGER>(name.size()));
    if (!ok(rc)) throw DriverError(diagnostics(SQL_HANDLE_DBC, dbc_));
    // Read back from the driver instead of copied from name, so it shows what the driver reports.
    // After a failure the throw above leaves the old value in place.
    info_.current_catalog = current_database();
  }

  std::vector<ProcedureEntry> procedures() override {
    auto rows = catalog_rows(
        [&](SQLHSTMT s) { return SQLProcedures(s, nullptr, 0, nullptr, 0, nullptr, 0); });
    std::vector<ProcedureEntry> out;
    // Columns 0, 1 and 2 are the catalog, the schema and the procedure name.
    for (auto& r : rows)
      if (r.size() >= 3) out.push_back({r[2].text, r[1].text, r[0].text});
    return out;
  }

 private:
  SQLHENV env_ = SQL_NULL_HENV;
  SQLHDBC dbc_ = SQL_NULL_HDBC;
  bool connected_ = false;
  bool driver_batches_ = false;
  char quote_ = '"';
  std::string escape_;
  ProviderInfo info_;
  // Guards running_, which the cancelling thread reads while another one starts and releases
  // statements.
  std::mutex running_lock_;
  SQLHSTMT running_ = SQL_NULL_HSTMT;
  // Atomic because execute and run use it without the lock.
  std::atomic<bool> cancel_requested_{false};
};

OdbcStream::OdbcStream(OdbcConnection& owner, std::vector<std::string> statements,
                       std::vector<std::string> params)
    : owner_(owner), statements_(std::move(statements)), params_(std::move(params)) {
  stmt_ = owner_.new_statement();
}

OdbcStream::~OdbcStream() { owner_.release_statement(stmt_); }

void OdbcStream::fail() {
  // Ends the stream for good: next_result returns false from now on and starts no further
  // statement.
  done_ = true;
  throw DriverError(diagnostics(SQL_HANDLE_STMT, stmt_));
}

// Fills columns_ and affected_ for the result the handle now stands on, so it has to run after
// each successful execution or SQLMoreResults and before fetch. A result with columns keeps -1 as
// its count.
void OdbcStream::describe() {
  columns_.clear();
  affected_ = -1;
  SQLSMALLINT n = 0;
  SQLNumResultCols(stmt_, &n);
  for (SQLSMALLINT j = 1; j <= n; ++j) {
    SQLCHAR name[256] = {0};
    SQLSMALLINT name_len = 0, type = 0, digits = 0, nullable = 0;
    SQLULEN size = 0;
    SQLDescribeCol(stmt_, j, name, sizeof name, &name_len, &type, &size, &digits, &nullable);
    ColumnInfo c;
    c.name = reinterpret_cast<char*>(name);
    c.type = type_from_sql(type);
    c.type_name = "SQL type " + std::to_string(type);
    columns_.push_back(std::move(c));
  }
  if (n == 0) {
    SQLLEN count = -1;
    if (ok(SQLRowCount(stmt_, &count))) affected_ = count;
    // Drivers count differently for statements that change no rows at all
    // (definitions, transactions): where the statement is known, only the
    // changing ones report a count.
    if (known_statement_) {
      // next_ has already moved past the running statement, hence the - 1. A CREATE TABLE for
      // which the driver counts 0 rows ends with -1, while an UPDATE of 3 rows keeps 3.
      const std::string k = first_keyword(statements_[next_ - 1]);
      if (k != "INSERT" && k != "UPDATE" && k != "DELETE" && k != "MERGE" && k != "REPLACE")
        affected_ = -1;
    }
  }
  // Results reached later through SQLMoreResults may come from other statements of the same text,
  // so the first keyword says nothing about them.
  known_statement_ = false;
}

bool OdbcStream::run(size_t index) {
  // The handle is reused, and executing while the cursor of the previous statement is open would
  // be an error.
  SQLFreeStmt(stmt_, SQL_CLOSE);
  // Catches a cancel that came between two statements, when SQLCancel had nothing to stop.
  if (owner_.cancel_requested()) {
    done_ = true;
    throw DriverError({{"Operation canceled", "HY008", 0, "ODBC"}});
  }
  const std::string& sql = statements_[index];
  SQLRETURN rc;
  if (params_.empty()) {
    rc = SQLExecDirect(stmt_, (SQLCHAR*)sql.c_str(), static_cast<SQLINTEGER>(sql.size()));
  } else {
    check(SQLPrepare(stmt_, (SQLCHAR*)sql.c_str(), static_cast<SQLINTEGER>(sql.size())),
          SQL_HANDLE_STMT, stmt_);
    param_lengths_.assign(params_.size(), 0);
    for (size_t i = 0; i < params_.size(); ++i) {
      param_lengths_[i] = static_cast<SQLLEN>(params_[i].size());
      // Only addresses are bound; the driver reads the values at SQLExecute, so params_ must stay
      // unchanged until then. The + 1 keeps the column size above zero for an empty value.
      check(SQLBindParameter(stmt_, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR,
                             SQL_VARCHAR, params_[i].size() + 1, 0, (SQLPOINTER)params_[i].c_str(),
                             param_lengths_[i], &param_lengths_[i]),
            SQL_HANDLE_STMT, stmt_);
    }
    rc = SQLExecute(stmt_);
  }
  if (rc == SQL_NO_DATA) {  // a searched change that touched no row
    // Set by hand because describe is skipped here: the result has no columns and a known count of
    // 0.
    columns_.clear();
    affected_ = 0;
    return true;
  }
  if (!ok(rc)) fail();
  known_statement_ = true;
  describe();
  return true;
}

// Uses up the results of the running statement before it starts the next one. For an INSERT and a
// SELECT split in two, the first call runs statement 0; the second gets SQL_NO_DATA from
// SQLMoreResults and runs statement 1; the third gets SQL_NO_DATA again, finds next_ at 2 and ends
// the stream. Rows not fetched are dropped.
bool OdbcStream::next_result() {
  if (done_) return false;
  // Before the first execution the handle has no results to ask for.
  if (started_) {
    const SQLRETURN rc = SQLMoreResults(stmt_);
    if (ok(rc)) {
      describe();
      return true;
    }
    if (rc != SQL_NO_DATA) fail();
  }
  started_ = true;
  if (next_ >= statements_.size()) {
    done_ = true;
    return false;
  }
  return run(next_++);
}

bool OdbcStream::fetch(std::vector<Cell>& row) {
  // Without columns there is no cursor, and SQLFetch would report an error instead of an end.
  if (columns_.empty()) return false;
  const SQLRETURN rc = SQLFetch(stmt_);
  if (rc == SQL_NO_DATA) return false;
  if (!ok(rc)) fail();
  row.resize(columns_.size());
  // Each value is read in pieces of at most one buffer. A text of 10000 bytes reports 10000, 5905
  // and 1810 bytes left in turn and is appended as 4095, 4095 and 1810.
  for (size_t j = 0; j < columns_.size(); ++j) {
    Cell& c = row[j];
    c.text.clear();
    c.null = false;
    const bool binary = is_binary_type(columns_[j].type);
    char buf[4096];
    for (;;) {
      SQLLEN ind = 0;
      const SQLRETURN g = SQLGetData(stmt_, static_cast<SQLUSMALLINT>(j + 1),
                                     binary ? SQL_C_BINARY : SQL_C_CHAR, buf, sizeof buf, &ind);
      if (g == SQL_NO_DATA) break;
      if (!ok(g)) fail();
      if (ind == SQL_NULL_DATA) {
        c.null = true;
        break;
      }
      // Character data ends with a terminator that takes one byte of the buffer; binary data has
      // none.
      const size_t room = binary ? sizeof buf : sizeof buf - 1;
      // ind is the length left before this call, not the length of the piece, so it is capped at
      // room. SQL_NO_TOTAL is negative and must be tested before the cast.
      const size_t got =
          ind == SQL_NO_TOTAL || static_cast<size_t>(ind) > room ? room : static_cast<size_t>(ind);
      c.text.append(buf, got);
      if (g == SQL_SUCCESS) break;  // SUCCESS_WITH_INFO: more data follows
    }
    // Bits arrive as the characters 0 and 1; any other text is passed on unchanged.
    if (!c.null && columns_[j].type == kBoolean)
      c.text = c.text == "0" ? "False" : c.text == "1" ? "True" : c.text;
  }
  return true;
}

}  // namespace

// The constructor connects, so the caller gets an open connection or a DriverError.
std::unique_ptr<Connection> connect_odbc(const ConnectionString& cs, int timeout_s) {
  return std::make_unique<OdbcConnection>(cs, timeout_s);
}

// Lists the data source names the driver manager knows. It needs no connection, only an
// environment of its own; if that cannot be allocated the list is empty.
std::vector<std::string> odbc_data_sources() {
  std::vector<std::string> out;
  SQLHENV env = SQL_NULL_HENV;
  if (!ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) return out;
  SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
  SQLCHAR name[SQL_MAX_DSN_LENGTH + 1], description[512];
  SQLSMALLINT name_len = 0, description_len = 0;
  // The first call asks for the first entry and later ones move on, until a call does not succeed.
  SQLUSMALLINT direction = SQL_FETCH_FIRST;
  while (ok(SQLDataSources(env, direction, name, sizeof name, &name_len, description,
                           sizeof description, &description_len))) {
    out.emplace_back(reinterpret_cast<const char*>(name));
    direction = SQL_FETCH_NEXT;
  }
  SQLFreeHandle(SQL_HANDLE_ENV, env);
  return out;
}

}  // namespace vk::sql
