// SQLite through libsqlite3: the embedded default. The batch is prepared one
// statement at a time from its remaining text, so rows are stepped, never
// gathered; cancel is sqlite3_interrupt.
#include <sqlite3.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <mutex>

#include "frontend/sql/data_source.hpp"

namespace vk::sql {
namespace {

// With a handle, text and code describe the last call made on it, so this must run before the
// statement is finalized or the handle closed. Without one, rc alone gives the text.
DriverError sqlite_error(sqlite3* db, int rc) {
  const char* msg = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
  const int code = db ? sqlite3_extended_errcode(db) : rc;
  // SQLite has no SQL states of its own: the general error state.
  return DriverError({{msg ? msg : "unknown error", "HY000", code, "SQLite"}});
}

// The first match wins, so the order matters: "POINT" holds INT and becomes kBigInt, "DATETIME"
// reaches the date test, "DECIMAL(10,2)" falls through to kNumeric. kEmpty means that nothing was
// declared, as for an expression; next_result then looks at the value.
int type_from_declaration(const char* decl) {
  if (!decl || !*decl) return kEmpty;
  std::string d(decl);
  for (char& c : d) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // SQLite's own affinity rules, in their order.
  if (d.find("INT") != std::string::npos) return kBigInt;
  if (d.find("CHAR") != std::string::npos || d.find("CLOB") != std::string::npos ||
      d.find("TEXT") != std::string::npos)
    return kVarWChar;
  if (d.find("BLOB") != std::string::npos) return kLongVarBinary;
  if (d.find("REAL") != std::string::npos || d.find("FLOA") != std::string::npos ||
      d.find("DOUB") != std::string::npos)
    return kDouble;
  if (d == "BOOLEAN" || d == "BOOL") return kBoolean;
  if (d.find("DATE") != std::string::npos || d.find("TIME") != std::string::npos) return kVarWChar;
  return kNumeric;
}

int type_from_value(int sqlite_type) {
  switch (sqlite_type) {
    case SQLITE_INTEGER:
      return kBigInt;
    case SQLITE_FLOAT:
      return kDouble;
    case SQLITE_BLOB:
      return kLongVarBinary;
    default:
      return kVarWChar;
  }
}

class SqliteConnection;

// Runs the batch lazily: next_result prepares and starts one statement, fetch steps through its
// rows. It keeps a reference to the connection, which must outlive it.
class SqliteStream : public ResultStream {
 public:
  SqliteStream(SqliteConnection& owner, std::string sql, std::vector<std::string> params);
  ~SqliteStream() override { finish(); }
  bool next_result() override;
  const std::vector<ColumnInfo>& columns() const override { return columns_; }
  long long rows_affected() const override { return affected_; }
  bool fetch(std::vector<Cell>& row) override;

 private:
  void finish();
  sqlite3* db() const;

  SqliteConnection& owner_;
  std::string sql_;
  std::vector<std::string> params_;
  // Where in sql_ the next statement begins, in bytes.
  size_t offset_ = 0;
  sqlite3_stmt* stmt_ = nullptr;
  bool row_ready_ = false;  // the statement stands on a row not yet handed out
  // Set at the end of the text and after an error, so that no later statement of the batch runs.
  bool done_ = false;
  std::vector<ColumnInfo> columns_;
  long long affected_ = -1;
};

class SqliteConnection : public Connection {
 public:
  SqliteConnection(const ConnectionString& cs, int timeout_s) {
    std::string path = cs.get("Data Source");
    if (path.empty()) path = cs.get("Database");
    if (path.empty()) throw DriverError({{"No database file was named.", "08001", 0, "SQLite"}});
    const std::string mode = cs.get("Mode");
    // FULLMUTEX has the library serialise calls that reach the handle from different threads.
    // Without CREATE a missing file is an error, so a mistyped path leaves no empty database
    // behind.
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX;
    if (mode == "Create" || mode == "create" || path == ":memory:") flags |= SQLITE_OPEN_CREATE;
    if (mode == "Read" || mode == "read")
      flags = (flags & ~SQLITE_OPEN_READWRITE) | SQLITE_OPEN_READONLY;
    const int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
      // A failed open usually still yields a handle, which holds the message and has to be closed.
      // The destructor does not run when a constructor throws, so both happen here, the message
      // first.
      DriverError e = sqlite_error(db_, rc);
      sqlite3_close(db_);
      db_ = nullptr;
      throw e;
    }
    // In milliseconds: 30 seconds give 30000, and zero or less gives 5000.
    sqlite3_busy_timeout(db_, (timeout_s > 0 ? timeout_s : 5) * 1000);
    info_.provider_name = "SQLite";
    info_.dbms_name = "SQLite";
    info_.dbms_version = sqlite3_libversion();
    info_.data_source = path;
    info_.current_catalog = "main";
    info_.multiple_results = true;
    connection_text_ = cs.masked();
  }
  ~SqliteConnection() override { sqlite3_close_v2(db_); }

