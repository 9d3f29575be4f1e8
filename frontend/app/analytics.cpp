/*
 * Turns the choice of a statistical procedure into a filled PendingAnalysis plus a query for the
 * variable names, and builds the text for running a wizard script. A command id is looked up in a
 * fixed table whose row gives the group, the title and the command template. The group name,
 * compared as exact text, decides which follow-up tasks are switched on. The launch functions fill
 * the caller's record first and only then give the RunController the query and the pending action,
 * so the record is complete when the query starts. The chooser path takes its task flags from the
 * caller instead of deriving them. Between calls the code keeps nothing but constant tables.
 */
#include "frontend/app/analytics.hpp"

#include <algorithm>

namespace vk::fe {

namespace {

// Exact, case-sensitive comparison with each name in turn. A group that differs by one letter or
// space counts as not listed, and SetAnalysisFlags then treats it as an unknown group.
bool one_of(const std::string& s, std::initializer_list<const char*> list) {
  return std::any_of(list.begin(), list.end(), [&s](const char* x) { return s == x; });
}

// Replaces in place, left to right. what must not be empty, because an empty search text matches
// at every position and the loop would not end.
void replace_all(std::string& s, const std::string& what, const std::string& with) {
  // The search resumes behind the inserted text, so a replacement is not scanned again in the same
  // pass. Four spaces with "  " -> " " therefore become two, not one, which is why
  // NormaliseTemplate repeats that call.
  for (auto p = s.find(what); p != std::string::npos; p = s.find(what, p + with.size()))
    s.replace(p, what.size(), with);
}

// Strips blanks, tabs, CR and LF from both ends only; the same characters inside the text stay.
std::string trim(const std::string& s) {
  const char* white = " \t\r\n";
  const auto b = s.find_first_not_of(white);
  // Text that is empty or all white space ends here. Past this point at least one other character
  // exists, so find_last_not_of below finds a position not before b.
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(white) - b + 1);
}

// These names are keys as well as display text: SetAnalysisFlags and technique_tasks compare
// against them. Some of the same names are also written out as literals in the chooser list and
// the task rows, so a change of wording has to be made in all those places together.
constexpr const char* kOls = "Ordinary Least Squares";
constexpr const char* kGls = "Generalized Least Squares";
constexpr const char* kNl = "Nonlinear Regression";
constexpr const char* kStat = "Descriptive Statistics";
constexpr const char* kFc = "Forecasting";

}  // namespace

