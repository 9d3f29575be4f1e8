// AutoREAD: the engine lines for marked data items, their wrapping, the data
// and matrix file checks, and the lines run on both real engines.
#include "frontend/workspace/auto_read.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <memory>

#include "frontend/base/callback_messages.hpp"
#include "frontend/base/engine_host.hpp"
#include "frontend/editor/script_run.hpp"
#include "frontend/workspace/workspace.hpp"
#include "frontend/workspace/workspace_xml.hpp"

namespace vk::fe::ws {
namespace {

// A scratch directory for one test, removed with everything in it when the object goes out of
// scope. path() ends with a slash, so a file name can be appended to it directly.
struct Folder {
  QTemporaryDir dir;
  std::string path() const { return QDir(dir.path()).path().toStdString() + "/"; }
  // Gives back the full path of the new file. The QFile is closed as the function returns, so the
  // bytes are on disk before the caller hands the path to the code under test. A failed open is
  // reported but does not stop the test.
  std::string write(const std::string& name, const std::string& bytes) const {
    const std::string p = path() + name;
    QFile f(QString::fromStdString(p));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), qint64(bytes.size()));
    return p;
  }
};

// Each inner list holds the values for title, location, type and input, in that order; an input of
// "1" marks the item for AutoREAD. AddWorkspaceItem returns the extended text, so the result is
// carried from one item to the next.
std::string with_data_items(const std::vector<Strings>& items) {
  std::string t = CreateWorkspaceXml(11, 5);
  for (const Strings& v : items)
    t = AddWorkspaceItem(t, "Data", {"title", "location", "type", "input"}, v);
  return t;
}

TEST(AutoReadLines, WrappingCutsAnywhereAndMarksComments) {
  EXPECT_EQ(WrapCommandLine("short\r\n", 70), "short\r\n");
  // The line end counts towards the width: 69 letters plus CR and LF make 71 characters. The cut
  // therefore falls between CR and LF, which is why the expected text has the "&" after the first
  // CR and a lone LF at the end.
  const std::string seventy_one = std::string(69, 'x') + "\r\n";
  EXPECT_EQ(WrapCommandLine(seventy_one, 70), std::string(69, 'x') + "\r&\r\n\n");
  // 150 characters with the star, cut at 70 and 140, leaving 10. Each continued piece needs its
  // own "*" to remain a comment, and that added star is not counted in the 70.
  const std::string comment = "*" + std::string(149, 'c');
  const std::string wrapped = WrapCommandLine(comment, 70);
  EXPECT_EQ(wrapped, comment.substr(0, 70) + "&\r\n*" + comment.substr(70, 70) + "&\r\n*" +
                         comment.substr(140));
  // Blanks before the star still make it a comment. Of the 73 characters the first 70 hold 67
  // letters, so three are left for the second line.
  EXPECT_EQ(WrapCommandLine("  *" + std::string(70, 'c'), 70),
            "  *" + std::string(67, 'c') + "&\r\n*ccc");
  EXPECT_EQ(WrapCommandLine("a" + std::string(75, 'b'), 70),
            "a" + std::string(69, 'b') + "&\r\n" + std::string(6, 'b'));
}

TEST(AutoReadLines, DeleteAndReadCommands) {
  // The leading empty entry is what splitting a list such as "|x1|x2|x3|" at its bars gives. It
  // contributes only its own blank, hence two blanks before x1 here and one in the case without
  // it.
  EXPECT_EQ(BuildDeleteCommand({"", "x1", "x2", "x3"}), "=?DELETE &\r\n  x1 x2 x3\r\n");
  // The break comes after e, the sixth entry when the empty one is counted.
  EXPECT_EQ(BuildDeleteCommand({"", "a", "b", "c", "d", "e", "f", "g"}),
            "=?DELETE &\r\n  a b c d e &\r\n f g\r\n");
  EXPECT_EQ(BuildDeleteCommand({"a"}), "=?DELETE &\r\n a\r\n");
  EXPECT_EQ(BuildReadCommand("/ws/d.vkd", true), "=READ(/ws/d.vkd) / NAMES EOF CLOSE\r\n");
  EXPECT_EQ(BuildReadCommand("/ws/d.vkd", false), "=READ(/ws/d.vkd) / EOF CLOSE\r\n");
  // The path has 85 characters and "=READ(" takes 6, so the cut at 70 falls inside the path, after
  // its 64th character. Wrapping pays no heed to file names.
  const std::string long_path = "/" + std::string(80, 'p') + ".vkd";
  const std::string line = "=READ(" + long_path + ") / NAMES EOF CLOSE\r\n";
  EXPECT_EQ(BuildReadCommand(long_path, true), line.substr(0, 70) + "&\r\n" + line.substr(70));
}

