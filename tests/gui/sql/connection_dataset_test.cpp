// A connection item's query written to a data file, which both engines READ.
#include "frontend/sql/connection_dataset.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "frontend/sql/data_source.hpp"
#include "tests/gui/sql/test_servers.hpp"

namespace vk::sql {
namespace {

namespace fs = std::filesystem;

// The fixture makes a folder with an SQLite file, shop.db, that holds four months of sales, the
// second without a price. The tests get the folder and a connection string for the file, and
// whatever they write to the folder goes with it in TearDown.
class ConnectionDataset : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = sqltest::make_temp_folder("vk-items");
    db = "Provider=SQLite;Data Source=" + folder + "/shop.db";
    // Mode=Create is added for this first connection alone; db itself lacks it, so the later
    // fetches need a file that already exists.
    auto c = connect(ConnectionString::parse(db + ";Mode=Create"));
    auto rs = c->execute(
        "CREATE TABLE sales (month INTEGER, units INTEGER, price REAL); "
        "INSERT INTO sales VALUES (1, 10, 2.5), (2, 12, NULL), (3, 9, 3.25), (4, 15, 2.75);");
    // Stepping through the results carries the batch to its end, so the rows are in place before a
    // test starts.
    while (rs->next_result()) {
    }
  }
  void TearDown() override { fs::remove_all(folder); }
  std::string folder, db;
};

TEST_F(ConnectionDataset, QueryToDataFileThatTheEnginesRead) {
  const std::string data = folder + "/sales.dat";
  const FetchResult r =
      ReadConnectionData(db, "Shop", "SELECT month, units, price FROM sales ORDER BY month", data);
  ASSERT_TRUE(r.ok) << r.message;
  // A NULL is written as -99999. The heading line has a blank after its last name, which the data
  // lines do not have.
  EXPECT_EQ(sqltest::read_file(data),
            "month units price \r\n1 10 2.5\r\n2 12 -99999\r\n3 9 3.25\r\n4 15 2.75\r\n");

  // The engines load it as the dataset window does: SAMPLE, READ / NAMES.
  std::ofstream(folder + "/load.vka") << "SAMPLE 1 4\nREAD(in/sales.dat) / NAMES EOF CLOSE\n"
                                         "GENR REVENUE = UNITS * PRICE\nPRINT MONTH UNITS REVENUE\n"
                                         "STOP\n";
  for (const auto& [engine, entry] :
       {std::pair{std::string(VK_ENGINE_DP), "VOSKETX"}, {std::string(VK_ENGINE_QP), "VOSKETQX"}}) {
    const std::string out = folder + "/run.txt";
    const int rc = sqltest::run_program(
        {VK_SCRIPT_RUNNER, engine, entry, folder + "/load.vka", "-", "--prec=dp"}, out);
    const std::string text = sqltest::read_file(out);
    SCOPED_TRACE(entry + std::string(": ") + text);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(text.find("ERROR"), std::string::npos);
    // Revenue of months 1, 3 and 4; month 2 is missing.
    EXPECT_NE(text.find("25.0000"), std::string::npos);
    // Units times price: 10 x 2.5 = 25, 9 x 3.25 = 29.25 and 15 x 2.75 = 41.25.
    EXPECT_NE(text.find("29.2500"), std::string::npos);
    EXPECT_NE(text.find("41.2500"), std::string::npos);
  }
}

