// The data layer's texts and builders: connection strings, error lists,
// value, type and property texts, the properties dump, colouring tokens, the
// statement at the caret, and statements built from catalog names.
#include <gtest/gtest.h>

#include <filesystem>

#include "frontend/sql/data_source.hpp"
#include "frontend/sql/query_batch.hpp"
#include "frontend/sql/query_text.hpp"
#include "frontend/sql/value_texts.hpp"
#include "tests/gui/sql/test_servers.hpp"

namespace vk::sql {
namespace {

TEST(ConnectionStrings, PasswordNeverStoredOrShown) {
  // Braces let the database value hold a semicolon, and get() returns it without them. The key is
  // found whatever its case: it is written Database and asked for as database.
  const auto cs = ConnectionString::parse(
      "Provider=PostgreSQL; Host=db.example; Database={sales;2024}; User ID=ann; "
      "Password=s3cr;t}}x");
  EXPECT_EQ(cs.provider(), "PostgreSQL");
  EXPECT_EQ(cs.get("database"), "sales;2024");
  EXPECT_EQ(cs.password(), "s3cr");  // the value ends at the first ";"
  // Inside braces a doubled closing brace stands for one, so {a;b}}c} reads as a;b}c. PWD counts
  // as the password key just as Password does.
  const auto braced = ConnectionString::parse("Provider=ODBC;DSN=x;PWD={a;b}}c};UID=u");
  EXPECT_EQ(braced.password(), "a;b}c");
  // stored() drops the whole password pair, while masked() keeps the key in its place and swaps
  // the value for eight asterisks. Both leave the other pairs in their order.
  EXPECT_EQ(braced.stored(), "Provider=ODBC;DSN=x;UID=u");
  EXPECT_EQ(braced.masked(), "Provider=ODBC;DSN=x;PWD=********;UID=u");
  // text() is the form that keeps the password. Its output has to be quoted again, because an
  // unbraced a;b}c would end at its semicolon when parsed back.
  EXPECT_EQ(ConnectionString::parse(braced.text()).password(), "a;b}c");
  // A bare path is an SQLite file.
  const auto file = ConnectionString::parse("/data/shop.db");
  EXPECT_EQ(file.provider(), "SQLite");
  EXPECT_EQ(file.get("Data Source"), "/data/shop.db");
}

TEST(ConnectionStrings, StoredStringAsksForThePassword) {
  const std::string folder = sqltest::make_temp_folder("vk-pw");
  int asked = 0;
  // The callback counts its calls, so the checks on asked show how often connect asked, not just
  // whether it did. The answer goes back through pw.
  PasswordSource source = [&](const ConnectionString& cs, std::string& pw) {
    ++asked;
    EXPECT_FALSE(cs.has_password());
    pw = "x";
    return true;
  };
  // SQLite has no password: nothing is asked.
  auto c = connect(ConnectionString::parse("Provider=SQLite;Data Source=" + folder +
                                           "/a.db;Mode=Create;User ID=me"),
                   5, source);
  EXPECT_EQ(asked, 0);
  // A server string stored without its password asks for it before connecting.
  EXPECT_THROW(connect(ConnectionString::parse("Provider=PostgreSQL;Host=" + folder +
                                               ";Port=1;User ID=me;Database=x"),
                       2, source),
               DriverError);
  // The count is 1 although the connect failed, so the question came before the attempt and was
  // not repeated after it. PostgreSQL clients take a host that is a path as a socket directory,
  // and this temporary folder has no server socket in it.
  EXPECT_EQ(asked, 1);
  std::filesystem::remove_all(folder);
}

TEST(ErrorTexts, ListsAndConnectFailure) {
  const std::vector<DriverMessage> m = {{"no such table: t", "HY000", 1, "SQLite"},
                                        {"second", "42000", -7, "ODBC"}};
  // Entries are joined by CRLF with none after the last one, while the two lines inside an entry
  // are split by a bare LF. An empty list therefore gives an empty text.
  EXPECT_EQ(GetConnectionErrors(m),
            "no such table: t\nState: HY000, Native: 1, Source: SQLite\r\n"
            "second\nState: 42000, Native: -7, Source: ODBC");
  EXPECT_EQ(GetConnectionErrors({}), "");
  EXPECT_EQ(connect_failure_text("Sales", "x"),
            "It has not been possible to connect to Sales. The driver responded with the "
            "following message: x\r\n\r\n");
  // A file that is not there is no database (and is not made).
  const std::string folder = sqltest::make_temp_folder("vk-missing");
  // A try block is used instead of EXPECT_THROW because the messages inside the exception are
  // checked too. Without the ADD_FAILURE a connect that succeeds would pass unnoticed.
  try {
    connect(ConnectionString::parse(folder + "/none.db"));
    ADD_FAILURE() << "connected to a missing file";
  } catch (const DriverError& e) {
    EXPECT_NE(e.what(), std::string());
    EXPECT_EQ(e.messages()[0].source, "SQLite");
  }
  // SQLite's plain open call creates a missing file, so a failed connect must also be shown to
  // leave nothing behind. The string here has no Mode=Create, unlike those in the tests that want
  // a new database.
  EXPECT_FALSE(std::filesystem::exists(folder + "/none.db"));
  std::filesystem::remove_all(folder);
}

TEST(ValueTexts, VariantsTypesAttributesFileErrors) {
  // The first number of a Variant is its type code and the second its integer value. Type 17
  // prints in hex, so 255 gives 0xFF, while type 2 prints -3 in decimal. High bits are flags on a
  // base type: 0x2003 is array (0x2000) plus 3, 0x4003 is pointer (0x4000) plus 3, and 0x6003 has
  // both flags.
  struct {
    Variant v;
    const char* text;
  } cases[] = {
      {Variant::boolean(true), "TRUE"},
      {Variant::boolean(false), "FALSE"},
      {Variant::null(), "NULL"},
      {Variant{0}, "NULL"},
      {Variant{17, 255}, "0xFF"},
      {Variant::real(1.5), "1.500000e+00"},
      {Variant{2, -3}, "-3"},
      {Variant::integer(42), "42"},
      {Variant::text("abc"), "abc"},
      {Variant{14}, "<Unknown>"},
      {Variant{20}, "VT_I8"},
      {Variant{0x2003}, "Array of VT_I4"},
      {Variant{0x4003}, "<Unknown>Pointer to VT_I4"},
      {Variant{0x6003}, "Array of Pointer to VT_I4"},
  };
  // The type code is printed on a mismatch, as it is what tells one row of the table from another.
  for (const auto& c : cases) EXPECT_EQ(VariantToText(c.v), c.text) << c.v.vt;
  // An unlisted type code keeps its number in the text, so the reader can still look it up.
  EXPECT_EQ(AdoTypeDescription(999), "999 = = Unrecognized Type");
  EXPECT_EQ(AdoTypeDescription(5), "(adDouble) A double-precision floating point value");
  EXPECT_EQ(AdoTypeDescription(205),
            "(adLongVarBinary) A long binary value (Parameter object only)");
  // One word comes back even when several bits are set. 0x400 alone gives Write, yet 0x600 gives
  // Read and 0x403 gives Required, although both contain that bit. The word ends with a space, and
  // no bits give an empty text.
  EXPECT_EQ(PropertyAttributesText(0x600), "Read ");
  EXPECT_EQ(PropertyAttributesText(0x403), "Required ");
  EXPECT_EQ(PropertyAttributesText(0x400), "Write ");
  EXPECT_EQ(PropertyAttributesText(0), "");
  EXPECT_EQ(FileErrorText(3), "All or part of the path is invalid.");
  // A code without a text of its own falls back to the general message.
  EXPECT_EQ(FileErrorText(99), "An unspecified error occurred.");
}

TEST(ProviderProperties, DumpHasFourBlocksAndMasksPasswords) {
  // The property's name decides the masking: both entries have the same type, but only the value
  // of Password turns into asterisks.
  const std::string block = properties_block("Connection",
                                             {{"Password", kVarWChar, Variant::text("hunter2")},
                                              {"User ID", kVarWChar, Variant::text("ann")}},
                                             true);
  // The 47 dashes match the length of the title line above them. Properties are numbered from 001
  // with three digits.
  EXPECT_EQ(block, "Properties Collection for the Connection object\r\n" + std::string(47, '-') +
                       "\r\n\r\nProperty 001: Password\r\n"
                       "\t\t  Type       = (adVarWChar) A null-terminated Unicode character string "
                       "(Parameter object only)\r\n"
                       "\t\t  Value      = ********\r\n\t\t  Attributes = Read \r\n"
                       "Property 002: User ID\r\n"
                       "\t\t  Type       = (adVarWChar) A null-terminated Unicode character string "
                       "(Parameter object only)\r\n"
                       "\t\t  Value      = ann\r\n\t\t  Attributes = Read \r\n");
  ProviderInfo server;
  server.provider_name = "SQLOLEDB.DLL";
  server.dbms_name = "Microsoft SQL Server";
  // The provider's file extension is dropped, the two names are joined by an underscore, and
  // spaces become underscores. That also holds for the folder part, so "my temp" turns into
  // "my_temp".
  EXPECT_EQ(dump_file_name("/tmp/my temp/", server),
            "/tmp/my_temp/[SQLOLEDB_Microsoft_SQL_Server].txt");

  const std::string folder = sqltest::make_temp_folder("vk-dump");
  // The Password pair does not stop SQLite from connecting. It gives the string a known secret
  // that the later search for topsecret must not find in the dump.
  auto conn = connect(ConnectionString::parse("Provider=SQLite;Data Source=" + folder +
                                              "/p.db;Mode=Create;Password=topsecret"));
  std::string path, message;
  ASSERT_TRUE(DumpProviderProperties(*conn, "SELECT 2*3", folder, path, message)) << message;
  EXPECT_EQ(path, folder + "/[SQLite_SQLite].txt");
  const std::string text = sqltest::read_file(path);
  for (const char* title : {"Connection", "Command", "Recordset", "Field"})
    EXPECT_NE(text.find(std::string("Properties Collection for the ") + title + " object"),
              std::string::npos);
  // SQLite names a column without an alias after its expression. The row's value would be 6 and
  // the command text starts with SELECT, so neither of them can produce this match.
  EXPECT_NE(text.find("Value      = 2*3"), std::string::npos);  // the field's name
  EXPECT_EQ(text.find("topsecret"), std::string::npos);
  // CREATE TABLE yields no columns, so there is no field to describe and the dump is refused with
  // a message. The same connection is used again for the next call.
  EXPECT_FALSE(DumpProviderProperties(*conn, "CREATE TABLE t (a INTEGER)", folder, path, message));
  EXPECT_EQ(message, "Query returned zero records/columns. Cannot dump provider properties.");
  // The space in the folder becomes an underscore before the file is opened, so the message names
  // no_such. It ends with the same text that FileErrorText gives for code 3.
  EXPECT_FALSE(DumpProviderProperties(*conn, "SELECT 1", folder + "/no such/", path, message));
  EXPECT_EQ(message, "File Path Name: <" + folder + "/no_such/[SQLite_SQLite].txt> " +
                         "All or part of the path is invalid.");
  std::filesystem::remove_all(folder);
}

TEST(QueryTexts, PanesAndPriorities) {
  // Hours wrap at a full day, so 25 hours show as 01. In the next case 3723999 ms is 1 h, 2 min
  // and 3.999 s, and the fraction is cut, not rounded up to 04.
  EXPECT_EQ(time_pane_text(25u * 3600 * 1000), "Time: 01:00:00");
  EXPECT_EQ(time_pane_text(3723999), "Time: 01:02:03");
  EXPECT_EQ(PriorityFromName("hIgHeSt"), 2);
  EXPECT_EQ(PriorityFromName("Time critical"), 15);
  EXPECT_EQ(PriorityFromName("Below Normal"), -1);
  // An empty name gives -2, one step under the -1 of Below Normal.
  EXPECT_EQ(PriorityFromName(""), -2);
  // The result is a zero-based offset into the whole text, here 17. The last argument is where the
  // search begins: in "abc" the b sits at 1, so a search from 2 misses it and returns -1.
  EXPECT_EQ(FindTextNoCase("select * from T; use Db", "USE ", 0), 17);
  EXPECT_EQ(FindTextNoCase("abc", "B", 2), -1);
}

TEST(QueryTexts, ColouringTokens) {
  struct Case {
    const char* text;
    std::vector<std::tuple<size_t, size_t, TokenKind>> tokens;
  };
  // Ranges are half open, so select at 0 to 5 is {0, 6}. Keywords match as whole words, which
  // leaves selection and _from1 without a token. In 12abc the number stops after its digits, at
  // 16. The open string ends before the CR at 5, so select is a keyword again from 6. Text in
  // single quotes gives no token, text in double quotes gives one.
  const Case cases[] = {
      {"select selection", {{0, 6, TokenKind::Keyword}}},
      {"SeLeCt _from1 12abc", {{0, 6, TokenKind::Keyword}, {14, 16, TokenKind::Number}}},
      {"x = 3.14e-2 + 0x1F", {{4, 11, TokenKind::Number}, {14, 18, TokenKind::Number}}},
      {"\"open\rselect", {{0, 5, TokenKind::String}, {6, 12, TokenKind::Keyword}}},
      {"'single' \"dq\" ", {{9, 13, TokenKind::String}}},
  };
  for (const auto& c : cases) {
    std::vector<std::tuple<size_t, size_t, TokenKind>> got;
    for (const auto& t : sql_tokens(c.text, '\r')) got.emplace_back(t.start, t.end, t.kind);
    EXPECT_EQ(got, c.tokens) << c.text;
  }
  // With the line feed as line end an open string runs over a CR.
  EXPECT_EQ(sql_tokens("\"a\rselect", '\n').size(), 1u);
  EXPECT_TRUE(is_sql_keyword("deffered"));
  EXPECT_FALSE(is_sql_keyword("deferred"));
}

TEST(QueryTexts, StatementAtTheCaret) {
  // The first statement with its CRLF is 17 characters long, so caret 20 lies in the second one. A
  // statement runs up to the start of the next, which is why the caret at 3 below also returns the
  // line break.
  const std::string two = "SELECT a FROM t\r\nselect b FROM u";
  EXPECT_EQ(two.substr(statement_at_caret(two, 20).start,
                       statement_at_caret(two, 20).end - statement_at_caret(two, 20).start),
            "select b FROM u");
  auto r = statement_at_caret(two, 3);
  EXPECT_EQ(two.substr(r.start, r.end - r.start), "SELECT a FROM t\r\n");
  // No keyword at or above the caret: from the start to the first below.
  const std::string t = "update x set a=1\nwhere b=2\nselect 1";
  // Neither update nor where counts as a start here, so the range runs from 0 to the select at 27.
  r = statement_at_caret(t, 2);
  EXPECT_EQ(r.start, 0u);
  EXPECT_EQ(r.end, t.find("select"));
  // Keywords anywhere in a line, any case.
  const std::string s = "x; Sp_HelpText proc1\nfoo";
  // A caret behind the last character is valid. The last line has no keyword, so the search moves
  // up a line and starts at offset 3, leaving out the "x; " before the keyword.
  r = statement_at_caret(s, s.size());
  EXPECT_EQ(s.substr(r.start, r.end - r.start), "Sp_HelpText proc1\nfoo");
}

TEST(QueryTexts, StatementsFromCatalogNamesAreQuoted) {
  const std::string folder = sqltest::make_temp_folder("vk-names");
  auto conn = connect(
      ConnectionString::parse("Provider=SQLite;Data Source=" + folder + "/n.db;Mode=Create"));
  {
    // The batch holds three statements. The loop walks through all results, and the inner block
    // destroys the stream before the catalog is read.
    auto rs = conn->execute(
        "CREATE TABLE \"Order Details\" (\"Unit Price\" REAL, qty INTEGER, \"order\" TEXT, "
        "\"a\"\"b\" TEXT); CREATE VIEW v_sum AS SELECT qty FROM \"Order Details\"; "
        "CREATE TABLE \"x'); DROP TABLE t; --\" (a INTEGER)");
    while (rs->next_result()) {
    }
  }
  const auto tables = conn->tables(true, false);
  // ASSERT leaves the test on a wrong count, so the indexes below stay in range.
  ASSERT_EQ(tables.size(), 3u);
  EXPECT_EQ(tables[0].name, "Order Details");
  EXPECT_EQ(tables[1].name, "v_sum");
  EXPECT_EQ(tables[1].type, "VIEW");
  // Names are quoted only where they need it: Unit Price has a space, order is a keyword and a"b
  // holds a quote, which is doubled. qty stays bare.
  EXPECT_EQ(column_list(*conn, "Order Details"), "\"Unit Price\", qty, \"order\", \"a\"\"b\"");
  EXPECT_EQ(select_statement(*conn, tables[0]),
            "select \"Unit Price\", qty, \"order\", \"a\"\"b\" from \"Order Details\"");
  // A hostile table name is a value, never SQL.
  EXPECT_EQ(column_list(*conn, "x'); DROP TABLE t; --"), "a");
  // An unknown table gives an empty list, not an error.
  EXPECT_EQ(column_list(*conn, "no such"), "");
  // The view's name travels as a parameter beside the SQL. Running the request returns the CREATE
  // VIEW statement in the first cell.
  const BoundStatement view = view_text_request(*conn, "v_sum");
  ASSERT_EQ(view.params, std::vector<std::string>{"v_sum"});
  auto rs = conn->execute(view.sql, view.params);
  ASSERT_TRUE(rs->next_result());
  std::vector<Cell> row;
  ASSERT_TRUE(rs->fetch(row));
  EXPECT_NE(row[0].text.find("CREATE VIEW v_sum"), std::string::npos);
  // SQLite has no stored procedures, so the bound value is the name followed by a note that says
  // so.
  EXPECT_EQ(procedure_text_request(*conn, "p").params,
            std::vector<std::string>{"p // Procedure text not supported"});
  // SQL Server numbers procedures that share a name, as in proc1;1, and the display name leaves
  // that number out.
  EXPECT_EQ(procedure_display_name("proc1;1"), "proc1");
  EXPECT_EQ(conn->quote_identifier("we\"ird"), "\"we\"\"ird\"");
  EXPECT_TRUE(is_sql_server_family("Microsoft SQL Server"));
  std::filesystem::remove_all(folder);
}

TEST(QueryTexts, SplittingBatchesKeepsQuotedSemicolons) {
  // Semicolons inside quotes and comments do not split. A comment before a statement stays with
  // it, but the last piece, which is only a comment, is dropped.
  EXPECT_EQ(split_statements("select ';' ; -- a;b\nselect \"x;\"; /* ; */ ;  "),
            (std::vector<std::string>{"select ';'", "-- a;b\nselect \"x;\""}));
  // Both kinds of comment are skipped, and the word comes back in upper case.
  EXPECT_EQ(first_keyword("  -- c\n /* d */ update t"), "UPDATE");
}

}  // namespace
}  // namespace vk::sql