// Each row holds the id, a path with '>' between its levels (empty in the last three rows), the
// group, the title, the template, and whether the template goes through NormaliseTemplate at
// launch. The group need not resemble the path: 55410 lies under Forecasting but has the group
// Ordinary Least Squares, so it gets the task flags of that group and "Forecasting" as its title.
const std::vector<AnalyticsCommand>& analytics_commands() {
  // Built on the first call and constant afterwards, so pointers to rows, as
  // find_analytics_command returns them, stay valid until the program ends. The last field is
  // independent of the "@@" prefix: the "@@nl" rows have false and keep their blanks, while the
  // "@@ols" rows have true and get bars.
  static const std::vector<AnalyticsCommand> table = {
      {55307, "Autocorrelation Models", "Autocorrelation Models", "Autocorrelation Models", "auto",
       false},
      {55386, "Bayesian Inequality Constrained Estimation",
       "Bayesian Inequality Constrained Estimation", "Bayesian Inequality Constrained Estimation",
       "@@bayes / ", false},
      {55310, "Cointegration and Unit Root Tests", "Cointegration and Unit Root Tests",
       "Cointegration and Unit Root Tests", "coint", false},
      {55392, "Heteroskedastic Models", "Heteroskedastic Models", "Heteroskedastic Models", "het",
       false},
      {55394, "Instrumental Variables Estimation", "Instrumental Variables Estimation",
       "Instrumental Variables Estimation", "inst", false},
      {55395, "Logit Regression", "Logit Regression", "Logit Regression", "logit", false},
      {55398, "Probit Regression", "Probit Regression", "Probit Regression", "probit", false},
      {55396, "Tobit Regression", "Tobit Regression", "Tobit Regression", "tobit", false},
      {55401, "Systems of Equations", "Systems of Equations", "Systems of Equations", "system",
       false},
      {55491, "Seemingly Unrelated Regressions", "Systems of Equations",
       "Seemingly Unrelated Regressions", "system", false},
      {55492, "Restricted Seemingly Unrelated Regressions", "Systems of Equations",
       "Restricted Seemingly Unrelated Regressions", "system / iter=0", false},
      {55403, "Three Stage Least Squares", "Systems of Equations", "Three Stage Least Squares",
       "system", false},
      {55402, "Two Stage Least Squares", "Two Stage Least Squares", "Two Stage Least Squares",
       "system", false},

      {55347, "Descriptive Statistics>Statistics for Multiple Variables", kStat,
       "Statistics for Multiple Variables", "@@stat / all", true},
      {55328, "Descriptive Statistics>Analysis of Variance", kStat, "Analysis of Variance",
       "@@stat / anova", true},
      {55329, "Descriptive Statistics>Bartlett Test", kStat, "Bartlett Test", "@@stat / bartlett",
       true},
      {55330, "Descriptive Statistics>Frequency Analysis", kStat, "Frequency Analysis",
       "@@stat / pfreq", true},
      {55331, "Descriptive Statistics>Medians, Modes and Quartiles", kStat,
       "Medians, Modes and Quartiles", "@@stat / pmedian", true},
      {55332, "Descriptive Statistics>Correlation Matrix", kStat, "Correlation Matrix",
       "@@stat / pcor", true},
      {55333, "Descriptive Statistics>Covariance Matrix", kStat, "Covariance Matrix",
       "@@stat / pcov", true},
      {55334, "Descriptive Statistics>Cross Product Matrix", kStat, "Cross Product Matrix",
       "@@stat / pcp", true},
      {55335, "Descriptive Statistics>Cross Product Matrix of Deviations", kStat,
       "Cross Product Matrix Of Deviations", "@@stat / pcpdev", true},
      {55336, "Descriptive Statistics>Spearman's Rank Correlation Coefficients", kStat,
       "Spearman's Rank Correlation Coefficients", "@@stat / prankcor", true},
      {55337, "Descriptive Statistics>Weighted Descriptive Statistics", kStat,
       "Weighted Descriptive Statistics", "@@stat", true},

      {55351, "Ordinary Least Squares>Multivariate Linear Regression", kOls, "Linear Regression",
       "", false},
      {55406, "Ordinary Least Squares>Analysis of Variance", kOls, "Analysis of Variance",
       "@@ols / anova", true},
      {55352, "Ordinary Least Squares>Linear Inverse Regression", kOls, "Linear Inverse Regression",
       "@@ols / lininv", true},
      {55353, "Ordinary Least Squares>Linear Log Regression", kOls, "Linear Log Regression",
       "@@ols / linlog", true},
      {55354, "Ordinary Least Squares>Log Linear Regression", kOls, "Log Linear Regression",
       "@@ols / loglin", true},
      {55355, "Ordinary Least Squares>Log Inverse Regression", kOls, "Log Inverse Regression",
       "@@ols / loginv", true},
      {55356, "Ordinary Least Squares>Log Log Regression", kOls, "Log Log Regression",
       "@@ols / loglog", true},
      {55407, "Ordinary Least Squares>Distributed-Lag Models", kOls, "Distributed-Lag Models",
       "@@ols", true},
      {55366, "Ordinary Least Squares>Polynomial Inverse Lags", kOls, "Polynomial Inverse Lags",
       "@@ols / pil", true},
      {55348, "Ordinary Least Squares>Auxiliary Regressions", kOls, "Auxiliary Regressions",
       "@@ols / auxrsqr", true},
      {55349, "Ordinary Least Squares>Weighted Least Squares", kOls, "Weighted Least Squares",
       "@@ols / weight=", true},
      {55350, "Ordinary Least Squares>Ridge Regression", kOls, "Ridge Least Squares",
       "@@ols / ridge=", true},
      {55359, "Ordinary Least Squares>Stepwise Regression", kOls, "Stepwise Regression", "@@ols",
       true},
      {55363, "Ordinary Least Squares>Autocorrelated Disturbances", kOls,
       "Autocorrelated Disturbances", "@@ols / autcov=", true},
      {55405, "Ordinary Least Squares>Heteroskedastic-Consistent Covariances", kOls,
       "Heteroskedastic-Consistent Covariances", "@@ols / hetcov", true},
      {55374, "Ordinary Least Squares>Diagnostics", kOls, "Diagnostics", "@@ols \r\n@@diag", true},
      {55360, "Ordinary Least Squares>Influence Analysis", kOls, "Influence Analysis",
       "@@ols / influence", true},
      {55367, "Ordinary Least Squares>List and Plot Residuals and Predicteds", kOls,
       "List and Plot Residuals and Predicteds", "@@ols / list", true},
      {55357, "Ordinary Least Squares>Goodness of Fit Tests", kOls, "Goodness of Fit Tests",
       "@@ols / gf", true},
      {55358, "Ordinary Least Squares>Graph Residuals and Fitted Values", kOls,
       "Graph Residuals and Fitted Values", "@@ols / graph", true},
      {55361, "Ordinary Least Squares>Correlation Matrix of Coefficients", kOls,
       "Correlation Matrix of Coefficients", "@@ols / pcor", true},
      {55362, "Ordinary Least Squares>Covariance Matrix of Coefficients", kOls,
       "Covariance Matrix of Coefficients", "@@ols / pcov", true},
      {55364, "Ordinary Least Squares>Residual Summary Statistics", kOls,
       "Residual Summary Statistics", "@@ols / rstat", true},
      {55365, "Ordinary Least Squares>Print Lush Residuals", kOls, "Print Lush Residuals",
       "@@ols / plush", true},
      {55375, "Ordinary Least Squares>Hypothesis Testing", kOls, "Hypothesis Testing", "@@ols",
       true},
      {55376, "Ordinary Least Squares>Confidence Intervals", kOls, "Confidence Intervals", "@@ols",
       true},
      {55377, "Ordinary Least Squares>Specify Restrictions", kOls, "Restrictions", "@@ols", true},
      {55378, "Ordinary Least Squares>Forecasting", kOls, "Forecasting",
       "@@ols / coef=coefs\r\n@@fc / model=ols coef=coefs", true},

      {55473, "Generalized Least Squares>Generalized Linear Regression", kGls,
       "Generalized Linear Regression", "gls", false},
      {55474, "Generalized Least Squares>Analysis of Variance", kGls, "Analysis of Variance",
       "gls / anova", false},
      {55475, "Generalized Least Squares>Linear Inverse Regression", kGls,
       "Linear Inverse Regression", "gls / lininv", false},
      {55476, "Generalized Least Squares>Linear Log Regression", kGls, "Linear Log Regression",
       "gls / linlog", false},
      {55479, "Generalized Least Squares>Log Linear Regression", kGls, "Log Linear Regression",
       "gls / loglin", false},
      {55477, "Generalized Least Squares>Log Inverse Regression", kGls, "Log Inverse Regression",
       "gls / loginv", false},
      {55478, "Generalized Least Squares>Log Log Regression", kGls, "Log Log Regression",
       "gls / loglog", false},
      {55480, "Generalized Least Squares>Distributed-Lag Models", kGls, "Distributed Lags", "gls",
       false},
      {55481, "Generalized Least Squares>Heteroskedastic-Consistent Covariances", kGls,
       "Heteroskedastic-Consistent Covariances", "gls / hetcov", false},
      {55482, "Generalized Least Squares>List and Plot Residuals and Predicteds", kGls,
       "List and Plot Residuals and Predicteds", "gls / list", false},
      {55483, "Generalized Least Squares>Goodness of Fit Tests", kGls, "Goodness of Fit Tests",
       "gls / gf", false},
      {55484, "Generalized Least Squares>Correlation Matrix of Coefficients", kGls,
       "Correlation Matrix of Coefficients", "gls / pcor", false},
      {55485, "Generalized Least Squares>Covariance Matrix of Coefficients", kGls,
       "Covariance Matrix of Coefficients", "gls / pcov", false},
      {55486, "Generalized Least Squares>Residual Summary Statistics", kGls,
       "Residual Summary Statistics", "gls / rstat", false},
      {55487, "Generalized Least Squares>Hypothesis Testing", kGls, "Hypothesis Testing", "gls",
       false},
      {55488, "Generalized Least Squares>Confidence Intervals", kGls, "Confidence Intervals", "gls",
       false},
      {55489, "Generalized Least Squares>Specify Restrictions", kGls, "Restrictions", "gls", false},
      {55490, "Generalized Least Squares>Forecasting", kGls, "Forecasting", "gls", false},

      {55379, "Nonlinear Regression>Single or Multiple Equation Nonlinear Models", kNl,
       "Nonlinear Least Squares", "@@nl", false},
      {55441, "Nonlinear Regression>Maximize a Function", kNl, "Maximize a Function",
       "@@nl / maxfunc", false},
      {55442, "Nonlinear Regression>Minimize a Function", kNl, "Minimize a Function",
       "@@nl / minfunc", false},
      {55444, "Nonlinear Regression>Nonlinear Simultaneous Equations", kNl,
       "Nonlinear Simultaneous Equations", "@@nl / solve", false},
      {55382, "Nonlinear Regression>Nonlinear Two-Stage Least Squares", kNl,
       "Nonlinear Two Stage Least Squares", "@@nl", false},
      {55383, "Nonlinear Regression>Nonlinear Three-Stage Least Squares", kNl,
       "Nonlinear Three Stage Least Squares", "@@nl", false},
      {55455,
       "Nonlinear Regression>Generalized Methods of Moments (GMM)>Use Bartlett's Weighting Matrix",
       kNl, "Generalized Method of Moments", "@@nl / gmm=bartlett", false},
      {55457,
       "Nonlinear Regression>Generalized Methods of Moments (GMM)>Use White's (1980) Weighting "
       "Matrix",
       kNl, "Generalized Method of Moments", "@@nl / gmm=hetcov", false},
      {55456,
       "Nonlinear Regression>Generalized Methods of Moments (GMM)>Use a Truncated Weighting Matrix",
       kNl, "Generalized Method of Moments", "@@nl / gmm=trunc", false},
      {55458,
       "Nonlinear Regression>Generalized Methods of Moments (GMM)>Use the Quadratic Spectral "
       "Weighting Matrix",
       kNl, "Generalized Method of Moments", "@@nl / gmm=qs", false},
      {55459,
       "Nonlinear Regression>Generalized Methods of Moments (GMM)>Use Parzen's Weighting Matrix",
       kNl, "Generalized Method of Moments", "@@nl / gmm=parzen", false},
      {55460,
       "Nonlinear Regression>Generalized Methods of Moments (GMM)>Use the Tukey-Hanning Weighting "
       "Matrix",
       kNl, "Generalized Method of Moments", "@@nl / gmm=tukey", false},
      {55463,
       "Nonlinear Regression>Generalized Methods of Moments (GMM)>Specify a Weighting Matrix", kNl,
       "Generalized Method of Moments", "@@nl / gmm=", false},
      {55465, "Nonlinear Regression>Seemingly Unrelated Regressions (SUR)", kNl,
       "Seemingly Unrelated Regressions", "@@nl", false},
      {55466, "Nonlinear Regression>Seemingly Unrelated Regressions (SUR) with VAR Errors", kNl,
       "Seemingly Unrelated Regressions with VAR Errors", "@@nl / across", false},
      {55467, "Nonlinear Regression>Estimate Small Sample Nonlinear Models", kNl,
       "Estimate Small Sample Nonlinear Models", "@@nl / nodn", false},
      {55439, "Nonlinear Regression>Estimation with Autoregressive Errors", kNl,
       "Estimation with Autoregressive Errors", "@@nl / auto", false},
      {55452, "Nonlinear Regression>Estimation with Different Autoregressive Errors", kNl,
       "Estimation with Different Autoregressive Errors", "@@nl / drho", false},
      {55450, "Nonlinear Regression>Estimation with Non-Normal Errors (Log Density)", kNl,
       "Estimation with Non-Normal Errors", "@@nl / logden", false},
      {55461, "Nonlinear Regression>List and Plot Residuals and Predicteds", kNl,
       "List and Plot Residuals and Predicteds", "@@nl / list", false},
      {55468, "Nonlinear Regression>Residual Summary Statistics", kNl,
       "Residual Summary Statistics", "@@nl / rstat", false},
      {55462, "Nonlinear Regression>Print Covariance Matrix", kNl, "Print Covariance Matrix",
       "@@nl / pcov", false},
      {55440, "Nonlinear Regression>Gradient Methods>Davidson-Fletcher-Powell", kNl,
       "Davidson-Fletcher-Powell", "@@nl", false},
      {55447, "Nonlinear Regression>Gradient Methods>Davidson-Fletcher-Powell (2)", kNl,
       "Davidson-Fletcher-Powell (2)", "@@nl / method=dfp", false},
      {55446, "Nonlinear Regression>Gradient Methods>Broyden-Fletcher-Goldfarb-Shanno", kNl,
       "Broyden-Fletcher-Goldfarb-Shanno", "@@nl / method=bfgs", false},
      {55385, "Nonlinear Regression>Metaheuristics>Simulated Annealing", kNl, "Simulated Annealing",
       "@@nl / method=sa", false},
      {55445, "Nonlinear Regression>Find Starting Points Automatically", kNl,
       "Find Starting Points Automatically", "@@nl / hybrid", false},
      {55449, "Nonlinear Regression>Evaluation of Starting Value Likelihoods", kNl,
       "Evaluation of Starting Value Likelihoods", "@@nl / eval", false},
      {55453, "Nonlinear Regression>Outer Product of the Gradient Method", kNl,
       "Outer Product of the Gradient Method", "@@nl / opgcov", false},

      {55422, "Distributed-Lag Models>Autocorrelation Models", "Autocorrelation Models",
       "Distributed Lag Models", "auto", false},
      {55423, "Distributed-Lag Models>Generalized Least Squares", kGls, "Distributed Lag Models",
       "gls", false},
      {55424, "Distributed-Lag Models>Ordinary Least Squares", kOls, "Distributed Lag Models",
       "ols", false},

      {55369, "ARIMA Modelling>Model Identification", "ARIMA Modelling", "ARIMA Identification",
       "@@arima", true},
      {55370, "ARIMA Modelling>Model Estimation", "ARIMA Modelling", "ARIMA Estimation",
       "@@arima / nar= nma=", true},
      {55371, "ARIMA Modelling>Model Forecasting", "ARIMA Modelling", "ARIMA Forecasting",
       "@@arima / coef= nar= nma= fbeg= fend=", true},

      {55410, "Forecasting>Static Forecasts>Ordinary Least Squares Models", kOls, kFc,
       "@@ols / coef=coefs\r\n@@fc / model=ols coef=coefs", true},
      {55418, "Forecasting>Static Forecasts>Generalized Least Squares Models", kGls, kFc,
       "@@gls / coef=coefs\r\n@@fc / coef=coefs", true},
      {55419, "Forecasting>Static Forecasts>Two Stage Least Squares Models",
       "Two Stage Least Squares", kFc, "@@2sls / coef=coefs\r\n@@fc / coef=coefs", true},
      {55408, "Forecasting>Static Forecasts>Autocorrelation Models", "Autocorrelation Models", kFc,
       "@@auto / coef=coefs\r\n@@fc / model=auto coef=coefs", true},
      {55409, "Forecasting>Static Forecasts>Logit Models", "Logit Regression", kFc,
       "@@logit / coef=coefs\r\n@@fc / model=logit coef=coefs", true},
      {55411, "Forecasting>Static Forecasts>Probit Models", "Probit Regression", kFc,
       "@@probit / coef=coefs\r\n@@fc / model=probit coef=coefs", true},
      {55413, "Forecasting>Static Forecasts>Tobit Models", "Tobit Regression", kFc,
       "@@tobit / coef=coefs\r\n@@fc / model=tobit coef=coefs", true},
      {55425, "Forecasting>Dynamic Forecasts>Ordinary Least Squares Models", kOls, kFc,
       "@@ols / coef=coefs\r\n@@fc / model=ols coef=coefs dynamic", true},
      {55426, "Forecasting>Dynamic Forecasts>Generalized Least Squares Models", kGls, kFc,
       "@@gls / coef=coefs\r\n@@fc / coef=coefs dynamic", true},
      {55427, "Forecasting>Dynamic Forecasts>Two Stage Least Squares Models",
       "Two Stage Least Squares", kFc, "@@2sls / coef=coefs\r\n@@fc / coef=coefs dynamic", true},
      {55431, "Forecasting>Dynamic Forecasts>Autocorrelation Models", "Autocorrelation Models", kFc,
       "@@auto / coef=coefs\r\n@@fc / model=auto coef=coefs dynamic", true},
      {55428, "Forecasting>Dynamic Forecasts>Logit Models", "Logit Regression", kFc,
       "@@logit / coef=coefs\r\n@@fc / model=logit coef=coefs dynamic", true},
      {55429, "Forecasting>Dynamic Forecasts>Probit Models", "Probit Regression", kFc,
       "@@probit / coef=coefs\r\n@@fc / model=probit coef=coefs dynamic", true},
      {55430, "Forecasting>Dynamic Forecasts>Tobit Models", "Tobit Regression", kFc,
       "@@tobit / coef=coefs\r\n@@fc / model=tobit coef=coefs dynamic", true},
      {55435, "Forecasting>Best Linear Unbiased Predictions>Autocorrelation Models",
       "Autocorrelation Models", kFc, "@@auto / coef=coefs\r\n@@fc / model=auto coef=coefs blup",
       true},

      {55469, "Probability Distributions>Compute Probability Values", "Probability Distributions",
       "Compute Probability Values", "@@distrib / ", false},
      {55470, "Probability Distributions>Inverse Survival Functions", "Probability Distributions",
       "Inverse Survival Functions", "@@distrib / inverse", false},
      {55471, "Probability Distributions>Log Likelihood Functions", "Probability Distributions",
       "Log Likelihood Functions", "@@distrib / llf", false},

      {55472, "", kOls, "Diagnostic Tests", "", false},
      {55389, "", kGls, "Generalized Least Squares", "gls", false},
      {55399, "", "Probability Distributions", "Probability Distributions", "@@distrib / ", false},
  };
  return table;
}