TEST_F(ConnectionDataset, FailuresLeaveTheLastDataFile) {
  const std::string data = folder + "/sales.dat";
  // Stands for the result of an earlier fetch. The temporary stream closes at the end of the
  // statement, so the text is on disk before the first case runs.
  std::ofstream(data) << "old\r\n";
  struct Case {
    const char* sql;
    const char* message_part;
  } cases[] = {
      {"SELECT month FROM sales WHERE month > 99", "no rows"},  // 0 records is no success
      {"UPDATE sales SET units = units", "no rows"},            // no row set at all
      {"SELECT missing FROM sales", "no such column"},
  };
  for (const auto& c : cases) {
    const FetchResult r = ReadConnectionData(db, "Shop", c.sql, data);
    EXPECT_FALSE(r.ok) << c.sql;
    EXPECT_NE(r.message.find(c.message_part), std::string::npos) << r.message;
    // Checked after each case, so a failure that empties or replaces the file is pinned to its
    // statement.
    EXPECT_EQ(sqltest::read_file(data), "old\r\n");
  }
  // Without Mode=Create a missing database is an error. Were it created instead, the folder check
  // at the end would find missing.db.
  const FetchResult r = ReadConnectionData("Provider=SQLite;Data Source=" + folder + "/missing.db",
                                           "Gone", "SELECT 1", data);
  EXPECT_FALSE(r.ok);
  // Searching backwards from position 0 compares the beginning only; what follows is the driver's
  // own text.
  EXPECT_EQ(r.message.rfind("It has not been possible to connect to Gone. The driver responded "
                            "with the following message: ",
                            0),
            0u)
      << r.message;
  // Only the data file itself is left in the folder.
  for (const auto& e : fs::directory_iterator(folder))
    EXPECT_TRUE(e.path().filename() == "sales.dat" || e.path().filename() == "shop.db") << e.path();
}

TEST_F(ConnectionDataset, ChoosingTheDataset) {
  // With no file name stored, the path is the workspace's folder plus the item's name and .vkd. A
  // stored name is returned as it is.
  EXPECT_EQ(connection_dataset_path("/ws/work.vkw", "Sales", ""), "/ws/Sales.vkd");
  EXPECT_EQ(connection_dataset_path("/ws/work.vkw", "Sales", "s.vkd"), "s.vkd");
  std::string asked, refused;
  bool answer = false, tick = false;
  int stored = 0;
  // GetConnectionDataset reaches the fetch, the question and the refusal through these hooks, so
  // its decisions can be tested without a database or a window.
  DatasetChoiceHooks h;
  // Stands for a failed fetch until it is replaced near the end of the test.
  h.fetch = [](std::string&) { return FetchResult{}; };
  h.ask = [&](const std::string& text, bool& always) {
    asked = text;
    // The tick is passed on whatever the answer is, so the two can be combined freely.
    always = tick;
    return answer;
  };
  h.set_reuse = [&] { ++stored; };
  h.refused = [&](const std::string& text) { refused = text; };
  // Failed fetch, a cached file: the question; No gives nothing.
  EXPECT_EQ(GetConnectionDataset("Sales", "/ws/Sales.vkd", h), "");
  EXPECT_EQ(asked.rfind("It has not been possible to establish the connection Sales. The data", 0),
            0u);
  EXPECT_NE(asked.find("\r\n\r\nDo you want to use the dataset that was cached"),
            std::string::npos);
  // Ticked and No: stored, still nothing this time.
  tick = true;
  EXPECT_EQ(GetConnectionDataset("Sales", "/ws/Sales.vkd", h), "");
  // The wish to reuse the file is stored even though the answer was No; the count stays at one
  // because the earlier call had no tick.
  EXPECT_EQ(stored, 1);
  answer = true;
  EXPECT_EQ(GetConnectionDataset("Sales", "/ws/Sales.vkd", h), "/ws/Sales.vkd");
  // Reuse set: no question.
  asked.clear();
  h.reuse = true;
  // The answer is still Yes from before, so the result alone would not show that the question was
  // left out; the cleared text does.
  EXPECT_EQ(GetConnectionDataset("Sales", "/ws/Sales.vkd", h), "/ws/Sales.vkd");
  EXPECT_EQ(asked, "");
  // No cached file: the refusal.
  EXPECT_EQ(GetConnectionDataset("Sales", "", h), "");
  EXPECT_EQ(
      refused.rfind(
          "It has not been possible to establish the connection configured in Sales.  The", 0),
      0u);
  // A successful fetch gives its path.
  h.fetch = [](std::string& p) {
    p = "/ws/new.vkd";
    return FetchResult{true, ""};
  };
  // The path set by the fetch is used although there is no cached file.
  EXPECT_EQ(GetConnectionDataset("Sales", "", h), "/ws/new.vkd");
}

}  // namespace
}  // namespace vk::sql