  const ProviderInfo& info() const override { return info_; }
  // Nothing is prepared here: SQL errors appear at the stream's first next_result, and a statement
  // whose stream is never advanced does not run. The list methods below come through here too, and
  // so also lift an earlier cancel.
  std::unique_ptr<ResultStream> execute(const std::string& sql,
                                        const std::vector<std::string>& params) override {
    cancel_requested_ = false;
    arm_deadline();
    // A statement stops at a cancel, or when it runs past the command time-out.
    sqlite3_progress_handler(db_, 1000, &SqliteConnection::must_stop, this);
    return std::make_unique<SqliteStream>(*this, sql, params);
  }
  // Each step of a statement gets the whole time-out.
  void arm_deadline() {
    // With no time-out deadline_ keeps its old value, which must_stop then does not read.
    if (command_timeout > 0)
      deadline_ = std::chrono::steady_clock::now() + std::chrono::seconds(command_timeout);
  }
  // The library calls this about every 1000 of its virtual machine instructions; a result other
  // than 0 ends the running statement with an interrupt error.
  static int must_stop(void* self) {
    auto* c = static_cast<SqliteConnection*>(self);
    return c->cancel_requested_ ||
           (c->command_timeout > 0 && std::chrono::steady_clock::now() > c->deadline_);
  }
  // Holds until the next batch: also a statement that starts after the
  // request stops at once.
  void cancel() override {
    cancel_requested_ = true;
    // The interrupt reaches statements already running; the flag, polled by must_stop, covers
    // later ones.
    sqlite3_interrupt(db_);
  }
  // A quote inside the name is doubled: a"b becomes "a""b".
  std::string quote_identifier(std::string_view name) const override {
    std::string out = "\"";
    for (char c : name) {
      out += c;
      if (c == '"') out += '"';
    }
    return out + "\"";
  }

  std::vector<TableEntry> tables(bool views, bool system_tables) override {
    std::vector<TableEntry> out;
    auto s = execute(
        "SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view') ORDER BY name", {});
    std::vector<Cell> row;
    while (s->next_result())
      while (s->fetch(row)) {
        const bool is_view = row[1].text == "view";
        // rfind from position 0 can match only at the start, so this is a prefix test.
        const bool is_system = row[0].text.rfind("sqlite_", 0) == 0;
        if (is_view && !views) continue;
        if (is_system && !system_tables) continue;
        out.push_back({row[0].text,
                       is_view     ? "VIEW"
                       : is_system ? "SYSTEM TABLE"
                                   : "TABLE",
                       "", "main"});
      }
    // The schema table does not list itself, so it is added by hand.
    if (system_tables) out.push_back({"sqlite_master", "SYSTEM TABLE", "", "main"});
    return out;
  }
  std::vector<std::string> column_names(const std::string& table) override {
    std::vector<std::string> out;
    auto s = execute("SELECT name FROM pragma_table_info(?) ORDER BY cid", {table});
    std::vector<Cell> row;
    while (s->next_result())
      while (s->fetch(row)) out.push_back(row[0].text);
    return out;
  }
  std::vector<ProcedureEntry> procedures() override { return {}; }

  // What the library reports about the database file.
  std::vector<Property> connection_properties() const override {
    std::vector<Property> props = Connection::connection_properties();
    props.push_back({"Library Source Id", kVarWChar, Variant::text(sqlite3_sourceid())});
    props.push_back({"Thread Safe", kBoolean, Variant::boolean(sqlite3_threadsafe() != 0)});
    const char* file = sqlite3_db_filename(db_, "main");
    props.push_back({"File", kVarWChar, Variant::text(file ? file : "")});
    props.push_back(
        {"Read Only", kBoolean, Variant::boolean(sqlite3_db_readonly(db_, "main") == 1)});
    props.push_back({"Autocommit", kBoolean, Variant::boolean(sqlite3_get_autocommit(db_) != 0)});
    for (const char* pragma :
         {"encoding", "journal_mode", "page_size", "page_count", "user_version", "foreign_keys"}) {
      sqlite3_stmt* st = nullptr;
      const std::string sql = std::string("PRAGMA ") + pragma;
      std::string value;
      if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
          sqlite3_step(st) == SQLITE_ROW) {
        const unsigned char* t = sqlite3_column_text(st, 0);
        value = t ? reinterpret_cast<const char*>(t) : "";
      }
      sqlite3_finalize(st);
      props.push_back({pragma, kVarWChar, Variant::text(value)});
    }
    return props;
  }

