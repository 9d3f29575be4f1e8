// The Messages list's rows: every row kept across the store's blocks, shown
// to a view only when published, and found by its message alone.
#include "frontend/workspace/messages_model.hpp"

#include <gtest/gtest.h>

#include <string>

using vk::fe::MessagesModel;

namespace {

std::string warning(int i) {
  return " ...WARNING..OBSERVATION " + std::to_string(i) +
         " USED MISSING DATA CODE= -99999 TRY SKIPMISS OPTION";
}

}  // namespace

TEST(MessagesModel, KeepsEveryRowAcrossBlocksAndShowsThemWhenPublished) {
  MessagesModel m;
  int published = 0;
  QObject::connect(&m, &MessagesModel::rowsPublished, [&] { ++published; });
  m.addRow(-1, "", "------------------- run.vka - Executing-------------------");
  // About 2.5 MB of text: the rows fill several blocks of the store.
  for (int i = 1; i <= 30000; ++i) m.addRow(1, std::to_string(i % 7), warning(i));
  const std::string long_message(3 << 20, 'x');  // longer than a block
  m.addRow(2, "9", " ...ERROR.." + long_message);
  m.addRow(3, " ", " ...NOTE..STOPPED");
  ASSERT_EQ(m.rows(), 30003);
  EXPECT_EQ(m.rowCount(), 0);  // nothing published yet
  m.publish();
  EXPECT_EQ(published, 1);
  ASSERT_EQ(m.rowCount(), 30003);
  EXPECT_EQ(m.columnCount(), 3);

  EXPECT_EQ(m.text(0, MessagesModel::MessageColumn).toStdString(),
            "------------------- run.vka - Executing-------------------");
  EXPECT_EQ(m.text(0, MessagesModel::LineColumn), QString());
  for (int i : {1, 12345, 30000}) {
    EXPECT_EQ(m.text(i, MessagesModel::MessageColumn).toStdString(), warning(i)) << i;
    EXPECT_EQ(m.text(i, MessagesModel::LineColumn).toStdString(), std::to_string(i % 7)) << i;
    EXPECT_EQ(m.rowClass(i), 1);
    EXPECT_EQ(m.data(m.index(i, MessagesModel::MessageColumn), Qt::DisplayRole).toString(),
              m.text(i, MessagesModel::MessageColumn));
  }
  EXPECT_EQ(m.text(30001, MessagesModel::MessageColumn).size(), 3 * (1 << 20) + 11);
  EXPECT_EQ(m.rowClass(30001), 2);
  EXPECT_EQ(m.text(30002, MessagesModel::MessageColumn), QString(" ...NOTE..STOPPED"));
  EXPECT_EQ(m.text(30002, MessagesModel::IconColumn), QString(" "));
  // Published again only when there is something new.
  m.publish();
  EXPECT_EQ(published, 1);

  m.clear();
  EXPECT_EQ(m.rows(), 0);
  EXPECT_EQ(m.rowCount(), 0);
  EXPECT_FALSE(m.contains("WARNING"));
}

TEST(MessagesModel, FindsTextWithinOneRowsMessageOnly) {
  MessagesModel m;
  m.addRow(1, "L12", "ABC first");
  m.addRow(2, "3", "second DEF");
  for (int i = 0; i < 20000; ++i) m.addRow(1, "4", warning(i));  // more blocks
  m.addRow(-1, "", " Completed - (0) error(s), (20000) warning(s)");
  const struct {
    const char* text;
    bool found;
  } cases[] = {
      {"ABC first", true},     {"second", true},
      {"Completed - (", true}, {"OBSERVATION 19999 USED", true},
      {"L12", false},          // only in a line column
      {"12ABC", false},        // a line number and the message after it
      {"firstsecond", false},  // the end of one row and the start of the next
      {"first3second", false}, {"OPTION4 ...", false},  // two warnings side by side
      {"NOT THERE", false},
  };
  for (const auto& c : cases) EXPECT_EQ(m.contains(c.text), c.found) << c.text;
}
