// The procedure wizard's widgets offscreen, with the real engine: the
// Analytics menu opens the OLS wizard on the variables in memory; Back, Next
// and Finish follow the page order; a failing Finish keeps the wizard open
// with its message; a passing one inserts the command into a script and runs
// it, and the regression table appears in the wizard's output window.
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest/QtTest>

#include "frontend/app/analytics.hpp"
#include "frontend/app/engine_host.hpp"
#include "frontend/app/main_frame.hpp"
#include "frontend/app/message_box.hpp"
#include "frontend/app/vosketw_app.hpp"
#include "frontend/editor/child_frame.hpp"
#include "frontend/editor/output_view.hpp"
#include "frontend/editor/scintilla_view.hpp"
#include "frontend/wizards/page_widgets.hpp"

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
    QTest::qWaitFor([&] { return idle() || app_->engineUnavailable(); }, 20000);
    if (app_->engineUnavailable()) QSKIP("the engine has no windowed mode");
    QVERIFY(idle());
  }

  void cleanup() {
    app_->profile().setInt("Options\\Environment", "SuppressSaveChanges", 1);
    app_.reset();
  }

  void olsWizardFromTheAnalyticsMenuRunsOnTheEngine() {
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
                            30000));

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
        QVERIFY(entries(vars->availableList()).contains("EMPLOY"));
        select(vars->availableList(), {"GNP", "POPUL"});
        vars->addIndependent();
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
        select(vars->availableList(), {"EMPLOY"});
        vars->addDependent();
        w->finishButton()->click();
      }();
      return d.result();
    };
    QVERIFY(app_->actions().trigger(55351));  // Ordinary Least Squares > Linear Regression
    QVERIFY(QTest::qWaitFor([&] { return shown; }, 20000));
    QVERIFY(QTest::qWaitFor([&] { return idle(); }, 30000));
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
                    30000);
    const QString text = output->toPlainText();
    QVERIFY2(text.contains("OLS ESTIMATION"), qPrintable(text + "|" + output->title()));
    QVERIFY2(text.contains("EMPLOY") && text.contains("GNP") && !text.contains("...ERROR"),
             qPrintable(text));
  }

  void editCommandOpensTheOlsPagesWithTheLinesChoices() {
    app_->state().setOutputMode(OutputMode::Text);
    auto* child = frame()->OpenScript(writeFile("v.vka", "SMPL 1 3\nGENR Y = 1\nGENR X = 2\n"));
    QVERIFY(child);
    frame()->clearMessages();
    child->OnRun();
    QVERIFY(QTest::qWaitFor([&] { return frame()->messagesContain("Completed - (") && idle(); },
                            30000));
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
    LaunchAnalysisForEdit(frame()->pendingAnalysis(), app_->state(),
                          app_->folders().TempFolder.toStdString(), "Ordinary Least Squares",
                          "Ordinary Least Squares", "", "@@olsq|Y|X|/|rstat|", 1);
    QVERIFY(QTest::qWaitFor([&] { return !ids.isEmpty() || !messages_.isEmpty(); }, 20000));
    QVERIFY2(messages_.isEmpty(), qPrintable(messages_.join('\n')));
    QVERIFY(ids.contains("204") && ids.contains(QString::number(kOlsPage)));
    QCOMPARE(dependent, QStringList{"Y"});
    QCOMPARE(independent, QStringList{"X"});
    QVERIFY(rstat && !pcov);
    QVERIFY(QTest::qWaitFor([&] { return idle(); }, 20000));
  }

  void proceduresWithoutPagesSayTheyAreNotAvailable() {
    app_->state().setOutputMode(OutputMode::Text);
    auto* child = frame()->OpenScript(writeFile("v.vka", "SMPL 1 3\nGENR Y = 1\n"));
    QVERIFY(child);
    frame()->clearMessages();
    child->OnRun();
    QVERIFY(QTest::qWaitFor([&] { return frame()->messagesContain("Completed - (") && idle(); },
                            30000));
    QVERIFY(app_->actions().trigger(55398));  // Probit Regression
    QVERIFY(QTest::qWaitFor([&] { return !messages_.isEmpty(); }, 20000));
    QCOMPARE(messages_,
             QStringList{"The wizard for Probit Regression is not available in this version."});
    QVERIFY(QTest::qWaitFor([&] { return idle(); }, 20000));
    QCOMPARE(app_->state().PendingAction, PendingAction::Normal);
  }
};

QTEST_MAIN(WizardWindowTest)
#include "wizard_window_test.moc"