// Linear search; the first row with the id wins. The caller gets a pointer into the static table
// and must not free it, and has to test for null, which stands for an unknown id.
const AnalyticsCommand* find_analytics_command(int id) {
  for (const auto& c : analytics_commands())
    if (c.id == id) return &c;
  return nullptr;
}

// Cuts the text at '@', cleans each piece and writes it back as "@@" + piece + "|", with bars in
// place of blanks. "@@ols / coef=coefs\r\n@@fc / model=ols coef=coefs" gives
// "@@ols|/|coef=coefs|@@fc|/|model=ols|coef=coefs|". Text without any '@' is one piece and gains
// the prefix too; empty text gives an empty result. Apply it once only: a second pass over its own
// output keeps the closing bar of each piece and adds another.
std::string NormaliseTemplate(const std::string& text) {
  std::string result;
  std::size_t p = 0;
  while (p < text.size()) {
    // A single '@' cuts just as a pair does, so "a@b" becomes "@@a|@@b|".
    const auto at = text.find('@', p);
    const std::string raw = text.substr(p, at == std::string::npos ? std::string::npos : at - p);
    // Steps over the '@', or to the end of the text when there is none, which ends the loop after
    // this last piece.
    p = at == std::string::npos ? text.size() : at + 1;
    if (raw.empty()) continue;  // a run of '@' is one cut
    // Trimming has to come before the test for '=' so that a leading '=' stands at index 0. It
    // also removes the line break that separates this command from the next "@@", which would
    // otherwise turn into an extra bar.
    std::string piece = trim(raw);
    // The first line of a piece has no line break in front of it, so its '=' is removed here;
    // those of the later lines go in the next step.
    if (!piece.empty() && piece[0] == '=') piece.erase(0, 1);
    // Must run before line breaks are turned into blanks, since the "\r\n" in front is what tells
    // an '=' at the start of a line from one inside an option such as coef=coefs.
    replace_all(piece, "\r\n=", "\r\n");
    // Joins continued lines into one: '&', CR and LF each become a blank. "x &\r\n / rstat" then
    // has five blanks between x and the slash, which the passes below reduce to 3, 2 and 1.
    for (char& c : piece)
      if (c == '&' || c == '\r' || c == '\n') c = ' ';
    // Each pass halves a run of blanks, rounding up, so three passes bring a run of up to eight
    // down to one (8, 4, 2, 1). A run of nine would still leave two blanks and so two bars.
    for (int i = 0; i < 3; ++i) replace_all(piece, "  ", " ");
    replace_all(piece, " ", "|");
    result += "@@" + piece + "|";
  }
  return result;
}

