// The analysis wizards' widgets offscreen, with the real engine: the
// procedure chooser opens the OLS step wizard on the variables in memory;
// Back, Next and Finish follow the page order; a failing Finish keeps the
// wizard open with its message; a passing one inserts the command into a
// script and runs it, and the regression table appears in the wizard's
// output window. The Analytics menu opens the tabbed sheet: Run checks every
// tab, stores the analysis in the workspace and runs it.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest/QtTest>

#include "frontend/app/analytics.hpp"
#include "frontend/app/main_frame.hpp"
#include "frontend/app/vosketw_app.hpp"
#include "frontend/app/workspace_windows.hpp"
#include "frontend/base/engine_host.hpp"
#include "frontend/base/message_box.hpp"
#include "frontend/editor/child_frame.hpp"
#include "frontend/editor/output_view.hpp"
#include "frontend/editor/scintilla_view.hpp"
#include "frontend/wizards/field_page.hpp"
#include "frontend/wizards/list_widgets.hpp"
#include "frontend/wizards/page_widgets.hpp"
#include "frontend/workspace/workspace.hpp"

using namespace vk::fe;
using namespace vk::fe::wiz;

class WizardWindowTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir home_;
  QStringList messages_;
  std::function<int(QDialog&)> dialog_answer_;
  std::unique_ptr<CVOSKETWApp> app_;

  CMainFrame* frame() { return app_->mainFrame(); }
  bool idle() { return app_->state().EngineState == EngineState::Idle; }
  QString writeFile(const QString& name, const QByteArray& text) {
    const QString path = QDir(home_.path()).filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
  }
  // Selects the named entries of a list.
  static void select(QListWidget* l, const QStringList& names) {
    l->clearSelection();
    for (const QString& n : names) {
      const auto found = l->findItems(n, Qt::MatchExactly);
      QVERIFY2(!found.isEmpty(), qPrintable(n));
      found.front()->setSelected(true);
    }
  }
  QString pending_button_;
  // Sets a generic page's control as a user would: a check box "1" or "0",
  // an edit or line list its text, a list of a picker its comma-separated
  // names (added with "Add >>"), a radio group the named button.
  static void answer(QWidget* c, const QString& value) {
    QVERIFY2(c, qPrintable(value));
    QWidget* parent = c->parentWidget();
    if (auto* lines = qobject_cast<CMyListBoxEx*>(parent)) {
      // A line list: each line typed into a new entry.
      for (const QString& line : value.split('\n')) {
        lines->OnNew();
        QVERIFY(lines->editor());
        lines->editor()->setText(line);
        lines->entries();  // the editor is committed
      }
    } else if (auto* rows = qobject_cast<CoefficientRows*>(parent)) {
      // Coefficient rows "name value", each added with "Add".
      for (const QString& row : value.split('\n')) {
        rows->nameEdit()->setText(row.section(' ', 0, 0));
        rows->valueEdit()->setText(row.section(' ', 1));
        rows->OnAdd();
      }
    } else if (auto* b = qobject_cast<QCheckBox*>(c)) {
      if (b->isChecked() != (value == "1")) b->click();
    } else if (auto* e = qobject_cast<QLineEdit*>(c)) {
      e->setText(value);
      emit e->textEdited(value);
    } else if (auto* t = qobject_cast<QPlainTextEdit*>(c)) {
      t->setPlainText(QString(value).replace("\\n", "\n"));
    } else if (auto* k = qobject_cast<QComboBox*>(c)) {
      k->setCurrentIndex(k->findText(value));
      QVERIFY2(k->currentIndex() >= 0, qPrintable(value));
      emit k->activated(k->currentIndex());
    } else if (auto* l = qobject_cast<QListWidget*>(c)) {
      QPushButton* add = nullptr;
      for (auto* b : l->parentWidget()->findChildren<QPushButton*>())
        if (b->text() == "&Add >>") add = b;
      QVERIFY(add);
      // A picker of variables chooses from the tree, one name at a time.
      VariableTreeBox* tree = nullptr;
      for (QWidget* w : l->parentWidget()->findChildren<QWidget*>())
        if (auto* t = dynamic_cast<VariableTreeBox*>(w)) tree = t;
      if (tree) {
        for (const QString& n : value.split(',')) {
          QVERIFY2(tree->selectName(n), qPrintable(n));
          add->click();
        }
        return;
      }
      auto* from = l->parentWidget()->findChild<QListWidget*>(l->objectName() + " available");
      QVERIFY(from);
      select(from, value.split(','));
      add->click();
    } else if (auto* g = qobject_cast<QGroupBox*>(c)) {
      auto* r = g->findChild<QRadioButton*>(value);
      QVERIFY2(r, qPrintable(value));
      r->click();
    } else {
      QFAIL(qPrintable("no control for " + value));
    }
  }
  // Data in memory for a case: Longley's data (Y X1 .. X6), the PSI grade
  // data (GPA TUCE PSI GRADE) or the airline series (LG), read
  // from gretl's data folder.
  static QByteArray dataScript(const QString& which) {
    QByteArray out;
    auto read = [](const QString& path) {
      QFile f(path);
      f.open(QIODevice::ReadOnly);
      return QString::fromUtf8(f.readAll()).split('\n');
    };
    if (which == "longley") {
      out = "READ Y X1 X2 X3 X4 X5 X6\n";
      const QStringList lines = read(QStringLiteral(VK_GRETL_DATA "/nist/Longley.dat"));
      for (int i = 60; i < lines.size(); ++i)
        if (!lines[i].trimmed().isEmpty()) out += lines[i].trimmed().toUtf8() + "\n";
    } else {
      const bool grades = which == "grades";
      out = grades ? "READ GPA TUCE PSI GRADE\n" : "READ LG\n";
      const QStringList lines = read(grades ? QStringLiteral(VK_GRETL_DATA "/greene/greene19_1.gdt")
                                            : QStringLiteral(VK_GRETL_DATA "/misc/bjg.gdt"));
      for (const QString& line : lines) {
        const int b = line.indexOf("<obs>"), e = line.indexOf("</obs>");
        if (b < 0 || e < 0) continue;
        const QStringList v = line.mid(b + 5, e - b - 5).simplified().split(' ');
        out += (grades ? v.join(' ') : v.value(1)).toUtf8() + "\n";
      }
    }
    return out + "$END\n";
  }
  // Picks variables from the page's tree, one "Add" each.
  static void pick(VariablesPageWidget* v, const QStringList& names, bool dependent = false) {
    for (const QString& n : names) {
      QVERIFY2(v->available()->selectName(n), qPrintable(n));
      dependent ? v->addDependent() : v->addIndependent();
    }
  }
  static QStringList entries(QListWidget* l) {
    QStringList v;
    for (int i = 0; i < l->count(); ++i) v << l->item(i)->text();
    return v;
  }

 private slots:
  void initTestCase() {
    QVERIFY(home_.isValid());
    qputenv("HOME", home_.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", QDir(home_.path()).filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", QDir(home_.path()).filePath("data").toUtf8());
    set_message_observer(
        [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
          messages_ << text;
          return QMessageBox::No;
        });
    set_dialog_observer(
        [this](QDialog& d) { return dialog_answer_ ? dialog_answer_(d) : int(QDialog::Rejected); });
    set_engine_search_folders({QStringLiteral(VK_ENGINE_DIR)});
  }

  void init() {
    messages_.clear();
    dialog_answer_ = nullptr;
    app_ = std::make_unique<CVOSKETWApp>();
    QVERIFY(app_->InitInstance({"vosketw"}));
    QTest::qWaitFor([&] { return idle() || app_->engineUnavailable(); }, 120000);
    if (app_->engineUnavailable()) QSKIP("the engine has no windowed mode");
    QVERIFY(idle());
  }

  void cleanup() {
    app_->profile().setInt("Options\\Environment", "SuppressSaveChanges", 1);
    app_.reset();
  }

  void olsStepWizardRunsOnTheEngine() {
    QFile::copy(QStringLiteral(VK_SOURCE_DIR "/examples/longley.txt"),
                QDir(home_.path()).filePath("longley.txt"));
    // Data in memory: a run that reads Longley's data.
    app_->state().setOutputMode(OutputMode::Text);
    auto* child = frame()->OpenScript(writeFile(
        "data.vka", "FILE CD " + home_.path().toUtf8() + "\nREAD(longley.txt) / NAMES\n"));
    QVERIFY(child);
    frame()->clearMessages();
    child->OnRun();
    QVERIFY(QTest::qWaitFor([&] { return frame()->messagesContain("Completed - (") && idle(); },
                            120000));

    bool shown = false;
    dialog_answer_ = [&](QDialog& d) {
      auto* w = dynamic_cast<WizardFrame*>(&d);
      if (!w) return int(QDialog::Rejected);
      shown = true;
      d.show();
      // Intro, variables, OLS options, final page.
      [&] {
        QCOMPARE(w->pageCount(), 4);
        QCOMPARE(w->currentId(), 202);
        QVERIFY(!w->backButton()->isEnabled() && !w->finishButton()->isEnabled());
        QVERIFY(w->nextButton()->isEnabled());
        w->nextButton()->click();
        QCOMPARE(w->currentId(), 204);
        auto* vars = dynamic_cast<VariablesPageWidget*>(w->page(204));
        QVERIFY(vars);
        // The variables in memory stand under "System".
        QTreeWidget* tree = vars->available()->tree();
        QCOMPARE(tree->topLevelItemCount(), 1);
        QCOMPARE(tree->topLevelItem(0)->text(0), QString("System"));
        QVERIFY(vars->available()->selectName("EMPLOY"));
        QCOMPARE(vars->available()->selectedItem().has_parent, true);
        pick(vars, {"GNP", "POPUL"});
        // Back and Next again: the page shows what was chosen.
        w->backButton()->click();
        QCOMPARE(w->currentId(), 202);
        QVERIFY(!w->backButton()->isEnabled());
        w->nextButton()->click();
        QCOMPARE(entries(vars->independentList()), (QStringList{"GNP", "POPUL"}));
        w->nextButton()->click();
        QCOMPARE(w->currentId(), kOlsPage);
        auto* ols = dynamic_cast<OlsPageWidget*>(w->page(kOlsPage));
        QVERIFY(ols);
        QVERIFY(!ols->orderEdit()->isEnabled());
        ols->check("rstat")->setChecked(true);
        w->nextButton()->click();
        QCOMPARE(w->currentId(), 205);
        QVERIFY(!w->nextButton()->isEnabled() && w->finishButton()->isEnabled());
        // No dependent variable: Finish refuses and the wizard stays.
        w->finishButton()->click();
        QCOMPARE(messages_, QStringList{"Please select a dependent variable."});
        QCOMPARE(d.result(), int(QDialog::Rejected));
        QCOMPARE(w->currentId(), 205);
        // Back to a middle page keeps Finish.
        w->backButton()->click();
        QVERIFY(w->finishButton()->isEnabled() && w->nextButton()->isEnabled());
        w->backButton()->click();
        QCOMPARE(w->currentId(), 204);
        pick(vars, {"EMPLOY"}, true);
        w->finishButton()->click();
      }();
      return d.result();
    };
    // The procedure chooser's road: the step wizard performs the procedure.
    const int tasks[6] = {1, 0, 0, 0, 0, 0};
    LaunchFromChooser(frame()->pendingAnalysis(), app_->run(),
                      app_->folders().TempFolder.toStdString(), "Ordinary Least Squares", tasks);
    QVERIFY(QTest::qWaitFor([&] { return shown; }, 120000));
    QVERIFY(QTest::qWaitFor([&] { return idle(); }, 120000));
    QCOMPARE(messages_.size(), 1);
    // The command went into the active script editor ...
    bool inserted = false;
    QString scripts;
    CVOSKETWOutView* output = nullptr;
    for (QMdiSubWindow* sub : frame()->documentArea()->subWindowList()) {
      if (auto* c = qobject_cast<CChildFrame*>(sub->widget())) scripts += c->view()->text();
      if (auto* c = qobject_cast<CChildFrame*>(sub->widget()))
        if (c->view()->text().contains("ols EMPLOY GNP POPUL / rstat")) inserted = true;
      if (auto* o = qobject_cast<CVOSKETWOutView*>(sub->widget()))
        if (o->title().endsWith("(Output)")) output = o;
    }
    QVERIFY2(inserted, qPrintable(scripts));
    // ... and ran on the engine: the regression table is in the output.
    QVERIFY(output);
    QTest::qWaitFor([&] { return output->toPlainText().contains("OLS ESTIMATION") && idle(); },
                    120000);
    const QString text = output->toPlainText();
    QVERIFY2(text.contains("OLS ESTIMATION"), qPrintable(text + "|" + output->title()));
    QVERIFY2(text.contains("EMPLOY") && text.contains("GNP") && !text.contains("...ERROR"),
             qPrintable(text));
  }

  // The chooser's step wizard bears the title of the technique chosen, not
  // that of the analysis launched before it.
  void chooserWizardShowsItsOwnTitle() {
    QString caption;
    dialog_answer_ = [&](QDialog& d) {
      if (!dynamic_cast<WizardFrame*>(&d)) return int(QDialog::Rejected);
      caption = d.windowTitle();
      return int(QDialog::Rejected);
    };
    frame()->pendingAnalysis().Title = "Linear Regression";
    const int tasks[6] = {1, 0, 0, 0, 0, 0};
    LaunchFromChooser(frame()->pendingAnalysis(), app_->run(),
                      app_->folders().TempFolder.toStdString(), "Nonlinear Regression", tasks);
    QVERIFY(QTest::qWaitFor([&] { return !caption.isEmpty(); }, 20000));
    QCOMPARE(caption, QString("Nonlinear Regression"));
    QVERIFY(QTest::qWaitFor([&] { return idle(); }, 30000));
  }

  // The Analytics menu's OLS opens the sheet: the banner names the
  // procedure, every task is a tab, the confidence tab follows the variables
  // tab when it is selected, a failing check keeps the sheet with its message,
  // and Run stores the analysis in the workspace and runs it.
  void olsSheetFromTheAnalyticsMenuStoresAndRuns() {
    app_->state().setOutputMode(OutputMode::Text);
    auto* child = frame()->OpenScript(writeFile("data.vka", dataScript("longley")));
    QVERIFY(child);
    frame()->clearMessages();
    child->OnRun();
    QVERIFY(QTest::qWaitFor([&] { return frame()->messagesContain("Completed - (") && idle(); },
                            120000));
    bool shown = false;
    dialog_answer_ = [&](QDialog& d) {
      auto* sheet = dynamic_cast<AnalyticsSheet*>(&d);
      if (!sheet) return int(QDialog::Rejected);
      shown = true;
      d.show();
      [&] {
        QCOMPARE(sheet->header()->titleText(), QString("Ordinary Least Squares"));
        QVERIFY(sheet->header()->descText().startsWith("Model, test and forecast"));
        QVERIFY(!sheet->header()->descLines().empty());
        QCOMPARE(
            sheet->saveButton()->text() + sheet->closeButton()->text() + sheet->runButton()->text(),
            QString("SaveCloseRun..."));
        QStringList tabs;
        for (int i = 0; i < sheet->tabs()->count(); ++i) tabs << sheet->tabs()->tabText(i);
        QCOMPARE(tabs, (QStringList{"Select Variables", "Options", "Diagnostics", "Restrictions",
                                    "Hypothesis Tests", "Confidence Intervals", "Forecasting"}));
        QCOMPARE(sheet->currentId(), 204);
        sheet->runButton()->click();
        QCOMPARE(messages_, QStringList{"Please select a dependent variable."});
        QVERIFY(d.isVisible() && d.result() == QDialog::Rejected);
        auto* vars = dynamic_cast<VariablesPageWidget*>(sheet->page(204));
        QVERIFY(vars);
        pick(vars, {"Y"}, true);
        pick(vars, {"X1", "X2"});
        sheet->showPage(208);
        auto* confid = dynamic_cast<FieldPageWidget*>(sheet->page(208));
        QVERIFY(confid);
        auto* available = confid->findChild<QListWidget*>("Selected available");
        QVERIFY(available);
        QCOMPARE(entries(available), (QStringList{"X1", "X2"}));
        sheet->runButton()->click();
      }();
      return d.result();
    };
    QVERIFY(app_->actions().trigger(55351));  // Ordinary Least Squares > Linear Regression
    QVERIFY(QTest::qWaitFor([&] { return shown; }, 120000));
    QVERIFY(QTest::qWaitFor([&] { return idle(); }, 120000));
    QCOMPARE(messages_.size(), 1);
    const QString stored =
        QString::fromStdString(app_->workspaceWindows()->workspace().WorkspaceText);
    QVERIFY2(stored.contains("@@=ols Y X1 X2") && stored.contains("Linear Regression"),
             qPrintable(stored));
    CVOSKETWOutView* output = nullptr;
    for (QMdiSubWindow* sub : frame()->documentArea()->subWindowList())
      if (auto* o = qobject_cast<CVOSKETWOutView*>(sub->widget()))
        if (o->title() == "Linear Regression (Output)") output = o;
    QVERIFY(output);
    QTest::qWaitFor([&] { return output->toPlainText().contains("OLS ESTIMATION") && idle(); },
                    120000);
    const QString text = output->toPlainText();
    QVERIFY2(text.contains("OLS ESTIMATION") && !text.contains("...ERROR"), qPrintable(text));
  }

  void editCommandOpensTheOlsPagesWithTheLinesChoices() {
    app_->state().setOutputMode(OutputMode::Text);
    auto* child = frame()->OpenScript(writeFile("v.vka", "SMPL 1 3\nGENR Y = 1\nGENR X = 2\n"));
    QVERIFY(child);
    frame()->clearMessages();
    child->OnRun();
    QVERIFY(QTest::qWaitFor([&] { return frame()->messagesContain("Completed - (") && idle(); },
                            120000));
    QStringList ids, dependent, independent;
    bool rstat = false, pcov = true;
    dialog_answer_ = [&](QDialog& d) {
      auto* w = dynamic_cast<WizardFrame*>(&d);
      if (!w) return int(QDialog::Rejected);
      d.show();
      for (int i = 0; i < w->pageCount(); ++i) {
        ids << QString::number(w->currentId());
        if (auto* v = dynamic_cast<VariablesPageWidget*>(w->page(204)); v && dependent.isEmpty()) {
          dependent = entries(v->dependentList());
          independent = entries(v->independentList());
        }
        if (auto* o = dynamic_cast<OlsPageWidget*>(w->page(kOlsPage))) {
          rstat = o->check("rstat")->isChecked();
          pcov = o->check("pcov")->isChecked();
        }
        w->nextButton()->click();
      }
      return int(QDialog::Rejected);
    };
    LaunchAnalysisForEdit(frame()->pendingAnalysis(), app_->run(),
                          app_->folders().TempFolder.toStdString(), "Ordinary Least Squares",
                          "Ordinary Least Squares", "", "@@olsq|Y|X|/|rstat|", 1);
    QVERIFY(QTest::qWaitFor([&] { return !ids.isEmpty() || !messages_.isEmpty(); }, 120000));
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
    QVERIFY(ids.contains("204") && ids.contains(QString::number(kOlsPage)));
    QCOMPARE(dependent, QStringList{"Y"});
    QCOMPARE(independent, QStringList{"X"});
    QVERIFY(rstat && !pcov);
    QVERIFY(QTest::qWaitFor([&] { return idle(); }, 120000));
  }

  // Edit > Edit Command on the line under the caret opens that procedure's
  // wizard with the line's choices; a line no wizard edits leaves it greyed.
  void editCommandFromTheEditMenu_data() {
    QTest::addColumn<QString>("script");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("label");     // a control of an option page
    QTest::addColumn<QString>("expected");  // its state: "1", or the list's names
    QTest::newRow("probit") << "SMPL 1 3\nGENR Y = 1\nPROBIT Y X / RSTAT\n"
                            << 2 << "Print residual summary of statistics"
                            << "1";
    QTest::newRow("2sls continued") << "SMPL 1 3\nGENR Y = 1\n2SLS Y X (Z1 &\n  Z2) / DN\n"
                                    << 3 << "Exogenous variables"
                                    << "Z1,Z2";
    QTest::newRow("stat") << "SMPL 1 3\nGENR Y = 1\nSTAT Y X / PCOR\n"
                          << 2 << "Print correlation matrix"
                          << "1";
    QTest::newRow("genr") << "SMPL 1 3\nGENR Y = 1\n"
                          << 1 << ""
                          << "";
  }
  void editCommandFromTheEditMenu() {
    QFETCH(QString, script);
    QFETCH(int, line);
    QFETCH(QString, label);
    QFETCH(QString, expected);
    app_->state().setOutputMode(OutputMode::Text);
    auto* child = frame()->OpenScript(
        writeFile("e.vka", (script + "GENR X = 2\nGENR Z1 = 3\nGENR Z2 = 4\n").toUtf8()));
    QVERIFY(child);
    frame()->clearMessages();
    child->OnRun();
    QVERIFY(QTest::qWaitFor([&] { return frame()->messagesContain("Completed - (") && idle(); },
                            120000));
    // The script in front again (the run's output window took it), the caret
    // on the line.
    for (QMdiSubWindow* sub : frame()->documentArea()->subWindowList())
      if (sub->widget() == child) frame()->documentArea()->setActiveSubWindow(sub);
    child->view()->setCursorPosition(line, 1);
    app_->actions().update();
    // The script's context menu offers the same.
    QCOMPARE(child->view()->editCommandOffered(), !label.isEmpty());
    if (label.isEmpty()) {
      QVERIFY(!app_->actions().trigger(cmd::EditCommand));
      return;
    }
    QString seen;
    bool shown = false;
    dialog_answer_ = [&](QDialog& d) {
      auto* w = dynamic_cast<WizardFrame*>(&d);
      if (!w) return int(QDialog::Rejected);
      shown = true;
      d.show();
      for (int i = 0; i < w->pageCount(); ++i) {
        if (auto* f = dynamic_cast<FieldPageWidget*>(w->page(w->currentId())))
          if (QWidget* c = f->control(label)) {
            if (auto* b = qobject_cast<QCheckBox*>(c)) seen = b->isChecked() ? "1" : "0";
            if (auto* l = qobject_cast<QListWidget*>(c)) seen = entries(l).join(',');
          }
        w->nextButton()->click();
      }
      return int(QDialog::Rejected);
    };
    QVERIFY(app_->actions().trigger(cmd::EditCommand));
    QVERIFY(QTest::qWaitFor([&] { return shown || !messages_.isEmpty(); }, 120000));
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
    QCOMPARE(seen, expected);
    // The command is selected in the script.
    QVERIFY(child->view()->hasSelectedText());
    QVERIFY(QTest::qWaitFor([&] { return idle(); }, 120000));
  }

  // One procedure of each family from the Analytics menu: the sheet's tabs
  // are filled through their controls, "Run..." stores the command in the
  // workspace and the engine runs it. The text must be what the same choices give typed by hand
  // (the logic tests run that text on both engines against the typed commands).
  void everyFamilyRunsFromTheAnalyticsMenu_data() {
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("dependent");
    QTest::addColumn<QStringList>("independent");
    QTest::addColumn<QStringList>("answers");  // "label=value", "button...>label=value"
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("printed");
    QTest::newRow("probit") << 55398 << "grades"
                            << "GRADE" << QStringList{"GPA", "TUCE", "PSI"}
                            << QStringList{"Print residual summary of statistics=1",
                                           "Variables...>Store coefficients as:=BP"}
                            << "probit GRADE GPA TUCE PSI / rstat coef=BP"
                            << "PROBIT";
    QTest::newRow("nonlinear")
        << 55379 << "longley"
        << "" << QStringList{}
        << QStringList{"Equations=Y = A + B*X1", "Number of coefficients to estimate (required):=2",
                       "Starting Values=Specify coefficient starting values:",
                       "Coefficient starting values=A 1\nB 1",
                       "Settings...>Maximum number of iterations:=200"}
        << "nl 1 / ncoef=2 iter=200"
        << "COEFFICIENT";
    QTest::newRow("arima") << 55370 << "airline"
                           << "" << QStringList{}
                           << QStringList{"Selected variable:=LG",
                                          "Order of differencing to transform data:=1",
                                          "Order of seasonal differencing:=1",
                                          "Number of periods in the season:=12",
                                          "Order of the MA process:=1",
                                          "Order of seasonal MA process:=1"}
                           << "arima LG / ndiff=1 nsdiff=1 nma=1 nspan=12 nsma=1"
                           << "SMA";
    QTest::newRow("distribution") << 55399 << "longley"
                                  << "" << QStringList{}
                                  << QStringList{"Selected variables:=X1",
                                                 "Select type of distribution:=Normal (Default)",
                                                 "Settings...>Mean:=65000",
                                                 "Settings...>Variance:=100000"}
                                  << "distrib X1 / type=normal mean=65000 var=100000"
                                  << "NORMAL";
    QTest::newRow("2sls") << 55402 << "longley"
                          << "Y" << QStringList{"X1", "X2"}
                          << QStringList{"Exogenous variables=X3,X4,X5",
                                         "Estimate error variance using N=1"}
                          << "2sls Y X1 X2 (X3 X4 X5) / dn"
                          << "TWO STAGE";
    QTest::newRow("statistics") << 55347 << "longley"
                                << "" << QStringList{}
                                << QStringList{"Selected variables:=Y,X1",
                                               "Print correlation matrix=1"}
                                << "stat Y X1 / all pcor"
                                << "CORRELATION";
  }

  void everyFamilyRunsFromTheAnalyticsMenu() {
    QFETCH(int, action);
    QFETCH(QString, data);
    QFETCH(QString, dependent);
    QFETCH(QStringList, independent);
    QFETCH(QStringList, answers);
    QFETCH(QString, command);
    QFETCH(QString, printed);
    app_->state().setOutputMode(OutputMode::Text);
    auto* child = frame()->OpenScript(writeFile("data.vka", dataScript(data)));
    QVERIFY(child);
    frame()->clearMessages();
    child->OnRun();
    QVERIFY(QTest::qWaitFor([&] { return frame()->messagesContain("Completed - (") && idle(); },
                            120000));
    QStringList visited;
    dialog_answer_ = [&](QDialog& d) {
      if (auto* fd = dynamic_cast<FieldDialog*>(&d)) {
        // A page's small dialog: the answers meant for it, then OK.
        for (const QString& a : answers) {
          const QString button = a.section('>', 0, 0), rest = a.section('>', 1);
          // Another tab's button of the same name opens other fields.
          QWidget* c = fd->controls().control(rest.section('=', 0, 0));
          if (!rest.isEmpty() && pending_button_ == button && c) answer(c, rest.section('=', 1));
        }
        fd->accept();
        return int(QDialog::Accepted);
      }
      auto* sheet = dynamic_cast<AnalyticsSheet*>(&d);
      if (!sheet) return int(QDialog::Rejected);
      d.show();
      // Every tab in turn, as a user clicks them, then "Run...".
      for (int i = 0; i < sheet->tabs()->count(); ++i) {
        sheet->tabs()->setCurrentIndex(i);
        const int id = sheet->currentId();
        visited << QString::number(id);
        WizardPageWidget* page = sheet->page(id);
        if (auto* v = dynamic_cast<VariablesPageWidget*>(page)) {
          if (!dependent.isEmpty()) pick(v, {dependent}, true);
          pick(v, independent);
        }
        if (auto* f = dynamic_cast<FieldPageWidget*>(page)) {
          for (const QString& a : answers) {
            const QString key = a.section('=', 0, 0);
            if (key.contains('>')) {
              if (QWidget* b = f->control(key.section('>', 0, 0))) {
                pending_button_ = key.section('>', 0, 0);
                static_cast<QPushButton*>(b)->click();
                pending_button_.clear();
              }
            } else if (QWidget* c = f->control(key)) {
              answer(c, a.section('=', 1));
            }
          }
        }
      }
      sheet->runButton()->click();
      return d.result();
    };
    QVERIFY(app_->actions().trigger(action));
    QVERIFY(QTest::qWaitFor([&] { return !visited.isEmpty() || !messages_.isEmpty(); }, 120000));
    QVERIFY(QTest::qWaitFor([&] { return idle(); }, 60000));
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
    CVOSKETWOutView* output = nullptr;
    for (QMdiSubWindow* sub : frame()->documentArea()->subWindowList())
      if (auto* o = qobject_cast<CVOSKETWOutView*>(sub->widget()))
        if (o->title().endsWith("(Output)")) output = o;
    // The analysis is an item of the workspace's Analytics folder.
    const QString stored =
        QString::fromStdString(app_->workspaceWindows()->workspace().WorkspaceText);
    QVERIFY2(stored.contains("@@=" + command) && stored.contains("Analytics"),
             qPrintable(visited.join(' ') + "\n" + stored));
    QVERIFY(output);
    QTest::qWaitFor([&] { return output->toPlainText().contains(printed) && idle(); }, 60000);
    const QString text = output->toPlainText();
    QVERIFY2(text.contains(printed) && !text.contains("...ERROR"), qPrintable(text));
  }
};

QTEST_MAIN(WizardWindowTest)
#include "wizard_window_test.moc"
