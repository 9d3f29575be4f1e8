/*
 * Turns the chosen probability distribution and its parameters into option words, and reads them
 * back from an edited command. One static table ties a list entry to its type word, its parameters
 * and whether it can take the inverse word. Loading, the enabling tests and finish_distrib work by
 * the entry's text, so these strings must match exactly. Defaults are set before loading, so that
 * the command's values replace them; finishing stops at the first missing parameter or conflict.
 */
#include "frontend/wizards/distrib_page.hpp"

#include "frontend/base/line_wrap.hpp"

namespace vk::fe::wiz {

namespace {

// A parameter of a row: its word and, when required, the message shown
// while it is empty.
struct Param {
  const char* word;
  const char* missing;  // nullptr: optional
};

// entry is both the text in the list and the value kept in DistribPage::selection; type is what
// follows "type=". The order of params is the order in which the words are written and missing
// ones reported.
struct Row {
  const char* entry;
  const char* type;
  std::vector<Param> params;
  bool inverse;  // "inverse " follows the parameters when m_Inverse is 1
};

std::string required(const char* what, const char* of) {
  return std::string("Required parameter '") + what + "'" + of +
         " is not set.  Please correct this before continuing.";
}

// Both statics are built once, on the first call, messages first because the table keeps pointers
// into them. Neither changes afterwards, so pointers to rows and messages stay valid.
const std::vector<Row>& rows() {
  // Messages are kept whole so that they read as the user sees them.
  static const std::string m[] = {
      required("P", " for the Bernoulli distribution"),
      required("P", " for the Binomial distribution"),
      required("N", " for the Binomial distribution"),
      required("C", " for the Burr distribution"),
      required("K", " for the Burr distribution"),
      required("Degrees of Freedom", " for the Chi-Squared distribution"),
      required("Number of Variables", " for the Davies Method for Chi-Squared distribution"),
      required("Lambda", " for the Davies Method for Chi-Squared distribution"),
      required("Vector of Degrees of Freedom",
               " for the Davies Method for Chi-Squared distribution"),
      required("Vector of Non-centrality Parameters",
               " for the Davies Method for Chi-Squared distribution"),
      required("Mean", " for the Edgeworth Approximation"),
      required("Variance", " for the Edgeworth Approximation"),
      required("Skewness", " for the Edgeworth Approximation"),
      required("Kurtosis", " for the Edgeworth Approximation"),
      required("P", ""),
      required("Q", ""),
      required("Mean", " for the Exponential distribution"),
      required("Degrees of Freedom 1", " for the F distribution"),
      required("Degrees of Freedom 2", " for the F distribution"),
      required("Probability", " for the Geometric distribution"),
      required("Sample Size", " for the Hypergeometric distribution"),
      required("Number of elements in the population", " for the Hypergeometric distribution"),
      required("Number of successes in the population", " for the Hypergeometric distribution"),
      required("Estimate of Sigma", " for the Inverted Gamma distribution"),
      required("Degrees of Freedom", " for the Inverted Gamma distribution"),
      required("Vector of Eigenvalues", " for the Imhof distribution"),
      required("Probability of Success", ""),
      required("Number of Successes", ""),
      required("Mean", " for the Normal distribution"),
      required("Variance", " for the Normal distribution"),
      required("C", ""),
      required("Mean", " for the Poisson Distribution"),
      required("Degrees of Freedom", " for the Student's t distribution"),
      required("Probability Parameter", " for the Student's t distribution"),
  };
  // Messages are picked by position, so a new one belongs at the end of m; put anywhere else it
  // shifts the numbers after it. Rows may share one: 3 and 4 serve the three Burr rows, 14 and 15
  // serve Erlang, Gamma and Weibull.
  auto r = [](int i) { return m[i].c_str(); };
  static const std::vector<Row> table = {
      {"Bernoulli", "bernoulli", {{"p", r(0)}}, false},
      {"Beta", "beta", {}, true},  // its parameters follow the form (finish)
      {"Binomial", "binomial", {{"p", r(1)}, {"n", r(2)}}, false},
      {"Burr - II", "burrii", {{"c", r(3)}, {"k", r(4)}}, false},
      {"Burr - III", "burriii", {{"c", r(3)}, {"k", r(4)}}, false},
      {"Burr - XII", "burrxii", {{"c", r(3)}, {"k", r(4)}}, false},
      {"Cauchy", "cauchy", {}, true},
      {"Chi-Squared", "chi", {{"df", r(5)}}, true},
      {"Davies Method for Chi-Squared",
       "davies",
       {{"n", r(6)},
        {"lambda", r(7)},
        {"dfvec", r(8)},
        {"noncen", r(9)},
        {"accuracy", nullptr},
        {"limit", nullptr},
        {"s", nullptr}},
       false},
      {"Edgeworth Approximation",
       "edge",
       {{"mean", r(10)}, {"var", r(11)}, {"skewness", r(12)}, {"kurtosis", r(13)}},
       false},
      {"Erlang", "erlang", {{"p", r(14)}, {"q", r(15)}}, true},
      {"Exponential", "exponential", {{"mean", r(16)}}, true},
      {"Extreme", "extreme", {}, true},
      {"F", "f", {{"df1", r(17)}, {"df2", r(18)}, {"c", nullptr}}, true},
      {"Gamma", "gamma", {{"p", r(14)}, {"q", r(15)}}, true},
      {"Geometric", "geometric", {{"p", r(19)}}, true},
      {"Hypergeometric", "hypergeo", {{"n", r(20)}, {"bign", r(21)}, {"bigx", r(22)}}, false},
      {"Inverted Gamma", "ig2", {{"s", r(23)}, {"v", r(24)}}, true},
      {"Imhof Method", "imhof", {{"eigenval", r(25)}, {"neigen", nullptr}}, false},
      {"Logistic", "logistic", {}, true},
      {"Lognormal", "lognormal", {}, false},
      {"Negative Binomial", "negbin", {{"p", r(26)}, {"x", r(27)}}, false},
      {"Normal (Default)", "normal", {{"mean", r(28)}, {"var", r(29)}}, true},
      {"Pareto", "pareto", {{"c", r(30)}}, true},
      {"Pascal", "pascal", {{"p", r(26)}, {"x", r(27)}}, false},
      {"Poisson", "poisson", {{"mean", r(31)}}, false},
      {"Power", "power", {{"c", r(30)}}, true},
      {"Student's t", "t", {{"df", r(32)}, {"h", r(33)}}, true},
      {"Weibull", "weibull", {{"p", r(14)}, {"q", r(15)}}, false},
  };
  return table;
}

const Row* row_of(const std::string& entry) {
  for (const Row& r : rows())
    if (entry == r.entry) return &r;
  return nullptr;
}

// Together with p, q, mean and var, which load_options takes first, these cover the words used in
// the table. A word added to a row must be added here too, or its value will not come back when a
// command is edited.
const char* const kValueWords[] = {"n",        "c",      "k",     "df",     "h",    "accuracy",
                                   "dfvec",    "lambda", "limit", "noncen", "s",    "skewness",
                                   "kurtosis", "df1",    "df2",   "bign",   "bigx", "v",
                                   "eigenval", "neigen", "x"};

}  // namespace

const std::vector<std::string>& distribution_entries() {
  static const std::vector<std::string> entries = [] {
    std::vector<std::string> e;
    for (const Row& r : rows()) e.push_back(r.entry);
    return e;
  }();
  return entries;
}

// Fills in only the Beta form and the three settings that are optional for Davies; the selection,
// the switches and the other parameters keep their values. With these defaults the Davies
// parameters end in "accuracy=1E-6 limit=10000 s=0 ".
void DistribPage::set_defaults() {
  m_BetaForm = 0;
  params["s"] = "0";
  params["limit"] = "10000";
  params["accuracy"] = "1E-6";
}

void DistribPage::start() {
  set_defaults();
  if (m_EditMode == 1) {
    std::string t = m_EditOptions;
    while (!t.empty() && t.back() == ' ') t.pop_back();
    if (!t.empty()) load_options(2, t);
  }
}

// The words found are taken out of the loader one by one, and what is left becomes m_OtherOptions.
// An absent switch leaves its field alone, so switches are only ever turned on here.
void DistribPage::load_options(int mode, const std::string& text) {
  OptionLoader o(text);
  if (auto v = o.take_value("type")) {
    // Cleared first, so an unknown type leaves nothing selected and finish_distrib asks for a
    // distribution.
    selection.clear();
    for (const Row& r : rows())
      if (*v == r.type) selection = r.entry;
  }
  if (o.take_switch("llf")) llf = true;
  if (o.take_switch("nolist")) nolist = true;
  if (auto v = o.take_value("cdf")) cdf = *v;
  if (auto v = o.take_value("critical")) critical = *v;
  if (mode == 2) {
    for (const char* w : {"p", "q", "mean", "var"})
      if (auto v = o.take_value(w)) params[w] = *v;
    // The form is worked out from the parameters: "type=beta mean=0.5 var=0.05" leaves p empty and
    // gives form 1, while "p=2 q=3" gives form 0. This must follow the loop that fills p. For
    // other distributions the form has no effect.
    m_BetaForm = params["p"].empty() ? 1 : 0;
    if (o.take_switch("inverse")) m_Inverse = 1;
    for (const char* w : kValueWords)
      if (auto v = o.take_value(w)) params[w] = *v;
  }
  m_OtherOptions = o.other();
}

bool DistribPage::llf_enabled() const {
  return !selection.empty() && selection != "Davies Method for Chi-Squared" &&
         selection != "Imhof Method" && selection != "Inverted Gamma";
}

bool DistribPage::inverse_offered() const {
  const Row* r = row_of(selection);
  return r && r->inverse;
}

// Rebuilds m_OptionsText from nothing. A refusal leaves it partly written, for instance
// "type=bernoulli " when p is empty, and does not set m_DistribOther, so the result has to be
// checked before the parts are used.
Check finish_distrib(const DistribPage& pg, CommandParts& p) {
  std::string& o = p.m_OptionsText;
  o.clear();
  const Row* row = row_of(pg.selection);
  if (!row) return Refusal{"Please select a distribution.", 0};
  o += std::string("type=") + row->type + " ";
  auto value = [&pg](const char* w) {
    auto it = pg.params.find(w);
    return it == pg.params.end() ? std::string() : it->second;
  };
  std::vector<Param> params = row->params;
  if (std::string(row->entry) == "Beta") {
    static const std::string mp = required("P", " for the Beta distribution"),
                             mq = required("Q", " for the Beta distribution"),
                             mm = required("Mean", " for the Beta distribution"),
                             mv = required("Variance", " for the Beta distribution");
    // With form 0, p=2 and q=3 the text becomes "type=beta p=2 q=3 "; with form 1 any p and q
    // still held are ignored, and mean and var are required.
    if (pg.m_BetaForm == 0)
      params = {{"p", mp.c_str()}, {"q", mq.c_str()}};
    else
      params = {{"mean", mm.c_str()}, {"var", mv.c_str()}};
  }
  for (const Param& prm : params) {
    const std::string v = value(prm.word);
    if (v.empty()) {
      if (prm.missing) return Refusal{prm.missing, 48};
      continue;
    }
    o += std::string(prm.word) + "=" + v + " ";
  }
  if (row->inverse && pg.m_Inverse == 1) o += "inverse ";
  // The box may still be ticked from an earlier entry, so the flag counts only where the present
  // entry allows it.
  if (pg.llf && pg.llf_enabled()) {
    if (pg.m_Inverse == 1)
      return Refusal{
          "Calculation of the likelihood function cannot be performed if calculating the Inverse "
          "Survival function. Please correct before continuing.",
          48};
    o += "llf ";
  }
  if (pg.nolist) o += "nolist ";
  const std::string cdf = trim(pg.cdf), critical = trim(pg.critical);
  if (!cdf.empty()) o += "cdf=" + cdf + " ";
  if (!critical.empty()) o += "critical=" + critical + " ";
  p.m_DistribOther = pg.m_OtherOptions;
  return std::nullopt;
}

}  // namespace vk::fe::wiz
