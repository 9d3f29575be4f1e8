// The workspace document: opening, saving and its safe forms, adding,
// renaming, removing and toggling items, old projects, export and the
// locations of files beside the workspace file.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "frontend/base/callback_messages.hpp"
#include "frontend/base/run_controller.hpp"
#include "frontend/base/settings.hpp"
#include "frontend/workspace/workspace.hpp"
#include "frontend/workspace/workspace_file.hpp"
#include "frontend/workspace/workspace_xml.hpp"

namespace vk::fe::ws {
namespace {

// One call the document made on its view, flattened so that a test can compare it: what names the
// kind of call, a carries the question, root text or title, and n the image number, 0 where the
// call has none. RecordingView appends these in call order, so tests read them by front(), back()
// or index, and clear the list after their set-up to see just the calls that follow.
struct Event {
  std::string what, a;
  int n;
};

// Stands for the pane and the message boxes; saves as the pane's Save
// Workspace command does, naming an untitled workspace save_as.
class RecordingView : public WorkspaceView {
 public:
  // Set in Document::SetUp, because the view is built before the document that takes it;
  // saveWorkspaceCommand uses the pointer without a check.
  Workspace* doc = nullptr;
  // While this is empty, the save command of an untitled workspace returns false and writes
  // nothing, as when the user gives no name.
  std::string save_as;
  bool answer_yes = true;
  ReuseAnswer reuse;
  std::vector<Event> events;
  std::vector<std::string> messages;
  // Counts save commands rather than files written: it goes up before the path is looked at, so a
  // refused save counts too, while a test's own call to doc.SaveWorkspace does not pass through
  // here.
  int saves = 0;

  void messageBox(int icon, const std::string& text) override {
    // Icon and text are joined, so an expectation such as "1:This item already exists..." checks
    // both at once.
    messages.push_back(std::to_string(icon) + ":" + text);
  }
  bool askYesNo(const std::string& q) override {
    events.push_back({"ask", q, 0});
    return answer_yes;
  }
  ReuseAnswer askReuseDataset(const std::string& text) override {
    events.push_back({"reuse", text, 0});
    return reuse;
  }
  bool saveWorkspaceCommand() override {
    ++saves;
    // A workspace that has a path keeps it, so save_as matters just for the first save.
    // SaveWorkspace reports success as 1, which becomes true here.
    const std::string path = doc->WorkspacePath.empty() ? save_as : doc->WorkspacePath;
    return !path.empty() && doc->SaveWorkspace(path) == 1;
  }
  void treeReloaded(const std::string& root) override { events.push_back({"tree", root, 0}); }
  void itemAdded(const std::string& parent, const std::string& title, int image) override {
    // An empty parent leaves a leading slash, so an item shown outside the folders is recorded as
    // "/p.prc".
    events.push_back({"add", parent + "/" + title, image});
  }
  void itemImageChanged(const std::string& title, int image) override {
    events.push_back({"image", title, image});
  }
};

// The run state's windows: none.
struct NoWindows : HostSink {
  bool appendOutput(PendingAction, OutputMode, const std::string&, int, bool) override {
    return true;
  }
  void addMessageRow(int, const std::string&, const std::string&) override {}
  bool messagesContain(const std::string&) const override { return false; }
  void restartEngine() override {}
};

// Runs a real document on a real profile and run state; just the view and the windows are
// replaced. C++ builds members in the order written and destroys them in reverse, so state and
// windows must stay above messages, messages above run, and all of these with the view above doc,
// which is given pointers to them.
class Document : public ::testing::Test {
 protected:
  // Each test has its own folder, removed with the fixture, so the same file names can be used
  // from test to test.
  QTemporaryDir dir;
  Profile profile;
  RunState state;
  NoWindows windows;
  CVOSKMessages messages{state, windows};
  RunController run{state, messages};
  RecordingView view;
  Workspace doc{&profile, &run, &view};