// Switches on the follow-up tasks that apply to group g. It only ever writes 1 and leaves the
// other flags as they are, so callers clear all five first, or tasks from an earlier launch would
// remain. Ordinary Least Squares gets all five; Nonlinear Regression gets hypothesis tests and
// confidence intervals only.
void SetAnalysisFlags(PendingAnalysis& a, const std::string& g) {
  if (one_of(g, {"Pooled Cross Section Time Series Analysis", kOls, kGls,
                 "Instrumental Variables Estimation", "Two Stage Least Squares",
                 "Systems of Equations", "BOX-COX Regressions", "Autocorrelation Models",
                 "Bayesian Inequality Constrained Estimation"}))
    a.SpecifyRestrictions = 1;
  if (g == kOls) a.RunDiagnostics = 1;
  // These groups get neither hypothesis tests nor confidence intervals. The list works by
  // exclusion: a group not named here, even an empty or misspelt one, gets both, so a new group
  // without such tests has to be added.
  const bool list_n = one_of(
      g, {kFc, "Bayesian Inequality Constrained Estimation", "Cointegration and Unit Root Tests",
          "Diagnostic Tests", "Hypothesis Tests", "Confidence Intervals", "Restrictions",
          "ARIMA Modelling", "Write or Print Active Variables", "Stock Price Analysis",
          "Put Option Pricing Models", "Probability Distributions", "Price Indexes",
          "Call Option Pricing Models", "Portfolio Analysis", "Linear Programming", kStat});
  if (!list_n) a.PerformHypothesisTests = 1;
  // Systems of Equations is the one group that gets hypothesis tests without confidence intervals.
  if (!list_n && g != "Systems of Equations") a.ConstructConfidenceIntervals = 1;
  if (one_of(g,
             {kGls, "Instrumental Variables Estimation", "Two Stage Least Squares",
              "Maximum Likelihood Estimation of NonNormal Models",
              "Pooled Cross Section Time Series Analysis", "Tobit Regression", "Probit Regression",
              "Logit Regression", "BOX-COX Regressions", "Autocorrelation Models", kOls}))
    a.Forecast = 1;
}

