// Query batches against real databases: an SQLite file, a PostgreSQL server
// the test starts itself, and the SQLite ODBC driver through unixODBC.
#include "frontend/sql/query_batch.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "frontend/sql/connection_dataset.hpp"
#include "frontend/sql/data_source.hpp"
#include "frontend/sql/query_text.hpp"
#include "tests/gui/sql/test_servers.hpp"

namespace vk::sql {
namespace {

using sqltest::PgTestServer;

// One server for the whole program, stopped at its end (also after failures).
PgTestServer* g_server = nullptr;
// Filled in by Servers::SetUp and shown as the reason when a test skips PostgreSQL.
std::string g_server_problem;
// Holds the SQLite files of the direct and the ODBC connections. It is set in Servers::SetUp, so
// connection_string can be used from tests but not while static objects are being initialised.
std::string g_folder;

// GoogleTest calls SetUp before the first test and TearDown after the last. Missing PostgreSQL
// binaries or a missing ODBC driver lead to skipped tests, whereas a server that is installed but
// does not start is a failure.
class Servers : public ::testing::Environment {
 public:
  void SetUp() override {
    g_folder = sqltest::make_temp_folder("vk-sqltest");
    g_server = new PgTestServer;
    if (PgTestServer::bin_folder().empty()) {
      g_server_problem = "PostgreSQL server binaries not found (install the postgresql package)";
    } else if (!g_server->start(g_server_problem)) {
      // ADD_FAILURE does not leave the function, so the ODBC driver is still registered and the
      // tests of the other drivers can run.
      ADD_FAILURE() << "the PostgreSQL test server did not start: " << g_server_problem;
    }
    // An empty text means that the driver can be used; the tests look at this before they connect
    // through ODBC.
    odbc_problem = sqltest::register_sqlite_odbc_driver(odbc_folder_);
  }
  void TearDown() override {
    delete g_server;
    g_server = nullptr;
    // With an error code remove_all does not throw, so a folder that cannot be removed does not
    // break the end of the run.
    std::error_code ec;
    std::filesystem::remove_all(g_folder, ec);
    if (!odbc_folder_.empty()) std::filesystem::remove_all(odbc_folder_, ec);
  }
  // Static, because the tests have no access to the Servers object that GoogleTest holds.
  static std::string odbc_problem;

 private:
  std::string odbc_folder_;
};
std::string Servers::odbc_problem;

// Registration happens during static initialisation, before main starts the tests. GoogleTest
// takes ownership of the object, so nothing here deletes it.
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new Servers);

// Any name other than SQLite and ODBC gives the PostgreSQL server. The two SQLite routes use
// different files, so a table left by one is not seen by the other.
std::string connection_string(const std::string& driver) {
  if (driver == "SQLite")
    return "Provider=SQLite;Data Source=" + g_folder + "/direct.db;Mode=Create";
  if (driver == "ODBC")
    return "Provider=ODBC;Driver={VOSKET SQLite3};Database=" + g_folder + "/odbc.db";
  return g_server->connection_string();
}

// Runs a batch and handles the window's messages until it has completed.
void run(QueryBatch& batch, MessageQueue& window, const std::string& text) {
  batch.OnExecuteQuery(text);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
  // The batch finishes through messages that are handled on this thread, so sleeping alone would
  // wait in vain. The deadline turns a batch that hangs into a failure.
  while (batch.running() && std::chrono::steady_clock::now() < deadline)
    window.wait_and_process(100);
  // ASSERT leaves only this helper; the calling test goes on with its next line.
  ASSERT_FALSE(batch.running()) << "the batch did not complete: " << text;
}

// A test of this suite runs once per driver name, with a new connection and a freshly filled items
// table.
class QueryBatchTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    const std::string driver = GetParam();
    // A skip in SetUp also keeps the test body from running, so conn and batch are not used while
    // they are null.
    if (driver == "PostgreSQL" && PgTestServer::bin_folder().empty())
      GTEST_SKIP() << g_server_problem;
    if (driver == "ODBC" && !Servers::odbc_problem.empty()) GTEST_SKIP() << Servers::odbc_problem;
    conn = connect(ConnectionString::parse(connection_string(driver)), 30);
    batch = std::make_unique<QueryBatch>(*conn, window);
    // The databases outlive a single test, so the table is dropped first. Row 2 has a NULL price
    // on purpose; the tests below rely on the ids 1 to 6.
    run(*batch, window,
        "DROP TABLE IF EXISTS items; CREATE TABLE items (id INTEGER, name VARCHAR(20), "
        "price DOUBLE PRECISION); INSERT INTO items VALUES (1, 'pen', 1.5), (2, 'ink', NULL), "
        "(3, 'pad', 2.25), (4, 'cup', 4), (5, 'box', 0.5), (6, 'map', 10)");
    ASSERT_EQ(batch->status(), "Completed") << batch->messages();
  }
  // Members are destroyed in reverse order: first the batch, then the connection and the window
  // that it refers to.
  MessageQueue window;
  std::unique_ptr<Connection> conn;
  std::unique_ptr<QueryBatch> batch;
};