  void SetUp() override {
    // Settings kept by an earlier test, such as NotAskSaveWorkspaceChanges or
    // ReuseLastConnectionDataset, must not decide how this one saves or asks.
    profile.removeAll();
    view.doc = &doc;
  }
  std::string path(const std::string& name) const {
    return QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
  }
  std::string write(const std::string& name, const std::string& bytes) const {
    const std::string p = path(name);
    // Names may hold folders, as "sub/a.vkd" does, and QFile::open does not create them.
    QDir().mkpath(QFileInfo(QString::fromStdString(p)).absolutePath());
    QFile f(QString::fromStdString(p));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    // The file is opened without the Text flag, so line ends reach the disk as given. It is closed
    // when f goes out of scope, before the caller can use the returned path, which allows
    // write(...) to stand directly as an argument of AddItem.
    f.write(bytes.data(), qint64(bytes.size()));
    return p;
  }
  static std::string read(const std::string& p) {
    QFile f(QString::fromStdString(p));
    // The marker keeps a file that cannot be opened apart from one that is empty.
    return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string("<missing>");
  }
  std::string stored(const std::string& p) const {
    // Goes through the loader with the key taken from the profile, so expectations see what is on
    // disk and not the text in memory.
    return LoadWorkspaceFile(p, WorkspaceKey(profile));
  }
  // A titled workspace in dir: w.vkw.
  void titled() {
    view.save_as = path("w.vkw");
    doc.NewWorkspace(path("w.vkw"), "w.vkw");
    // Checked here because later expectations depend on this folder: locations are stored as bare
    // names relative to it, and the stored text is read back from this path.
    ASSERT_EQ(doc.WorkspacePath, path("w.vkw"));
  }
};

TEST_F(Document, AFileTheEngineWritesNeverStopsTheRunToAskForAName) {
  // Untitled: the file joins the Data folder, nothing asks, the workspace
  // stays modified until the user saves it.
  doc.NewWorkspace("", "");
  // A name is on offer, so an unwanted save would succeed and show up both in the count and in
  // WorkspacePath.
  view.save_as = path("asked.vkw");
  doc.AddWrittenFile(write("means.txt", "1 2\n"), "Means.txt");
  EXPECT_EQ(view.saves, 0);
  EXPECT_TRUE(doc.isModified());
  EXPECT_TRUE(doc.WorkspacePath.empty());
  EXPECT_NE(doc.WorkspaceText.find("Means.txt"), std::string::npos);
  // Titled: it is saved at once, as any other change.
  titled();
  // The count is compared with its value at this point, so it does not matter whether titled()
  // caused a save of its own.
  const int saves = view.saves;
  doc.AddWrittenFile(write("coef.txt", "3\n"), "Coef.txt");
  EXPECT_EQ(view.saves, saves + 1);
  EXPECT_FALSE(doc.isModified());
  EXPECT_NE(stored(path("w.vkw")).find("Coef.txt"), std::string::npos);
}

TEST_F(Document, AnAnalysisRunFromItsSheetNeverStopsToAskForAName) {
  // Run... keeps the analysis in an untitled workspace without asking;
  // Save... asks, as any other first change.
  doc.NewWorkspace("", "");
  view.save_as = path("asked.vkw");
  // The last argument is true for a run and false for a plain save; the command is kept in the
  // workspace text in both cases.
  doc.AddWizardItem("OLSQ Y C X", "Regression|?|Ordinary Least Squares", true);
  EXPECT_EQ(view.saves, 0);
  EXPECT_TRUE(doc.isModified());
  EXPECT_TRUE(doc.WorkspacePath.empty());
  EXPECT_NE(doc.WorkspaceText.find("OLSQ Y C X"), std::string::npos);
  // The workspace is already modified by the run above, yet this call still leads to a save: the
  // choice rests on the call's own flag and not on isModified.
  doc.AddWizardItem("OLSQ Y C Z", "Regression|?|Ordinary Least Squares", false);
  EXPECT_EQ(view.saves, 1);
}

TEST_F(Document, NewUntitledWorkspaceAsksForANameAtItsFirstChange) {
  doc.NewWorkspace("", "");
  EXPECT_EQ(doc.rootText(), "Workspace: 'Untitled'");
  // The text is compared whole, so a new workspace holds nothing beyond what CreateWorkspaceXml
  // yields, and it still counts as unmodified.
  EXPECT_EQ(doc.WorkspaceText, CreateWorkspaceXml(11, 5));
  EXPECT_FALSE(doc.isModified());
  EXPECT_EQ(view.saves, 0);
  view.save_as = path("first.vkw");
  doc.AddItem(write("a.vka", "PRINT X\n"), "a.vka", "Input", 0, 0);
  EXPECT_EQ(view.saves, 1);
  EXPECT_EQ(doc.WorkspacePath, path("first.vkw"));
  EXPECT_EQ(doc.rootText(), "Workspace: 'first.vkw'");
  EXPECT_FALSE(doc.isModified());
  EXPECT_EQ(stored(path("first.vkw")), doc.WorkspaceText);
  // The item came in with a full path while the workspace had none. The save that followed gave
  // the workspace the same folder, so the location shrank to "a.vka". Items of type Input are
  // filed under Other.
  EXPECT_EQ(GetItemAttribute(doc.WorkspaceText, "Other", "a.vka", "location"), "a.vka");
  // The first save also makes this the workspace to autoload and puts it at the head of the recent
  // files.
  EXPECT_EQ(profile.getString("Options\\Environment", "AutoloadPath").toStdString(),
            path("first.vkw"));
  EXPECT_EQ(RecentFiles(profile).value(0).toStdString(), path("first.vkw"));
}

TEST_F(Document, WithSavingOffChangesWaitForTheUser) {
  titled();
  // With this setting at 1 a change stays in memory and leaves the document modified; an explicit
  // SaveWorkspace still writes it.
  profile.setInt("Options\\Environment", "NotAskSaveWorkspaceChanges", 1);
  const std::string before = read(path("w.vkw"));
  doc.AddItem(write("b.vka", "X\n"), "b.vka", "Input", 0, 0);
  EXPECT_TRUE(doc.isModified());
  EXPECT_EQ(read(path("w.vkw")), before);
  EXPECT_EQ(doc.SaveWorkspace(doc.WorkspacePath), 1);
  EXPECT_TRUE(HasItemTitle(stored(path("w.vkw")), "b.vka"));
}

TEST_F(Document, ItemsAreFiledByTypeAndRefusedWhenTheyClash) {
  titled();
  view.events.clear();
  const std::string data = write("a.vkd", "A\n1\n");
  // The last two numbers are the quiet flag and the AutoREAD flag. Quiet settles a clash without a
  // message; AutoREAD is stored as input="1" and shows the item with its "on" image.
  doc.AddItem(data, "a.vkd", "Data", 0, 1);
  doc.AddItem(write("g.gnu", "plot x\n"), "g.gnu", "Graphs", 0, 0);
  doc.AddItem(write("p.prc", ""), "p.prc", "Procedure", 0, 0);
  doc.AddItem("", "", "Analytics", 1, 0, "Regression", "OLS", "OLSQ Y C X");
  doc.AddItem(path("w2.vkw"), "w2.vkw", "Data", 0, 0);        // workspaces are never items
  doc.AddItem(write("u.zip", ""), "u.zip", "Unknown", 0, 0);  // nor unknown types
  // Six calls leave four events, since the workspace file and the unknown type are dropped without
  // a message. This is an ASSERT because the lines below index up to 3.
  ASSERT_EQ(view.events.size(), 4u);
  EXPECT_EQ(view.events[0].a, "Data/a.vkd");
  EXPECT_EQ(view.events[0].n, kImageDataOn);
  EXPECT_EQ(view.events[1].a, "Graphs/g.gnu");
  EXPECT_EQ(view.events[2].a, "/p.prc");
  EXPECT_EQ(view.events[2].n, kImageProcedure);
  // The title was given as empty, so the item is shown under its first parameter, "Regression".
  EXPECT_EQ(view.events[3].a, "Analytics/Regression");
  const std::string t = doc.WorkspaceText;
  EXPECT_EQ(GetFolderItemAttributes(t, "Data", "input"), (Strings{"1"}));
  // Parameters that were not given read back as empty strings, so the result still has one entry
  // for each item.
  EXPECT_EQ(GetFolderItemAttributes(t, "Data", "param1"), (Strings{""}));
  EXPECT_EQ(GetFolderItemAttributes(t, "Analytics", "param3"), (Strings{"OLSQ Y C X"}));
  EXPECT_EQ(GetFolderItemAttributes(t, "Graphs", "param1"), (Strings{""}));
  EXPECT_EQ(GetItemAttribute(t, "Graphs", "g.gnu", "type"), "Graphs");
  EXPECT_EQ(stored(path("w.vkw")), t);
  EXPECT_TRUE(view.messages.empty());
  // A stored file name stands for that name in any folder.
  EXPECT_EQ(doc.ContainsLocation(data), 1);
  // The stored location is the bare name "a.vkd", so file names are compared without regard to
  // case, and the folder of the path asked about does not count.
  EXPECT_EQ(doc.ContainsLocation("/elsewhere/A.VKD"), 1);
  EXPECT_EQ(doc.ContainsLocation(""), 0);
  doc.AddItem("/elsewhere/a.vkd", "other.vkd", "Data", 0, 0);
  // Location is decisive before the title: the free title "other.vkd" does not help the call
  // above, and this quiet call is dropped instead of being given a new title. The call above is
  // not quiet, hence one message for two refusals.
  doc.AddItem(write("sub/a.vkd", ""), "A.VKD", "Data", 1, 1);  // same name, another folder
  EXPECT_EQ(view.messages,
            (std::vector<std::string>{"1:This item already exists in the Workspace."}));
  EXPECT_EQ(GetFolderItemAttributes(doc.WorkspaceText, "Data", "title"), (Strings{"a.vkd"}));
  view.messages.clear();
  // "b.vkd" is a new location, so here just the title clashes, with case ignored, and the other
  // message appears.
  doc.AddItem(write("sub/b.vkd", ""), "A.VKD", "Data", 0, 1);
  EXPECT_EQ(view.messages,
            (std::vector<std::string>{
                "1:An item with this name already exists in the Workspace.  Please save with a "
                "different file name and add to the Workspace again."}));
  // Quietly: a free name, and no AutoREAD.
  doc.AddItem(write("sub/c.vkd", ""), "a.vkd", "Data", 1, 1);
  EXPECT_EQ(GetItemAttribute(doc.WorkspaceText, "Data", "a_1.vkd", "input"), "0");
  // The file lies in sub and not beside w.vkw, so its full path is stored. "a.vkd" is stored by
  // name, and GetItemPath joins it to the workspace folder again.
  EXPECT_EQ(GetItemAttribute(doc.WorkspaceText, "Data", "a_1.vkd", "location"), path("sub/c.vkd"));
  EXPECT_EQ(doc.GetItemPath("a.vkd"), data);
  EXPECT_EQ(doc.GetItemType("A_1.VKD"), "Data");
  EXPECT_EQ(doc.GetItemType("none"), "");
}

TEST_F(Document, UniqueTitles) {
  titled();
  EXPECT_EQ(doc.MakeUniqueTitle("free"), "free");
  std::string items;
  // Writes the titles t, t_1 and so on to t_99998 straight into the text, since adding 99999 items
  // through AddItem would save the workspace each time. With all of them taken, MakeUniqueTitle
  // gives up and returns an empty string, which callers must expect.
  for (int n = 0; n <= 99998; ++n) {
    items += "<VOSKET:Item title=\"t";
    if (n > 0) items.append("_").append(std::to_string(n));
    items += "\"/>";
  }
  doc.WorkspaceText = "<VOSKET:Workspace><VOSKET:Folder title=\"Other\">" + items +
                      "</VOSKET:Folder></VOSKET:Workspace>";
  EXPECT_EQ(doc.MakeUniqueTitle("T"), "");
  doc.WorkspaceText = RemoveWorkspaceItem(doc.WorkspaceText, "Other", "t_500");
  // A single gap in the middle is found. The stored titles are in lower case and the answer is
  // "T_500", so matching ignores case while the result keeps the caller's spelling.
  EXPECT_EQ(doc.MakeUniqueTitle("T"), "T_500");
  // An empty title is never found, and neither is a real one once the document has no text; both
  // answer 0 rather than fail.
  EXPECT_EQ(doc.ContainsTitle(""), 0);
  doc.WorkspaceText.clear();
  EXPECT_EQ(doc.ContainsTitle("t"), 0);
}

TEST_F(Document, RemoveToggleAndUpdate) {
  titled();
  doc.AddItem(write("s.vka", ""), "s.vka", "Input", 0, 0);
  doc.AddItem(write("d.vkd", ""), "d.vkd", "Data", 0, 0);
  doc.AddItem(write("x.xls", ""), "x.xls", "Data", 0, 0);
  doc.AddItem("", "Sales", "Connection", 0, 0, "conn", "Sales DB", "SELECT 1");
  doc.AddItem("", "Saved", "Analytics", 1, 0, "Regression", "OLS", "OLSQ Y C X");
  view.events.clear();
  // The second argument is the parent as the tree shows it, which for a command file is the root
  // text and not "Other". Such a file has no AutoREAD, so the answer is -1 and no image change is
  // sent; for the other items the answer is the new state, 1 or 0.
  EXPECT_EQ(doc.ToggleAutoRead("s.vka", "Workspace: 'w.vkw'"), -1);
  EXPECT_EQ(doc.ToggleAutoRead("d.vkd", "Data"), 1);
  EXPECT_EQ(doc.ToggleAutoRead("d.vkd", "Data"), 0);
  EXPECT_EQ(doc.ToggleAutoRead("x.xls", "Data"), 1);
  // A connection sits in the Data folder beside real data files but has its own pair of images.
  EXPECT_EQ(doc.ToggleAutoRead("Sales", "Data"), 1);
  EXPECT_EQ(doc.ToggleAutoRead("Sales", "Data"), 0);
  std::vector<int> images;
  for (const Event& e : view.events) images.push_back(e.n);
  // Six toggles give five images, because the refused one sends none: d.vkd on and off, x.xls on,
  // Sales on and off.
  EXPECT_EQ(images, (std::vector<int>{kImageDataOn, kImageData, kImageSheetOn, kImageConnectionOn,
                                      kImageConnection}));
  EXPECT_EQ(GetItemAttribute(stored(path("w.vkw")), "Data", "x.xls", "input"), "1");
  EXPECT_EQ(doc.RemoveItem("s.vka", "Workspace: 'w.vkw'"), 1);
  EXPECT_FALSE(HasItemTitle(doc.WorkspaceText, "s.vka"));
  // Removing a title that is not there also answers 1, so the result does not tell whether an item
  // was removed.
  EXPECT_EQ(doc.RemoveItem("nothing", "Data"), 1);
  // The item is found by its title, "Saved", and its parameters are rewritten in place; the title
  // itself does not change.
  doc.UpdateItem("", "Saved", "Analytics", "Regression", "OLS 2", "OLSQ Y C X Z");
  EXPECT_EQ(GetItemAttribute(doc.WorkspaceText, "Analytics", "Saved", "param3"), "OLSQ Y C X Z");
  EXPECT_FALSE(HasItemTitle(stored(path("w.vkw")), "s.vka"));
}

TEST_F(Document, AWizardKeepsItsCommandAsAnAnalyticsItem) {
  titled();
  // group |?| title adds an item; a third field rewrites that item, adding none.
  doc.AddWizardItem("OLSQ Y C X", "Regression|?|Ordinary Least Squares");
  doc.AddWizardItem("OLSQ Y C Z", "Regression|?|Ordinary Least Squares");
  // This is cut into "Probit", "Probit Regression" and "Ordinary Least Squares", with the stray ?
  // and | around them stripped and the final x left out of the stored parameters. The third field
  // names the stored item to rewrite, so the first OLSQ item becomes a PROBIT one under its old
  // title.
  doc.AddWizardItem("PROBIT D C X", "?|Probit|?||Probit Regression|??|Ordinary Least Squares|?|x");
  doc.AddWizardItem("STATS X", "||Statistics|?|");
  const Strings titles = GetFolderItemAttributes(doc.WorkspaceText, "Analytics", "title");
  // Four calls leave three items, because the third rewrote the first.
  ASSERT_EQ(titles.size(), 3u);
  EXPECT_EQ(titles[0], "Ordinary Least Squares");
  EXPECT_NE(titles[1], titles[0]);
  EXPECT_NE(titles[1].find("Ordinary Least Squares"), std::string::npos);
  EXPECT_EQ(titles[2], "Statistics");  // no title: the group names it
  const struct {
    std::string title, param1, param2, param3;
  } expected[] = {
      {"Ordinary Least Squares", "Probit", "Probit Regression", "PROBIT D C X"},
      {titles[1], "Regression", "Ordinary Least Squares", "OLSQ Y C Z"},
      {"Statistics", "Statistics", "", "STATS X"},
  };
  for (const auto& e : expected) {
    SCOPED_TRACE(e.title);
    EXPECT_EQ(GetItemAttribute(doc.WorkspaceText, "Analytics", e.title, "param1"), e.param1);
    EXPECT_EQ(GetItemAttribute(doc.WorkspaceText, "Analytics", e.title, "param2"), e.param2);
    EXPECT_EQ(GetItemAttribute(doc.WorkspaceText, "Analytics", e.title, "param3"), e.param3);
  }
}

TEST_F(Document, EveryStoredAnalysisGetsATitleOfItsOwn) {
  titled();
  for (int i = 0; i < 4; ++i) doc.AddWizardItem("OLSQ Y C X", "Regression|?|Linear Regression");
  EXPECT_EQ(GetFolderItemAttributes(doc.WorkspaceText, "Analytics", "title"),
            (Strings{"Linear Regression", "Linear Regression_1", "Linear Regression_2",
                     "Linear Regression_3"}));
}

TEST_F(Document, RenameMovesTheFileAndNeverOverwritesAnother) {
  titled();
  // Old and new folder are the same in this test, so just the name changes; both are passed with a
  // trailing slash.
  const std::string folder = QDir(dir.path()).path().toStdString() + "/";
  doc.AddItem(write("a.vka", "PRINT A\n"), "a.vka", "Input", 0, 0);
  doc.AddItem(write("b.vka", "PRINT B\n"), "b.vka", "Input", 0, 0);
  write("c.vka", "PRINT C\n");  // not an item
  EXPECT_EQ(doc.RenameItem("z.vka", "y.vka", folder, folder), 0);
  // "c.vka" exists on disk but not in the workspace, so comparing titles cannot protect it; the
  // move itself has to fail, or its text would be lost.
  EXPECT_EQ(doc.RenameItem("a.vka", "c.vka", folder, folder), 0);
  EXPECT_EQ(read(path("c.vka")), "PRINT C\n");
  EXPECT_EQ(view.messages,
            (std::vector<std::string>{
                "0:Unable to rename file because the file could not be found.  Please check the "
                "file exists.",
                "0:Unable to rename file because the file could not be accessed.  Please check "
                "the file exists and is not locked by another application."}));
  // Another item bears the name: nothing changes.
  EXPECT_EQ(doc.RenameItem("a.vka", "B.vka", folder, folder), 1);
  // The call above answers 1 although nothing was renamed, since "B.vka" clashes with "b.vka" when
  // case is ignored. The result alone is no proof of a move, so the file and the title are
  // checked.
  EXPECT_EQ(read(path("a.vka")), "PRINT A\n");
  EXPECT_TRUE(HasItemTitle(doc.WorkspaceText, "a.vka"));
  EXPECT_EQ(doc.RenameItem("a.vka", "d.vka", folder, folder), 1);
  EXPECT_EQ(read(path("d.vka")), "PRINT A\n");
  EXPECT_EQ(read(path("a.vka")), "<missing>");
  EXPECT_EQ(GetItemAttribute(stored(path("w.vkw")), "Other", "d.vka", "location"), "d.vka");
  // The item's own title matches the new one when case is ignored, so the clash check has to leave
  // the item itself out, or a change of case could never be made.
  EXPECT_EQ(doc.RenameItem("d.vka", "D.vka", folder, folder), 1);
  EXPECT_EQ(read(path("D.vka")), "PRINT A\n");
  EXPECT_EQ(GetItemAttribute(doc.WorkspaceText, "Other", "D.vka", "title"), "D.vka");
}

TEST_F(Document, AFileThatCannotBeReadLeavesTheOpenWorkspaceAsItWas) {
  titled();
  doc.AddItem(write("a.vka", ""), "a.vka", "Input", 0, 0);
  const std::string text = doc.WorkspaceText;
  const std::string bytes = read(path("w.vkw"));
  std::string damaged = bytes;
  // One byte short of a whole number of four-byte words, which is enough for the loader to refuse
  // the file.
  damaged.pop_back();
  write("bad.vkw", damaged);
  EXPECT_EQ(doc.OpenWorkspace(path("bad.vkw"), "Workspace: 'bad.vkw'"), 0);
  EXPECT_EQ(view.messages.back(),
            "2:This workspace file cannot be read.  Please check the file is accessible and was "
            "created by VOSKET.");
  EXPECT_EQ(doc.WorkspacePath, path("w.vkw"));
  EXPECT_EQ(doc.WorkspaceText, text);
  // A later change saves the open workspace, never an empty text.
  doc.AddItem(write("b.vka", ""), "b.vka", "Input", 0, 0);
  EXPECT_TRUE(HasItemTitle(stored(path("w.vkw")), "a.vka"));
  // Had the path been switched before the load succeeded, the save caused by adding b.vka would
  // have landed on this file.
  EXPECT_EQ(read(path("bad.vkw")), damaged);
  // With no workspace text at all a save writes nothing.
  doc.WorkspaceText.clear();
  EXPECT_EQ(doc.SaveWorkspace(path("w.vkw")), 0);
  EXPECT_TRUE(HasItemTitle(stored(path("w.vkw")), "b.vka"));
}

TEST_F(Document, OpeningAddsAMissingAnalyticsFolderAndSetsTheRunState) {
  write("plain.vkw",
        "<VOSKET:Workspace><VOSKET:Folder title='Data'/><VOSKET:Folder title='Other'/>"
        "</VOSKET:Workspace>");
  // StartupMode and OutputMode start away from the values expected below, so the 0 and Text seen
  // afterwards can come just from opening the workspace.
  state.StartupMode = 3;
  state.OutputMode = OutputMode::Hidden;
  state.DefaultOutputMode = 1;
  EXPECT_EQ(doc.OpenWorkspace(path("plain.vkw"), "Workspace: 'plain.vkw'"), 1);
  // The missing folder goes in front of those already there. The document still counts as
  // unmodified, although its text now differs from the file.
  EXPECT_EQ(GetFolderTitles(doc.WorkspaceText), (Strings{"Analytics", "Data", "Other"}));
  EXPECT_EQ(view.events.back().what, "tree");
  EXPECT_EQ(doc.rootText(), "Workspace: 'plain.vkw'");
  EXPECT_EQ(state.StartupMode, 0);
  EXPECT_EQ(state.OutputMode, OutputMode::Text);
  EXPECT_FALSE(doc.isModified());
  write("Demo/DEMO.vkw", CreateWorkspaceXml(11, 5));
  EXPECT_EQ(doc.OpenWorkspace(path("Demo/DEMO.vkw"), "Workspace: 'Demo.vkw'"), 1);
  EXPECT_EQ(state.StartupMode, 5);
}

TEST_F(Document, SavingElsewhereKeepsFilesBesideTheOldWorkspace) {
  titled();
  const std::string data = write("a.vkd", "A\n1\n");
  doc.AddItem(data, "a.vkd", "Data", 0, 1);
  ASSERT_EQ(GetItemAttribute(doc.WorkspaceText, "Data", "a.vkd", "location"), "a.vkd");
  QDir(dir.path()).mkpath("moved");
  // A bare "a.vkd" would from now on mean moved/a.vkd, which does not exist, so the save turns the
  // location into the full path of the old file.
  ASSERT_EQ(doc.SaveWorkspace(path("moved/w.vkw")), 1);
  EXPECT_EQ(GetItemAttribute(doc.WorkspaceText, "Data", "a.vkd", "location"), data);
  EXPECT_EQ(doc.GetItemPath("a.vkd"), data);
  // For an item with AutoREAD the lines first delete the variables named in the file's header,
  // here A, and then read the file by its full path.
  EXPECT_EQ(doc.AutoReadData().lines, "=?DELETE &\r\n  A\r\n" + BuildReadCommand(data, true));
  // A save elsewhere that fails leaves the workspace bound to its file.
  EXPECT_EQ(doc.SaveWorkspace(path("no/such/folder/w.vkw")), 0);
  // A path switched before the write succeeded would aim later saves at a folder that is not
  // there.
  EXPECT_EQ(doc.WorkspacePath, path("moved/w.vkw"));
  // Back in the first folder the file is stored by name again.
  ASSERT_EQ(doc.SaveWorkspace(path("w2.vkw")), 1);
  EXPECT_EQ(GetItemAttribute(doc.WorkspaceText, "Data", "a.vkd", "location"), "a.vkd");
}

TEST_F(Document, ExportCopiesTheFilesAndRebasesTheLocations) {
  EXPECT_EQ(doc.ExportWorkspace(path("out/Export.vkw")), 0);
  EXPECT_EQ(view.messages.back(),
            "1:Please save the Workspace before attempting to export it to a new location.");
  titled();
  // The data file is not an item; it is named just inside the graph script and has to travel with
  // it.
  write("g.dat", "1 2\n");
  doc.AddItem(write("d.vkd", "A\n1\n"), "d.vkd", "Data", 0, 1);
  doc.AddItem(write("g.gnu", "plot 'g.dat' using 1:2\n"), "g.gnu", "Graph", 0, 0);
  doc.AddItem(write("s.vka", "PRINT A\n"), "s.vka", "Input", 0, 0);
  QTemporaryDir other;
  const std::string ext = QDir(other.path()).filePath("e.vkw").toStdString();
  // This file lies in a subfolder and is therefore stored by full path; the export puts it
  // directly into the export folder, where the bare name is enough.
  doc.AddItem(write("far/o.out", "output\n"), "o.out", "Output", 0, 0);
  // An item that already lies in the export folder keeps its file.
  const std::string there = QDir(other.path()).filePath("t.vkd").toStdString();
  {
    QFile t(QString::fromStdString(there));
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.write("T\n9\n");
  }
  doc.AddItem(there, "t.vkd", "Data", 0, 0);
  EXPECT_EQ(doc.ExportWorkspace(path("Export.vkw")), 0);
  EXPECT_EQ(view.messages.back(),
            "1:Please select a different export directory than the Workspace directory.");
  // The folder has to exist for "sub/.." to lead back on disk. Compared as text, the two paths
  // would look different and the export would copy files onto themselves.
  QDir(dir.path()).mkpath("sub");
  EXPECT_EQ(doc.ExportWorkspace(path("sub/../Export.vkw")), 0);  // the same folder spelt otherwise
  const std::string text = doc.WorkspaceText;
  EXPECT_EQ(doc.ExportWorkspace(ext), 1);
  // The rebased locations go into the exported file alone; the open workspace keeps its text and
  // stays bound to w.vkw.
  EXPECT_EQ(doc.WorkspaceText, text);
  EXPECT_EQ(doc.WorkspacePath, path("w.vkw"));
  const QDir o(other.path());
  EXPECT_EQ(read(o.filePath("d.vkd").toStdString()), "A\n1\n");
  // Source and target are one file here, so a copy that first clears its target would destroy the
  // data.
  EXPECT_EQ(read(there), "T\n9\n");
  EXPECT_EQ(read(o.filePath("s.vka").toStdString()), "PRINT A\n");
  EXPECT_EQ(read(o.filePath("o.out").toStdString()), "output\n");
  EXPECT_EQ(read(o.filePath("g.dat").toStdString()), "1 2\n");
  // The script is rewritten and not copied byte for byte: 'g.dat' becomes the full, double-quoted
  // path of the copy in the export folder.
  EXPECT_EQ(read(o.filePath("g.gnu").toStdString()),
            "plot \"" + o.filePath("g.dat").toStdString() + "\" using 1:2\n");
  const std::string exported = stored(ext);
  EXPECT_EQ(GetItemAttribute(exported, "Other", "o.out", "location"), "o.out");
  EXPECT_EQ(GetItemAttribute(exported, "Graphs", "g.gnu", "location"), "g.gnu");
  EXPECT_EQ(GetItemAttribute(exported, "Data", "d.vkd", "location"), "d.vkd");
  // The export opens as a workspace whose items are its own copies.
  Workspace copy(&profile, nullptr);
  // The second argument is just the text shown for the root; the bare location "o.out" is resolved
  // against the folder of ext.
  ASSERT_EQ(copy.OpenWorkspace(ext, "x"), 1);
  EXPECT_EQ(copy.GetItemPath("o.out"), o.filePath("o.out").toStdString());
}

TEST_F(Document, OldProjectsConvertBesideThemselves) {
  // The quotes are mixed and one title holds an apostrophe, so the reprinted text below shows
  // double quotes throughout and the apostrophe as &apos;.
  const std::string project =
      "<?xml version='1.0' standalone='no'?>\n<!-- Version 1.0 -->\n"
      "<VOSKET:Project xmlns:VOSKET='x'>\n"
      "  <VOSKET:Folder title='Data'>\n"
      "    <VOSKET:Item title=\"Bob's data\" location='b.vkd' type='Data' input='1'/>\n"
      "  </VOSKET:Folder>\n</VOSKET:Project>\n";
  const std::string p = write("old.vkp", project);
  view.answer_yes = false;
  // Declining the question stops the conversion before old.vkw is created.
  EXPECT_EQ(doc.ConvertOldProject(p), 0);
  EXPECT_EQ(read(path("old.vkw")), "<missing>");
  view.answer_yes = true;
  ASSERT_EQ(doc.ConvertOldProject(p), 1);
  // This is the question from the declined attempt, the first event of the test; the second
  // attempt added its own events behind it.
  EXPECT_EQ(view.events.front().a,
            "VOSKET will now convert your VOSKET 9 or 10 project to a VOSKET Workspace.  The "
            "original files will not be affected.  Are you sure you wish to continue?");
  EXPECT_EQ(read(p), project);
  EXPECT_EQ(doc.WorkspacePath, path("old.vkw"));
  EXPECT_EQ(doc.rootText(), "old.vkw");
  // The root element and the version comment are rewritten, the Analytics folder is added in
  // front, and the two-space indent is reprinted as four.
  EXPECT_EQ(doc.WorkspaceText,
            "<?xml version=\"1.0\" standalone=\"no\"?>\n<!-- Version 11.0 -->\n"
            "<VOSKET:Workspace xmlns:VOSKET=\"x\">\n"
            "    <VOSKET:Folder title=\"Analytics\"/>\n"
            "    <VOSKET:Folder title=\"Data\">\n"
            "        <VOSKET:Item title=\"Bob&apos;s data\" location=\"b.vkd\" type=\"Data\" "
            "input=\"1\"/>\n"
            "    </VOSKET:Folder>\n</VOSKET:Workspace>\n");
  // The lookup compares the decoded title, so a plain apostrophe matches the stored &apos;, and
  // case is ignored.
  EXPECT_EQ(GetItemAttribute(doc.WorkspaceText, "Data", "bob's data", "input"), "1");
  // An unreadable project writes nothing over an existing workspace.
  const std::string before = read(path("old.vkw"));
  write("junk.vkp", "not a project");
  write("junk.vkw", "keep me");
  // The view still answers yes, so the refusal comes from the content. The project has to be
  // understood before the target is opened for writing, or "keep me" would be lost.
  EXPECT_EQ(doc.ConvertOldProject(path("junk.vkp")), 0);
  EXPECT_EQ(read(path("junk.vkw")), "keep me");
  EXPECT_EQ(doc.WorkspacePath, path("old.vkw"));
  EXPECT_EQ(read(path("old.vkw")), before);
}

TEST_F(Document, ConnectionDatasets) {
  titled();
  // The three parameters of a connection are its connection string, display name and SQL; they
  // come back in the ConnectionQuery handed to the reader.
  doc.AddItem("", "Sales", "Connection", 0, 1, "conn=x", "Sales DB", "SELECT *");
  // No reader: the fetch fails, and without a stored file there is nothing to read.
  EXPECT_EQ(doc.GetConnectionDataset("Sales", ""), "");
  EXPECT_EQ(view.messages.back(),
            "1:It has not been possible to establish the connection configured in Sales.  The "
            "data provider may be locked, offline, unreachable or access is blocked by security "
            "protocols. Try to recreate the connection and consider using a snapshot if you do "
            "not need a dynamic connection.");
  // A reader that writes the recordset as a data file.
  ConnectionQuery seen;
  std::string written_to;
  // The document chooses the target, named after the item and placed beside the workspace; the
  // reader just fills that path and reports success.
  doc.setConnectionReader([&](const ConnectionQuery& q, const std::string& p) {
    seen = q;
    written_to = p;
    // The empty second value of the last row stands for missing data and is written as -99999.
    return WriteDatasetFile(p, {"REGION", "AMOUNT"},
                            {{std::string("1"), std::string("10.5")}, {std::string("2"), {}}});
  });
  // The item was added with AutoREAD on, so collecting the read lines calls the reader first and
  // then reads the file it wrote.
  const AutoReadResult r = doc.AutoReadData();
  EXPECT_EQ(written_to, path("Sales.vkd"));
  EXPECT_EQ(seen.connection, "conn=x");
  EXPECT_EQ(seen.display_name, "Sales DB");
  EXPECT_EQ(seen.sql, "SELECT *");
  EXPECT_EQ(read(path("Sales.vkd")), "REGION AMOUNT \r\n1 10.5\r\n2 -99999\r\n");
  EXPECT_EQ(r.lines,
            "=?DELETE &\r\n  REGION AMOUNT\r\n" + BuildReadCommand(path("Sales.vkd"), true));
  // A failing reader with a cached file: the user is asked; a ticked box is kept.
  doc.setConnectionReader([](const ConnectionQuery&, const std::string&) { return false; });
  // The first field declines the old dataset and the second is the ticked box. The refusal holds
  // for this call, which returns nothing, while the tick is stored, so the next failed fetch
  // returns the cached file without asking.
  view.reuse = {false, true};
  EXPECT_EQ(doc.GetConnectionDataset("Sales", "Sales.vkd"), "");
  ASSERT_EQ(view.events.back().what, "reuse");
  EXPECT_EQ(view.events.back().a.substr(0, 62),
            "It has not been possible to establish the connection Sales. Th");
  EXPECT_NE(view.events.back().a.find("\r\n\r\nDo you want to use the dataset"), std::string::npos);
  EXPECT_EQ(profile.getInt("Options\\Other", "ReuseLastConnectionDataset", 0), 1);
  const std::size_t asked = view.events.size();
  // The stored name comes back as it was passed in, not as a full path.
  EXPECT_EQ(doc.GetConnectionDataset("Sales", "Sales.vkd"), "Sales.vkd");
  EXPECT_EQ(view.events.size(), asked);  // not asked again
}

}  // namespace
}  // namespace vk::fe::ws
