// The generic page widgets of the procedure wizard, offscreen and without
// the program: a page built from its fields gives the model back unchanged,
// so an edited command comes out of its wizard as it went in; enabling rules
// follow the model; a page's small dialog keeps its values on OK only; the
// lag dialog rewrites the chosen variable; the ARIMA stage dialog answers.
#include "frontend/wizards/field_page.hpp"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <QtTest/QtTest>

#include "frontend/base/message_box.hpp"
#include "frontend/wizards/command_text.hpp"
#include "frontend/wizards/list_widgets.hpp"
#include "frontend/wizards/page_widgets.hpp"

using namespace vk::fe;
using namespace vk::fe::wiz;

namespace {

// Plans an edit of a command in the step-by-step wizard and starts its pages.
LaunchPlan plan_edit(Pages& pages, const std::string& title, const std::string& subtitle,
                     const std::string& command, int stage = -1) {
  LaunchRequest r;
  r.title = title;
  r.subtitle = subtitle;
  r.tasks[0] = 1;
  r.edit_mode = 1;
  r.command_text = command;
  r.arima_stage = stage;
  r.active_variables = "|Y|X1|X2|X3|X4|X5|GRADE|GPA|TUCE|PSI|LG|";
  r.datasets = "|";
  r.matrices = "|W.mtx|";
  const LaunchPlan plan = PlanLaunch(r, pages);
  StartPages(plan, pages, nullptr, r.active_variables);
  return plan;
}

std::string wizard_text(const LaunchPlan& plan, Pages& pages) {
  CommandParts parts;
  FinishContext ctx;
  if (const Check c = FinishPages(plan, pages, parts, ctx, true)) return "refused: " + c->text;
  return BuildWizardCommands(plan.analysis, parts, nullptr).text;
}

}  // namespace

class FieldPageTest : public QObject {
  Q_OBJECT

  QStringList messages_;
  std::function<int(QDialog&)> dialog_answer_;

 private slots:
  void initTestCase() {
    set_message_observer(
        [this](QMessageBox::Icon, const QString& text, QMessageBox::StandardButtons) {
          messages_ << text;
          return QMessageBox::Ok;
        });
    set_dialog_observer(
        [this](QDialog& d) { return dialog_answer_ ? dialog_answer_(d) : int(QDialog::Rejected); });
  }
  void init() {
    messages_.clear();
    dialog_answer_ = nullptr;
  }

