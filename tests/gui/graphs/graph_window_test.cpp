// The graph window offscreen, drawing through the real gnuplot: the switches
// re-render and change the script, the source editor's Apply renders and its
// Cancel restores, the properties sheet's title changes the picture, Save As
// PNG copies the picture.
#include "frontend/graphs/graph_window.hpp"

#include <QDir>
#include <QFontDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "frontend/base/message_box.hpp"
#include "frontend/graphs/graph_properties_sheet.hpp"
#include "frontend/graphs/graph_render.hpp"
#include "frontend/graphs/graph_source_dialog.hpp"
#include "tests/gui/graphs/graph_test_files.hpp"

using namespace vk::fe;
using graph_test::read;
using graph_test::write;

// Drives a real CGraphView whose services are set by the test. Renders go through a function that
// counts them, message boxes are recorded instead of shown, and each dialog is handed to answer_,
// which plays the user.
class GraphWindowTest : public QObject {
  Q_OBJECT
  QTemporaryDir dir_;
  // Counts calls of the render service. open() sets it back to zero after the first picture, so a
  // test sees only the renders its own steps cause.
  int renders_ = 0;
  QStringList messages_;
  // Called for each dialog that opens; while it is empty, dialogs are cancelled. The lambdas put
  // here hold references to a test's locals, so each test clears it as soon as the dialog has
  // returned.
  std::function<int(QDialog&)> answer_;

  // The caller owns the window returned; it is null when the first render fails. Script and data
  // are written anew under the same names, so what an earlier test left in g.gnu does not matter.
  CGraphView* open(const QByteArray& script_text) {
    const QString script = write(dir_, "g.gnu", script_text);
    write(dir_, "g.vkd", "X Y\r\n1 2\r\n2 4\r\n3 3\r\n4 5\r\n");
    auto* view = new CGraphView;
    GraphWindowServices s;
    s.render = [this](const QString& path, const GraphRenderArgs& a) {
      ++renders_;
      GraphRenderRequest r;
      r.script = path;
      r.temp_folder = dir_.path() + '/';
      r.font_size = a.font_size;
      r.picture_size = a.size;
      r.line_thickness = a.line_width;
      // Marked as agreed to, so no render here stops at the check for shell commands.
      r.trusted = true;
      return !RenderGnuplotScript(r).failed;
    };
    s.current_size = "640,480";
    view->setServices(s);
    // The picture has to exist before the document is opened, as the window loads it then. This
    // render is preparation and is taken out of the count below.
    if (!s.render(script, {"small", "640,480", 2})) return nullptr;
    renders_ = 0;
    view->OnOpenDocument(script);
    return view;
  }

 private slots:
  void initTestCase() {
    // A skip in initTestCase skips all tests of the class.
    if (QStandardPaths::findExecutable("gnuplot").isEmpty()) QSKIP("no gnuplot");
    set_message_observer(
        [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
          messages_ << text;
          return QMessageBox::Ok;
        });
    set_dialog_observer(
        [this](QDialog& d) { return answer_ ? answer_(d) : int(QDialog::Rejected); });
  }

  void gridSwitchRendersAndChangesTheScript() {
    std::unique_ptr<CGraphView> view(
        open("set title \"T\"\r\nplot \"g.vkd\" using 1:2 with lines\r\n"));
    QVERIFY(view && view->hasPicture());
    QVERIFY(!view->state().grid());
    // Pictures are compared pixel by pixel below. That works because gnuplot draws the same script
    // the same way each time.
    const QImage before = view->picture();
    view->OnGrid();
    QCOMPARE(renders_, 1);
    QVERIFY(view->state().grid());
    QVERIFY(read(view->scriptPath()).contains("set grid back linestyle 81"));
    QVERIFY(view->picture() != before);
    view->OnGrid();
    QCOMPARE(renders_, 2);
    // Off writes an unset line after it (the set line stays for the next on).
    QVERIFY(read(view->scriptPath()).contains("set grid back linestyle 81\r\nunset grid\r\n"));
    // The later "unset grid" wins over the set line, so the drawing is the first one again.
    QVERIFY(view->picture() == before);
    // A size preset renders at its size and is taken.
    view->OnSizePreset("Very Small");
    QCOMPARE(view->pictureSize(), QSize(320, 240));
    QCOMPARE(view->state().sizeName(), QString("Very Small"));
  }