// Gives 2000 rows without needing a table, in SQL that both SQLite and PostgreSQL accept.
const char* const kThousands =
    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
    "SELECT i, 'row ' || i AS name, i * 0.5 AS half FROM n";

TEST_P(QueryBatchTest, RowsArriveInBlocksOf700) {
  std::vector<std::pair<int, int>> requests;  // rows asked, rows filled then
  batch->on_rows_request = [&](int rows, int filled) { requests.emplace_back(rows, filled); };
  run(*batch, window, kThousands);
  // Grid row 0 holds the headings, so the first 700 grid rows take 699 rows of data, and 1400 take
  // 1399. The third request of 2100 is more than needed, so the last one cuts the grid to 2000 + 1
  // = 2001.
  const std::vector<std::pair<int, int>> expected = {
      {700, 0}, {1400, 699}, {2100, 1399}, {2001, 2000}};
  EXPECT_EQ(requests, expected);
  EXPECT_EQ(batch->status(), "Completed");
  EXPECT_EQ(batch->rows_pane(), "2000 row(s); 3 col(s)");
  EXPECT_EQ(batch->messages(), "[2000 row(s) affected.]");
  ASSERT_EQ(batch->grids().size(), 1u);
  const ResultGrid& g = *batch->grids()[0];
  EXPECT_EQ(g.rows(), 2001);  // the rows asked and not used are gone
  // Column 0 comes before the data, so the second column of the query has index 2. The row
  // function leaves column 0 out.
  EXPECT_EQ(g.cell(0, 2), "name");
  EXPECT_EQ(g.cell(1, 0), "1");
  EXPECT_EQ(g.row(1), (std::vector<std::string>{"1", "row 1", "0.5"}));
  EXPECT_EQ(g.row(2000), (std::vector<std::string>{"2000", "row 2000", "1000.0"}));
}

TEST_P(QueryBatchTest, StatementsWithoutRowsAndFailures) {
  run(*batch, window, "UPDATE items SET price = price * 2 WHERE id <= 5");
  EXPECT_EQ(batch->status(), "Completed");
  // Ids 1 to 5 match. The row with the NULL price counts too, although doubling NULL leaves it
  // NULL. Round brackets mark a statement without rows, square ones a row set.
  EXPECT_EQ(batch->messages(), "(5 row(s) affected)");
  EXPECT_TRUE(batch->messages_shown());
  EXPECT_TRUE(batch->grids().empty());

  run(*batch, window, "CREATE TABLE other (a INTEGER)");
  EXPECT_EQ(batch->status(), "Completed");
  // CREATE TABLE has no row count to report, so a general sentence takes its place.
  EXPECT_EQ(batch->messages(), "The command(s) completed successfully.");
  // Without a grid to show, the pane names the messages instead of a size.
  EXPECT_EQ(batch->rows_pane(), "Messages");

  run(*batch, window, "SELEC name FROM items");
  EXPECT_EQ(batch->status(), "Completed with errors");
  // The drivers word their errors differently, so the test looks just for a part they share.
  EXPECT_NE(batch->messages().find("syntax error"), std::string::npos) << batch->messages();
  EXPECT_NE(batch->messages().find("\nState: "), std::string::npos);

  run(*batch, window, "SELECT missing FROM nowhere");
  EXPECT_EQ(batch->status(), "Completed with errors");
  EXPECT_NE(batch->messages().find("nowhere"), std::string::npos) << batch->messages();

  // An empty result: headings only.
  run(*batch, window, "SELECT id, name FROM items WHERE id > 100");
  EXPECT_EQ(batch->status(), "Completed");
  EXPECT_EQ(batch->messages(), "[0 row(s) affected.]");
  ASSERT_EQ(batch->grids().size(), 1u);
  EXPECT_EQ(batch->grids()[0]->rows(), 1);
  EXPECT_EQ(batch->rows_pane(), "0 row(s); 2 col(s)");
}