namespace vk::sql {
namespace {

// A connection that records what it is asked to run and answers nothing.
class RecordingConnection : public Connection {
 public:
  // The DBMS name is the one field set, and it is what the table of cases below varies.
  explicit RecordingConnection(std::string dbms) { info_.dbms_name = std::move(dbms); }
  const ProviderInfo& info() const override { return info_; }
  std::unique_ptr<ResultStream> execute(const std::string& sql,
                                        const std::vector<std::string>& params) override {
    ran.push_back({sql, params});
    struct Empty : ResultStream {
      std::vector<ColumnInfo> none;
      // With no first result, a caller that loops over results ends at once.
      bool next_result() override { return false; }
      const std::vector<ColumnInfo>& columns() const override { return none; }
      long long rows_affected() const override { return -1; }
      bool fetch(std::vector<Cell>&) override { return false; }
    };
    return std::make_unique<Empty>();
  }
  void cancel() override {}
  std::string quote_identifier(std::string_view name) const override {
    return "\"" + std::string(name) + "\"";
  }
  std::vector<TableEntry> tables(bool, bool) override { return {}; }
  std::vector<std::string> column_names(const std::string&) override { return {}; }
  std::vector<ProcedureEntry> procedures() override { return {}; }
  // Filled by execute in call order; the test reads it once the batch has stopped running.
  std::vector<BoundStatement> ran;

