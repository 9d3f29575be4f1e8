// PostgreSQL through libpq. A batch is sent with PQsendQuery (or, with bound
// values, PQsendQueryParams) in single-row mode, so every row arrives as its
// own result and libpq never holds a whole result set; cancel is PQcancel
// from any thread.
#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <mutex>

#include "frontend/sql/data_source.hpp"

namespace vk::sql {
namespace {

// Makes a libpq text fit for display: trailing line ends and spaces go, and so does the
// 8-character prefix, so "ERROR:  no such table" with a line end becomes "no such table". A
// missing or empty state becomes HY000, the general error.
DriverMessage pg_message(const char* text, const char* state) {
  std::string t = text ? text : "";
  while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
  if (t.rfind("ERROR:  ", 0) == 0) t.erase(0, 8);
  return {t.empty() ? "unknown error" : t, state && *state ? state : "HY000", 0, "PostgreSQL"};
}

// Prefers the primary message field, which carries no severity prefix, then the whole text of the
// result, and without a result the text of the connection. The strings belong to r, so this must
// run before PQclear.
DriverError result_error(const PGresult* r, PGconn* c) {
  const char* msg = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
  const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
  std::string text = msg ? msg : (r ? PQresultErrorMessage(r) : PQerrorMessage(c));
  if (r) {
    if (const char* pos = PQresultErrorField(r, PG_DIAG_STATEMENT_POSITION))
      text += std::string(" (at character ") + pos + ")";
  }
  return DriverError({pg_message(text.c_str(), state)});
}

// The OIDs of built-in types are fixed in PostgreSQL, so no catalog query is needed. The type's
// name goes out through name. A type without a case, such as one a user created, is shown as its
// number and read as text.
int type_from_oid(Oid oid, std::string& name) {
  switch (oid) {
    case 16:
      name = "boolean";
      return kBoolean;
    case 17:
      name = "bytea";
      return kLongVarBinary;
    case 18:
      name = "char";
      return kChar;
    case 20:
      name = "bigint";
      return kBigInt;
    case 21:
      name = "smallint";
      return kSmallInt;
    case 23:
      name = "integer";
      return kInteger;
    case 25:
      name = "text";
      return kLongVarWChar;
    case 700:
      name = "real";
      return kSingle;
    case 701:
      name = "double precision";
      return kDouble;
    case 1042:
      name = "character";
      return kWChar;
    case 1043:
      name = "character varying";
      return kVarWChar;
    case 1082:
      name = "date";
      return kDbDate;
    case 1083:
      name = "time";
      return kDbTime;
    case 1114:
      name = "timestamp";
      return kDbTimeStamp;
    case 1184:
      name = "timestamp with time zone";
      return kDbTimeStamp;
    case 1700:
      name = "numeric";
      return kNumeric;
    case 2950:
      name = "uuid";
      return kGuid;
    default:
      name = "oid " + std::to_string(oid);
      return kVarWChar;
  }
}

// Declared ahead because each class uses the other: the stream reads results through its
// connection, and the connection creates the stream.
class PgConnection;

// Reads the results of the batch that execute has just sent. libpq gives all results of a
// connection in one sequence, so next_result and fetch share the state of where that sequence
// stands: pending_, in_rows_ and done_. The connection must outlive the stream.
class PgStream : public ResultStream {
 public:
  PgStream(PgConnection& owner) : owner_(owner) {}
  ~PgStream() override;
  bool next_result() override;
  const std::vector<ColumnInfo>& columns() const override { return columns_; }
  long long rows_affected() const override { return affected_; }
  bool fetch(std::vector<Cell>& row) override;

 private:
  void set_columns(const PGresult* r);
  void take_row(const PGresult* r, std::vector<Cell>& row) const;
  [[noreturn]] void fail(PGresult* r);
  void drain();
  PGconn* conn() const;