// Two command lines, each ended by CR LF: the first changes to temp_folder, the second dumps
// DATANAME, so the dump is issued with that folder as the current one. The folder name is inserted
// as given, without quotes.
std::string variable_list_query(const std::string& temp_folder) {
  return "=?FILE CD " + temp_folder + "\r\n=?DUMP DATANAME\r\n";
}

namespace {
// Common last step of the launch functions. pending is handed over with the query text, so the
// controller knows which action the query belongs to.
void ask_for_variables(RunController& run, const std::string& temp_folder, PendingAction pending) {
  run.beginVariableQuery(pending, variable_list_query(temp_folder));
}
}  // namespace

// Starts a procedure with its template taken as it stands; a caller that wants the bar form runs
// NormaliseTemplate first. All fields used by the other launchers are overwritten, so nothing from
// an earlier launch shows through.
void LaunchAnalysis(PendingAnalysis& a, RunController& run, const std::string& temp_folder,
                    const std::string& group, const std::string& title,
                    const std::string& item_name, const std::string& templ) {
  a.Group = group;
  a.Title = title;
  a.ItemName = item_name;
  // An empty template is a legal case: command 55351 has none and is launched with HasTemplate 0.
  a.HasTemplate = templ.empty() ? 0 : 1;
  a.Template = templ;
  a.PerformProcedure = 1;
  // Clearing must come before SetAnalysisFlags, which only sets flags.
  a.SpecifyRestrictions = a.RunDiagnostics = a.ConstructConfidenceIntervals = 0;
  a.PerformHypothesisTests = a.Forecast = 0;
  SetAnalysisFlags(a, group);
  ask_for_variables(run, temp_folder, PendingAction::AnalyticsQuery);
}