TEST(AutoReadLines, NamesLineOfADataFile) {
  Folder f;
  // Names come back between bars, and a lone "|" means the file has no names line. Case c shows
  // the difference: a first line of blanks gives "||", one empty name. In case f the empty first
  // line settles the answer, and the names on the second line are not looked at.
  const struct {
    const char* name;
    std::string text;
    std::string names;
  } cases[] = {
      {"a", "x1  x2   x3\n1 2 3\n", "|x1|x2|x3|"},
      {"b", "1.5 2.5\n", "|"},
      {"c", "   \n1\n", "||"},
      {"d", "A B &\nC\n1 2 3\n", "|A|B|C|"},
      {"e", "A B &\n", "|"},  // continued past the end
      {"f", "\nA B\n", "|"},
      {"g", "", "|"},
      {"h", " -A\n", "|"},
      {"i", "\xC2\xA3x\n", "|"},
      {"j", "\xA3x\n", "|"},
      {"k", "GDP\tPOP\r\n", "|GDP\tPOP|"},  // tabs are not separators
      {"l", "  Y  X \r\n", "|Y|X|"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ValidateDataFile(f.write(c.name, c.text)), c.names) << c.name;
  // A missing file gives the same answer as a file without names, so this result alone cannot tell
  // the two apart.
  EXPECT_EQ(ValidateDataFile(f.path() + "missing"), "|");
}

TEST(AutoReadLines, MatrixSizeCount) {
  Folder f;
  // A line ending in "&" is joined with the next into one row: in case a the second row is 4 5 6
  // 7, giving 2 rows and 4 columns. In case b the continuation has nothing after it and the row
  // still counts. Only blanks separate values, so the tabbed line in case d is a single column.
  const struct {
    const char* name;
    std::string text;
    std::string size;
  } cases[] = {
      {"a", "1 2 3\n4 5 6 &\n7\n", "rows=2 cols=4"},
      {"b", "1 2\n3 4 &\n", "rows=2 cols=2"},
      {"c", "", "rows=0 cols=0"},
      {"d", "1\t2\t3\n", "rows=1 cols=1"},
      {"e", " x1 y2 zz\n\n 1 2 3 4\n", "rows=2 cols=4"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(GetMatrixDimensions(f.write(c.name, c.text)), c.size) << c.name;
  // An empty string stands for a missing file, while an empty file gives "rows=0 cols=0".
  EXPECT_EQ(GetMatrixDimensions(f.path() + "missing"), "");
}

TEST(AutoReadLines, MarkedItemsOnly) {
  Folder f;
  f.write("d.vkd", "A B\n1 2\n");
  f.write("n.dat", "1 2\n3 4\n");
  f.write("m.mtx", "1 2 3\n4 5 6\n");
  // Only an input of exactly "1" counts. x.vkd and y.vkd are not on disk, so taking either by
  // mistake would produce a message; o.vkd points at the existing d.vkd, so taking it would show
  // up as a second READ of that file.
  const std::string text = with_data_items({{"d.vkd", "d.vkd", "Data", "1"},
                                            {"n.dat", f.path() + "n.dat", "Data", "1"},
                                            {"x.vkd", "x.vkd", "Data", "1 "},
                                            {"y.vkd", "y.vkd", "Data", "yes"},
                                            {"m.mtx", "m.mtx", "Data", "1"},
                                            {"o.vkd", "d.vkd", "Data", "0"}});
  const AutoReadResult r = BuildAutoRead(text, f.path(), nullptr);
  EXPECT_TRUE(r.messages.empty());
  EXPECT_FALSE(r.missing);
  // d.vkd starts with names, so its variables are deleted first and READ gets NAMES. n.dat starts
  // with a number and gets neither. m.mtx is read into a matrix called m after the file, with the
  // size counted from its contents, and its READ is followed by an empty line.
  EXPECT_EQ(r.lines, "=?DELETE &\r\n  A B\r\n" + BuildReadCommand(f.path() + "d.vkd", true) +
                         BuildReadCommand(f.path() + "n.dat", false) + "=?DELETE m\r\n=READ(" +
                         f.path() + "m.mtx) m / BEG=1 ROWS=2 COLS=3 EOF CLOSE\r\n\r\n");
  EXPECT_EQ(BuildAutoRead(with_data_items({}), f.path(), nullptr).lines, "");
  EXPECT_EQ(BuildAutoRead("<VOSKET:Workspace/>", f.path(), nullptr).lines, "");
  // The data list holds full paths, with relative locations joined to the folder; the matrix list
  // keeps the location as the workspace has it.
  EXPECT_EQ(GetAutoReadDataList(text, f.path()), "|" + f.path() + "d.vkd|" + f.path() + "n.dat|");
  EXPECT_EQ(GetAutoReadMatrixList(text), "|m.mtx|");
}

TEST(AutoReadLines, MissingUnreadableAndUnsafeFiles) {
  Folder f;
  f.write("ok.vkd", "A\n1\n");
  const std::string ro = f.write("ro.vkd", "B\n2\n");
  QFile::setPermissions(QString::fromStdString(ro), QFileDevice::ReadOwner);
  const std::string locked = f.write("locked.vkd", "C\n3\n");
  QFile::setPermissions(QString::fromStdString(locked), QFileDevice::WriteOwner);
  // The path is placed between the parentheses of READ( ), so a parenthesis in the name could end
  // it too early. Such a file is refused with a message even though it exists.
  f.write("odd).vkd", "D\n4\n");
  // The good file comes last, which shows that a problem with one item does not keep later items
  // from being read.
  const std::string text = with_data_items({{"gone.vkd", "gone.vkd", "Data", "1"},
                                            {"ro.vkd", "ro.vkd", "Data", "1"},
                                            {"odd).vkd", "odd).vkd", "Data", "1"},
                                            {"locked.vkd", "locked.vkd", "Data", "1"},
                                            {"ok.vkd", "ok.vkd", "Data", "1"}});
  const AutoReadResult r = BuildAutoRead(text, f.path(), nullptr);
  EXPECT_TRUE(r.missing);
  // Two messages for five items: one for the file that is gone and one for the odd name. The
  // unreadable file is passed over without a message. The check is an ASSERT because the lines
  // below index into the list.
  ASSERT_EQ(r.messages.size(), 2u);
  EXPECT_EQ(r.messages[0].icon, kIconStop);
  EXPECT_EQ(r.messages[0].text, "Workspace data file " + f.path() +
                                    "gone.vkd set for AutoREAD cannot be found.  Please correct "
                                    "before resubmitting.");
  EXPECT_NE(r.messages[1].text.find("odd).vkd"), std::string::npos);
  // The read-only file loads; the one that cannot be read at all is skipped
  // (unless the tests run with the rights to read it anyway).
  std::string expected = "=?DELETE &\r\n  B\r\n" + BuildReadCommand(ro, true);
  if (IsFileLocked(locked) == false)
    expected += "=?DELETE &\r\n  C\r\n" + BuildReadCommand(locked, true);
  expected += "=?DELETE &\r\n  A\r\n" + BuildReadCommand(f.path() + "ok.vkd", true);
  EXPECT_EQ(r.lines, expected);
  // A line break would split the command, so it is refused like the parentheses; blanks and "&"
  // within a path are accepted.
  EXPECT_FALSE(IsReadablePathText("/a/b\nc.vkd"));
  EXPECT_FALSE(IsReadablePathText("/a/(b)/c.vkd"));
  EXPECT_TRUE(IsReadablePathText("/a/b c&d.vkd"));
}

// Devices, named pipes and folders are never opened for reading (a pipe
// without a writer would wait for ever, /dev/zero never ends); a first line
// longer than any names line is read no further than that.
TEST(AutoReadLines, OnlyRegularFilesAreReadAndLinesAreBounded) {
  Folder f;
  const std::string fifo = f.path() + "pipe.vkd";
  // This has to be an ASSERT: ValidateDataFile also answers "|" for a missing file, so without a
  // real pipe the check below would pass without testing anything.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  QDir(QString::fromStdString(f.path())).mkdir("folder.vkd");
  const std::string text = with_data_items({{"zero", "/dev/zero", "Data", "1"},
                                            {"pipe.vkd", "pipe.vkd", "Data", "1"},
                                            {"folder.vkd", "folder.vkd", "Data", "1"}});
  const AutoReadResult r = BuildAutoRead(text, f.path(), nullptr);
  EXPECT_EQ(r.lines, "");
  ASSERT_EQ(r.messages.size(), 3u);
  for (const auto& m : r.messages)
    EXPECT_NE(m.text.find("it is not a regular file"), std::string::npos) << m.text;
  // Called directly here, because the function must refuse such files itself and not rely on
  // BuildAutoRead. If it did open them, the test would hang rather than fail.
  for (const std::string& p : {std::string("/dev/zero"), fifo})
    EXPECT_EQ(ValidateDataFile(p), "|") << p;
  EXPECT_TRUE(IsFileLocked(fifo));
  // Four megabytes without a line end, and names continued with "&" for as
  // long: no names, and the reading stops at the bound.
  const std::string endless = f.write("long.vkd", std::string(4 << 20, 'A'));
  EXPECT_EQ(ValidateDataFile(endless), "|");
  std::string continued;
  // 200000 lines of 11 bytes make 2,200,000 bytes. A proper last line with Z follows, so the empty
  // answer comes from the bound and not from a continuation without an end.
  for (int i = 0; i < 200000; ++i) continued += "ABCDEFGH &\n";
  EXPECT_EQ(ValidateDataFile(f.write("cont.vkd", continued + "Z\n1\n")), "|");
  EXPECT_EQ(ValidateDataFile(f.write("fine.vkd", "A B &\n C\n1 2 3\n")), "|A|B|C|");
}

TEST(AutoReadLines, ConnectionItemsReadTheirDataset) {
  Folder f;
  f.write("Sales.vkd", "REGION AMOUNT \r\n1 10\r\n");
  std::string text = CreateWorkspaceXml(11, 5);
  text = AddWorkspaceItem(text, "Data", {"title", "location", "type", "input"},
                          {"Sales", "", "Connection", "1"});
  text = AddWorkspaceItem(text, "Data", {"title", "location", "type", "input"},
                          {"Old", "", "Connection", "1"});
  // Records the titles passed to the callback, to show that it is asked once for each marked
  // connection and in workspace order.
  Strings asked;
  const AutoReadResult r =
      BuildAutoRead(text, f.path(), [&](const std::string& title, const std::string&) {
        asked.push_back(title);
        // The callback gives a bare file name, which is then looked up in the workspace folder.
        // "gone.vkd" does not exist there, so Old yields a message and no lines.
        return title == "Sales" ? std::string("Sales.vkd") : std::string("gone.vkd");
      });
  EXPECT_EQ(asked, (Strings{"Sales", "Old"}));
  EXPECT_EQ(r.lines,
            "=?DELETE &\r\n  REGION AMOUNT\r\n" + BuildReadCommand(f.path() + "Sales.vkd", true));
  ASSERT_EQ(r.messages.size(), 1u);
  EXPECT_EQ(r.messages[0].text,
            "The dataset used the last time this connection was successful can not be found. "
            "Please recreate the Connection and try again or unset the AutoREAD on this "
            "connection.  Please correct before resubmitting.");
}

// ---- the lines on the real engines ------------------------------------------------

class OutputSink : public HostSink {
 public:
  // Everything the engine prints is gathered here; EngineRun::run empties it before each script.
  std::string output;
  bool appendOutput(PendingAction, OutputMode, const std::string& text, int, bool) override {
    output += text;
    return true;
  }
  void addMessageRow(int, const std::string&, const std::string&) override {}
  bool messagesContain(const std::string&) const override { return false; }
  void restartEngine() override {}
};

// One engine on its worker thread, fed through the host's input queue as the
// windows feed it.
class EngineRun {
 public:
  explicit EngineRun(bool quad) {
    set_engine_search_folders({QStringLiteral(VK_ENGINE_DIR)});
    // Set before the engine starts, so that no input can arrive without a way to wake the bridge.
    // The session is opened next because the loader needs its handle when it is built.
    st_.on_input = [this] { bridge_.wake(); };
    handle_ = bridge_.openSession();
    auto notify = [](int) {};
    if (quad)
      loader_ = std::make_unique<IntelQuad>(notify, handle_);
    else
      loader_ = std::make_unique<IntelDouble>(notify, handle_);
    // Without the library or its entry point the thread is not started and ready() stays false,
    // which the tests turn into a skip.
    if (!loader_->hasLibrary() || !loader_->hasEntry()) return;
    // Must be set before Start(), since the engine may print as soon as its thread runs.
    st_.setRunMode(RunMode::EngineRestart);  // waiting for the banner
    loader_->Start();
    ready_ = wait([this] { return st_.EngineState == EngineState::Idle; });
  }
  // The order matters: retire the session, keep handling events until the worker has left, and
  // only then stop the loader and close the handle the worker was using.
  ~EngineRun() {
    if (loader_ && loader_->running()) {
      bridge_.retire(handle_);
      wait([this] { return !loader_->running(); });
    }
    if (loader_) loader_->Stop();
    bridge_.closeSession(handle_);
  }
  bool ready() const { return ready_; }
  // Runs a script as the script window does (its run file starts with the
  // AutoREAD lines) and gives what the engine printed.
  std::string run(const std::vector<std::string>& script, const std::string& auto_read,
                  const std::string& folder) {
    RunFolders folders{folder, folder, auto_read};
    std::string tags;
    const PreparedScript prepared =
        PrepareScript(script, 0, int(script.size()), true, tags, folders);
    const std::string run_file = folder + "vkcmd.tmp";
    QFile f(QString::fromStdString(run_file));
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(prepared.text.data(), qint64(prepared.text.size()));
    // Closed before the command is queued, because the engine opens this file by name and must
    // find all of it.
    f.close();
    // Drops the banner and the output of earlier scripts, so the caller sees only this run.
    sink_.output.clear();
    st_.setOutputMode(OutputMode::Formatted);
    // The state has to leave Idle before the wait below; otherwise its condition would already be
    // true and the function would return before the engine had done anything.
    st_.setEngineState(EngineState::Busy);
    st_.setRunMode(RunMode::Run);
    // The line must be in the buffer before inputChanged() announces it.
    st_.LineBuffer = "=?file input " + run_file + "   ";
    st_.inputChanged();
    wait([this] { return st_.EngineState == EngineState::Idle && st_.RunMode == RunMode::None; });
    bridge_.flushLines();
    return sink_.output;
  }

 private:
  template <class Done>
  bool wait(Done done) {
    // Handles Qt events while waiting, so that work queued to this thread can change the state
    // being watched. The condition is tested first, so one that already holds returns at once;
    // after 120 seconds the answer is false.
    QElapsedTimer t;
    t.start();
    while (!done()) {
      if (t.elapsed() > 120000) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
  }
  // The order of these members is needed: ch_ refers to st_ and sink_, and bridge_ refers to ch_.
  // They are destroyed in reverse, so loader_ goes before the bridge and the state.
  RunState st_;
  OutputSink sink_;
  CVOSKMessages ch_{st_, sink_};
  EngineBridge bridge_{ch_};
  std::int32_t handle_ = 0;
  std::unique_ptr<VOSKBase> loader_;
  bool ready_ = false;
};

TEST(AutoReadOnTheEngine, LinesLoadTheDataAndTheMatrix) {
  Folder f;
  f.write("grades.vkd", "SCORE HOURS\n71 3\n82 5\n93 8\n");
  f.write("pairs.mtx", "1 2 3\n4 5 6\n");
  // A long folder name makes the READ line wrap.
  QDir(f.dir.path()).mkpath("a_rather_long_folder_name_for_the_wrapped_read_line");
  f.write("a_rather_long_folder_name_for_the_wrapped_read_line/w.vkd",
          "WAGE\n12.5\n14.25\n16.75\n");
  const AutoReadResult r = BuildAutoRead(
      with_data_items(
          {{"grades.vkd", "grades.vkd", "Data", "1"},
           {"pairs.mtx", "pairs.mtx", "Data", "1"},
           {"w.vkd", f.path() + "a_rather_long_folder_name_for_the_wrapped_read_line/w.vkd", "Data",
            "1"}}),
      f.path(), nullptr);
  ASSERT_TRUE(r.messages.empty());
  ASSERT_NE(r.lines.find("&\r\n"), std::string::npos);
  EXPECT_NE(r.lines.find("ROWS=2 COLS=3"), std::string::npos);
  for (bool quad : {false, true}) {
    EngineRun engine(quad);
    // The skip returns from the test body, and the destructor of engine still shuts down whatever
    // was started.
    if (!engine.ready()) GTEST_SKIP() << "the engine did not start";
    // Variables of the same names exist already: the delete lines clear them.
    const std::string out =
        engine.run({"PRINT SCORE HOURS WAGE", "PRINT PAIRS"}, r.lines, f.path());
    // Adds the whole engine output to the message of any check that fails below.
    SCOPED_TRACE(out);
    EXPECT_EQ(out.find("...ERROR"), std::string::npos);
    // 93, 8 and 16.75 are the last values of their columns and 6 is the last cell of the matrix,
    // so finding them shows that the files were read through to the end.
    for (const char* value : {"93.0000", "8.00000", "16.7500", "2 BY     3 MATRIX", "6.000000"})
      EXPECT_NE(out.find(value), std::string::npos) << value;
  }
}

// A workspace saved with the Longley data marked for AutoREAD, opened again
// as at the next start: the regression sees the data.
TEST(AutoReadOnTheEngine, ReopenedWorkspaceFeedsARegression) {
  Folder f;
  const std::string data = f.path() + "longley.txt";
  ASSERT_TRUE(QFile::copy(QStringLiteral(VK_SOURCE_DIR "/examples/longley.txt"),
                          QString::fromStdString(data)));
  {
    // This document lives in its own block and is gone before the file is opened again, so the
    // second one knows only what was saved.
    Workspace doc(nullptr, nullptr);
    doc.NewWorkspace(f.path() + "study.vkw", "study.vkw");
    doc.AddFileAsItem(data, 1);
    ASSERT_EQ(doc.SaveWorkspace(doc.WorkspacePath), 1);
  }
  Workspace doc(nullptr, nullptr);
  ASSERT_EQ(doc.OpenWorkspace(f.path() + "study.vkw", "Workspace: 'study.vkw'"), 1);
  const AutoReadResult r = doc.AutoReadData();
  ASSERT_TRUE(r.messages.empty());
  for (bool quad : {false, true}) {
    EngineRun engine(quad);
    if (!engine.ready()) GTEST_SKIP() << "the engine did not start";
    // The script loads nothing itself; the engine gets the variables of the regression through the
    // AutoREAD lines alone.
    const std::string out =
        engine.run({"OLSQ EMPLOY PRICEDEF GNP UNEMPLOY ARMED POPUL YEAR"}, r.lines, f.path());
    SCOPED_TRACE(out);
    EXPECT_EQ(out.find("...ERROR"), std::string::npos);
    // The certified Longley estimates (NIST StRD) at the digits printed.
    for (const char* value : {"R-SQUARE =   0.9955", "PRICEDEF   15.062", "GNP      -0.35819E-01",
                              "UNEMPLOY  -2.0202", "ARMED     -1.0332", "POPUL    -0.51104E-01",
                              "YEAR       1829.2", "CONSTANT -0.34823E+07"})
      EXPECT_NE(out.find(value), std::string::npos) << value;
  }
}

}  // namespace
}  // namespace vk::fe::ws