// Every result set of a batch arrives, each in its own grid, in order.
TEST_P(QueryBatchTest, SeveralResultSets) {
  run(*batch, window,
      "SELECT id, name, price FROM items ORDER BY id; UPDATE items SET name = 'mug' WHERE id = 4; "
      "SELECT name FROM items WHERE id = 4");
  EXPECT_EQ(batch->status(), "Completed");
  // One message per statement, in the order of the batch and joined by \r\n.
  EXPECT_EQ(batch->messages(),
            "[6 row(s) affected.]\r\n(1 row(s) affected)\r\n[1 row(s) affected.]");
  // The UPDATE adds a message but no grid, so three statements leave two grids.
  ASSERT_EQ(batch->grids().size(), 2u);
  // A NULL is shown as the word NULL. Row 2 is the second row of data because row 0 holds the
  // headings.
  EXPECT_EQ(batch->grids()[0]->row(2), (std::vector<std::string>{"2", "ink", "NULL"}));
  EXPECT_EQ(batch->grids()[0]->row(3), (std::vector<std::string>{"3", "pad", "2.25"}));
  EXPECT_EQ(batch->grids()[1]->row(1), (std::vector<std::string>{"mug"}));
  EXPECT_EQ(batch->rows_pane(), "6 row(s); 3 col(s)");  // the first is shown
  // ShowResultGrid counts from 1, while grids() is indexed from 0: number 2 is grids()[1].
  batch->ShowResultGrid(2);
  EXPECT_EQ(batch->rows_pane(), "1 row(s); 1 col(s)");
  // OnMessages switches to and fro: the first call shows the messages, the second goes back to the
  // grid that was shown before, here the second one.
  batch->OnMessages();
  EXPECT_EQ(batch->rows_pane(), "Messages");
  batch->OnMessages();
  EXPECT_EQ(batch->rows_pane(), "1 row(s); 1 col(s)");
}

// A view's text, asked with its name bound, goes to the text pane.
TEST_P(QueryBatchTest, ViewTextInTextMode) {
  if (GetParam() == "ODBC") GTEST_SKIP() << "the SQLite ODBC driver offers no view text";
  run(*batch, window, "CREATE VIEW cheap AS SELECT name FROM items WHERE price < 2");
  // The name travels as a parameter and not inside the SQL text, so a name with blanks, as below,
  // needs no quoting.
  const BoundStatement request = view_text_request(*conn, "cheap");
  // Has to come before ExecuteBound. The mode ends with the batch, as checked below, so it is set
  // again for the second request.
  batch->SetProcTextMode("cheap");
  batch->ExecuteBound(request.sql, request.params);
  // The helper run() takes plain text only, so the wait is written out here. Both requests share
  // this one deadline.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
  while (batch->running() && std::chrono::steady_clock::now() < deadline)
    window.wait_and_process(100);
  EXPECT_EQ(batch->status(), "Completed") << batch->messages();
  EXPECT_FALSE(batch->proc_text_mode());
  // PostgreSQL prints a view from its parsed form and not as it was typed, so only a short piece
  // is compared.
  EXPECT_NE(batch->proc_text().find("price < "), std::string::npos) << batch->proc_text();
  EXPECT_EQ(batch->rows_pane().rfind("# of lines of text: ", 0), 0u);
  // A view that is not there gives the text NULL.
  const BoundStatement none = view_text_request(*conn, "no such view");
  batch->SetProcTextMode("no such view");
  batch->ExecuteBound(none.sql, none.params);
  while (batch->running() && std::chrono::steady_clock::now() < deadline)
    window.wait_and_process(100);
  EXPECT_EQ(batch->proc_text(), "NULL");
}

INSTANTIATE_TEST_SUITE_P(Drivers, QueryBatchTest,
                         ::testing::Values("SQLite", "PostgreSQL", "ODBC"));