  PgConnection& owner_;
  PGresult* pending_ = nullptr;  // first row of a result set, read ahead
  bool in_rows_ = false;         // a row set is open: its end marker is still to come
  // True once libpq has returned a null result, the end of the batch; the connection can then take
  // a new one.
  bool done_ = false;
  std::vector<ColumnInfo> columns_;
  // One flag for each column, set together with columns_, so that take_row need not look at the
  // type for each value.
  std::vector<bool> boolean_;
  long long affected_ = -1;
};

// Owns one libpq session and its cancel object. A session runs one batch at a time, so a stream
// has to be finished or destroyed before the next execute, and that includes the catalog methods
// below, which call execute themselves.
class PgConnection : public Connection {
 public:
  PgConnection(const ConnectionString& cs, int timeout_s) : cs_(cs), timeout_s_(timeout_s) {
    conn_ = open(cs);
    // PQcancel works on this separate object and not on the connection, which lets another thread
    // cancel while this one waits for results.
    cancel_ = PQgetCancel(conn_);
    info_.provider_name = "PostgreSQL";
    info_.dbms_name = "PostgreSQL";
    const char* v = PQparameterStatus(conn_, "server_version");
    info_.dbms_version = v ? v : "";
    const char* host = PQhost(conn_);
    info_.data_source = host ? host : "";
    if (!info_.data_source.empty() && info_.data_source[0] == '/')
      info_.data_source = "localhost";  // a unix socket folder says nothing to a user
    info_.current_catalog = PQdb(conn_);
    info_.multiple_results = true;
    connection_text_ = cs.masked();
  }

  // A new session on the server with the same parameters.
  PGconn* open(const ConnectionString& cs) const {
    // Used by the constructor and by use_database. It changes no member, so a failed attempt
    // leaves the present session as it was.
    const int timeout_s = timeout_s_;
    // Keywords and values go to libpq as separate arrays: nothing in a value
    // can change the meaning of another.
    std::vector<std::pair<std::string, std::string>> kv;
    // Takes the first of the names that is present: when both Host and Server are given, Host
    // wins. A key with none of its names present is left to the defaults of libpq.
    auto add = [&](const char* key, std::initializer_list<const char*> names) {
      for (const char* n : names)
        if (cs.has(n)) {
          kv.emplace_back(key, cs.get(n));
          return;
        }
    };
    add("host", {"Host", "Server", "Data Source", "Address"});
    add("port", {"Port"});
    add("dbname", {"Database", "Initial Catalog", "dbname"});
    add("user", {"User ID", "User", "UID", "Username"});
    add("password", {"Password", "Pwd"});
    add("sslmode", {"SSL Mode", "sslmode"});
    add("application_name", {"Application Name"});
    kv.emplace_back("connect_timeout", std::to_string(timeout_s > 0 ? timeout_s : 15));
    if (!cs.has("Application Name")) kv.emplace_back("application_name", "vosketw");
    // Filled only after kv is complete: the pointers go into its strings, and a later growth of kv
    // could move them.
    std::vector<const char*> keys, values;
    for (auto& [k, v] : kv) {
      keys.push_back(k.c_str());
      values.push_back(v.c_str());
    }
    // libpq takes the arrays as ended by a null pointer and has no length argument.
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // The last argument, 0, keeps libpq from expanding a database name that looks like a
    // connection string.
    PGconn* conn = PQconnectdbParams(keys.data(), values.data(), 0);
    if (!conn || PQstatus(conn) != CONNECTION_OK) {
      // The message belongs to the connection, so it is read before PQfinish, which is needed
      // after a failed attempt too and accepts null.
      DriverError e({pg_message(conn ? PQerrorMessage(conn) : "out of memory", "08001")});
      PQfinish(conn);
      throw e;
    }
    return conn;
  }

  // What libpq reports about the session, after the common properties.
  std::vector<Property> connection_properties() const override {
    std::vector<Property> props = Connection::connection_properties();
    // libpq returns null for what it does not know; the property then stays in the list with an
    // empty value.
    auto text = [&](const char* name, const char* value) {
      props.push_back({name, kVarWChar, Variant::text(value ? value : "")});
    };
    auto integer = [&](const char* name, int value) {
      props.push_back({name, kInteger, Variant::integer(value)});
    };
    text("User ID", PQuser(conn_));
    text("Host", PQhost(conn_));
    text("Port", PQport(conn_));
    text("Database", PQdb(conn_));
    integer("Server Version", PQserverVersion(conn_));
    integer("Protocol Version", PQprotocolVersion(conn_));
    integer("Backend Process", PQbackendPID(conn_));
    props.push_back({"SSL In Use", kBoolean, Variant::boolean(PQsslInUse(conn_) != 0)});
    props.push_back(
        {"Password Used", kBoolean, Variant::boolean(PQconnectionUsedPassword(conn_) != 0)});
    // The server reports these settings on its own and libpq remembers them, so no query is sent.
    for (const char* p : {"server_encoding", "client_encoding", "DateStyle", "IntervalStyle",
                          "TimeZone", "integer_datetimes", "standard_conforming_strings",
                          "is_superuser", "session_authorization", "application_name"})
      text(p, PQparameterStatus(conn_, p));
    return props;
  }

