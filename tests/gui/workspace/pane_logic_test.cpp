// The logic behind the workspace pane and the debug panes: the tree of a
// workspace text, the command rules, the rename checks, the script of a
// saved analysis, the Immediate pane's submission and the stored watch list.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "frontend/base/callback_messages.hpp"
#include "frontend/base/run_controller.hpp"
#include "frontend/workspace/debug_panes.hpp"
#include "frontend/workspace/workspace.hpp"
#include "frontend/workspace/workspace_tree.hpp"
#include "frontend/workspace/workspace_xml.hpp"

namespace vk::fe::ws {
namespace {

std::string with_items() {
  std::string t = CreateWorkspaceXml(kVersionMajor, kVersionMinor);
  t = AddWorkspaceItem(t, "Data", {"title", "location", "type", "input"},
                       {"a.vkd", "a.vkd", "Data", "1"});
  t = AddWorkspaceItem(t, "Data", {"title", "location", "type", "input"},
                       {"b.xls", "/x/b.xls", "Data", "0"});
  t = AddWorkspaceItem(t, "Data", {"title", "location", "type", "input"},
                       {"conn", "", "Connection", "1"});
  t = AddWorkspaceItem(t, "Graphs", {"title", "location", "type"}, {"g", "g.gnu", "Graph"});
  t = AddWorkspaceItem(t, "Other", {"title", "location", "type"}, {"s.vka", "s.vka", "Input"});
  t = AddWorkspaceItem(t, "Other", {"title", "location", "type"}, {"p.prc", "p.prc", "Input"});
  t = AddWorkspaceItem(t, "Other", {"title", "location", "type"}, {"o.out", "o.out", "Output"});
  t = AddWorkspaceItem(
      t, "Analytics", {"title", "location", "type", "param1", "param2", "param3"},
      {"fit", "", "Analytics", "Regression", "Least Squares", "=OLSQ Y X@@=PRINT Y"});
  return t;
}

TEST(WorkspaceTree, FoldersItemsAndImagesInDocumentOrder) {
  const WorkspaceTree t = BuildWorkspaceTree(with_items(), "Workspace: 'w'");
  ASSERT_FALSE(t.invalid);
  std::vector<std::string> got;
  for (const TreeEntry& e : t.entries)
    got.push_back((e.parent < 0 ? std::string("-") : t.entries[e.parent].text) + ">" + e.text +
                  ":" + std::to_string(e.image) + (e.bold ? "b" : ""));
  // The Other folder has no node: its items hang under the root.
  const std::vector<std::string> expected = {"->Workspace: 'w':1b",
                                             "Workspace: 'w'>Analytics:2b",
                                             "Analytics>fit:19",
                                             "Workspace: 'w'>Data:2b",
                                             "Data>a.vkd:10",
                                             "Data>b.xls:14",
                                             "Data>conn:17",
                                             "Workspace: 'w'>Graphs:2b",
                                             "Graphs>g:7",
                                             "Workspace: 'w'>s.vka:5",
                                             "Workspace: 'w'>p.prc:13",
                                             "Workspace: 'w'>o.out:9"};
  EXPECT_EQ(got, expected);
  const WorkspaceTree bad = BuildWorkspaceTree("<VOSKET:Workspace/>", "Workspace: 'w'");
  EXPECT_TRUE(bad.invalid);
  ASSERT_EQ(bad.entries.size(), 1u);
  EXPECT_EQ(bad.entries[0].text, "Invalid workspace file, recreate.");
  EXPECT_EQ(bad.entries[0].image, kImageInvalid);
}

TEST(WorkspaceTree, CommandRules) {
  RunState st;
  st.EngineState = EngineState::Idle;
  const Selection root{false, "Workspace: 'w'", ""}, folder{false, "data", "Workspace: 'w'"},
      data{false, "a.vkd", "Data"}, analysis{false, "fit", "Analytics"}, none{};
  EXPECT_FALSE(ItemSelected(st, root));
  EXPECT_FALSE(ItemSelected(st, folder));  // any letter case
  EXPECT_FALSE(ItemSelected(st, none));
  EXPECT_TRUE(ItemSelected(st, data));
  EXPECT_TRUE(DataItemSelected(st, data));
  EXPECT_FALSE(DataItemSelected(st, analysis));
  EXPECT_TRUE(AnalyticsItemSelected(analysis));
  // A demonstration blocks renaming; an invalid workspace blocks everything but Run.
  st.StartupMode = 5;
  EXPECT_TRUE(ItemSelected(st, data));
  EXPECT_FALSE(Renamable(st, data));
  st.StartupMode = 3;
  EXPECT_FALSE(Usable(st));
  EXPECT_FALSE(ItemSelected(st, data));
  EXPECT_FALSE(WorkspacePresent(st, with_items()));
  EXPECT_TRUE(AnalyticsItemSelected(analysis));
  st.StartupMode = 0;
  st.EngineState = EngineState::Busy;
  EXPECT_FALSE(Renamable(st, data));
  EXPECT_TRUE(WorkspacePresent(st, with_items()));
  EXPECT_FALSE(CanEditLabel("Graphs", 0));
  EXPECT_FALSE(CanEditLabel("ANALYTICS", 0));
  EXPECT_FALSE(CanEditLabel("Workspace: 'w'", 0));
  EXPECT_FALSE(CanEditLabel("a.vkd", 4));
  EXPECT_TRUE(CanEditLabel("a.vkd", 0));
}

TEST(WorkspaceTree, RenameChecksAndOpening) {
  QTemporaryDir dir;
  Workspace w(nullptr, nullptr);
  w.WorkspacePath = QDir(dir.path()).filePath("w.vkw").toStdString();
  w.WorkspaceText = with_items();
  RenamePlan p = PlanRename(w, "s.vka", "t.VKA");
  EXPECT_FALSE(p.ask_extension);
  EXPECT_FALSE(p.duplicate);
  EXPECT_TRUE(p.file_item);
  EXPECT_EQ(p.folder, dir.path().toStdString() + "/");
  EXPECT_TRUE(PlanRename(w, "s.vka", "s.vkz").ask_extension);
  EXPECT_TRUE(PlanRename(w, "s.vka", "S.VKA").duplicate);  // its own title too
  EXPECT_TRUE(PlanRename(w, "s.vka", "A.vkd").duplicate);
  EXPECT_FALSE(PlanRename(w, "conn", "conn2").file_item);
  EXPECT_TRUE(PlanRename(w, "s.vka", "   ").blank);

  // A bare location opens from the workspace's folder; a missing file says so.
  OpenPlan o = PlanOpenItem(w, {false, "s.vka", "Workspace: 'w'"}, false);
  EXPECT_EQ(o.action, OpenPlan::Missing);
  EXPECT_EQ(o.message, "The file '" + dir.path().toStdString() + "/s.vka' could not be found.");
  QFile f(QDir(dir.path()).filePath("s.vka"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.close();
  o = PlanOpenItem(w, {false, "s.vka", "Workspace: 'w'"}, false);
  EXPECT_EQ(o.action, OpenPlan::OpenFile);
  EXPECT_EQ(o.location, dir.path().toStdString() + "/s.vka");
  EXPECT_EQ(PlanOpenItem(w, {false, "Data", "Workspace: 'w'"}, true).action, OpenPlan::Nothing);
  // A data item or an old workbook that cannot be opened for reading (here a
  // folder of that name, which even the superuser cannot read) is refused.
  const std::string access =
      "Internal Error: File Access error. (File is in use by another program or file is empty).  "
      "File name: ";
  ASSERT_TRUE(QDir(dir.path()).mkdir("a.vkd"));
  o = PlanOpenItem(w, {false, "a.vkd", "Data"}, false);
  EXPECT_EQ(o.action, OpenPlan::Unreadable);
  EXPECT_EQ(o.message, access + dir.path().toStdString() + "/a.vkd");
  o = PlanOpenItem(w, {false, "b.xls", "Data"}, false);
  EXPECT_EQ(o.action, OpenPlan::Unreadable);  // for an old workbook, a missing one too
  EXPECT_EQ(o.message, access + "/x/b.xls");
  EXPECT_EQ(PlanOpenItem(w, {false, "conn", "Data"}, false).action, OpenPlan::Connection);
  EXPECT_EQ(PlanOpenItem(w, {false, "fit", "Analytics"}, false).action, OpenPlan::Analytics);
}

TEST(WorkspaceTree, AnalysisScript) {
  Workspace w(nullptr, nullptr);
  w.WorkspaceText = with_items();
  const AnalyticsItem a = GetAnalyticsItem(w, "fit");
  EXPECT_EQ(a.param1, "Regression");
  EXPECT_EQ(a.param2, "Least Squares");
  EXPECT_EQ(a.script, "* fit\r\n=OLSQ Y X@@=PRINT Y");
  // Three lines: the comment and the two commands without their "=".
  EXPECT_EQ(AnalyticsScriptText(a.script), "* fit\r\nOLSQ Y X\r\nPRINT Y\r\n");
  EXPECT_EQ(FilesToAdd({"/a/x.vkd", "/a/w.VKW", ""}), std::vector<std::string>{"/a/x.vkd"});
}

class NullSink : public HostSink {
 public:
  bool appendOutput(PendingAction, OutputMode, const std::string&, int, bool) override {
    return true;
  }
  void addMessageRow(int, const std::string&, const std::string&) override {}
  bool messagesContain(const std::string&) const override { return false; }
  void restartEngine() override {}
};

TEST(ImmediatePane, SubmissionAndAnswer) {
  RunState st;
  NullSink sink;
  CVOSKMessages messages(st, sink);
  RunController run(st, messages);
  st.EngineState = EngineState::Idle;
  EXPECT_FALSE(ImmediateRefused(st));
  // The line goes as typed, with two blanks; the answer goes to the pane
  // that sent it.
  std::vector<std::string> lines;
  auto pane = [&lines](const std::string& line) { lines.push_back(line); };
  EXPECT_TRUE(SubmitImmediateLine(run, "print x", pane));
  EXPECT_EQ(st.LineBuffer, "print x  ");
  EXPECT_EQ(st.RunMode, RunMode::Immediate);
  EXPECT_EQ(st.PendingAction, PendingAction::Immediate);
  EXPECT_EQ(st.EngineState, EngineState::Busy);
  EXPECT_TRUE(ImmediateRefused(st));
  // The answer goes to the pane; the command's end makes the engine idle.
  messages.PutLine(" X = 4.0");
  messages.PutLine("TYPE COMMAND");
  EXPECT_EQ(lines, std::vector<std::string>{" X = 4.0\r\n"});
  EXPECT_EQ(st.EngineState, EngineState::Idle);
  EXPECT_EQ(st.RunMode, RunMode::None);
  // Lines after the end go nowhere.
  messages.PutLine(" late");
  EXPECT_EQ(lines.size(), 1u);
  st.LineBuffer.clear();
  // A blank line is no command: the engine would answer it with nothing, not
  // even its prompt, so nothing is sent and the engine stays idle.
  for (const char* blank : {"", "   ", "\t"}) {
    EXPECT_FALSE(SubmitImmediateLine(run, blank, pane)) << '"' << blank << '"';
    EXPECT_EQ(st.LineBuffer, "");
    EXPECT_EQ(st.EngineState, EngineState::Idle);
    EXPECT_FALSE(ImmediateRefused(st));
  }
  EXPECT_TRUE(SubmitImmediateLine(run, std::string(200, 'A'), pane));
  EXPECT_EQ(st.LineBuffer, std::string(127, 'A') + "  ");
  // Held at a breakpoint: refused.
  st.EngineState = EngineState::Idle;
  st.PendingAction = PendingAction::HeldAtBreakpoint;
  EXPECT_TRUE(ImmediateRefused(st));
}

TEST(WatchList, StoredNames) {
  EXPECT_EQ(ParseWatchVars(""), std::vector<std::string>{});
  EXPECT_EQ(
      ParseWatchVars("<WATCHVAR> X </WATCHVAR><WATCHVAR>   </WATCHVAR><WATCHVAR>Y</WATCHVAR>"),
      (std::vector<std::string>{"X", "Y"}));
  // An entry without its end tag ends the list.
  EXPECT_EQ(ParseWatchVars("<WATCHVAR>A</WATCHVAR><WATCHVAR>B"), std::vector<std::string>{"A"});
  EXPECT_EQ(FormatWatchVars({"A", " ", " B "}), "<WATCHVAR>A</WATCHVAR><WATCHVAR>B</WATCHVAR>");
  EXPECT_EQ(FormatWatchVars({""}), "");
  EXPECT_TRUE(WatchNameTaken({"abc", "Y", ""}, "ABC", 2));
  EXPECT_FALSE(WatchNameTaken({"abc", "Y", ""}, "abc", 0));  // its own row
  EXPECT_FALSE(WatchNameTaken({"abc", ""}, " ", 1));
}

}  // namespace
}  // namespace vk::fe::ws