// The same batch gives the same grids and messages through every driver.
TEST(QueryBatchDrivers, SameBatchSameResults) {
  const std::string batch_text =
      "DROP TABLE IF EXISTS sales; CREATE TABLE sales (region VARCHAR(10), units INTEGER, "
      "amount DOUBLE PRECISION); INSERT INTO sales VALUES ('north', 3, 12.5), ('south', 5, NULL), "
      "('east', 8, 30.25), ('west', 13, 1.5); SELECT region, units, amount FROM sales ORDER BY "
      "units; UPDATE sales SET units = units + 1 WHERE amount IS NULL; SELECT COUNT(*) AS n, "
      "SUM(units) AS total FROM sales; SELECT region FROM sales WHERE units > 100";
  // SQLite comes first because it needs no installation and serves as the reference for the
  // others.
  std::vector<std::string> drivers = {"SQLite", "ODBC"};
  if (!PgTestServer::bin_folder().empty()) drivers.push_back("PostgreSQL");
  // ODBC is at index 1, and PostgreSQL, if present, was added after it, so this removes the right
  // entry in both cases.
  if (!Servers::odbc_problem.empty()) drivers.erase(drivers.begin() + 1);
  // Holds copies, since the grids belong to a batch that ends with its pass through the loop.
  struct Outcome {
    std::string status, messages;
    std::vector<std::vector<std::vector<std::string>>> grids;
  };
  std::vector<Outcome> outcomes;
  for (const auto& d : drivers) {
    MessageQueue window;
    auto conn = connect(ConnectionString::parse(connection_string(d)), 30);
    QueryBatch batch(*conn, window);
    run(batch, window, batch_text);
    Outcome o{batch.status(), batch.messages(), {}};
    for (const auto& g : batch.grids()) {
      std::vector<std::vector<std::string>> rows;
      for (int r = 0; r < g->rows(); ++r) {
        std::vector<std::string> cells;
        // Starts at 1 to leave out column 0, which is not part of the result set. Row 0 is kept,
        // so the headings are compared as well.
        for (int c = 1; c < g->cols(); ++c) cells.push_back(g->cell(r, c));
        rows.push_back(cells);
      }
      o.grids.push_back(rows);
    }
    outcomes.push_back(o);
  }
  ASSERT_FALSE(outcomes.empty());
  EXPECT_EQ(outcomes[0].status, "Completed") << outcomes[0].messages;
  // Three of the statements are SELECTs. The last one finds nothing but still gives a grid with
  // its heading.
  ASSERT_EQ(outcomes[0].grids.size(), 3u);
  // The units add up to 3 + 5 + 8 + 13 = 29, and the UPDATE adds 1 to the one row with a NULL
  // amount, giving 30. Fixed values are needed here, since comparing the drivers alone would miss
  // an error common to them all.
  EXPECT_EQ(outcomes[0].grids[1][1], (std::vector<std::string>{"4", "30"}));
  for (size_t i = 1; i < outcomes.size(); ++i) {
    SCOPED_TRACE(drivers[i]);
    EXPECT_EQ(outcomes[i].status, outcomes[0].status);
    EXPECT_EQ(outcomes[i].messages, outcomes[0].messages);
    EXPECT_EQ(outcomes[i].grids, outcomes[0].grids);
  }
}

// Waits (handling messages) until pred holds; false after five minutes.
template <class Pred>
bool wait_for(MessageQueue& window, Pred pred) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
  // The condition is tested before the clock, so one that already holds returns true at once and
  // no message is handled.
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    window.wait_and_process(20);
  }
  return true;
}

// One statement to cancel. It has to be far too long to finish by itself, or the batch would end
// as completed before the cancel takes hold.
struct CancelCase {
  const char* driver;
  const char* sql;
  bool wait_for_rows;  // cancel once rows are being read, else while the server works
};

class QueryCancelTest : public ::testing::TestWithParam<CancelCase> {};