  // A server's databases are separate sessions: switching connects anew to
  // the chosen one and ends the old session only when that succeeded.
  bool can_switch_database() const override { return true; }
  std::vector<std::string> databases() override {
    std::vector<std::string> out;
    auto s = execute(
        "SELECT datname FROM pg_database WHERE datallowconn AND NOT datistemplate ORDER BY datname",
        {});
    std::vector<Cell> row;
    while (s->next_result())
      while (s->fetch(row)) out.push_back(row[0].text);
    return out;
  }
  std::string current_database() override { return PQdb(conn_); }
  void use_database(const std::string& name) override {
    ConnectionString cs = cs_;
    // The other spellings go, so that the stored string names the database only once.
    for (const char* key : {"Initial Catalog", "dbname"}) cs.remove(key);
    cs.set("Database", name);
    // If this throws, the old session and cs_ are still untouched.
    PGconn* fresh = open(cs);
    if (cancel_) PQfreeCancel(cancel_);
    PQfinish(conn_);
    conn_ = fresh;
    cancel_ = PQgetCancel(conn_);
    // The SET belonged to the old session. With 0 here the next execute sends it again, unless the
    // command time-out is 0 as well.
    applied_timeout_ = 0;
    cs_ = cs;
    info_.current_catalog = PQdb(conn_);
  }
  ~PgConnection() override {
    if (cancel_) PQfreeCancel(cancel_);
    PQfinish(conn_);
  }

  const ProviderInfo& info() const override { return info_; }

  std::unique_ptr<ResultStream> execute(const std::string& sql,
                                        const std::vector<std::string>& params) override {
    // Ends the hold of an earlier cancel, including the one a stream sends when it is left early.
    cancel_requested_ = false;
    // Sent only when the value has changed, which saves a round trip for each batch. The server
    // counts in milliseconds: 30 seconds become 30000, and 0 or less becomes 0, no limit.
    if (command_timeout != applied_timeout_) {
      // The statement time-out follows the connection's command time-out.
      const std::string set =
          "SET statement_timeout = " + std::to_string(std::max(0, command_timeout) * 1000);
      PGresult* r = PQexec(conn_, set.c_str());
      const bool set_ok = PQresultStatus(r) == PGRES_COMMAND_OK;
      PQclear(r);
      // After a failure the old value stays, so the next batch tries again.
      if (set_ok) applied_timeout_ = command_timeout;
    }
    int ok;
    if (params.empty()) {
      // Takes several statements in one text, whereas PQsendQueryParams below accepts a single
      // one.
      ok = PQsendQuery(conn_, sql.c_str());
    } else {
      std::vector<const char*> v;
      for (const auto& p : params) v.push_back(p.c_str());
      // Without types the server infers them from the statement; without lengths and formats the
      // values are strings ended by a zero byte. The final 0 asks for results as text, which
      // take_row expects.
      ok = PQsendQueryParams(conn_, sql.c_str(), static_cast<int>(v.size()), nullptr, v.data(),
                             nullptr, nullptr, 0);
    }
    if (!ok) throw DriverError({pg_message(PQerrorMessage(conn_), "08S01")});
    // Has to come after the send and before the first PQgetResult; it holds for this batch only.
    PQsetSingleRowMode(conn_);
    return std::make_unique<PgStream>(*this);
  }

  // A cancel holds until the next batch: while the server still works, it is
  // asked again every second (a request that reaches the server just before
  // the statement starts is not lost).
  void cancel() override {
    // Set before the request goes out, so that wait_result repeats it if the first one comes too
    // early.
    cancel_requested_ = true;
    send_cancel();
  }

  // The next result of the running batch; waits on the socket so that a
  // pending cancel can be repeated.
  PGresult* wait_result() {
    // PQgetResult would block while a result is incomplete, and no cancel could be repeated then.
    // The poll wakes after 250 ms at the latest, so a repeat goes out between 1000 and about 1250
    // ms after the last request. A null result means the end of the batch.
    while (PQisBusy(conn_)) {
      pollfd p{PQsocket(conn_), POLLIN, 0};
      poll(&p, 1, 250);
      if (!PQconsumeInput(conn_)) break;  // the connection failed: PQgetResult says why
      if (cancel_requested_ && now_ms() - last_cancel_ms_ >= 1000) send_cancel();
    }
    return PQgetResult(conn_);
  }