  void sourceEditorAppliesAndCancelRestores() {
    // Written with apostrophes on purpose: the text that Cancel puts back has passed through the
    // quote rewriting, so it differs from these bytes.
    const QByteArray original = "set title 'Old'\r\nplot \"g.vkd\" using 1:2 with lines\r\n";
    std::unique_ptr<CGraphView> view(open(original));
    QVERIFY(view);
    const QImage before = view->picture();
    answer_ = [&](QDialog& d) {
      auto* source = qobject_cast<CGraphSource*>(&d);
      if (!source) return int(QDialog::Rejected);
      // The QTest macros leave the function with a bare return, which a lambda returning int
      // cannot have, hence the small void lambda around each check. A failure is recorded there,
      // but the steps after it still run.
      [&] { QVERIFY2(!source->applyButton()->isEnabled(), "Apply starts disabled"); }();
      // The editor works with bare line feeds; the script file gets CRLF, as the check after Apply
      // shows.
      source->editor()->setPlainText(
          "set title \"New\"\nset grid\nplot \"g.vkd\" using 1:2 with lines\n");
      [&] { QVERIFY(source->applyButton()->isEnabled()); }();
      source->OnApply();
      [&] {
        QCOMPARE(renders_, 1);
        QVERIFY(read(view->scriptPath()).contains("set title \"New\"\r\nset grid\r\n"));
        QVERIFY(view->picture() != before);
      }();
      // Cancel after an Apply has something to undo, so it writes and draws once more.
      source->reject();
      return int(QDialog::Rejected);
    };
    view->OnEditGraphSource();
    answer_ = nullptr;
    // Cancel wrote the opening text back (its quotes normalised) and drew it.
    QCOMPARE(renders_, 2);
    QCOMPARE(read(view->scriptPath()),
             QByteArray("set title \"Old\"\r\nplot \"g.vkd\" using 1:2 with lines\r\n"));
    QVERIFY(view->picture() == before);
    // OK after Apply without further edits renders nothing more.
    answer_ = [&](QDialog& d) {
      auto* source = qobject_cast<CGraphSource*>(&d);
      source->editor()->setPlainText("set title \"Kept\"\nplot \"g.vkd\" using 1:2 with lines\n");
      source->OnApply();
      // Nothing was edited since the Apply, so accepting must not draw the same text again.
      source->accept();
      return int(QDialog::Accepted);
    };
    view->OnEditGraphSource();
    answer_ = nullptr;
    // Two from the first dialog and one from this Apply.
    QCOMPARE(renders_, 3);
    QCOMPARE(view->state().text(),
             std::string("set title \"Kept\"\r\nplot \"g.vkd\" using 1:2 with lines\r\n"));
  }

  void propertiesTitleChangesThePictureAndCancelUndoes() {
    std::unique_ptr<CGraphView> view(
        open("set title \"First\"\r\nplot \"g.vkd\" using 1:2 with lines\r\n"));
    QVERIFY(view);
    const QImage before = view->picture();
    // Kept from inside the dialog, because the Cancel that follows draws the old title again and
    // the window no longer has this picture.
    QImage applied;
    answer_ = [&](QDialog& d) {
      auto* sheet = qobject_cast<CGraphProperties*>(&d);
      if (!sheet) return int(QDialog::Rejected);
      [&] { QCOMPARE(sheet->titleEdit()->text(), QString("First")); }();
      sheet->titleEdit()->setText("Second");
      [&] { QVERIFY(sheet->ApplyAndRender()); }();
      applied = view->picture();
      // A quote in the title is refused with its message; nothing is written.
      sheet->titleEdit()->setText("It's");
      [&] { QVERIFY(!sheet->ApplyAndRender()); }();
      return int(QDialog::Rejected);
    };
    // The list is shared by all tests, so messages of earlier ones have to go before the exact
    // comparison.
    messages_.clear();
    view->OnGraphProperties();
    answer_ = nullptr;
    QCOMPARE(messages_,
             QStringList(
                 "Graph titles cannot contain \", ' or ` characters, please correct and reapply."));
    QVERIFY(applied != before);
    // Cancel restored the script of the moment the sheet opened.
    QVERIFY(read(view->scriptPath()).contains("set title \"First\""));
    QVERIFY(view->picture() == before);
    // OK keeps the new title.
    answer_ = [&](QDialog& d) {
      auto* sheet = qobject_cast<CGraphProperties*>(&d);
      sheet->titleEdit()->setText("Third");
      // OK without a separate Apply has to write and render by itself.
      sheet->accept();
      return int(QDialog::Accepted);
    };
    view->OnGraphProperties();
    answer_ = nullptr;
    QVERIFY(read(view->scriptPath()).contains("set title \"Third\""));
    QVERIFY(view->picture() != before);
    // Save As PNG copies the picture.
    const QString png = dir_.filePath("saved.png");
    QVERIFY(view->SaveTo(png, false));
    // Read from the saved file, so the comparison shows that the copy holds a whole picture header
    // and the window's size.
    int w = 0, h = 0;
    QVERIFY(ReadPngSize(png, w, h));
    QCOMPARE(QSize(w, h), view->pictureSize());
    // Printed, the picture fills one page.
    QPrinter printer(QPrinter::HighResolution);
    // Printing into a PDF needs no printer and leaves a file whose structure can be examined.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir_.filePath("graph.pdf"));
    view->PrintTo(printer);
    // The [^s] keeps the "/Type /Pages" node of the page tree out of the count, which would
    // otherwise be 2 for a single page.
    static const QRegularExpression page("/Type\\s*/Page[^s]");
    // Latin-1 turns each byte into one character, so the binary parts of the PDF do no harm to the
    // search.
    QCOMPARE(QString::fromLatin1(read(dir_.filePath("graph.pdf"))).count(page), 1);
    QVERIFY(QString::fromLatin1(read(dir_.filePath("graph.pdf"))).contains("/Image"));
  }