// Like LaunchAnalysis, but PerformProcedure stays 0, the template is always normalised, and
// HasTemplate is 1 even if the template is empty. Mode 0 derives the task flags from the group and
// asks with AnalyticsQuery; mode 1 leaves the flags at 0 and asks with Wizard; any other mode
// leaves them at 0 and asks with AnalyticsQuery.
void LaunchAnalysisForEdit(PendingAnalysis& a, RunController& run, const std::string& temp_folder,
                           const std::string& group, const std::string& title,
                           const std::string& item_name, const std::string& templ, int mode) {
  a.PerformProcedure = a.SpecifyRestrictions = a.RunDiagnostics = 0;
  a.ConstructConfidenceIntervals = a.PerformHypothesisTests = a.Forecast = 0;
  // Only mode 0 derives tasks from the group; otherwise the zeros just written stand.
  if (mode == 0) SetAnalysisFlags(a, group);
  a.HasTemplate = 1;
  // templ should be the raw text, because normalising a template that already has its bars would
  // double the closing one.
  a.Template = NormaliseTemplate(templ);
  a.Group = group;
  a.Title = title;
  a.ItemName = item_name;
  ask_for_variables(run, temp_folder,
                    mode == 1 ? PendingAction::Wizard : PendingAction::AnalyticsQuery);
}