  // The databases are the files of the connection: the main one listed by
  // its file's stem, the attached ones by their names. Switching opens the
  // chosen file as the main one and attaches the others again.
  struct Attached {
    std::string name, file;
  };
  // Ordering by seq puts the main database first; current_database and use_database rely on that.
  std::vector<Attached> attached() {
    std::vector<Attached> out;
    auto s = execute(
        "SELECT name, file FROM pragma_database_list WHERE name <> 'temp' ORDER BY seq", {});
    std::vector<Cell> row;
    while (s->next_result())
      while (s->fetch(row)) {
        std::string name = row[0].text;
        if (name == "main") name = file_stem(row[1].text);
        out.push_back({name, row[1].text});
      }
    return out;
  }
  // "/data/sales.2.db" gives "sales.2". Without a slash npos + 1 wraps to 0 and the whole name is
  // taken; a leading dot is no extension, so ".db" stays. The empty file name of an in-memory
  // database gives "main".
  static std::string file_stem(const std::string& file) {
    std::string stem = file.substr(file.find_last_of('/') + 1);
    const auto dot = stem.find_last_of('.');
    if (dot != std::string::npos && dot > 0) stem.erase(dot);
    return stem.empty() ? std::string("main") : stem;
  }
  bool can_switch_database() const override { return true; }
  std::vector<std::string> databases() override {
    std::vector<std::string> out;
    for (const Attached& a : attached()) out.push_back(a.name);
    return out;
  }
  std::string current_database() override {
    const auto list = attached();
    return list.empty() ? std::string("main") : list.front().name;
  }
  // Builds the new handle completely before giving up the old one, so a failure leaves the
  // connection on its former database. A database without a file cannot be chosen, as there is
  // nothing to open again.
  void use_database(const std::string& name) override {
    const std::vector<Attached> list = attached();
    const Attached* chosen = nullptr;
    for (const Attached& a : list)
      if (a.name == name) chosen = &a;
    if (!chosen || chosen->file.empty())
      throw DriverError(
          {{"No attached database file is named " + name + ".", "HY000", 0, "SQLite"}});
    if (chosen == &list.front()) return;
    sqlite3* fresh = nullptr;
    const int rc =
        sqlite3_open_v2(chosen->file.c_str(), &fresh,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_URI | SQLITE_OPEN_FULLMUTEX, nullptr);
    if (rc != SQLITE_OK) {
      DriverError e = sqlite_error(fresh, rc);
      sqlite3_close(fresh);
      throw e;
    }
    sqlite3* old = db_;
    // execute and the streams work on db_, so the new handle has to be in place before the ATTACH
    // statements; the catch below puts the old one back.
    db_ = fresh;
    try {
      for (const Attached& a : list) {
        if (&a == chosen) continue;
        auto s = execute("ATTACH DATABASE ? AS " + quote_identifier(a.name), {a.file});
        // The ATTACH happens in this call, not in execute.
        while (s->next_result()) {
        }
      }
    } catch (...) {
      db_ = old;
      sqlite3_close_v2(fresh);
      throw;
    }
    // The busy time-out belongs to a handle, so the new one needs its own.
    sqlite3_busy_timeout(db_, 5000);
    // close_v2 puts off the real close while a statement on the old handle is still open.
    sqlite3_close_v2(old);
    info_.data_source = chosen->file;
  }

  sqlite3* db_ = nullptr;

 private:
  ProviderInfo info_;
  // Atomic because cancel may set it while another thread is stepping and polls it in must_stop.
  std::atomic<bool> cancel_requested_{false};
  std::chrono::steady_clock::time_point deadline_;
};

SqliteStream::SqliteStream(SqliteConnection& owner, std::string sql,
                           std::vector<std::string> params)
    : owner_(owner), sql_(std::move(sql)), params_(std::move(params)) {}

sqlite3* SqliteStream::db() const { return owner_.db_; }

// May be called repeatedly. columns_ stays, so the headings can still be read after the last row.
void SqliteStream::finish() {
  if (stmt_) sqlite3_finalize(stmt_);
  stmt_ = nullptr;
  row_ready_ = false;
}

