// The generic page widgets of the procedure wizard, offscreen and without
// the program: a page built from its fields gives the model back unchanged,
// so an edited command comes out of its wizard as it went in; enabling rules
// follow the model; a page's small dialog keeps its values on OK only; the
// lag dialog rewrites the chosen variable; the ARIMA stage dialog answers.
#include "frontend/wizards/field_page.hpp"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest/QtTest>

#include "frontend/app/message_box.hpp"
#include "frontend/wizards/command_text.hpp"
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
          .control("GMM weighting matrix")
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

  void arimaStageDialogAnswers() {
    dialog_answer_ = [](QDialog& d) {
      d.findChild<QRadioButton*>("Model &Estimation")->click();
      static_cast<FieldDialog&>(d).accept();
      return d.result();
    };
    QCOMPARE(ask_arima_stage(nullptr), 1);
    dialog_answer_ = [](QDialog&) { return int(QDialog::Rejected); };
    QCOMPARE(ask_arima_stage(nullptr), -2);
  }
};

QTEST_MAIN(FieldPageTest)
#include "field_page_test.moc"