// Launches the table row with this id. For example, 55328 has group Descriptive Statistics and
// template "@@stat / anova", is passed on as "@@stat|/|anova|", and gets none of the five
// follow-up flags.
bool LaunchAnalyticsCommand(int id, PendingAnalysis& a, RunController& run,
                            const std::string& temp_folder) {
  const AnalyticsCommand* c = find_analytics_command(id);
  // An unknown id returns before a or run is touched, so a previously prepared analysis is left
  // intact.
  if (!c) return false;
  // Rows with normalised false, such as "gls / anova", pass their text on unchanged, blanks
  // included.
  const std::string t = c->normalised ? NormaliseTemplate(c->templ) : std::string(c->templ);
  LaunchAnalysis(a, run, temp_folder, c->group, c->title, "", t);
  return true;
}

// A launch without a table row, with the template "@@write|". Its group is among those excluded in
// SetAnalysisFlags, so PerformProcedure is the only task flag set.
void LaunchWriteOrPrintActiveVariables(PendingAnalysis& a, RunController& run,
                                       const std::string& temp_folder) {
  LaunchAnalysis(a, run, temp_folder, "Write or Print Active Variables", "Write Variables", "",
                 NormaliseTemplate("@@write"));
  // Called after the query has been started, and only by this launcher; the others leave the
  // output mode alone.
  run.showOutputAs(OutputMode::Text);
}

// The names offered, in this fixed order. A name finds its tasks only if spelled exactly as in
// technique_tasks; nine of the 21, such as Forecasting and Restrictions, have no row there and get
// the default result.
const std::vector<std::string>& chooser_techniques() {
  static const std::vector<std::string> list = {"ARIMA Modelling",
                                                "Autocorrelation Models",
                                                "Bayesian Inequality Constrained Estimation",
                                                "Cointegration and Unit Root Tests",
                                                "Confidence Intervals",
                                                "Descriptive Statistics",
                                                "Diagnostic Tests",
                                                "Generalized Least Squares",
                                                "Forecasting",
                                                "Heteroskedastic Models",
                                                "Hypothesis Tests",
                                                "Instrumental Variables Estimation",
                                                "Logit Regression",
                                                "Nonlinear Regression",
                                                "Ordinary Least Squares",
                                                "Probability Distributions",
                                                "Probit Regression",
                                                "Restrictions",
                                                "Systems of Equations",
                                                "Tobit Regression",
                                                "Two Stage Least Squares"};
  return list;
}