  // Every page widget shows its model and writes it back as it was: the
  // command comes out of an untouched wizard as it went in.
  void untouchedPagesGiveTheCommandBack_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("stage");
    const auto row = [](const char* name, const char* title, const char* command, int stage = -1) {
      QTest::newRow(name) << title << title << command << stage;
    };
    row("gls", "Generalized Least Squares", "@@gls|Y|X1|X2|/|omega=W|nogf|pcov|ut|coef=B|");
    row("auto", "Autocorrelation Models", "@@auto|Y|X1|/|ml|dn|order=2|coef=B|");
    row("probit", "Probit Regression", "@@probit|GRADE|GPA|TUCE|/|rstat|iter=40|coef=BP|imr=M|");
    row("tobit", "Tobit Regression", "@@tobit|Y|X1|/|limit=5|upper|negative|");
    row("coint", "Cointegration and Unit Root Tests",
        "@@coint|LG|/|type=pp|nlag=4|siglevel=5|log|");
    row("het", "Heteroskedastic Models", "@@het|Y|X1|X2|(X3)|/|model=mult|coef=BH|");
    row("2sls", "Two Stage Least Squares", "@@2sls|Y|X1|X2|(X3|X4|X5)|/|dn|coef=B2|");
    row("bayes", "Bayesian Inequality Constrained Estimation", "@@bayes|/|nsamp=500|normal|");
    row("stat", "Descriptive Statistics", "@@stat|Y|X1|/|pcor|all|mean=M|");
    row("distrib", "Probability Distributions", "@@distrib|X1|/|type=normal|mean=1|var=2|inverse|");
    row("arima", "ARIMA Modelling", "@@arima|LG|/|ndiff=1|nma=1|coef=C|pcor|", 1);
    row("nl", "Nonlinear Regression",
        "@@nl|1|/|ncoef=2|iter=200|\r\n@@eq|Y|=|A|+|B*X1|\r\n@@coef|A|1|B|1|\r\n@@end|");
    row("system", "Systems of Equations",
        "@@system|2|X3|X4|X5|/|dn|sigma=S|ols|X1|X3|X4|ols|Y|X5|X1|");
  }
  void untouchedPagesGiveTheCommandBack() {
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    QFETCH(QString, command);
    QFETCH(int, stage);
    Pages before, after;
    const LaunchPlan p1 = plan_edit(before, title.toStdString(), subtitle.toStdString(),
                                    command.toStdString(), stage);
    const LaunchPlan p2 =
        plan_edit(after, title.toStdString(), subtitle.toStdString(), command.toStdString(), stage);
    QVERIFY(wizard_has_widgets(p2));
    const std::string expected = wizard_text(p1, before);
    QVERIFY2(expected.rfind("refused", 0) != 0, expected.c_str());
    // Each page is shown and left, as Next and Back do.
    const std::vector<std::string> names = {"Y", "X1", "X2", "X3", "X4", "X5", "LG"};
    for (int id : p2.wizard_pages) {
      if (id == kIntroPage || id == kVariablesPage || id == kOlsPage || id == kEndPage) continue;
      FieldPageWidget w(page_fields(id, after, names));
      w.load();
      w.save();
    }
    QCOMPARE(QString::fromStdString(wizard_text(p2, after)), QString::fromStdString(expected));
  }

  // Every page of every procedure's step wizard fits the screen with the
  // buttons in view; a page taller than the screen scrolls in its own area.
  void everyPageFitsTheScreen_data() {
    untouchedPagesGiveTheCommandBack_data();
    QTest::newRow("ols") << "Ordinary Least Squares"
                         << "Ordinary Least Squares"
                         << "@@ols|Y|X1|/|list|" << -1;
  }
  void everyPageFitsTheScreen() {
    QFETCH(QString, title);
    QFETCH(QString, subtitle);
    QFETCH(QString, command);
    QFETCH(int, stage);
    Pages pages;
    const LaunchPlan plan =
        plan_edit(pages, title.toStdString(), subtitle.toStdString(), command.toStdString(), stage);
    ProcedureWizard wizard(plan, pages, {"Y", "X1", "X2", "X3", "X4", "X5", "LG"});
    WizardFrame& w = wizard.frame();
    w.show();
    const QRect screen = w.screen()->availableGeometry();
    for (std::size_t i = 0; i < plan.wizard_pages.size(); ++i) {
      QVERIFY(QTest::qWaitFor([&] { return w.currentId() == plan.wizard_pages[i]; }, 5000));
      QCoreApplication::processEvents();
      const QString where = QString::number(w.currentId());
      QVERIFY2(screen.contains(w.geometry()), qPrintable(where));
      for (QPushButton* b : {w.nextButton(), w.finishButton(), w.backButton()}) {
        const QRect r(b->mapTo(&w, QPoint(0, 0)), b->size());
        QVERIFY2(w.rect().contains(r), qPrintable(where + " " + b->text()));
      }
      if (i + 1 < plan.wizard_pages.size()) w.nextButton()->click();
    }
    w.reject();
  }

  // The tobit controls belong to the tobit procedure; residual statistics and
  // elasticities to the other two.
  void probitPageEnablesByProcedure_data() {
    QTest::addColumn<int>("kind");
    QTest::newRow("logit") << 1;
    QTest::newRow("probit") << 2;
    QTest::newRow("tobit") << 3;
  }
  void probitPageEnablesByProcedure() {
    QFETCH(int, kind);
    Pages pages;
    pages.probit.m_Kind = kind;
    pages.probit.set_defaults();
    FieldPageWidget w(page_fields(kProbitPage, pages, {}));
    w.load();
    const bool tobit = kind == 3;
    QCOMPARE(w.control("Limiting value of dependent variable:")->parentWidget()->isEnabled(),
             tobit);
    QCOMPARE(w.control("Specified limit is an upper limit")->isEnabled(), tobit);
    QCOMPARE(w.control("Print residual summary of statistics")->isEnabled(), !tobit);
    QCOMPARE(w.control("Compute elasticities for log transformed variables")->isEnabled(), !tobit);
    QCOMPARE(static_cast<QLineEdit*>(w.control("Maximum number of iterations allowed:"))->text(),
             QString("25"));
  }

  // A check box that enables others: the Chow test's fields follow it at once.
  void diagnosticsFollowTheirChecks() {
    Pages pages;
    FieldPageWidget w(page_fields(kDiagnosticsPage, pages, {}));
    w.load();
    QWidget* chowone = w.control("First group count:");
    QWidget* harvey = w.control("Harvey's Recursive Test");
    QVERIFY(!chowone->parentWidget()->isEnabled() && !harvey->isEnabled());
    static_cast<QCheckBox*>(w.control("Perform Chow test"))->click();
    QVERIFY(pages.diagnostics.chowtest);
    QVERIFY(chowone->parentWidget()->isEnabled() && harvey->isEnabled());
    static_cast<QCheckBox*>(w.control("Perform Chow test"))->click();
    QVERIFY(!harvey->isEnabled());
  }

  // The saved-names dialog: OK keeps what was typed, Cancel puts back what it found.
  void dialogKeepsItsValuesOnOkOnly_data() {
    QTest::addColumn<bool>("ok");
    QTest::newRow("ok") << true;
    QTest::newRow("cancel") << false;
  }
  void dialogKeepsItsValuesOnOkOnly() {
    QFETCH(bool, ok);
    Pages pages;
    pages.probit.m_CoefName = "OLD";
    FieldPageWidget w(page_fields(kProbitPage, pages, {}));
    w.load();
    dialog_answer_ = [ok](QDialog& d) {
      auto* f = dynamic_cast<FieldDialog*>(&d);
      if (!f) return int(QDialog::Rejected);
      auto* e = static_cast<QLineEdit*>(f->controls().control("Store coefficients as:"));
      [&] { QCOMPARE(e->text(), QString("OLD")); }();
      e->setText("NEW");
      emit e->textEdited("NEW");
      if (ok)
        f->accept();
      else
        f->reject();
      return f->result();
    };
    static_cast<QPushButton*>(w.control("Variables..."))->click();
    QCOMPARE(QString::fromStdString(pages.probit.m_CoefName), QString(ok ? "NEW" : "OLD"));
  }

  // The nonlinear settings refuse "Specified:" without a matrix and stay open.
  void dialogCheckKeepsItOpen() {
    Pages pages;
    FieldPageWidget w(page_fields(kNlPage, pages, {}));
    w.load();
    int accepted = -1;
    dialog_answer_ = [&](QDialog& d) {
      auto* f = dynamic_cast<FieldDialog*>(&d);
      if (!f) return int(QDialog::Rejected);
      f->controls()
          .control("Weighting matrix to use:")
          ->findChild<QRadioButton*>("Specified:")
          ->click();
      f->accept();
      accepted = f->result();
      f->reject();
      return f->result();
    };
    static_cast<QPushButton*>(w.control("Settings..."))->click();
    QCOMPARE(accepted, int(QDialog::Rejected));
    QCOMPARE(messages_.size(), 1);
    QCOMPARE(pages.nl.m_GmmKind, 0);  // Cancel after the refusal
  }

  // The OLS page's advanced options, with the stepwise dialog inside them:
  // OK keeps ridge, k and the stepwise choice; Cancel keeps none of them.
  void olsAdvancedDialog_data() {
    QTest::addColumn<bool>("ok");
    QTest::newRow("ok") << true;
    QTest::newRow("cancel") << false;
  }
  void olsAdvancedDialog() {
    QFETCH(bool, ok);
    Pages pages;
    OlsPageWidget w(pages.ols);
    w.load();
    dialog_answer_ = [ok](QDialog& d) {
      auto* f = dynamic_cast<FieldDialog*>(&d);
      if (!f) return int(QDialog::Rejected);
      if (f->windowTitle() == "Stepwise Regression") {
        static_cast<QCheckBox*>(f->controls().control("Perform Stepwise Regression"))->click();
        f->accept();
        return f->result();
      }
      auto* k = static_cast<QLineEdit*>(f->controls().control("k= "));
      [&] { QVERIFY(!k->parentWidget()->isEnabled()); }();
      static_cast<QCheckBox*>(f->controls().control("Perform Ridge Regression"))->click();
      [&] { QVERIFY(k->parentWidget()->isEnabled()); }();
      k->setText("0.5");
      emit k->textEdited("0.5");
      static_cast<QPushButton*>(f->controls().control("Stepwise..."))->click();
      if (ok)
        f->accept();
      else
        f->reject();
      return f->result();
    };
    w.findChild<QPushButton*>("Advanced...")->click();
    QCOMPARE(pages.ols.ridge, ok);
    QCOMPARE(QString::fromStdString(pages.ols.ridge_k), QString(ok ? "0.5" : ""));
    QCOMPARE(pages.ols.stepwise, ok);
  }

  // "Lags...": the periods and the advanced order rewrite the entry; a first
  // period after the last is refused.
  void lagDialogRewritesTheEntry_data() {
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("refusals");
    QTest::newRow("periods") << "0"
                             << "3"
                             << ""
                             << "X1(0.3)" << 0;
    QTest::newRow("almon") << "1"
                           << "4"
                           << "2"
                           << "X1(1.4,2,0)" << 0;
    QTest::newRow("none") << "0"
                          << "0"
                          << ""
                          << "X1" << 0;
    QTest::newRow("backwards") << "3"
                               << "1"
                               << ""
                               << "X1" << 1;
  }
  void lagDialogRewritesTheEntry() {
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, order);
    QFETCH(QString, entry);
    QFETCH(int, refusals);
    Pages pages;
    pages.variables.m_Title = "Ordinary Least Squares";
    pages.variables.independent = {"X2", "X1"};
    VariablesPageWidget w(pages.variables, memory_source({"Y", "X1", "X2"}));
    w.load();
    QVERIFY(!w.lagsButton()->isEnabled());
    w.independentList()->setCurrentRow(1);
    QVERIFY(w.lagsButton()->isEnabled());
    dialog_answer_ = [&](QDialog& d) {
      auto* f = dynamic_cast<FieldDialog*>(&d);
      if (!f) return int(QDialog::Rejected);
      if (f->windowTitle().startsWith("Advanced")) {
        static_cast<QLineEdit*>(f->controls().control("Order:"))->setText(order);
        f->accept();
        return f->result();
      }
      [&] { QCOMPARE(f->windowTitle(), QString("Specify lags for variable X1")); }();
      static_cast<QLineEdit*>(f->controls().control("First period:"))->setText(first);
      static_cast<QLineEdit*>(f->controls().control("Last period:"))->setText(last);
      if (!order.isEmpty())
        static_cast<QPushButton*>(f->controls().control("Advanced..."))->click();
      f->accept();
      if (f->result() != QDialog::Accepted) f->reject();
      return f->result();
    };
    w.editLags();
    QCOMPARE(messages_.size(), refusals);
    QCOMPARE(w.independentList()->item(1)->text(), entry);
    QCOMPARE(QString::fromStdString(pages.variables.independent[1]), entry);
  }

  // "Get Data...": a file added to the workspace joins the tree as a bold
  // node above "System"; a new data connection is reported to the page's
  // container.
  void getDataRefillsTheTree() {
    VariableSource src = memory_source({"Y"});
    src.read_names = [](const std::string& location) {
      return location == "/d/prices.csv" ? std::string("|P|y|") : std::string("|");
    };
    int added = 0, connects = 0;
    src.add_files = [&added]() -> std::string { return ++added == 1 ? "|/d/prices.csv|" : ""; };
    src.connect = [&connects] { return ++connects == 2; };
    VariableTreeBox box(src);
    QCOMPARE(box.tree()->topLevelItemCount(), 1);
    int connected = 0;
    box.connected = [&connected] { ++connected; };
    QMenu* menu = box.getDataButton()->menu();
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions()[0]->text(), QString("From a file..."));
    QCOMPARE(menu->actions()[1]->text(), QString("Connect (Datalink)..."));
    menu->actions()[0]->trigger();
    QCOMPARE(box.tree()->topLevelItemCount(), 2);
    QTreeWidgetItem* file = box.tree()->topLevelItem(0);
    QCOMPARE(file->text(0), QString("prices.csv"));
    QVERIFY(file->font(0).bold());
    QCOMPARE(file->childCount(), 2);
    // y is in the file already: "System" shows no second Y.
    QCOMPARE(box.tree()->topLevelItem(1)->childCount(), 0);
    // Nothing added the second time: the tree stays.
    menu->actions()[0]->trigger();
    QCOMPARE(box.tree()->topLevelItemCount(), 2);
    menu->actions()[1]->trigger();
    QCOMPARE(connected, 0);
    menu->actions()[1]->trigger();
    QCOMPARE(connected, 1);
  }

  // The stepwise dialog opens with the kept lists brought up to date with
  // the regressors (a new one joins "Always in:", one no longer chosen goes);
  // ">" and "<" move the selected names in list order; OK of both dialogs
  // makes the command's always-in names and its stepped-in parenthesis, and
  // Cancel of the advanced options puts the lists back as they were.
  void stepwiseListsReachTheCommand_data() {
    QTest::addColumn<bool>("ok");
    QTest::newRow("ok") << true;
    QTest::newRow("cancel") << false;
  }
  void stepwiseListsReachTheCommand() {
    QFETCH(bool, ok);
    Pages pages;
    const LaunchPlan plan =
        plan_edit(pages, "Ordinary Least Squares", "Ordinary Least Squares", "@@ols|Y|X1|X2|X3|/|");
    pages.ols.always_in = "|X1|X4|";
    pages.ols.stepped_in = "|X2|";
    QVERIFY(!PageShown(plan, pages, kOlsPage, true));
    OlsPageWidget w(pages.ols);
    w.load();
    auto texts = [](const QListWidget* l) {
      QStringList t;
      for (int i = 0; i < l->count(); ++i) t << l->item(i)->text();
      return t;
    };
    dialog_answer_ = [&](QDialog& d) {
      auto* f = dynamic_cast<FieldDialog*>(&d);
      if (!f) return int(QDialog::Rejected);
      if (f->windowTitle() == "Stepwise Regression") {
        auto* always = f->findChild<QListWidget*>("Always in:");
        auto* stepped = f->findChild<QListWidget*>("Stepped in:");
        [&] {
          QVERIFY(always && stepped);
          QCOMPARE(texts(always), QStringList({"X1", "X3"}));
          QCOMPARE(texts(stepped), QStringList({"X2"}));
          QVERIFY(!always->isEnabled());
        }();
        static_cast<QCheckBox*>(f->controls().control("Perform Stepwise Regression"))->click();
        [&] { QVERIFY(always->isEnabled()); }();
        always->item(1)->setSelected(true);
        always->item(0)->setSelected(true);
        f->findChild<QPushButton*>(">")->click();
        stepped->item(0)->setSelected(true);
        f->findChild<QPushButton*>("<")->click();
        [&] {
          QCOMPARE(texts(always), QStringList({"X2"}));
          QCOMPARE(texts(stepped), QStringList({"X1", "X3"}));
        }();
        f->accept();
        return f->result();
      }
      static_cast<QPushButton*>(f->controls().control("Stepwise..."))->click();
      if (ok)
        f->accept();
      else
        f->reject();
      return f->result();
    };
    w.findChild<QPushButton*>("Advanced...")->click();
    QCOMPARE(QString::fromStdString(pages.ols.always_in), QString(ok ? "|X2|" : "|X1|X4|"));
    QCOMPARE(QString::fromStdString(pages.ols.stepped_in), QString(ok ? "|X1|X3|" : "|X2|"));
    QCOMPARE(pages.ols.stepwise, ok);
    QCOMPARE(QString::fromStdString(wizard_text(plan, pages)),
             QString(ok ? "ols Y X2 (X1 X3)" : "ols Y X1 X2 X3"));
  }

  // The selection pages: the single-variable page says so in its heading and
  // label and holds one variable, a further "Add" replacing it; the several-
  // variables page adds a node's variables, and heads the nonlinear
  // procedure's instruments.
  void selectionPagesHeadAndAdd_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QStringList>("adds");
    QTest::addColumn<QStringList>("listed");
    QTest::newRow("one") << int(kSelectVariablePage) << "ARIMA Modelling"
                         << "Select Variable"
                         << "Selected variable:" << QStringList{"X1", "X2", "System", "x2"}
                         << QStringList{"X2"};
    QTest::newRow("several") << int(kSelectVariablesPage) << "Descriptive Statistics"
                             << "Select Variables"
                             << "Selected variables:" << QStringList{"X2", "System", "X1"}
                             << QStringList{"X2", "Y", "X1"};
    QTest::newRow("instruments") << int(kSelectVariablesPage) << "Nonlinear Regression"
                                 << "Instrumental Variables (N2SLS or N3SLS)"
                                 << "Selected variables:" << QStringList{"X1"} << QStringList{"X1"};
  }
  void selectionPagesHeadAndAdd() {
    QFETCH(int, page);
    QFETCH(QString, title);
    QFETCH(QString, heading);
    QFETCH(QString, label);
    QFETCH(QStringList, adds);
    QFETCH(QStringList, listed);
    Pages pages;
    pages.select_variables.m_Title = pages.select_variable.m_Title = title.toStdString();
    const VariableSource source = memory_source({"Y", "X1", "X2"});
    FieldPageWidget w(page_fields(page, pages, {}), nullptr, &source);
    w.load();
    QStringList labels;
    for (const QLabel* l : w.findChildren<QLabel*>()) labels << l->text();
    QVERIFY2(labels.contains(heading), qPrintable(labels.join(" / ")));
    QVERIFY(labels.contains(label));
    QCOMPARE(labels.contains("Select Variables"), heading == "Select Variables");
    auto* tree = w.findChild<QTreeWidget*>();
    auto* list = w.findChild<QListWidget*>(label);
    QVERIFY(tree && list);
    for (const QString& name : adds) {
      const auto found = tree->findItems(name, Qt::MatchFixedString | Qt::MatchRecursive);
      QVERIFY(!found.isEmpty());
      tree->setCurrentItem(found.front());
      w.findChild<QPushButton*>("&Add >>")->click();
    }
    QStringList shown;
    for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
    QCOMPARE(shown, listed);
    const SelectionPage& model =
        page == kSelectVariablePage ? pages.select_variable : pages.select_variables;
    QCOMPARE(int(model.selected.size()), listed.size());
    w.findChild<QPushButton*>("<< &Remove")->click();
    QCOMPARE(list->count(), listed.size() - 1);
  }

  // "<< &Remove" on the variables page takes the independent variable that
  // has the focus, not every selected one, and leaves "Lags..." on while
  // the list holds a variable.
  void variablesPageRemovesTheFocusEntry() {
    Pages pages;
    pages.variables.m_Title = "Ordinary Least Squares";
    pages.variables.independent = {"X1", "X2", "X3"};
    VariablesPageWidget w(pages.variables, memory_source({"Y", "X1", "X2", "X3"}));
    w.load();
    w.independentList()->setCurrentRow(1);
    w.independentList()->item(0)->setSelected(true);
    w.independentList()->item(2)->setSelected(true);
    w.removeIndependent();
    QVERIFY(w.lagsButton()->isEnabled());
    w.save();
    QCOMPARE(pages.variables.independent, (std::vector<std::string>{"X1", "X3"}));
    w.independentList()->setCurrentRow(0);
    w.removeIndependent();
    w.independentList()->setCurrentRow(0);
    w.removeIndependent();
    QVERIFY(!w.lagsButton()->isEnabled());
  }

  // The write-or-print page offers the variables in memory under "System"
  // alone, without datasets or "Get Data..."; "Add" on "System" lists them
  // all, and "Remove" takes only the entry that has the focus.
  void writePrintPageTree() {
    Pages pages;
    QVERIFY(!pages.write_print.start("|Y|X1|X2|"));
    VariableSource source = memory_source({"Y", "X1", "X2"});
    source.datasets = "|/d/prices.csv|";
    source.read_names = [](const std::string&) { return std::string("|P|"); };
    FieldPageWidget w(page_fields(kWritePrintPage, pages, {}), nullptr, &source);
    w.load();
    auto* tree = w.findChild<QTreeWidget*>();
    QVERIFY(tree);
    QCOMPARE(tree->topLevelItemCount(), 1);
    QCOMPARE(tree->topLevelItem(0)->text(0), QString("System"));
    QCOMPARE(tree->topLevelItem(0)->childCount(), 3);
    for (const QPushButton* b : w.findChildren<QPushButton*>())
      QVERIFY(b->text() != "Get Data..." || !b->isVisibleTo(&w));
    tree->setCurrentItem(tree->topLevelItem(0));
    w.findChild<QPushButton*>("&Add >>")->click();
    QCOMPARE(pages.write_print.selected, (std::vector<std::string>{"Y", "X1", "X2"}));
    auto* list = w.findChild<QListWidget*>("Selected variables:");
    list->setCurrentRow(1);
    list->item(0)->setSelected(true);
    list->item(2)->setSelected(true);
    w.findChild<QPushButton*>("<< &Remove")->click();
    QCOMPARE(pages.write_print.selected, (std::vector<std::string>{"Y", "X2"}));
    // "...": the chosen path, trimmed, becomes the file; a cancelled choice
    // changes nothing.
    QTemporaryDir dir;
    const QString path = dir.filePath("out.csv");
    for (const bool ok : {true, false}) {
      dialog_answer_ = [&](QDialog& d) {
        [&] { QCOMPARE(d.windowTitle(), QString("Enter a name for the file...")); }();
        static_cast<QFileDialog&>(d).selectFile(ok ? path : dir.filePath("other.csv"));
        return int(ok ? QDialog::Accepted : QDialog::Rejected);
      };
      w.findChild<QPushButton*>("File name: ...")->click();
      QCOMPARE(QString::fromStdString(pages.write_print.m_FileName), path);
    }
    QCOMPARE(static_cast<QLineEdit*>(w.control("File name:"))->maxLength(), 255);
  }

  // The restrictions, hypotheses and nonlinear equations are edited in
  // place in their lists: New opens an editor on a new last entry, Enter
  // keeps the text, an entry left empty goes, Move Up and Delete act on the
  // selected entry, F2 edits an entry again, the editor's "..." button puts a
  // folder's path into it; the page's model holds what the list shows.
  void lineListEditedInPlace_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("bar");
    QTest::newRow("restrictions") << int(kRestrictionsPage) << "Restrictions:";
    QTest::newRow("hypotheses") << int(kHypothesisPage) << "Hypotheses:";
    QTest::newRow("equations") << int(kNlEqPage) << "Equations";
  }
  void lineListEditedInPlace() {
    QFETCH(int, page);
    QFETCH(QString, bar);
    Pages pages;
    FieldPageWidget w(page_fields(page, pages, {}));
    w.show();
    w.load();
    auto* box = w.findChild<CMyListBoxEx*>();
    QVERIFY(box);
    QCOMPARE(box->list()->objectName(), bar);
    for (const char* tip : {"New", "Delete", "Move Up", "Move Down"})
      QCOMPARE(box->button(tip)->toolTip(), QString(tip));
    auto type = [&](const QString& text) {
      QTRY_VERIFY(box->editor());
      box->editor()->selectAll();
      if (text.isEmpty())
        QTest::keyClick(box->editor(), Qt::Key_Delete);
      else
        QTest::keyClicks(box->editor(), text);
      QTest::keyClick(box->editor(), Qt::Key_Return);
      QTRY_VERIFY(!box->editor());
    };
    auto model = [&] {
      w.save();
      return page == kRestrictionsPage ? pages.restrictions.entries
             : page == kHypothesisPage ? pages.hypothesis.entries
                                       : pages.nl_equations.equations;
    };
    using V = std::vector<std::string>;
    box->button("New")->click();
    type("a=1");
    box->button("New")->click();
    type("");
    QCOMPARE(model(), V{"a=1"});
    box->button("New")->click();
    type("b + c = 2");
    QCOMPARE(box->list()->currentRow(), 1);
    box->button("Move Up")->click();
    QCOMPARE(model(), (V{"b + c = 2", "a=1"}));
    box->button("Move Down")->click();
    QCOMPARE(model(), (V{"a=1", "b + c = 2"}));
    // F2 on the first entry, blanked: it goes.
    box->list()->setCurrentRow(0);
    QTest::keyClick(box->list(), Qt::Key_F2);
    type("");
    QCOMPARE(model(), V{"b + c = 2"});
    // The editor's browse button, then a wizard page change while it is
    // still open: the path is kept.
    QTemporaryDir dir;
    box->button("New")->click();
    QTRY_VERIFY(box->editor());
    dialog_answer_ = [&](QDialog& d) {
      [&] { QCOMPARE(d.windowTitle(), QString("Please Select Folder:")); }();
      static_cast<QFileDialog&>(d).selectFile(dir.path());
      return int(QDialog::Accepted);
    };
    box->editor()->findChild<QAction*>("...")->trigger();
    QVERIFY(box->editor());
    QCOMPARE(box->editor()->text(), dir.path());
    QCOMPARE(model(), (V{"b + c = 2", dir.path().toStdString()}));
    QTRY_VERIFY(!box->editor());
    box->button("Delete")->click();
    QCOMPARE(model(), V{"b + c = 2"});
    // Delete without a selection: nothing.
    box->list()->setCurrentRow(-1);
    box->button("Delete")->click();
    QCOMPARE(model(), V{"b + c = 2"});
    // A drag: the first entry dropped below the last.
    box->button("New")->click();
    type("d = 4");
    QVERIFY(box->list()->model()->moveRow(QModelIndex(), 0, QModelIndex(), 2));
    QCOMPARE(model(), (V{"d = 4", "b + c = 2"}));
  }

  // The coefficient rows: "Add" with the trimmed name and value, its two
  // refusals, "Remove" on the selected row; the rows reach the "coef" line.
  void coefficientRowsAddAndRemove() {
    Pages pages;
    pages.nl_coef.start();
    FieldPageWidget w(page_fields(kNlCoefPage, pages, {}));
    w.show();
    w.load();
    auto* rows = w.findChild<CoefficientRows*>();
    QVERIFY(rows);
    QCOMPARE(rows->view()->headerItem()->text(0), QString("Name"));
    QCOMPARE(rows->view()->headerItem()->text(1), QString("Value"));
    QVERIFY(!rows->isEnabled());
    w.findChild<QRadioButton*>("Specify coefficient starting values:")->click();
    QVERIFY(rows->isEnabled());
    auto add = [&](const char* name, const char* value) {
      rows->nameEdit()->setText(name);
      rows->valueEdit()->setText(value);
      rows->findChild<QPushButton*>("Add")->click();
    };
    add("  ", "1");
    add("a", " ");
    QCOMPARE(messages_,
             QStringList({"Coefficient Name not specified.", "Coefficient Value not specified."}));
    add(" a ", " 1.5 ");
    add("b", "2");
    add("c", "3");
    QCOMPARE(rows->view()->topLevelItemCount(), 3);
    QCOMPARE(rows->nameEdit()->text(), QString("c"));  // the edits keep their text
    rows->findChild<QPushButton*>("Remove")->click();  // nothing selected
    QCOMPARE(rows->view()->topLevelItemCount(), 3);
    rows->view()->setCurrentItem(rows->view()->topLevelItem(1));
    rows->findChild<QPushButton*>("Remove")->click();
    w.save();
    using R = std::vector<CoefRow>;
    QCOMPARE(pages.nl_coef.rows, (R{{"a", "1.5"}, {"c", "3"}}));
    CommandParts p;
    QVERIFY(!finish_nl_coefficients(pages.nl_coef, p));
    QCOMPARE(QString::fromStdString(p.m_NlCoefficients), QString("coef a 1.5 c 3"));
  }

  // "Add..." of the systems page opens "Add Equation" on the tree of the
  // variables in memory; OK refuses an equation without a dependent variable
  // and keeps the dialog open; the equations are filed in sorted order and
  // "Remove" takes the selected one.
  void systemEquationsFromTheDialog() {
    Pages pages;
    pages.system.set_defaults();
    const VariableSource source = memory_source({"Y1", "Y2", "X1", "X2"});
    FieldPageWidget w(page_fields(kSystemPage, pages, {}), nullptr, &source);
    w.show();
    w.load();
    auto* list = static_cast<QListWidget*>(w.control("Equations (required):"));
    QVERIFY(list);
    auto add = [&](const char* dep, std::vector<const char*> ind, bool ok = true) {
      dialog_answer_ = [&, dep, ind, ok](QDialog& dlg) {
        auto& d = static_cast<CPW_SYS_EQNS&>(dlg);
        [&] { QCOMPARE(d.windowTitle(), QString("Add Equation")); }();
        d.accept();  // nothing chosen yet: refused
        for (const char* n : ind) {
          d.tree()->selectName(n);
          d.findChild<QPushButton*>("&Add >>")->click();
        }
        if (dep) {
          d.tree()->selectName(dep);
          d.findChild<QPushButton*>("A&dd >>")->click();
        }
        if (!ok) return int(QDialog::Rejected);
        d.accept();
        return d.result();
      };
      w.findChild<QPushButton*>("Add...")->click();
    };
    add("Y2", {"X1", "X2"});
    QCOMPARE(messages_, QStringList{"Please select a dependent variable."});
    add("Y1", {"X2"});
    add(nullptr, {"X1"});  // refused twice: nothing added
    QCOMPARE(messages_.size(), 4);
    QCOMPARE(messages_.back(), QString("Please select a dependent variable."));
    add("X1", {"Y1"}, false);  // cancelled
    using V = std::vector<std::string>;
    QCOMPARE(pages.system.equations, (V{"ols Y1 X2", "ols Y2 X1 X2"}));
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->currentItem()->text(), QString("ols Y1 X2"));  // the new one
    // A dependent variable without independent ones is refused too.
    add("X1", {});
    QCOMPARE(messages_.back(), QString("Please select at least one independent variable."));
    list->setCurrentRow(1);
    w.findChild<QPushButton*>("Remove")->click();
    QCOMPARE(pages.system.equations, V{"ols Y1 X2"});
    list->clearSelection();
    w.findChild<QPushButton*>("Remove")->click();  // none selected: nothing
    QCOMPARE(pages.system.equations, V{"ols Y1 X2"});
  }

  void arimaStageDialogAnswers() {
    dialog_answer_ = [](QDialog& d) {
      d.findChild<QRadioButton*>("Model &Estimation")->click();
      static_cast<FieldDialog&>(d).accept();
      return d.result();
    };
    QCOMPARE(ask_arima_stage(nullptr), 1);
    dialog_answer_ = [](QDialog&) { return int(QDialog::Rejected); };
    QCOMPARE(ask_arima_stage(nullptr), -2);
    // The dialog opens on the first stage: OK alone identifies the model.
    bool preset = false;
    dialog_answer_ = [&preset](QDialog& d) {
      preset = d.findChild<QRadioButton*>("Model &Identification")->isChecked();
      static_cast<FieldDialog&>(d).accept();
      return d.result();
    };
    QCOMPARE(ask_arima_stage(nullptr), 0);
    QVERIFY(preset);
  }
};

QTEST_MAIN(FieldPageTest)
#include "field_page_test.moc"