TEST_P(QueryCancelTest, CancelledBatchEndsCancelled) {
  const CancelCase& c = GetParam();
  if (std::string(c.driver) == "PostgreSQL" && PgTestServer::bin_folder().empty())
    GTEST_SKIP() << g_server_problem;
  MessageQueue window;
  auto conn = connect(ConnectionString::parse(connection_string(c.driver)), 30);
  QueryBatch batch(*conn, window);
  int filled = 0;
  std::atomic<bool> reading{false};
  // The first request arrives with 0 rows filled, so this flag says that a result set has begun,
  // not that rows are already in the grid.
  batch.on_rows_request = [&](int, int f) {
    filled = f;
    reading = true;
  };
  batch.OnExecuteQuery(c.sql);
  ASSERT_TRUE(batch.running());
  if (c.wait_for_rows) {
    ASSERT_TRUE(wait_for(window, [&] { return reading.load(); }));
  }
  // Messages already waiting are handled first, so the status checked after the cancel is not
  // overtaken by older ones.
  window.process_pending();
  // Taken before the call, so the time measured includes OnCancelQuery itself.
  const auto asked = std::chrono::steady_clock::now();
  batch.OnCancelQuery();
  // This status is set within the call, while the batch is still running; the final one appears
  // once the messages have been handled.
  EXPECT_EQ(batch.status(), "Attempting to cancel query batch...");
  batch.OnCancelQuery();  // a second request while the first is pending does nothing
  ASSERT_TRUE(wait_for(window, [&] { return !batch.running(); }));
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count();
  EXPECT_EQ(batch.status(), "Query batch canceled");
  const std::string m = batch.messages();
  // The expected sentence has 23 characters. Only the end is compared, because a batch that was
  // already reading rows may have other messages before it.
  EXPECT_EQ(m.substr(m.size() - 23), "Query canceled by user.") << m;
  EXPECT_EQ(m.find("State:"), std::string::npos) << "a cancel records no error: " << m;
  // The statement would run for ten minutes: the cancel stopped it.
  EXPECT_LT(seconds, 120.0);
  std::printf("[ info ] %s cancelled in %.3f s\n", c.driver, seconds);
  // The connection is usable again.
  batch.OnExecuteQuery("SELECT 1 AS one");
  ASSERT_TRUE(wait_for(window, [&] { return !batch.running(); }));
  EXPECT_EQ(batch.status(), "Completed") << batch.messages();
}

// Both drivers are cancelled in two states: while the engine works without giving rows, as
// count(*) yields its one row at the very end, and while rows are streaming.
INSTANTIATE_TEST_SUITE_P(
    Drivers, QueryCancelTest,
    ::testing::Values(CancelCase{"PostgreSQL", "SELECT pg_sleep(600)", false},
                      CancelCase{"PostgreSQL",
                                 "SELECT i, md5(i::text) FROM generate_series(1, 50000000) i",
                                 true},
                      CancelCase{"SQLite",
                                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                 "WHERE i < 2000000000) SELECT count(*) FROM n",
                                 false},
                      CancelCase{"SQLite",
                                 "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                                 "WHERE i < 2000000000) SELECT i FROM n",
                                 true}));

// A statement that runs past the command time-out fails with the driver's text.
TEST(QueryBatchTimeout, StatementPastTheCommandTimeOutFails) {
  // Neither statement gives a row before the limit is reached, so the time runs out while it is
  // executing.
  const std::pair<const char*, const char*> cases[] = {
      {"PostgreSQL", "SELECT pg_sleep(600)"},
      {"SQLite",
       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000000000) "
       "SELECT count(*) FROM n"}};
  for (const auto& [driver, sql] : cases) {
    SCOPED_TRACE(driver);
    // A GTEST_SKIP would leave the whole test and take the SQLite case with it, so the loop just
    // goes on.
    if (std::string(driver) == "PostgreSQL" && PgTestServer::bin_folder().empty()) continue;
    MessageQueue window;
    auto conn = connect(ConnectionString::parse(connection_string(driver)), 30);
    // Set on the connection before the batch starts, so that it applies to the statement that
    // follows.
    conn->command_timeout = 1;
    QueryBatch batch(*conn, window);
    run(batch, window, sql);
    EXPECT_EQ(batch.status(), "Completed with errors");
    // SQLite reports a stopped statement as interrupted, while the PostgreSQL text speaks of a
    // timeout.
    EXPECT_NE(batch.messages().find(std::string(driver) == "SQLite" ? "interrupted" : "timeout"),
              std::string::npos)
        << batch.messages();
    // The limit is set back to 0, and the same connection then has to run another batch: a
    // time-out must not leave it unusable.
    conn->command_timeout = 0;
    run(batch, window, "SELECT 2 AS two");
    EXPECT_EQ(batch.status(), "Completed") << batch.messages();
  }
}