// Tells which follow-up tasks a technique offers. This table is separate from SetAnalysisFlags and
// not interchangeable with it: for Systems of Equations it reports confidence intervals, which
// SetAnalysisFlags does not switch on for that group.
TechniqueTasks technique_tasks(const std::string& t) {
  // restrictions, diagnostics, hypothesis, confidence, forecast
  struct Row {
    const char* name;
    // Restrictions, diagnostics, hypothesis, confidence, forecast, in the order in which the
    // result is filled. The flags array of LaunchFromChooser has confidence before hypothesis, so
    // values can't be copied across by position.
    bool r, d, h, c, f;
  };
  static const Row rows[] = {
      {"Autocorrelation Models", true, false, true, true, true},
      {"Bayesian Inequality Constrained Estimation", true, false, true, true, false},
      {"Generalized Least Squares", true, false, true, true, true},
      {"Heteroskedastic Models", false, false, true, true, false},
      {"Instrumental Variables Estimation", true, false, true, true, true},
      {"Logit Regression", false, false, true, true, true},
      {"Nonlinear Regression", false, false, true, true, false},
      {kOls, true, true, true, true, true},
      {"Probit Regression", false, false, true, true, true},
      {"Systems of Equations", true, false, true, true, false},
      {"Tobit Regression", false, false, true, true, true},
      {"Two Stage Least Squares", true, false, true, true, true},
  };
  // The leading true marks a technique that was found, as distinct from the default result below.
  for (const Row& r : rows)
    if (t == r.name) return {true, r.r, r.d, r.h, r.c, r.f};
  return {};
}

// Stores the caller's choice of tasks as it is, without consulting SetAnalysisFlags. The order in
// flags is procedure, restrictions, diagnostics, confidence, hypothesis, forecast. The array is
// taken by reference, so an array of any length other than six does not compile. ItemName, like
// the title, keeps its old value.
void LaunchFromChooser(PendingAnalysis& a, RunController& run, const std::string& temp_folder,
                       const std::string& technique, const int (&flags)[6]) {
  // The title stays as the last launch left it; the launcher reads the group.
  a.Group = technique;
  a.PerformProcedure = flags[0];
  a.SpecifyRestrictions = flags[1];
  a.RunDiagnostics = flags[2];
  a.ConstructConfidenceIntervals = flags[3];
  a.PerformHypothesisTests = flags[4];
  a.Forecast = flags[5];
  // A template left by an earlier launch is dropped, so that flag and text agree that there is
  // none.
  a.HasTemplate = 0;
  a.Template.clear();
  ask_for_variables(run, temp_folder, PendingAction::Wizard);
}

// Wraps a script in the commands of a batch run: files closed, folder and procedure path set, the
// auto_read text run with output off, output on again, then the script. A completion marker on a
// line of its own comes last, behind everything the script contains.
std::string wizard_run_input(const std::string& script, const WizardRunFolders& f) {
  std::string s = script;
  // Has to be tested before the next statement removes the "@@" marks, since they are the only
  // sign of which folders to use.
  const bool in_workspace = s.find("@@") != std::string::npos;
  replace_all(s, "@@", "");
  // With "@@" anywhere in the script, both the current folder and the procedure path are the
  // workspace folder. Without it they are two different settings, working and procedures.
  const std::string& a = in_workspace ? f.workspace : f.working;
  const std::string& b = in_workspace ? f.workspace : f.procedures;
  // auto_read stands between NOOUTPUT and OUTPUT so that only its output is suppressed; moving the
  // script ahead of "=SET OUTPUT" would silence its results too. auto_read is inserted unchanged,
  // without the removal of "@@" that the script gets.
  return "=SET BATCH\r\n=FILE CLOSE / ALL\r\n=SET ECHO\r\n=SET NOBYVAR\r\n=FILE CD " + a +
         "\r\n=FILE PROCPATH " + b + "\r\n=SET NOOUTPUT\r\n" + f.auto_read + "\r\n=SET OUTPUT\r\n" +
         s + "\r\n****EVENT_COMMAND_INPUT_WIZARD_EXECUTE_COMPLETE****\r\n";
}

// Puts a script on one line by replacing each CR LF and each '&' with a blank. Blanks are not
// merged, so "a&\r\nb" becomes "a  b" with two, and "@@" marks stay, unlike in wizard_run_input.
std::string wizard_console_line(const std::string& script) {
  std::string s = script;
  replace_all(s, "\r\n", " ");
  replace_all(s, "&", " ");
  return s;
}

// Splits a list at '|', keeping order and duplicates and trimming nothing. "x||y|" gives x and y.
std::vector<std::string> active_variable_names(const std::string& active) {
  std::vector<std::string> names;
  std::size_t p = 0;
  while (p < active.size()) {
    const auto bar = active.find('|', p);
    const std::string n = active.substr(p, bar == std::string::npos ? std::string::npos : bar - p);
    // Leading, doubled and closing bars produce empty parts, which are not names and are skipped.
    if (!n.empty()) names.push_back(n);
    // The last name may lack a closing bar. Without this exit, p would be computed from npos, wrap
    // round to 0 and start the list over again.
    if (bar == std::string::npos) break;
    p = bar + 1;
  }
  return names;
}

}  // namespace vk::fe