  // Doubles each quote inside the name: a"b becomes "a""b".
  std::string quote_identifier(std::string_view name) const override {
    std::string out = "\"";
    for (char c : name) {
      out += c;
      if (c == '"') out += '"';
    }
    return out + "\"";
  }

  // Unquoted names fold to lower case here: anything else must be quoted.
  bool needs_quoting(std::string_view name) const override {
    if (name.empty() || !(std::islower(static_cast<unsigned char>(name[0])) || name[0] == '_'))
      return true;
    for (char c : name)
      if (!(std::islower(static_cast<unsigned char>(c)) ||
            std::isdigit(static_cast<unsigned char>(c)) || c == '_'))
        return true;
    return false;
  }

  std::vector<TableEntry> tables(bool views, bool system_tables) override {
    std::vector<TableEntry> out;
    // False sorts before true, so the two system schemas come last.
    auto s = execute(
        "SELECT table_name, table_type, table_schema, table_catalog FROM information_schema.tables "
        "ORDER BY table_schema IN ('pg_catalog', 'information_schema'), table_schema, table_name",
        {});
    std::vector<Cell> row;
    while (s->next_result())
      while (s->fetch(row)) {
        const bool system = row[2].text == "pg_catalog" || row[2].text == "information_schema";
        const bool view = row[1].text == "VIEW";
        // A system view counts as a system table: system_tables decides on it and views has no
        // say.
        if (system && !system_tables) continue;
        if (view && !views && !system) continue;
        out.push_back({row[0].text,
                       system ? "SYSTEM TABLE"
                       : view ? "VIEW"
                              : "TABLE",
                       row[2].text, row[3].text});
      }
    return out;
  }

  std::vector<std::string> column_names(const std::string& table) override {
    std::vector<std::string> out;
    // The name is bound as $1 and so never read as SQL. When several schemas have such a table,
    // one is chosen: public first, since its comparison gives false, else the first by name. An
    // unknown table gives an empty list.
    auto s = execute(
        "WITH s AS (SELECT table_schema FROM information_schema.tables WHERE table_name = $1 "
        "ORDER BY table_schema <> 'public', table_schema LIMIT 1) "
        "SELECT c.column_name FROM information_schema.columns c JOIN s USING (table_schema) "
        "WHERE c.table_name = $1 ORDER BY c.ordinal_position",
        {table});
    std::vector<Cell> row;
    while (s->next_result())
      while (s->fetch(row)) out.push_back(row[0].text);
    return out;
  }

  std::vector<ProcedureEntry> procedures() override {
    std::vector<ProcedureEntry> out;
    auto s = execute(
        "SELECT routine_name, routine_schema, routine_catalog FROM information_schema.routines "
        "WHERE routine_schema NOT IN ('pg_catalog', 'information_schema') "
        "ORDER BY routine_schema, routine_name",
        {});
    std::vector<Cell> row;
    while (s->next_result())
      while (s->fetch(row)) out.push_back({row[0].text, row[1].text, row[2].text});
    return out;
  }

  PGconn* conn_ = nullptr;

 private:
  // A steady clock, so that a change of the system time cannot hold up or hurry the repeated
  // cancel.
  static long long now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  void send_cancel() {
    char buf[256];
    // Noted before the request, which may take a while, so that the waiting thread does not send a
    // second one meanwhile.
    last_cancel_ms_ = now_ms();
    if (cancel_) PQcancel(cancel_, buf, sizeof buf);
  }