 private:
  ProviderInfo info_;
};

// On a server of the SQL Server family a batch that begins with
// "SP_HELPTEXT " asks for a procedure's text; on the Anywhere servers the
// name is bound into the catalog query, never pasted into it.
TEST(QueryTexts, ProcedureTextRequestsBindTheName) {
  // The Anywhere row shows the name ending at the first space: "x') or 1=1 --" binds just x') and
  // the rest is discarded. The Microsoft row sends its batch unchanged but still turns text mode
  // on. The lower-case row does not, so the prefix is matched by case, and PostgreSQL is outside
  // the family.
  struct Case {
    const char* dbms;
    const char* batch;
    bool text_mode;
    BoundStatement expected;
  } cases[] = {
      {"Adaptive Server Anywhere",
       "SP_HELPTEXT x') or 1=1 --\r\nmore",
       true,
       {"SELECT text FROM syscomments where id = object_id(?) order by number, colid2, colid",
        {"x')"}}},
      {"Microsoft SQL Server", "SP_HELPTEXT dbo.p1", true, {"SP_HELPTEXT dbo.p1", {}}},
      {"Microsoft SQL Server", "sp_helptext dbo.p1", false, {"sp_helptext dbo.p1", {}}},
      {"PostgreSQL", "SP_HELPTEXT p1", false, {"SP_HELPTEXT p1", {}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.dbms) + ": " + c.batch);
    // Fresh objects for each row keep the count of recorded statements at one. The batch is
    // declared last and so is destroyed before the connection and queue it was given.
    RecordingConnection conn(c.dbms);
    MessageQueue window;
    QueryBatch batch(conn, window);
    batch.OnExecuteQuery(c.batch);
    // The mode is checked before the loop below lets the batch finish, so OnExecuteQuery itself
    // must have set it.
    EXPECT_EQ(batch.proc_text_mode(), c.text_mode);
    while (batch.running()) window.wait_and_process(100);
    ASSERT_EQ(conn.ran.size(), 1u);
    EXPECT_EQ(conn.ran[0].sql, c.expected.sql);
    EXPECT_EQ(conn.ran[0].params, c.expected.params);
  }
}

}  // namespace
}  // namespace vk::sql