TEST(QueryBatchClose, CloseWhileRunningAsksAndClosesAfterTheCancel) {
  if (PgTestServer::bin_folder().empty()) GTEST_SKIP() << g_server_problem;
  MessageQueue window;
  auto conn = connect(ConnectionString::parse(connection_string("PostgreSQL")), 30);
  QueryBatch batch(*conn, window);
  int closed = 0;
  // Counts the calls, so the wait below also shows that the window is closed once and not twice.
  batch.close_window = [&] { ++closed; };
  batch.OnExecuteQuery("SELECT pg_sleep(600)");
  // OnClose returns whether the window may close now. The function passed in stands for the
  // question to the user.
  EXPECT_FALSE(batch.OnClose([] { return false; }));  // No: nothing changes
  EXPECT_TRUE(batch.running());
  // Still false after a Yes, because the batch has yet to end; the window is closed later through
  // close_window, while the messages are being handled.
  EXPECT_FALSE(batch.OnClose([] { return true; }));  // Yes: cancel, close afterwards
  ASSERT_TRUE(wait_for(window, [&] { return closed == 1; }));
  EXPECT_EQ(batch.status(), "Query batch canceled");
  EXPECT_TRUE(batch.OnClose([] { return true; }));  // nothing runs: closes at once
}

// A window that goes while its reader streams: the reader is stopped and
// its late messages change nothing.
TEST(QueryBatchClose, DestroyedWhileReading) {
  MessageQueue window;
  auto conn = connect(ConnectionString::parse(connection_string("SQLite")), 30);
  // Declared outside the inner block because the callback refers to it and the batch must not
  // outlive it.
  std::atomic<bool> reading{false};
  {
    // The batch is destroyed at the end of this block, with its reader in the middle of two
    // thousand million rows. The window and the connection live on, which lets the test look at
    // both afterwards.
    QueryBatch batch(*conn, window);
    batch.on_rows_request = [&](int, int) { reading = true; };
    batch.OnExecuteQuery(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000000000) "
        "SELECT i FROM n");
    ASSERT_TRUE(wait_for(window, [&] { return reading.load(); }));
  }
  // Messages that the reader posted before it stopped may still be queued; handling them must not
  // touch the batch that is gone.
  window.process_pending();
  // The connection is free for the next user.
  auto rs = conn->execute("SELECT 7");
  ASSERT_TRUE(rs->next_result());
  std::vector<Cell> row;
  ASSERT_TRUE(rs->fetch(row));
  EXPECT_EQ(row[0].text, "7");
}

}  // namespace
}  // namespace vk::sql