  ConnectionString cs_;  // with its password: kept in memory for a switch of database
  int timeout_s_ = 0;
  PGcancel* cancel_ = nullptr;
  std::atomic<bool> cancel_requested_{false};
  // Atomic because the cancelling thread and the one in wait_result both use it.
  std::atomic<long long> last_cancel_ms_{0};
  // In seconds, as last accepted by the present session; 0 means that none was sent.
  int applied_timeout_ = 0;
  ProviderInfo info_;
};

PGconn* PgStream::conn() const { return owner_.conn_; }

// done_ turns true only at the null result. A caller that stops after the last row, without
// calling next_result until it returns false, therefore also comes through the cancel here.
PgStream::~PgStream() {
  if (!done_) {
    // A batch left before its end: stop the server, then read what is
    // left, so that the connection is free for the next batch.
    owner_.cancel();
    drain();
  }
  if (pending_) PQclear(pending_);
}

// libpq accepts no new command until PQgetResult has returned null, so the remaining results are
// read and thrown away.
void PgStream::drain() {
  while (PGresult* r = owner_.wait_result()) PQclear(r);
  done_ = true;
  in_rows_ = false;
}

// Takes over r. The error is built first, because clearing r and reading on would lose its text;
// the drain then leaves the connection ready for another batch.
void PgStream::fail(PGresult* r) {
  DriverError e = result_error(r, conn());
  PQclear(r);
  drain();
  throw e;
}

// Must run for the first result of a row set, before take_row uses boolean_.
void PgStream::set_columns(const PGresult* r) {
  const int n = PQnfields(r);
  columns_.clear();
  boolean_.assign(n, false);
  for (int j = 0; j < n; ++j) {
    ColumnInfo c;
    c.name = PQfname(r, j);
    c.type = type_from_oid(PQftype(r, j), c.type_name);
    boolean_[j] = c.type == kBoolean;
    columns_.push_back(std::move(c));
  }
}

// Reads row 0 only, as in single-row mode a result holds one row. Values are in the server's text
// format, so a boolean arrives as t or f and is spelled out.
void PgStream::take_row(const PGresult* r, std::vector<Cell>& row) const {
  const int n = PQnfields(r);
  row.resize(n);
  for (int j = 0; j < n; ++j) {
    Cell& c = row[j];
    c.null = PQgetisnull(r, 0, j);
    if (c.null) {
      c.text.clear();
    } else if (boolean_[j]) {
      c.text = PQgetvalue(r, 0, j)[0] == 't' ? "True" : "False";
    } else {
      // An explicit length, so the value is not measured by searching for its end.
      c.text.assign(PQgetvalue(r, 0, j), PQgetlength(r, 0, j));
    }
  }
}

bool PgStream::next_result() {
  std::vector<Cell> skip;
  // Rows the caller did not fetch stand before the next result in the sequence and have to be read
  // past.
  while (in_rows_ && fetch(skip)) {
  }
  if (pending_) {
    PQclear(pending_);
    pending_ = nullptr;
  }
  columns_.clear();
  affected_ = -1;
  while (!done_) {
    PGresult* r = owner_.wait_result();
    if (!r) {
      done_ = true;
      return false;
    }
    switch (PQresultStatus(r)) {
      case PGRES_SINGLE_TUPLE:
        set_columns(r);
        // The column names come only with the first row, so that row is kept for the first fetch.
        pending_ = r;
        in_rows_ = true;
        return true;
      case PGRES_TUPLES_OK:  // a row set without rows
        // in_rows_ stays false, since this result is already the end marker; fetch returns false
        // at once.
        set_columns(r);
        PQclear(r);
        return true;
      case PGRES_COMMAND_OK: {
        const char* n = PQcmdTuples(r);
        // The count is text: an INSERT of 3 rows gives "3", and a CREATE TABLE gives an empty
        // string, which becomes -1.
        affected_ = n && *n ? std::atoll(n) : -1;
        PQclear(r);
        return true;
      }
      case PGRES_EMPTY_QUERY:
        PQclear(r);
        // Leaves the switch only; the loop goes on to the next result.
        break;
      case PGRES_COPY_IN:
      case PGRES_COPY_OUT:
      case PGRES_COPY_BOTH:
        PQclear(r);
        drain();
        throw DriverError(
            {pg_message("COPY to or from the client is not supported here", "0A000")});
      default:
        fail(r);
    }
  }
  return false;
}

// Gives the row read ahead first, then one result from the server for each call. An error can
// still come after rows have been delivered, for instance from a division by zero in a later row.
bool PgStream::fetch(std::vector<Cell>& row) {
  if (pending_) {
    take_row(pending_, row);
    PQclear(pending_);
    pending_ = nullptr;
    return true;
  }
  if (!in_rows_) return false;
  PGresult* r = owner_.wait_result();
  if (!r) {
    in_rows_ = false;
    done_ = true;
    return false;
  }
  switch (PQresultStatus(r)) {
    case PGRES_SINGLE_TUPLE:
      take_row(r, row);
      PQclear(r);
      return true;
    // A row set ends with a result without rows. Only the set is over: done_ stays false, and
    // next_result goes on with the batch.
    case PGRES_TUPLES_OK:
      PQclear(r);
      in_rows_ = false;
      return false;
    default:
      in_rows_ = false;
      fail(r);
  }
}

}  // namespace

// Connects in the constructor and throws DriverError if that fails.
std::unique_ptr<Connection> connect_postgresql(const ConnectionString& cs, int timeout_s) {
  return std::make_unique<PgConnection>(cs, timeout_s);
}

}  // namespace vk::sql
