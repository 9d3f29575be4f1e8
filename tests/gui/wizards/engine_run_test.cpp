// The wizards' command text on the real engines: for every procedure the
// wizards offer, the assembled text runs without an error on a public data
// set and prints exactly what the same commands typed by hand print.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "frontend/wizards/command_text.hpp"
#include "frontend/wizards/line_list.hpp"
#include "frontend/wizards/sub_dialogs.hpp"
#include "frontend/wizards/wizard_run.hpp"

namespace vk::fe::wiz {
namespace {

namespace fs = std::filesystem;

// Longley's data (NIST StRD, as shipped with gretl): y and x1 .. x6.
std::string longley_read() {
  // If the file cannot be opened the loop never runs, and only the READ and $END lines come back.
  // That is 30 characters, which the length check at the start of the test rejects.
  std::ifstream in(std::string(VK_GRETL_DATA) + "/nist/Longley.dat");
  std::string line, out = "READ Y X1 X2 X3 X4 X5 X6\n";
  int n = 0;
  while (std::getline(in, line)) {
    // The first 60 lines are the file's description and are skipped. The counter sits in the
    // condition's first operand, so blank lines count as well.
    if (++n <= 60 || line.find_first_not_of(" \r") == std::string::npos) continue;
    out += line + "\n";
  }
  return out + "$END\n";
}

// Box and Jenkins' airline series G (gretl's bjg data set): LG, the logs.
std::string airline_read() {
  std::ifstream in(std::string(VK_GRETL_DATA) + "/misc/bjg.gdt");
  std::string line, out = "READ LG\n";
  while (std::getline(in, line)) {
    // Searching backwards from position 0 can only match at the start of the line, which makes
    // this a prefix test.
    if (line.rfind("<obs>", 0) != 0) continue;
    std::istringstream v(line.substr(5));
    std::string g, lg;
    // The first value is read only to step past it. Extraction stops at white space, so a blank
    // must separate the second value from whatever follows it on the line.
    v >> g >> lg;
    out += lg + "\n";
  }
  return out + "$END\n";
}

// The PSI grade data of gretl's greene19_1: GPA TUCE PSI GRADE.
std::string grades_read() {
  std::ifstream in(std::string(VK_GRETL_DATA) + "/greene/greene19_1.gdt");
  std::string line, out = "READ GPA TUCE PSI GRADE\n";
  while (std::getline(in, line)) {
    // Both tags must be on the same line. Between them stand all the values of one observation,
    // which are passed on unchanged in the order of the READ names.
    const auto b = line.find("<obs>"), e = line.find("</obs>");
    if (b == std::string::npos || e == std::string::npos) continue;
    out += line.substr(b + 5, e - b - 5) + "\n";
  }
  return out + "$END\n";
}

// Runs a script through an engine's console entry; the printed output.
std::string run_engine(const char* engine, const char* entry, const std::string& script) {
  // This has to be a writable array, because mkdtemp replaces the six X characters in place with
  // the name it has created.
  char dir[] = "/tmp/vkwizard.XXXXXX";
  if (!mkdtemp(dir)) return "mkdtemp failed";
  const fs::path file = fs::path(dir) / "wizard.vka";
  // The temporary stream is destroyed at the end of this statement, so the script is flushed and
  // closed before the runner opens it.
  std::ofstream(file, std::ios::binary) << script;
  // The precision is taken from the seventh letter of the entry name: "VOSKETQX" has Q there and
  // gives qp, "VOSKETX" has X and gives dp. An entry with another spelling would need a different
  // test.
  const std::string cmd = std::string(VK_SCRIPT_RUNNER) + " " + engine + " " + entry + " " +
                          file.string() + " - --prec=" + (entry[6] == 'Q' ? "qp" : "dp");
  std::string out;
  if (FILE* p = popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // Closing the pipe waits for the runner to end, so the directory with its script can be
    // removed afterwards.
    pclose(p);
  }
  fs::remove_all(dir);
  return out;
}

// The printed results: the batch run's echo of each command line (" |_",
// " |" before a continuation line)
// and empty lines left out, so that typed and generated commands compare.
std::string results(const std::string& out) {
  std::istringstream in(out);
  std::string line, kept;
  while (std::getline(in, line)) {
    // The echo must go because the two scripts may spell or wrap a command differently and still
    // ask for the same thing. What remains is compared as text, so a differing digit in a result
    // still shows.
    if (line.rfind(" |", 0) == 0 || line.find_first_not_of(" \r") == std::string::npos) continue;
    kept += line + "\n";
  }
  return kept;
}

// The text as the engine receives it: the main frame removes every "@@".
std::string engine_text(std::string s) {
  // Only the two signs go, so "@@=end" reaches the engine as "=end". Each search starts again at
  // the front, which also catches a pair formed by an erasure.
  for (auto p = s.find("@@"); p != std::string::npos; p = s.find("@@")) s.erase(p, 2);
  return s;
}

// One row describes the same job twice, as page choices and as typed commands. Both runs get the
// same data, before and after lines, so a difference in output comes from the assembled text.
struct Case {
  const char* name;
  const char* title;
  const char* subtitle;  // the sheet's analysis name (the ARIMA stage)
  int stage;             // the wizard's ARIMA stage
  bool airline;          // data: the airline series, else Longley's
  // Six flags copied by position into the launch request. The first is the procedure itself and is
  // set in every row; the second adds the restrictions.
  std::initializer_list<int> tasks;
  const char* before;  // typed lines ahead of the wizard's text
  // Runs after the pages have their starting values and the dependent variable is Y, so a row sets
  // only what differs from that.
  std::function<void(Pages&)> choose;
  // Must end with a line end, because the after lines are appended to it directly.
  const char* typed;            // the same commands as a user types them
  // An empty string skips this check and leaves the comparison of the two outputs to decide.
  const char* expect;           // a line the run must print
  const char* after = nullptr;  // typed lines after both (to show stored results)
  bool grades = false;          // data: the grade data (limited dependent variables)
};

// The typed command of the write_variables row repeats this path literally, so the two must be
// changed together.
constexpr const char* kWriteFile = "/tmp/vkwizard_write_case.vkd";

const Case kCases[] = {
    {"ols_options",
     "Ordinary Least Squares",
     "Ordinary Least Squares",
     -1,
     false,
     {1, 0, 0, 0, 0, 0},
     "",
     [](Pages& p) {
       p.variables.independent = {"X1", "X2", "X3"};
       // The sample becomes a SAMPLE line of its own ahead of the procedure, here "SAMPLE 1 14".
       p.variables.sample = {1, "1", "14"};
       p.ols.coef = "B";
       p.ols.rstat = p.ols.pcov = p.ols.dwpvalue = true;
       p.ols.order = "1";
     },
     "SAMPLE 1 14\nOLSQ Y X1 X2 X3 / COEF=B RSTAT PCOV DWPVALUE ORDER=1\n",
     "OLS ESTIMATION"},
    {"ols_log_weighted",
     "Ordinary Least Squares",
     "Ordinary Least Squares",
     -1,
     false,
     {1, 0, 0, 0, 0, 0},
     "",
     [](Pages& p) {
       p.variables.independent = {"X4", "X6"};
       // The page keeps the wording the user sees, and the command needs the option word LOGLOG.
       p.ols.model_form = "Log / Log";
       p.ols.weighting = true;
       p.ols.weight = "X1";
       p.ols.noanova = true;
     },
     "OLSQ Y X4 X6 / NOANOVA LOGLOG WEIGHT=X1\n",
     "OLS ESTIMATION"},
    {"ols_with_every_task",
     "Ordinary Least Squares",
     "Ordinary Least Squares",
     -1,
     false,
     {1, 1, 1, 1, 1, 1},
     "",
     [](Pages& p) {
       p.variables.independent = {"X1", "X2"};
       p.ols.coef = "B";
       p.restrictions.entries = {"X1+X2=1"};
       // A single hypothesis gives one TEST line without an enclosing TEST and END pair.
       p.hypothesis.entries = {"X1=0"};
       // One coefficient: under the restriction the pair has no ellipse.
       p.confid.selected = {"X1"};
       p.diagnostics.het = p.diagnostics.reset = true;
       // B is the name under which the OLS step of this same text stores its coefficients, so the
       // forecast depends on that step running first.
       p.forecast.m_CoefName = "B";
     },
     "OLSQ Y X1 X2 / RESTRICT COEF=B\nRESTRICT X1+X2=1\nEND\nCONFID X1\n"
     "DIAGNOS / HET RESET\nTEST X1=0\nFC Y X1 X2 / LIST COEF=B MODEL=OLSQ\n",
     "OLS ESTIMATION"},
    {"diagnostic_tests",
     "Diagnostic Tests",
     "Diagnostic Tests",
     -1,
     false,
     {1, 0, 0, 0, 0, 0},
     "OLSQ Y X1 X2\n",
     [](Pages& p) {
       p.diagnostics.list = p.diagnostics.chowtest = true;
       // The tests refer to the regression in the before lines; without it there would be no
       // estimates to diagnose.
       p.diagnostics.chowone = "8";
     },
     "DIAGNOS / LIST CHOWTEST CHOWONE=8\n",
     ""},
    {"confidence_intervals",
     "Confidence Intervals",
     "Confidence Intervals",
     -1,
     false,
     {1, 0, 0, 0, 0, 0},
     "OLSQ Y X1 X2\n",
     [](Pages& p) {
       p.confid.selected = {"X1"};
       // Turning the t distribution off is what brings NORMAL into the command.
       p.confid.t_distribution = false;
     },
     "CONFID X1 / NORMAL\n",
     ""},
    {"restrictions",
     "Restrictions",
     "Restrictions",
     -1,
     false,
     {1, 0, 0, 0, 0, 0},
     "OLSQ Y X1 X2 / RESTRICT\n",
     [](Pages& p) {
       // The blank entry must give no RESTRICT line: three entries go in, two lines and the
       // closing END come out.
       p.restrictions.entries = {"X1+X2=1", " ", "X2=0.03"};
     },
     "RESTRICT X1+X2=1\nRESTRICT X2=0.03\nEND\n",
     "F TEST ON RESTRICTIONS"},
    {"hypothesis_tests",
     "Hypothesis Tests",
     "Hypothesis Tests",
     -1,
     false,
     {1, 0, 0, 0, 0, 0},
     "OLSQ Y X1 X2\n",
     [](Pages& p) {
       // The words TEST and END are entries of their own and stay bare, while the entries between
       // them get TEST in front. Together they make one joint test.
       p.hypothesis.entries = {"TEST", "X1=0", "X2=0", "END"};
     },
     "TEST\nTEST X1=0\nTEST X2=0\nEND\n",
     ""},
    {"forecasting",
     "Forecasting",
     "Forecasting",
     -1,
     false,
     {1, 0, 0, 0, 0, 0},
     "OLSQ Y X1 X2 / COEF=B\n",
     [](Pages& p) {
       p.variables.independent = {"X1", "X2"};
       // The name must match COEF=B in the before lines, where the coefficients are stored.
       p.forecast.m_CoefName = "B";
       p.forecast.dynamic = false;
       p.forecast.beg = "3";
       p.forecast.end = "10";
     },
     "FC Y X1 X2 / LIST BEG=3 END=10 COEF=B MODEL=OLSQ\n",
     ""},
    {"unit_root_tests",
     "Cointegration and Unit Root Tests",
     "Cointegration and Unit Root Tests",
     -1,
     true,
     {1, 0, 0, 0, 0, 0},
     "",
     [](Pages& p) {
       // The airline data has no Y, so the preset dependent variable must be replaced.
       p.variables.dependent = {"LG"};
       p.variables.independent.clear();
       p.coint.test_type = "Phillips Perron Unit Root Test";
       // The percent sign belongs to the page's wording only; the command takes SIGLEVEL=5.
       p.coint.sig_level = "5%";
       p.coint.log = true;
       p.coint.nlag = "4";
     },
     "COINT LG / TYPE=PP NLAG=4 SIGLEVEL=5 LOG\n",
     "PHILLIPS-PERRON"},
    {"arima_identification",
     "ARIMA Modelling",
     "ARIMA Identification",
     0,
     true,
     {1, 0, 0, 0, 0, 0},
     "",
     [](Pages& p) {
       // This procedure takes its series from the single-variable page, so the Y preset on the
       // variables page does not matter here.
       p.select_variable.selected = {"LG"};
       p.arima.fields["ndiff"] = "1";
       p.arima.fields["nlag"] = "30";
       p.arima.checks["log"] = false;
     },
     "ARIMA LG / NLAG=30 NDIFF=1\n",
     "AUTOCORRELATION"},
    {"arima_estimation",
     "ARIMA Modelling",
     "ARIMA Estimation",
     1,
     true,
     {1, 0, 0, 0, 0, 0},
     "",
     [](Pages& p) {
       p.select_variable.selected = {"LG"};
       // The typed command leaves out iter and stepsize, so the row holds only while these two
       // values do not alter the printed results.
       p.arima.fields = {{"ndiff", "1"}, {"nsdiff", "1"}, {"nspan", "12"}, {"nma", "1"},
                         {"nsma", "1"},  {"coef", "C"},   {"iter", "50"},  {"stepsize", "0.01"}};
       p.arima.checks["pcor"] = true;
     },
     "ARIMA LG / NDIFF=1 NSDIFF=1 NSPAN=12 NMA=1 NSMA=1 COEF=C PCOR\n",
     "SMA( 1)"},
    {"arima_forecasting",
     "ARIMA Modelling",
     "ARIMA Forecasting",
     2,
     true,
     {1, 0, 0, 0, 0, 0},
     "ARIMA LG / NDIFF=1 NSDIFF=1 NSPAN=12 NMA=1 NSMA=1 COEF=C\n",
     [](Pages& p) {
       p.select_variable.selected = {"LG"};
       // The series has 144 monthly values, so the forecast starts at the last observed one and
       // runs six periods beyond it.
       p.arima.fields = {{"ndiff", "1"}, {"nsdiff", "1"}, {"nspan", "12"}, {"nma", "1"},
                         {"nsma", "1"},  {"coef", "C"},   {"fbeg", "144"}, {"fend", "150"}};
       // This choice puts a GEN1 line in front that takes the square root of $SIG2, and passes the
       // result on as SIGMA=S. It needs the estimation in the before lines, which leaves $SIG2
       // behind.
       p.arima.click_use_previous_variance();
     },
     "GEN1 S=SQRT($SIG2)\nARIMA LG / COEF=C FBEG=144 FEND=150 SIGMA=S NDIFF=1 NSDIFF=1 NSPAN=12 "
     "NMA=1 NSMA=1\n",
     "FORECAST"},
    {"distribution_normal",
     "Probability Distributions",
     "Compute Probability Values",
     -1,
     false,
     {1, 0, 0, 0, 0, 0},
     "GENR P=X1/120\n",
     [](Pages& p) {
       p.select_variables.selected = {"P"};
       p.distrib.selection = "Normal (Default)";
       p.distrib.params["mean"] = "0.5";
       p.distrib.params["var"] = "2";
       p.distrib.llf = true;
       // The values are stored under CD and printed by the after lines, so the comparison covers
       // the stored numbers too.
       p.distrib.cdf = "CD";
     },
     "DISTRIB P / TYPE=NORMAL MEAN=0.5 VAR=2 LLF CDF=CD\n",
     "NORMAL",
     "PRINT CD\n"},
    {"distribution_inverse",
     "Probability Distributions",
     "Inverse Survival Functions",
     -1,
     false,
     {1, 0, 0, 0, 0, 0},
     "GENR P=X1/120\n",
     [](Pages& p) {
       // An inverse needs probabilities as input. X1 runs from 83.0 to 116.9 in this data, so P =
       // X1/120 stays between about 0.69 and 0.97.
       p.select_variables.selected = {"P"};
       p.distrib.selection = "Gamma";
       // These keys are the gamma distribution's parameters and have nothing to do with the
       // variable P selected above.
       p.distrib.params["p"] = "2";
       p.distrib.params["q"] = "1";
       p.distrib.m_Inverse = 1;
       p.distrib.critical = "CV";
     },
     "DISTRIB P / TYPE=GAMMA P=2 Q=1 INVERSE CRITICAL=CV\n",
     "CRITICAL VALUE",
     "PRINT CV\n"},
    {"descriptive_statistics",
     "Descriptive Statistics",
     "Statistics for Multiple Variables",
     -1,
     false,
     {1, 0, 0, 0, 0, 0},
     "",
     [](Pages& p) {
       p.select_variables.selected = {"Y", "X1", "X2"};
       p.select_variables.sample = {1, "2", "15"};
       p.stat.checks["pcor"] = p.stat.checks["pmedian"] = true;
       // The means go into MU, which the after lines print.
       p.stat.names["mean"] = "MU";
     },
     "SAMPLE 2 15\nSTAT Y X1 X2 / PMEDIAN PCOR MEAN=MU\n",
     "MEDIAN",
     "PRINT MU\n"},
    {"generalized_least_squares",
     "Generalized Least Squares",
     "Generalized Least Squares",
     -1,
     false,
     {1, 0, 0, 0, 0, 0},
     "",
     [](Pages& p) {
       p.variables.independent = {"X1", "X2"};
       // One field serves for a matrix or a series, and either is written as OMEGA.
       p.gls.matrix = "X4";  // a series of variances
       p.gls.names.coef = "BG";
       p.gls.pcov = true;
     },
     "GLS Y X1 X2 / OMEGA=X4 COEF=BG PCOV\n",
     "",
     "PRINT BG\n"},
    {"autocorrelation",
     "Autocorrelation Models",
     "Autocorrelation Models",
     -1,
     false,
     {1, 0, 0, 0, 0, 0},
     "",
     [](Pages& p) {
       p.variables.independent = {"X1", "X2"};
       p.autoc.names.coef = "BA";
       p.autoc.m_Iter = "25";
       // Goes through the click handler instead of setting the field, as a user's click would. The
       // typed command has DN beside ML although this row never asks for it.
       p.autoc.click_ml(true);
     },
     "AUTO Y X1 X2 / COEF=BA ML DN ITER=25\n",
     "",
     "PRINT BA\n"},
    {"bayes_with_restrictions",
     "Bayesian Inequality Constrained Estimation",
     "Bayesian Inequality Constrained Estimation",
     -1,
     false,
     {1, 1, 0, 0, 0, 0},
     "OLSQ Y X1 X2\nSET RANSEED=4711\n",
     [](Pages& p) {
       // Sampling draws random numbers, so the before lines fix the seed. Without it the two runs
       // would print different proportions.
       p.bayes.nsamp = "300";
       p.bayes.normal = true;
       p.restrictions.entries = {"X1 < 0"};
     },
     "BAYES / NSAMP=300 NORMAL\nRESTRICT X1 < 0\nEND\n",
     "PROPORTION"},
    {"bayes_alone_is_closed",
     "Bayesian Inequality Constrained Estimation",
     "Bayesian Inequality Constrained Estimation",
     -1,
     false,
     {1, 0, 0, 0, 0, 0},
     "OLSQ Y X1 X2\nSET RANSEED=4711\n",
     [](Pages& p) {
       // Even without restrictions the block needs its END. The regression in the after lines
       // shows that the engine accepts ordinary commands again.
       p.bayes.nsamp = "100";
       p.bayes.df = "5";
     },
     "BAYES / NSAMP=100 DF=5\nEND\n",
     "PROPORTION",
     "OLSQ Y X3\n"},
    {"heteroskedastic",
     "Heteroskedastic Models",
     "Heteroskedastic Models",
     -1,
     false,
     {1, 0, 0, 0, 0, 0},
     "",
     [](Pages& p) {
       p.variables.independent = {"X1", "X2"};
       // The variables chosen on this second list go in parentheses behind the regressors: "Y X1
       // X2 (X3)".
       p.het.exog.selected = {"X3"};
       p.het.model = "Multiplicative Heteroskedasticity";
       p.het.m_CoefName = "BH";
     },
     "HET Y X1 X2 (X3) / MODEL=MULT COEF=BH\n",
     "HETEROSKEDASTICITY MODEL",
     "PRINT BH\n"},
    {"two_stage_least_squares",
     "Two Stage Least Squares",
     "Two Stage Least Squares",
     -1,
     false,
     {1, 0, 0, 0, 0, 0},
     "",
     [](Pages& p) {
       p.variables.independent = {"X1", "X2"};
       p.two_sls.exog.selected = {"X3", "X4", "X5"};
       p.two_sls.m_CoefName = "B2";
       p.two_sls.dn = true;
     },
     "2SLS Y X1 X2 (X3 X4 X5) / DN COEF=B2\n",
     "",
     "PRINT B2\n"},
    {"instrumental_variables",
     "Instrumental Variables Estimation",
     "Instrumental Variables Estimation",
     -1,
     false,
     {1, 0, 0, 0, 0, 0},
     "",
     [](Pages& p) {
       p.variables.independent = {"X1", "X2"};
       // Instrumental variables share the page of two-stage least squares; the title decides
       // between INST and 2SLS.
       p.two_sls.exog.selected = {"X3", "X4", "X5"};
       p.two_sls.pcov = true;
     },
     "INST Y X1 X2 (X3 X4 X5) / PCOV\n",
     ""},
    {"system_of_equations",
     "Systems of Equations",
     "Systems of Equations",
     -1,
     false,
     {1, 0, 0, 0, 0, 0},
     "",
     [](Pages& p) {
       // The number after SYSTEM is the count of this list, here 2, and the equations follow as
       // lines of their own after the options.
       p.system.equations = {"ols X1 X3 X4", "ols Y X5 X1"};
       p.system.exog.selected = {"X3", "X4", "X5"};
       p.system.dn = true;
       p.system.m_SigmaName = "S";
     },
     "SYSTEM 2 X3 X4 X5 / DN SIGMA=S\nOLSQ X1 X3 X4\nOLSQ Y X5 X1\n",
     "",
     "PRINT S\n"},
    {"tobit",
     "Tobit Regression",
     "Tobit Regression",
     -1,
     false,
     {1, 0, 0, 0, 0, 0},
     "",
     [](Pages& p) {
       p.variables.independent = {"X1", "X2"};
       // Tobit, probit and logit share one page model. The limit and its direction appear in the
       // tobit row alone.
       p.probit.limit = "66000";
       p.probit.upper = true;
       p.probit.m_CoefName = "BT";
     },
     "TOBIT Y X1 X2 / COEF=BT LIMIT=66000 UPPER\n",
     "",
     "PRINT BT\n"},
    {"probit",
     "Probit Regression",
     "Probit Regression",
     -1,
     false,
     {1, 0, 0, 0, 0, 0},
     "",
     [](Pages& p) {
       // Replaces the preset Y, which the grade data does not contain. GRADE takes the values 0
       // and 1, as these models require.
       p.variables.dependent = {"GRADE"};
       p.variables.independent = {"GPA", "TUCE", "PSI"};
       p.probit.m_CoefName = "BP";
       p.probit.rstat = true;
     },
     "PROBIT GRADE GPA TUCE PSI / RSTAT COEF=BP\n",
     "",
     "PRINT BP\n",
     true},
    {"logit",
     "Logit Regression",
     "Logit Regression",
     -1,
     false,
     {1, 0, 0, 0, 0, 0},
     "",
     [](Pages& p) {
       p.variables.dependent = {"GRADE"};
       p.variables.independent = {"GPA", "TUCE", "PSI"};
       p.probit.iter = "40";
       p.probit.m_PredictName = "PL";
     },
     "LOGIT GRADE GPA TUCE PSI / ITER=40 PREDICT=PL\n",
     "",
     "PRINT PL\n",
     true},
    {"nonlinear_regression",
     "Nonlinear Regression",
     "Nonlinear Regression",
     -1,
     false,
     {1, 0, 0, 0, 0, 0},
     "",
     [](Pages& p) {
       // Variables selected here would be written on the NL line, so the list is emptied for a
       // model without instruments.
       p.select_variables.selected.clear();
       p.nl_equations.equations = {"Y = A + B*X1"};
       p.nl_coef.m_NCoef = "2";
       p.nl_coef.m_StartChoice = 2;
       // The rows become one COEF line of name and value pairs, and their number agrees with
       // NCOEF=2.
       p.nl_coef.rows = {{"A", "1"}, {"B", "1"}};
       p.nl.m_Iter = "200";
     },
     "NL 1 / NCOEF=2 ITER=200\nEQ Y = A + B*X1\nCOEF A 1 B 1\nEND\n",
     "COEFFICIENT"},
    // The lines built as a user builds them in the page's list: typed in new
    // entries, one left blank, the last moved up.
    {"restrictions_from_the_list",
     "Ordinary Least Squares",
     "Ordinary Least Squares",
     -1,
     false,
     {1, 1, 0, 0, 0, 0},
     "",
     [](Pages& p) {
       p.variables.independent = {"X1", "X2"};
       LineList l;
       l.finish_edit(l.add_new(), "X2=0.03");
       // Finishing an entry with only a blank removes it. The list then holds X2=0.03 and X1+X2=1,
       // so a single move up puts the last one first.
       l.finish_edit(l.add_new(), " ");
       l.finish_edit(l.add_new(), "X1+X2=1");
       l.move_up();
       p.restrictions.entries = l.entries();
     },
     "OLSQ Y X1 X2 / RESTRICT\nRESTRICT X1+X2=1\nRESTRICT X2=0.03\nEND\n",
     "F TEST ON RESTRICTIONS"},
    // Two equations from the "Add Equation" dialog, the later one filed first.
    {"system_from_the_equation_dialog",
     "Systems of Equations",
     "Systems of Equations",
     -1,
     false,
     {1, 0, 0, 0, 0, 0},
     "",
     [](Pages& p) {
       // Y is entered first, but "ols X1 X3 X4" sorts before "ols Y X5 X1", so the X1 equation
       // must come first in the command.
       for (auto [dep, ind] : {std::pair{"Y", "X5"}, std::pair{"X1", "X3"}}) {
         EquationDialog d;
         d.OnAddDependent({dep, true, {}});
         d.OnAddIndependent({ind, true, {}});
         if (*dep == 'Y') d.OnAddIndependent({"X1", true, {}});
         if (*dep == 'X') d.OnAddIndependent({"X4", true, {}});
         // The check gives a message when it refuses. The assertion is allowed here because the
         // lambda returns nothing, and a failure leaves only the lambda.
         ASSERT_FALSE(d.OnOK());
         add_equation_sorted(p.system.equations, d.equation());
       }
       p.system.exog.selected = {"X3", "X4", "X5"};
     },
     "SYSTEM 2 X3 X4 X5\nOLSQ X1 X3 X4\nOLSQ Y X5 X1\n",
     "",
     nullptr},
    {"nonlinear_from_the_lists",
     "Nonlinear Regression",
     "Nonlinear Regression",
     -1,
     false,
     {1, 0, 0, 0, 0, 0},
     "",
     [](Pages& p) {
       p.select_variables.selected.clear();
       LineList l;
       l.finish_edit(l.add_new(), "Y = A + B*X1");
       p.nl_equations.equations = l.entries();
       p.nl_coef.m_NCoef = "2";
       p.nl_coef.m_StartChoice = 2;
       p.nl_coef.rows.clear();
       ASSERT_FALSE(add_coefficient_row(p.nl_coef.rows, " A ", " 50000 "));
       // A blank value must be refused and add no row, so C is absent from the COEF line. The row
       // before it shows that names and values are trimmed.
       ASSERT_TRUE(add_coefficient_row(p.nl_coef.rows, "C", " "));
       ASSERT_FALSE(add_coefficient_row(p.nl_coef.rows, "B", "0.03"));
       p.nl.m_Iter = "200";
     },
     "NL 1 / NCOEF=2 ITER=200\nEQ Y = A + B*X1\nCOEF A 50000 B 0.03\nEND\n",
     "COEFFICIENT"},
    {"print_variables",
     "Write or Print Active Variables",
     "Write or Print Active Variables",
     -1,
     false,
     {1, 0, 0, 0, 0, 0},
     "",
     [](Pages& p) {
       p.write_print.selected = {"Y", "X1"};
       // This choice selects PRINT; the write_variables row leaves it alone, names a file and gets
       // WRITE.
       p.write_print.m_TaskChoice = 1;
       p.write_print.sample = {1, "3", "9"};
     },
     "SAMPLE 3 9\nPRINT Y X1 / NAMES NOBYVAR\n",
     ""},
    {"write_variables",
     "Write or Print Active Variables",
     "Write or Print Active Variables",
     -1,
     false,
     {1, 0, 0, 0, 0, 0},
     "",
     [](Pages& p) {
       p.write_print.selected = {"Y", "X1"};
       p.write_print.m_FileName = kWriteFile;
     },
     "WRITE(/tmp/vkwizard_write_case.vkd) Y X1 / NAMES NOBYVAR CLOSE\n",
     ""},
};

// Each row runs as wizard and as sheet on both engines, and each of these four combinations needs
// a generated and a typed run, so one row costs eight engine runs.
TEST(EngineRun, WizardTextRunsAndMatchesTheTypedCommands) {
  const std::string longley = longley_read(), airline = airline_read(), grades = grades_read();
  ASSERT_GT(grades.size(), 200u) << "greene19_1.gdt not found under " << VK_GRETL_DATA;
  ASSERT_GT(longley.size(), 200u) << "Longley.dat not found under " << VK_GRETL_DATA;
  ASSERT_GT(airline.size(), 500u) << "bjg.gdt not found under " << VK_GRETL_DATA;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Request and pages are built anew in every round, so nothing chosen for the wizard can leak
    // into the sheet's text.
    for (bool wizard : {true, false}) {
      LaunchRequest r;
      const std::string& data = c.grades ? grades : c.airline ? airline : longley;
      r.title = c.title;
      r.subtitle = c.subtitle;
      r.arima_stage = c.stage;
      int i = 0;
      for (int t : c.tasks) r.tasks[i++] = t;
      r.step_wizard = wizard;
      // These names must match the READ line of the data chosen above, since the pages are started
      // from this list and not from the data.
      r.active_variables = c.grades    ? "|GPA|TUCE|PSI|GRADE|"
                           : c.airline ? "|LG|"
                                       : "|Y|X1|X2|X3|X4|X5|X6|";
      Pages pg;
      LaunchPlan plan = PlanLaunch(r, pg);
      ASSERT_EQ(plan.result, 0);
      // Has to come before the row's choices, because it fills in starting values that would
      // otherwise overwrite them. No option store is passed, so earlier saved defaults play no
      // part.
      StartPages(plan, pg, nullptr);
      pg.variables.dependent = {"Y"};
      pg.end.m_CheckExecute = 1;
      c.choose(pg);
      CommandParts parts;
      FinishContext ctx;
      // Turns the pages into the parts from which both builders work. A refusal here means the
      // row's choices are incomplete, and its message is shown.
      const Check refused = FinishPages(plan, pg, parts, ctx, wizard);
      ASSERT_FALSE(refused) << refused->text;
      parts.m_Save = parts.m_Run = 1;
      const Delivery d = wizard ? BuildWizardCommands(plan.analysis, parts, nullptr)
                                : OnBuildSheetCommands(plan.analysis, parts);
      const std::string text = engine_text(d.text);
      for (auto [engine, entry] :
           {std::pair{VK_ENGINE_DP, "VOSKETX"}, std::pair{VK_ENGINE_QP, "VOSKETQX"}}) {
        const std::string after = std::string(c.after ? c.after : "") + "STOP\n";
        // The sheet's text has no final line end, so one is added or the next command would join
        // its last line. The empty line this gives after the wizard's text is harmless to the
        // comparison, since results() drops empty lines.
        const std::string got = run_engine(engine, entry, data + c.before + text + "\r\n" + after);
        const std::string want = run_engine(engine, entry, data + c.before + c.typed + after);
        // Checked separately because a generated and a typed command that fail alike would still
        // compare as equal.
        EXPECT_EQ(got.find("...ERROR"), std::string::npos) << text << "\n" << got;
        EXPECT_EQ(results(got), results(want)) << (wizard ? "wizard" : "sheet") << " text:\n"
                                               << text;
        if (*c.expect) {
          EXPECT_NE(got.find(c.expect), std::string::npos);
        }
      }
    }
  }
  fs::remove(kWriteFile);
}

}  // namespace
}  // namespace vk::fe::wiz