// Each statement counts as a result, with or without columns: "INSERT ...; SELECT ..." gives first
// an empty column list with a row count, then the SELECT's columns. Rows not fetched from the
// previous statement are dropped.
bool SqliteStream::next_result() {
  finish();
  columns_.clear();
  affected_ = -1;
  while (!done_) {
    if (offset_ >= sql_.size()) {
      done_ = true;
      break;
    }
    const char* start = sql_.c_str() + offset_;
    const char* tail = nullptr;
    int rc =
        sqlite3_prepare_v2(db(), start, static_cast<int>(sql_.size() - offset_), &stmt_, &tail);
    if (rc != SQLITE_OK) {
      done_ = true;
      throw sqlite_error(db(), rc);
    }
    offset_ = tail ? static_cast<size_t>(tail - sql_.c_str()) : sql_.size();
    if (!stmt_) continue;  // blanks or a comment only
    // Every statement of the batch gets the same values, as text and numbered from 1; the library
    // refuses those beyond its own parameters, and that is ignored.
    for (size_t i = 0; i < params_.size(); ++i)
      sqlite3_bind_text(stmt_, static_cast<int>(i + 1), params_[i].c_str(),
                        static_cast<int>(params_[i].size()), SQLITE_TRANSIENT);
    const std::string keyword = first_keyword(sqlite3_sql(stmt_));
    // The running total also counts rows changed by triggers. Going from 10 to 13 gives affected_
    // 3; statements other than the four tested below keep -1.
    const int before = sqlite3_total_changes(db());
    owner_.arm_deadline();
    // The first step is taken here so that run-time errors surface with the result and the first
    // row can supply missing column types. row_ready_ keeps that row for fetch.
    rc = sqlite3_step(stmt_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      done_ = true;
      DriverError e = sqlite_error(db(), rc);
      finish();
      throw e;
    }
    const int n = sqlite3_column_count(stmt_);
    if (n > 0) {
      row_ready_ = rc == SQLITE_ROW;
      for (int j = 0; j < n; ++j) {
        ColumnInfo c;
        const char* name = sqlite3_column_name(stmt_, j);
        c.name = name ? name : "";
        const char* decl = sqlite3_column_decltype(stmt_, j);
        c.type_name = decl ? decl : "";
        c.type = type_from_declaration(decl);
        // For example, count(*) has no declared type: its first value makes it kBigInt. With no
        // row to look at, the column counts as text.
        if (c.type == kEmpty)
          c.type = row_ready_ ? type_from_value(sqlite3_column_type(stmt_, j)) : kVarWChar;
        columns_.push_back(std::move(c));
      }
      return true;
    }
    while (rc == SQLITE_ROW) rc = sqlite3_step(stmt_);
    if (rc != SQLITE_DONE) {
      done_ = true;
      DriverError e = sqlite_error(db(), rc);
      finish();
      throw e;
    }
    if (keyword == "INSERT" || keyword == "UPDATE" || keyword == "DELETE" || keyword == "REPLACE")
      affected_ = sqlite3_total_changes(db()) - before;
    // Finalizing at once lets go of the statement, and makes fetch return false for this result.
    finish();
    return true;
  }
  return false;
}

bool SqliteStream::fetch(std::vector<Cell>& row) {
  if (!stmt_) return false;
  if (!row_ready_) {
    // Armed anew for each row, so the time the caller spends between rows does not count.
    owner_.arm_deadline();
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_DONE) {
      finish();
      return false;
    }
    if (rc != SQLITE_ROW) {
      // The error is copied before finish, and done_ drops the rest of the batch.
      DriverError e = sqlite_error(db(), rc);
      finish();
      done_ = true;
      throw e;
    }
  }
  row_ready_ = false;
  const int n = static_cast<int>(columns_.size());
  row.resize(n);
  for (int j = 0; j < n; ++j) {
    Cell& c = row[j];
    // Asked before the text is read, because reading a number as text may convert the value and
    // leave its type undefined.
    const int t = sqlite3_column_type(stmt_, j);
    c.null = t == SQLITE_NULL;
    if (c.null) {
      c.text.clear();
    } else if (t == SQLITE_BLOB) {
      const void* p = sqlite3_column_blob(stmt_, j);
      c.text.assign(static_cast<const char*>(p), sqlite3_column_bytes(stmt_, j));
    } else {
      const unsigned char* p = sqlite3_column_text(stmt_, j);
      // The length is asked after the text, since the conversion decides it; passing it keeps zero
      // bytes inside the value.
      c.text.assign(reinterpret_cast<const char*>(p), sqlite3_column_bytes(stmt_, j));
    }
  }
  return true;
}

}  // namespace

// Throws DriverError when no file is named or the open fails, so a returned connection is open.
std::unique_ptr<Connection> connect_sqlite(const ConnectionString& cs, int timeout_s) {
  return std::make_unique<SqliteConnection>(cs, timeout_s);
}

}  // namespace vk::sql
