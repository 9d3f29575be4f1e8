/*
 * Checks the DIF writer and reader on lists of lines in memory, with no disk file involved.
 * write_dif collects the lines that dif_write hands to its sink, and reader_of feeds such a list
 * to a dif_reader, so written output can go straight back in. A reader is used in a fixed order:
 * read_header first, then read_row until it reports end_of_data, with message() giving the text of
 * a failure. The tests fix the exact line layout and counts, the digits kept in a round trip, the
 * treatment of spreadsheet files and the errors for broken ones.
 */
#include "engine/dataio/dif_file.hpp"

#include <gtest/gtest.h>

#include "engine/core/real_format.hpp"

namespace {

using lines = std::vector<std::string>;

lines write_dif(const vk::dif_write_request& req) {
  lines out;
  EXPECT_EQ(vk::dif_write(
                [&](std::string_view s) {
                  out.emplace_back(s);
                  return 0;
                },
                req),
            0);
  return out;
}

// The list is captured by value, so a temporary such as the result of write_dif may be passed. The
// position sits behind a shared pointer because the lambda is not mutable, and copies of it then
// advance together. It returns 0 with a record and -1 at the end.
vk::dif_reader reader_of(const lines& in) {
  auto pos = std::make_shared<std::size_t>(0);
  return vk::dif_reader([in, pos](std::string& rec) {
    if (*pos >= in.size()) return -1;
    rec = in[(*pos)++];
    return 0;
  });
}

// Different for each variable and observation used here, with v counted from 0: v = 1, t = 4 gives
// 14.333... The third makes lost digits visible.
vk::real value_of(int v, int t) { return VK_R(10.0) * v + t + VK_R(1.0) / VK_R(3.0); }

TEST(DifFile, WriterLinesAndCounts) {
  vk::dif_write_request req;
  req.names = {"X", "LONGERNAME12"};
  req.last_obs = 5;
  req.observations = {1, 2, 3, 4, 5};
  req.value = value_of;
  lines out = write_dif(req);
  // Four header topics of three lines each, then the -1,0 that opens the data: 13 lines.
  lines head(out.begin(), out.begin() + 13);
  lines want = {"TABLE",      "0,1",  "\"\"", "VECTORS", "0,       2", "\"\"", "TUPLES",
                "0,       5", "\"\"", "DATA", "0,0",     "\"\"",       "-1,0"};
  EXPECT_EQ(head, want);
  // Five rows of BOT, two (value, V) pairs and -1,0, then EOD.
  ASSERT_EQ(out.size(), 13u + 5 * (1 + 2 * 2 + 1) + 1);
  EXPECT_EQ(out[13], "BOT");
  EXPECT_EQ(out[14].rfind(" 0,", 0), 0u);
  EXPECT_EQ(out[15], "V");
  EXPECT_EQ(out.back(), "EOD");

  req.names_row = true;
  // The names row is counted in skiprows: 3 means two blank rows and then the names, so the file
  // has 3 + 5 = 8 rows. One skipped column makes 2 + 1 = 3 columns.
  req.skiprows = 3;
  req.skipcols = 1;
  out = write_dif(req);
  EXPECT_EQ(out[4], "0,       3");
  EXPECT_EQ(out[7], "0,       8");
  lines blank_rows(out.begin() + 13, out.begin() + 21);
  lines want_blank = {"BOT", "1,0", "\" \"", "-1,0", "BOT", "1,0", "\" \"", "-1,0"};
  EXPECT_EQ(blank_rows, want_blank);
  lines names_row(out.begin() + 21, out.begin() + 28);
  // The skipped column comes first as a lone quote. Names are padded or cut to 8 characters, so
  // LONGERNAME12 becomes LONGERNA.
  lines want_names = {"BOT", "1,0", "\"", "1,0", "\"X       \"", "1,0", "\"LONGERNA\""};
  EXPECT_EQ(names_row, want_names);
  EXPECT_EQ(out[28], "-1,0");
  EXPECT_EQ(out[29], "BOT");
  EXPECT_EQ(out[30], "1,0");
  EXPECT_EQ(out[31], "\"\" \"\"");

  // Negative skips write nothing for them and leave the counts right.
  req.skiprows = -4;
  req.skipcols = -2;
  out = write_dif(req);
  EXPECT_EQ(out[4], "0,       2");
  EXPECT_EQ(out[7], "0,       6");
  lines first_rows(out.begin() + 13, out.begin() + 20);
  lines want_first = {"BOT", "1,0", "\"X       \"", "1,0", "\"LONGERNA\"", "-1,0", "BOT"};
  EXPECT_EQ(first_rows, want_first);
}

TEST(DifFile, ReadBackGivesEveryDigitAndTheNames) {
  vk::dif_write_request req;
  req.names = {"a", "B"};
  req.last_obs = 4;
  req.observations = {1, 2, 4};  // observation 3 skipped
  req.names_row = true;
  req.value = value_of;
  vk::dif_reader r = reader_of(write_dif(req));
  vk::dif_header h;
  ASSERT_EQ(r.read_header(h), vk::dif_status::ok) << r.message();
  EXPECT_EQ(h.columns, 2);
  // The row count comes from last_obs, not from the observations listed: 4 plus the names row is
  // 5, although only three data rows follow. The reader therefore stops at EOD and not by this
  // count.
  EXPECT_EQ(h.rows, 5);
  EXPECT_EQ(vk::dif_shape_note(h), " ...NOTE..DIF FILE HAS    2 COLUMNS AND      5 ROWS");
  std::vector<vk::dif_cell> cells;
  ASSERT_EQ(r.read_row(cells), vk::dif_status::ok);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(vk::dif_column_name(cells[0], true), "A");
  EXPECT_EQ(vk::dif_column_name(cells[1], true), "B");
  for (int t : {1, 2, 4}) {
    ASSERT_EQ(r.read_row(cells), vk::dif_status::ok) << t;
    ASSERT_EQ(cells.size(), 2u);
    for (int v = 0; v < 2; ++v) {
      EXPECT_FALSE(cells[v].is_text);
      // The free form keeps every digit of the build's precision.
      EXPECT_TRUE(cells[v].value == value_of(v, t)) << vk::format_roundtrip(cells[v].value);
    }
  }
  EXPECT_EQ(r.read_row(cells), vk::dif_status::end_of_data);
  // The end is sticky: asking again gives the same answer.
  EXPECT_EQ(r.read_row(cells), vk::dif_status::end_of_data);
}

TEST(DifFile, SpreadsheetTablesSwapCountsAndOddCellsGetNames) {
  lines in = {"TABLE",     "0,1",
              "\"EXCEL\"", "VECTORS",
              "0,3",       "\"\"",
              "TUPLES",    "0,2",
              "\"\"",      "DATA",
              "0,0",       "\"\"",
              "-1,0",      "BOT",
              "1,0",       "\"\"",
              "0,7",       "V",
              "1,0",       "\"Q\"x\"",
              "-1,0",      "BOT",
              "0,1.5D2",   "V",
              "1,0",       "\"abcdefghij\"",
              "0,-2",      "V",
              "-1,0",      "EOD"};
  vk::dif_reader r = reader_of(in);
  vk::dif_header h;
  ASSERT_EQ(r.read_header(h), vk::dif_status::ok);
  EXPECT_TRUE(h.excel);
  EXPECT_EQ(h.columns, 2);
  EXPECT_EQ(h.rows, 3);
  std::vector<vk::dif_cell> cells;
  ASSERT_EQ(r.read_row(cells), vk::dif_status::ok);
  // A row is as long as its own cells up to the next -1,0: three here, although the header gives 2
  // columns.
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(vk::dif_column_name(cells[0], true), "NONAME__");
  EXPECT_EQ(vk::dif_column_name(cells[1], true), "NONAME__");
  // An inner quote becomes a blank. With false the small x stays as it is, while with true the
  // name "a" came back as "A" in the test above.
  EXPECT_EQ(vk::dif_column_name(cells[2], false), "Q x");
  ASSERT_EQ(r.read_row(cells), vk::dif_status::ok);
  ASSERT_EQ(cells.size(), 3u);
  // The Fortran D exponent is understood: 1.5D2 is 150.
  EXPECT_TRUE(cells[0].value == 150);
  EXPECT_EQ(cells[1].text, "abcdefgh");
  EXPECT_TRUE(cells[2].value == -2);
  EXPECT_EQ(r.read_row(cells), vk::dif_status::end_of_data);
  EXPECT_EQ(vk::dif_count_mismatch_line(3, 2), " ...ERROR..DIF FILE HAS    3 VARS, NOT    2 VARS");

  // The mark may stand in any header string, alone within its first 9
  // characters; from then on the counts are swapped.
  struct row {
    const char* table;
    const char* vectors;
    bool excel;
  } rows[] = {
      {"\"EXCEL\"", "\"\"", true},   {"\"\"", "\"EXCEL\"  trailing words", true},
      {"\"EXCEL\"x", "\"\"", false}, {"\"EXCELS\"", "\"\"", false},
      {"\"excel\"", "\"\"", false},
  };
  // The mark with its quotes takes 7 characters, so two blanks must follow before other words may
  // start at the tenth. An x directly after the closing quote spoils it, as do small letters.
  for (const auto& w : rows) {
    vk::dif_reader rd = reader_of({"TABLE", "0,1", w.table, "VECTORS", "0,3", w.vectors, "TUPLES",
                                   "0,2", "\"\"", "DATA", "0,0", "\"\"", "-1,0"});
    ASSERT_EQ(rd.read_header(h), vk::dif_status::ok) << w.table << " " << w.vectors;
    EXPECT_EQ(h.excel, w.excel) << w.table << " " << w.vectors;
    EXPECT_EQ(h.columns, w.excel ? 2 : 3) << w.table << " " << w.vectors;
    EXPECT_EQ(h.rows, w.excel ? 3 : 2) << w.table << " " << w.vectors;
  }
}

TEST(DifFile, BrokenFilesAreReported) {
  struct row {
    const char* what;
    lines in;
    bool in_header;
    vk::dif_status want;
    const char* prefix;
  } rows[] = {
      {"empty file", {}, true, vk::dif_status::no_data, " ...ERROR..NO DATA FOUND"},
      {"unknown topic",
       {"TABLE", "0,1", "\"\"", "LABEL", "0,1", "\"\""},
       true,
       vk::dif_status::bad,
       " ...ERROR..BAD DIF FILE NEAR LINE    4 LABEL"},
      {"header pair unreadable",
       {"TABLE", "zero", "\"\""},
       true,
       vk::dif_status::bad,
       " ...ERROR..BAD DIF FILE NEAR LINE    2 TABLE"},
      {"cut inside the header",
       {"TABLE", "0,1"},
       true,
       vk::dif_status::no_data,
       " ...ERROR..NO DATA FOUND"},
      {"unknown item type",
       {"DATA", "0,0", "\"\"", "-1,0", "BOT", "2,0", "x"},
       false,
       vk::dif_status::bad,
       " ...ERROR..BAD DIF FILE NEAR LINE"},
      {"row without BOT",
       {"DATA", "0,0", "\"\"", "-1,0", "0,1", "V"},
       false,
       vk::dif_status::bad,
       " ...ERROR..BAD DIF FILE NEAR LINE"},
      {"bad number",
       {"DATA", "0,0", "\"\"", "-1,0", "BOT", "0,1.2.3", "V"},
       false,
       vk::dif_status::bad,
       " ...ERROR..BAD DIF FILE NEAR LINE"},
  };
  for (const auto& r : rows) {
    vk::dif_reader rd = reader_of(r.in);
    vk::dif_header h;
    vk::dif_status st = rd.read_header(h);
    // These inputs start at DATA, so the header must read without TABLE, VECTORS or TUPLES before
    // the row itself can fail.
    if (!r.in_header) {
      ASSERT_EQ(st, vk::dif_status::ok) << r.what;
      std::vector<vk::dif_cell> cells;
      st = rd.read_row(cells);
    }
    EXPECT_EQ(st, r.want) << r.what;
    EXPECT_EQ(rd.message().rfind(r.prefix, 0), 0u) << r.what << ": " << rd.message();
  }
}

}  // namespace