namespace vk::sql {
namespace {

std::string first_value(Connection& c, const std::string& sql,
                        const std::vector<std::string>& params = {}) {
  auto rs = c.execute(sql, params);
  std::vector<Cell> row;
  // next_result has to come first, as columns and fetch refer to the result it has moved to.
  while (rs->next_result())
    if (!rs->columns().empty() && rs->fetch(row)) return row[0].text;
  return "<none>";
}

TEST(DatabaseSwitching, PostgreSQLListsItsDatabasesSwitchesAndShowsProcedureText) {
  if (PgTestServer::bin_folder().empty()) GTEST_SKIP() << g_server_problem;
  auto c = connect(ConnectionString::parse(g_server->connection_string()), 30);
  ASSERT_TRUE(c->can_switch_database());
  // Sent apart from the CREATE because PostgreSQL refuses both commands inside a transaction, and
  // several statements sent as one text form one. The quotes are needed for the blank in the name.
  first_value(*c, "DROP DATABASE IF EXISTS \"sales db\"");
  first_value(*c, "CREATE DATABASE \"sales db\"");
  const auto names = c->databases();
  EXPECT_NE(std::find(names.begin(), names.end(), "postgres"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "sales db"), names.end());
  EXPECT_EQ(c->current_database(), "postgres");
  c->use_database("sales db");
  EXPECT_EQ(c->current_database(), "sales db");
  // Asks the server itself, since the line above shows just what the connection object reports.
  EXPECT_EQ(first_value(*c, "select current_database()"), "sales db");
  // A database that is not there: the driver says so, the session stays.
  EXPECT_THROW(c->use_database("no such db"), DriverError);
  EXPECT_EQ(first_value(*c, "select current_database()"), "sales db");
  // A function of that database is listed, and its text is what the
  // procedure-text request shows.
  first_value(*c,
              "CREATE FUNCTION twice(x integer) RETURNS integer LANGUAGE sql AS 'SELECT 2 * x'");
  bool listed = false;
  // Other procedures may be listed as well, so the loop looks for this one name and keeps the
  // result once it is true.
  for (const ProcedureEntry& p : c->procedures()) listed |= p.name == "twice";
  EXPECT_TRUE(listed);
  const BoundStatement text = procedure_text_request(*c, "twice");
  EXPECT_NE(first_value(*c, text.sql, text.params).find("SELECT 2 * x"), std::string::npos);
  // What libpq reports about the session is in the properties.
  bool encoding = false;
  for (const Property& p : c->connection_properties())
    encoding |= p.name == "server_encoding" && p.value.s == "UTF8";
  EXPECT_TRUE(encoding);
}

TEST(DatabaseSwitching, ConnectionItemFetchAsksNoPasswordTheServerDoesNotWant) {
  if (PgTestServer::bin_folder().empty()) GTEST_SKIP() << g_server_problem;
  auto c = connect(ConnectionString::parse(g_server->connection_string()), 30);
  first_value(*c,
              "DROP TABLE IF EXISTS fetched; CREATE TABLE fetched (x integer); "
              "INSERT INTO fetched VALUES (4), (5)");
  int asked = 0;
  // Counts how often a password is asked for and gives none. The test server lets the connection
  // in without one, so the count has to stay 0.
  PasswordSource source = [&](const ConnectionString&, std::string&) {
    ++asked;
    return false;
  };
  const std::string path = g_folder + "/fetched.vkd";
  const FetchResult r = ReadConnectionData(g_server->connection_string(), "server",
                                           "select x from fetched order by x", path, source);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(asked, 0);
  // The same layout as for SQLite: the column name with a blank behind it, then one row per line,
  // each ended by \r\n.
  EXPECT_EQ(sqltest::read_file(path), "x \r\n4\r\n5\r\n");
  // Whether a refusal was for want of a password.
  struct Case {
    // The second and third cases share the state 08001 but expect different answers, so the state
    // alone cannot decide and the message text has to count.
    DriverMessage m;
    bool wants;
  } cases[] = {{{"password authentication failed for user \"me\"", "28P01", 0, "x"}, true},
               {{"fe_sendauth: no password supplied", "08001", 0, "x"}, true},
               {{"connection refused", "08001", 0, "x"}, false}};
  for (const Case& k : cases)
    EXPECT_EQ(wants_password(DriverError({k.m})), k.wants) << k.m.description;
}

TEST(DatabaseSwitching, OdbcListsItsConfiguredDataSources) {
  if (!Servers::odbc_problem.empty()) GTEST_SKIP() << Servers::odbc_problem;
  const char* ini = getenv("ODBCINI");
  // Has to be an ASSERT, since the null pointer would otherwise be passed on as a file name.
  ASSERT_NE(ini, nullptr);
  // Appending keeps what the file already holds. The stream closes at the end of the statement, so
  // the new section is on disk before the data sources are listed.
  std::ofstream(ini, std::ios::app)
      << "[vk shop]\nDriver=VOSKET SQLite3\nDatabase=" << g_folder << "/dsn.db\n";
  const auto sources = odbc_data_sources();
  EXPECT_NE(std::find(sources.begin(), sources.end(), "vk shop"), sources.end());
  // The string names just the data source; the driver and the database come from the section
  // written above.
  auto c = connect(ConnectionString::parse("Provider=ODBC;DSN=vk shop"), 30);
  EXPECT_EQ(c->info().data_source, "vk shop");
  bool version = false;
  for (const Property& p : c->connection_properties())
    version |= p.name == "Driver Version" && !p.value.s.empty();
  EXPECT_TRUE(version);
}

}  // namespace
}  // namespace vk::sql