  void axisFontComesFromTheFontDialogOfTheAxesPage() {
    std::unique_ptr<CGraphView> view(
        open("set xlabel \"Year\"\r\nplot \"g.vkd\" using 1:2 with lines\r\n"));
    QVERIFY(view);
    QStringList boxes;
    QString title, sample, family;
    // Entered twice, one call inside the other: first with the properties sheet, then, while that
    // call is still clicking "Font...", with the font dialog the button opens.
    answer_ = [&](QDialog& d) {
      if (auto* fonts = qobject_cast<QFontDialog*>(&d)) {
        title = fonts->windowTitle();
        // The sample field is found by how its text begins and compared in full after the dialogs
        // have closed.
        for (QLineEdit* e : fonts->findChildren<QLineEdit*>())
          if (e->text().startsWith("AaBb")) sample = e->text();
        family = fonts->currentFont().family();
        // The family stays the one the dialog opened with, whatever fonts this machine has; only
        // the size is set, to 14.
        fonts->setCurrentFont(QFont(family, 14));
        return int(QDialog::Accepted);
      }
      auto* sheet = qobject_cast<CGraphProperties*>(&d);
      if (!sheet) return int(QDialog::Rejected);
      // Stays null if no box has this title; the sheet is then cancelled, and the checks after it
      // fail.
      QGroupBox* x_axis = nullptr;
      for (QGroupBox* g : sheet->findChildren<QGroupBox*>()) {
        boxes << g->title();
        if (g->title() == "X-Axis") x_axis = g;
      }
      if (!x_axis) return int(QDialog::Rejected);
      // Direct children only, so that a "Font..." button in a box nested deeper is not clicked as
      // well.
      for (QPushButton* b : x_axis->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
        if (b->text() == "Font...") b->click();
      sheet->accept();
      return int(QDialog::Accepted);
    };
    view->OnGraphProperties();
    answer_ = nullptr;
    for (const char* box : {"X-Axis", "Y-Axis", "Z-Axis", "X Range", "Y Range", "Z Range"})
      QVERIFY2(boxes.contains(box), box);
    QCOMPARE(title, QString("Select Font and Size"));
    QCOMPARE(sample, QString("AaBbYyZz 0123456789"));
    QVERIFY(!family.isEmpty());
    // The expected text is built from the family seen in the dialog, for example "font "Arial,14""
    // where Arial is the default.
    QVERIFY2(read(view->scriptPath()).contains(("font \"" + family + ",14\"").toUtf8()),
             read(view->scriptPath()).constData());
  }

  void addToWorkspaceOnceUnderTheNameGiven() {
    std::unique_ptr<CGraphView> view(open("plot \"g.vkd\" using 1:2 with lines\r\n"));
    QVERIFY(view && view->hasPicture());
    // items plays the workspace, with entries of the form path|title|type|auto_read. titles is a
    // separate list that add_item does not extend.
    QStringList items, titles{"TAKEN.GNU"};
    // The save dialog's answer, captured by reference: each new value is what the user gives the
    // next time. Here taken.txt has to become taken.gnu, which clashes with TAKEN.GNU.
    QString answer = dir_.filePath("taken.txt");
    GraphWindowServices s;
    // Always succeeds and draws nothing; this test is about files and workspace entries, and the
    // picture is there from open().
    s.render = [](const QString&, const GraphRenderArgs&) { return true; };
    s.workspace.has_file = [] { return true; };
    s.workspace.save_workspace = [] { return true; };
    s.workspace.contains_location = [&](const QString& path) {
      // The added bar ends the path, so that a location does not match a longer one that merely
      // begins the same way.
      return items.filter(path + '|').size() > 0;
    };
    s.workspace.contains_title = [&](const QString& title) {
      return titles.contains(title, Qt::CaseInsensitive);
    };
    s.workspace.add_item = [&](const QString& path, const QString& title, const QString& type,
                               int auto_read) {
      items << QString("%1|%2|%3|%4").arg(path, title, type).arg(auto_read);
    };
    s.ask_save_path = [&](const QString& title, const QString&) {
      // Any other question gets an empty answer, as if the user had cancelled it.
      return title == "Enter a name for the Graph file." ? answer : QString();
    };
    view->setServices(s);
    // The name the user gives is a .gnu file; a title already in the
    // workspace (whatever its case) is refused.
    messages_.clear();
    QVERIFY(!view->OnAddToWorkspace());
    QCOMPARE(messages_, QStringList("An item with this name already exists in the Workspace.  "
                                    "Please save with a different file name and add to the "
                                    "Workspace again."));
    QVERIFY(items.isEmpty());
    // The copy goes with its data to the folder chosen (one that holds the
    // data file already cannot take it: nothing is added then).
    answer = dir_.filePath("mine");
    messages_.clear();
    QVERIFY(!view->OnAddToWorkspace());
    // One message again, but for the data file this time: dir_ already holds g.vkd.
    QCOMPARE(messages_.size(), 1);
    QVERIFY(items.isEmpty());
    QVERIFY(QDir(dir_.path()).mkpath("kept"));
    answer = dir_.filePath("kept/mine");
    // The refused attempts have not used up the one time a window may add its graph.
    QVERIFY(view->canAddToWorkspace());
    QVERIFY(view->OnAddToWorkspace());
    const QString mine = dir_.filePath("kept/mine.gnu");
    // The data file travels with the script, so the copy can be drawn from its new folder.
    QCOMPARE(read(dir_.filePath("kept/g.vkd")), read(dir_.filePath("g.vkd")));
    QCOMPARE(items, QStringList(mine + "|mine.gnu|Graph|0"));
    QCOMPARE(read(mine), read(view->scriptPath()));
    // The document is now the copy in the workspace, while scriptPath() below still names the
    // window's own script.
    QCOMPARE(view->documentPath(), mine);
    QCOMPARE(view->documentTitle(), QString("mine.gnu"));
    // The window goes on with its own script, and adds only once.
    QCOMPARE(view->scriptPath(), dir_.filePath("g.gnu"));
    // The attempt refused because of the data file has left no script behind.
    QVERIFY(!QFile::exists(dir_.filePath("mine.gnu")));
    QVERIFY(!view->canAddToWorkspace());
    // A graph opened from its own file adds that file without asking.
    CGraphView own;
    // With an empty answer a question would count as cancelled, so the success below means that
    // none was needed.
    answer.clear();
    own.setServices(s);
    // The second argument marks the script as the graph's own file, so this file itself is added
    // and no copy is made.
    QVERIFY(own.OnOpenDocument(dir_.filePath("g.gnu"), true));
    QVERIFY(own.OnAddToWorkspace());
    QCOMPARE(items.last(), dir_.filePath("g.gnu") + "|g.gnu|Graph|0");
    // Its location is in now: a second window of it is told so.
    CGraphView again;
    again.setServices(s);
    QVERIFY(again.OnOpenDocument(dir_.filePath("g.gnu"), true));
    messages_.clear();
    // The location decides here: titles still holds only TAKEN.GNU, so the name g.gnu would have
    // been accepted.
    QVERIFY(!again.OnAddToWorkspace());
    QCOMPARE(messages_, QStringList("This item already exists in the Workspace."));
  }
};

QTEST_MAIN(GraphWindowTest)
#include "graph_window_test.moc"
