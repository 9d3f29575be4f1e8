/*
 * Turns the option pages of GLS, autocorrelation, Bayesian and probit, logit or tobit estimation
 * into command words and back. Each page lists its words once in words(), a table bound to the
 * page's own fields, and both directions run over that table. start() picks the source text, sets
 * defaults where the page has them and lets load_options() restore fields over them. The finish
 * functions empty the shared options text, check the input where needed, write the table and hand
 * on the options that the page has no row for.
 */
#include "frontend/wizards/regression_pages.hpp"

#include "frontend/base/line_wrap.hpp"
#include "frontend/wizards/option_text.hpp"
#include "frontend/wizards/sub_dialogs.hpp"

namespace vk::fe::wiz {

namespace {

// Removes every ".mtx", ".MTX" and ".Mtx" (other mixtures of capitals stay).
std::string matrix_name(std::string s) {
  // The search starts again from the front after each removal, so an extension that forms only
  // when its neighbours close up goes too: "a.m.mtxtx" becomes "a.mtx" and then "a". The erase
  // length of 4 fits all three spellings.
  for (const char* ext : {".mtx", ".MTX", ".Mtx"})
    for (auto p = s.find(ext); p != std::string::npos; p = s.find(ext)) s.erase(p, 4);
  return s;
}

// The "gf" switch of the autocorrelation page, which takes out "nogf".
Word gf_word(bool& gf) {
  Word w = switch_word("gf", "Perform Goodness of Fit tests", gf);
  w.twin = "nogf";
  return w;
}

// A tuning value that the probit page shows itself, restored in both modes.
Word page_tuning(Word w, const char* label) {
  return on_page(both_modes(right_trimmed(labelled(std::move(w), label))));
}

// A value of the settings dialog at its place there.
Word settings_value(const char* word, const char* label, std::string& text, int position) {
  return shown_at(in_settings(value_word(word, label, text)), position);
}

}  // namespace

// Goes with the dlag switch, which names no variable: its label on the autocorrelation page speaks
// of the first independent variable, so the order of the list decides which one is meant.
const char* const kLaggedDependentNote =
    "Please ensure that your lagged dependent variable is first in the list of independent "
    "variables you selected on the previous step.";

// ---------------------------------------------------------------------- GLS

void GlsPage::start(const OptionStore* store) {
  const OptionSource s =
      option_source(store, saved_options_section(kGlsPage), m_EditMode, m_EditOptions);
  // Set before loading, so that a text without a matrix word still leaves a valid radio button;
  // outside 0 to 2 the matrix row writes nothing. The switches and the matrix name are not reset
  // here.
  matrix_kind = 0;
  model_form = "Linear / Linear";
  if (!s.text.empty()) load_options(s.mode, s.text);
}

// The matrix row's lambdas keep `this`, so a table is good only while its page lives and stays in
// place.
WordTable GlsPage::words() {
  static const char* const kinds[] = {"omega", "ominv", "pmatrix"};
  // The matrix: one word of three by the radio button, with the selected
  // matrix's name; "blup" only with the P matrix.
  Word matrix_row = custom_word(
      [this](std::string& w) {
        if (matrix_kind < 0 || matrix_kind > 2) return;
        // With kind 2, matrix "w.mtx" and blup set, this gives "pmatrix=w blup "; the closing
        // blank parts it from the next word.
        w += std::string(kinds[matrix_kind]) + "=" + matrix_name(matrix) + " ";
        if (matrix_kind == 2 && blup) w += "blup ";
      },
      [this](OptionLoader& o, int mode) {
        // All three words are tried without stopping at a hit, so a text that holds both omega and
        // pmatrix ends with kind 2.
        for (int k = 0; k < 3; ++k)
          if (auto v = o.take_value(kinds[k])) {
            matrix_kind = k;
            // The command carries the name without its extension, so ".mtx" goes back on for the
            // lookup, and `matrices` must be filled before start(). Saved defaults restore only
            // the kind. If the lookup gives an empty name, finish_gls() refuses until a matrix is
            // picked.
            if (mode == 2) matrix = first_starting_with(matrices, *v + ".mtx");
            if (k == 2 && o.take_switch("blup")) blup = true;
          }
      });
  return joined(
      {ls::saved_names(names.coef, names.cov, names.tratio, names.stderr_name, names.resid,
                       names.predict),
       ls::general_switches(*this),
       {ls::model_form(model_form),
        switch_word("fullmat", "Matrix is complete (non diagonalized)", fullmat), matrix_row,
        switch_word("dump", "Print matrices", dump),
        switch_word("ut", "Compute untransformed results", ut),
        switch_word("nomulsigsq", "Do not multiply covariance matrix by sigma^2", nomulsigsq)}});
}

void GlsPage::load_options(int mode, const std::string& text) {
  OptionLoader o(text);
  // The rows have to take their words out of the loader first; other() then gives what is left
  // over, which finish_gls() passes on as m_GlsOther.
  restore_words(words(), o, mode);
  m_OtherOptions = o.other();
}

Check finish_gls(const GlsPage& pg, CommandParts& p) {
  std::string& w = p.m_OptionsText;
  // Emptied before the check, so a refused finish leaves no words of an earlier run in the options
  // text.
  w.clear();
  if (pg.matrix.empty())
    return Refusal{"Please select a matrix to use for Generalized Least Squares Estimation.", 48};
  write_words(table_of(pg), w, &p);
  p.m_GlsOther = pg.m_OtherOptions;
  return std::nullopt;
}

// ---------------------------------------------------------- autocorrelation

void AutoPage::set_defaults() {
  // Resets the saved names, the tuning values and the model form; the switches and the six
  // settings values from m_Gap to m_SRho stay as they are. The same 0.001 and 19 are handed to
  // ls::conv and ls::iter in words(), so change them together.
  names = {};
  m_Conv = "0.001";
  m_Iter = "19";
  model_form = "Linear / Linear";
}

void AutoPage::start(const OptionStore* store) {
  const OptionSource s =
      option_source(store, saved_options_section(kAutoPage), m_EditMode, m_EditOptions);
  // Defaults go in before loading; the other way round they would wipe the values just restored.
  set_defaults();
  if (!s.text.empty()) load_options(s.mode, s.text);
}

// Row order and display position are independent: drop is the eighth switch in the table but has
// position 16. The switches and the model form use positions 1 to 18 once each, while the eight
// edit_only rows count 1 to 8 on their own.
WordTable AutoPage::words() {
  const auto at = [](Word w, int position) { return shown_at(std::move(w), position); };
  return joined(
      {ls::saved_names(names.coef, names.cov, names.tratio, names.stderr_name, names.resid,
                       names.predict),
       {at(ls::noconstant(noconstant), 1),
        at(ls::noanova(noanova), 2),
        at(ls::list(list), 3),
        at(ls::rstat(rstat), 4),
        at(labelled(ls::dlag(dlag), "1st indep variable is lagged dep. variable"), 5),
        at(ls::dn(dn), 6),
        at(gf_word(gf), 9),
        at(switch_word("drop", "Drop first observation in estimation", drop), 16),
        at(switch_word("gs", "Use grid search for rho", gs), 18),
        at(switch_word("miss", "Adjust ML estimates for missing obs.", miss), 12),
        at(ls::pcor(pcor), 7),
        at(ls::pcov(pcov), 8),
        at(ls::model_form(model_form), 11),
        at(ls::max(max), 14),
        at(ls::dump(dump), 15),
        at(switch_word("ml", "Use ML estimation (AR models)", ml), 13),
        at(switch_word("nopiter", "Suppress intermediate output", nopiter), 10),
        at(switch_word("pagan", "Use Pagans (1974) procedure", pagan), 17),
        edit_only(at(ls::conv(m_Conv, "0.001"), 1)),
        edit_only(at(ls::iter(m_Iter, "19"), 2)),
        edit_only(settings_value("gap", "Specify a gap at position:", m_Gap, 6)),
        edit_only(settings_value("nmiss", "Number of missing observations:", m_NMiss, 7)),
        edit_only(settings_value("numarma", "Number of restricted AR/MA coeff:", m_NumArma, 8)),
        edit_only(settings_value("order", "Order ( > 0 for AR,  < 0 for MA ):", m_Order, 3)),
        edit_only(settings_value("rho", "First order rho:", m_Rho, 4)),
        edit_only(settings_value("srho", "Second order rho:", m_SRho, 5))}});
}

void AutoPage::load_options(int mode, const std::string& text) {
  OptionLoader o(text);
  restore_words(words(), o, mode);
  m_OtherOptions = o.other();
}

// Ticking ml also ticks dn; unticking it leaves dn alone. load_options() does not come through
// here, so a restored ml does not set dn by itself.
void AutoPage::click_ml(bool checked) {
  ml = checked;
  if (checked) dn = true;
}

Check finish_auto(const AutoPage& pg, CommandParts& p) {
  std::string& w = p.m_OptionsText;
  w.clear();
  // click_ml() does not clear drop, so both can be set at once and the clash has to be caught
  // here.
  if (pg.drop && pg.ml)
    return Refusal{
        "Dropping the first observation may not be done if using maximum likelihood "
        "estimation for models with first or second order autocorrelation.  Please correct "
        "this before proceeding.",
        48};
  write_words(table_of(pg), w, &p);
  p.m_AutoOther = pg.m_OtherOptions;
  return std::nullopt;
}

// ---------------------------------------------------------------- Bayesian

void BayesPage::start(const OptionStore* store) {
  // There is no defaults step on this page: with an empty text the fields keep the values they
  // had.
  const OptionSource s =
      option_source(store, saved_options_section(kBayesPage), m_EditMode, m_EditOptions);
  if (!s.text.empty()) load_options(s.mode, s.text);
}

// For example, outunit is written third but has position 6, the last.
WordTable BayesPage::words() {
  // Written in this order; the page shows them in the order of `shown`.
  return {shown_at(right_trimmed(
                       value_word("nsamp", "Number of desired replications (required):", nsamp)),
                   1),
          shown_at(right_trimmed(value_word("df", "Degrees of freedom (t distribution):", df)), 2),
          shown_at(right_trimmed(value_word(
                       "outunit",
                       "Unit to use to write all coefficients from each replication to:", outunit)),
                   6),
          shown_at(switch_word("psigma", "Print original covariance matrix", psigma), 4),
          shown_at(switch_word("normal",
                               "Assume coefficients are normally distributed (rather than t "
                               "distributed)",
                               normal),
                   5),
          shown_at(switch_word("noantithet", "Omit antithetic replications", noantithet), 3)};
}

void BayesPage::load_options(int mode, const std::string& text) {
  OptionLoader o(text);
  restore_words(words(), o, mode);
  m_OtherOptions = o.other();
}

Check finish_bayes(const BayesPage& pg, CommandParts& p) {
  std::string& w = p.m_OptionsText;
  w.clear();
  // A field of blanks counts as empty. The message box has no icon here, where the other refusals
  // use 48.
  if (trim(pg.nsamp).empty())
    return Refusal{"The number of desired replications must be specified with this procedure.", 0};
  write_words(table_of(pg), w, &p);
  p.m_BayesOther = pg.m_OtherOptions;
  return std::nullopt;
}

// ------------------------------------------------------ probit, logit, tobit

std::string ProbitPage::title() const {
  // Kinds other than 1 and 3 read as probit; the Inverse Mills Ratio row, though, tests for
  // exactly 2.
  return m_Kind == 1 ? "Logit Regression" : m_Kind == 3 ? "Tobit Regression" : "Probit Regression";
}

void ProbitPage::set_defaults() {
  conv = "0.001";
  iter = "25";
  piter = "1";
  // Tobit alone has a limit. Its rows for rstat and log are not counted, so both are switched off
  // rather than left set from before.
  if (m_Kind == 3) {
    limit = "0";
    rstat = log = false;
  }
}

void ProbitPage::start(const OptionStore* store) {
  // m_Kind must be set before this call: it goes into the section lookup here, chooses the
  // defaults and decides which rows count.
  const OptionSource s =
      option_source(store, saved_options_section(kProbitPage, m_Kind), m_EditMode, m_EditOptions);
  set_defaults();
  if (!s.text.empty()) load_options(s.mode, s.text);
}

WordTable ProbitPage::words() {
  // These read m_Kind when they are called, not when the table is built.
  const auto not_tobit = [this] { return m_Kind != 3; };
  const auto tobit = [this] { return m_Kind == 3; };
  Word weight = custom_word(
      [this](std::string& w) {
        // nonorm is written only together with a weight, so m_NoNorm has no effect while weighting
        // is off.
        if (m_Weighted != 1) return;
        append_option(w, "weight=", m_WeightVar);
        if (m_NoNorm == 1) w += "nonorm ";
      },
      [this](OptionLoader& o, int mode) {
        // The weight variable comes back only from an edited command; saved defaults leave the
        // weighting choice alone.
        if (mode == 2)
          if (auto v = o.take_value("weight")) {
            m_Weighted = 1;
            m_WeightVar = first_starting_with(weight_list, *v);
            // A name that matches nothing in the list is kept as the command had it, so editing
            // does not lose the weight.
            if (m_WeightVar.empty()) m_WeightVar = *v;
          }
        o.take_switch("replicate");  // the page never offers it
        // Unlike the weight itself, this is restored in both modes; from saved defaults it waits
        // until weighting is turned on.
        if (o.take_switch("nonorm")) m_NoNorm = 1;
      });
  const auto at = [](Word w, int position) { return shown_at(std::move(w), position); };
  return {
      at(ls::noconstant(noconstant), 1),
      at(labelled(ls::list(list), "List value of indexes, densities etc"), 2),
      at(counted_when(ls::rstat(rstat), not_tobit), 3),
      at(counted_when(switch_word("log", "Compute elasticities for log transformed variables", log),
                      not_tobit),
         6),
      at(ls::pcor(pcor), 4),
      at(ls::pcov(pcov), 5),
      at(ls::max(max), 10),
      at(ls::dump(dump), 11),
      at(page_tuning(ls::conv(conv, "0.001"), "Convergence criterion for estimation:"), 7),
      at(page_tuning(ls::iter(iter, "25"), "Maximum number of iterations allowed:"), 8),
      at(page_tuning(ls::piter(piter, "1"), "Frequency with which iterations will be printed:"), 9),
      weight,
      ls::coef(m_CoefName),
      ls::cov(m_CovName),
      ls::tratio(m_TRatioName),
      ls::stderr_name(m_StdErrName),
      ls::predict(m_PredictName),
      name_word("index", "Store computed index as:", m_IndexName),
      counted_when(name_word("imr", "Store Inverse Mills Ratio as:", m_ImrName),
                   [this] { return m_Kind == 2; }),
      at(counted_when(edit_only(right_trimmed(value_word(
                          "limit", "Limiting value of dependent variable:", limit, "0"))),
                      tobit),
         12),
      at(counted_when(switch_word("upper", "Specified limit is an upper limit", upper), tobit), 13),
      at(counted_when(
             switch_word("negative", "Allow observed dependent variable to be negative", negative),
             tobit),
         14)};
}

void ProbitPage::load_options(int mode, const std::string& text) {
  OptionLoader o(text);
  restore_words(words(), o, mode);
  m_OtherOptions = o.other();
}

// Nothing on this page is refused: the result is always empty, and the Check return type only
// matches the other finish functions.
Check finish_probit(const ProbitPage& pg, CommandParts& p) {
  std::string& w = p.m_OptionsText;
  w.clear();
  write_words(table_of(pg), w, &p);
  p.m_ProbitOther = pg.m_OtherOptions;
  return std::nullopt;
}

}  // namespace vk::fe::wiz
