/*
 * Holds the state and builds the text of three option pages with exogenous variables:
 * heteroskedastic, two-stage and systems estimation. Each page describes its option words in one
 * table, words(), which drives the loading, and the finish functions write from the page's table.
 * Starting a page picks the option text, sets the defaults and loads over them; the exogenous list
 * of an edited command is restored separately. Finishing passes the chosen names, the written
 * words and the leftover options to CommandParts, and only the systems page can refuse.
 */
#include "frontend/wizards/exog_pages.hpp"

#include <cctype>

#include "frontend/base/line_wrap.hpp"
#include "frontend/wizards/command_edit.hpp"
#include "frontend/wizards/option_text.hpp"
#include "frontend/wizards/sub_dialogs.hpp"

namespace vk::fe::wiz {

namespace {

constexpr const char* kCrLf = "\r\n";

std::string exog_text(const ExogLists& e) {
  std::string s;
  for (const std::string& n : e.selected) s += n + " ";
  return s;
}

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A setting of the page's settings dialog at its place there.
Word setting(Word w, int position) {
  return right_trimmed(shown_at(in_settings(std::move(w)), position));
}

// The six saved names in the order the exogenous pages write them.
WordTable exog_names(std::string& coef, std::string& cov, std::string& tratio,
                     std::string& stderr_name, std::string& predict, std::string& resid) {
  return {ls::coef(coef),       ls::cov(cov),    ls::tratio(tratio), ls::stderr_name(stderr_name),
          ls::predict(predict), ls::resid(resid)};
}

// These pages restore every row from saved defaults too.
WordTable restored_always(WordTable t) {
  // Works on a copy and lifts the edit_only mark, which would keep a row from being restored from
  // saved defaults. HetPage does not use this, so its marked rows keep their starting values in
  // that case.
  for (Word& w : t) w.edit_only = false;
  return t;
}

}  // namespace

void ExogLists::fill(const std::vector<std::string>& names) {
  available.clear();
  add_names_once(available, names);
}

// Adds the listed names to selected. Brackets and outer blanks are dropped and names are compared
// without regard to case: "(Income)" is added as "Income" and takes "INCOME" out of available. A
// repeated name is added once, and one that is not in available is still added.
void ExogLists::restore(const std::string& exog_list, bool skip_counts) {
  for (std::string item : bar_list_names(exog_list)) {
    std::erase(item, '(');
    std::erase(item, ')');
    item = trim(item);
    if (item.empty()) continue;
    // A count among the items, such as "2", would otherwise become a variable. The test looks at
    // the first character only, so "2x" is skipped as well.
    if (skip_counts && std::isdigit(static_cast<unsigned char>(item[0]))) continue;
    const std::string l = lower_ascii(item);
    bool seen = false;
    for (const std::string& s : selected) seen = seen || lower_ascii(s) == l;
    if (seen) continue;
    selected.push_back(item);
    std::erase_if(available, [&](const std::string& a) { return lower_ascii(a) == l; });
  }
}

// --------------------------------------------------------- heteroskedastic

const std::vector<std::string>& het_models() {
  // The order matches kModelWords in HetPage::words, which is indexed by the same number, so a new
  // model needs an entry in both. Entry 1 is the default and has no word of its own.
  static const std::vector<std::string> m = {
      "ARCH Models", "Dependent Variable Heteroskedasticity", "Multiplicative Heteroskedasticity",
      "Std dev is linear function of exog vars", "Variance is linear function of exog vars"};
  return m;
}

void HetPage::set_defaults() {
  exog.fill(names);
  m_CoefName = m_CovName = m_ResidName = m_PredictName = m_TRatioName = m_StdErrName = "";
  m_Conv = "0.00001";
  m_Iter = "100";
  m_PIter = "15";
  m_StepSize = "1E-4";
  model_form = "Linear / Linear";
  model = het_models()[1];
}

// The defaults come before loading, since loading replaces only what the text names and restoring
// the list needs available already filled. load_options restores the list itself, so the last
// branch is for empty option text.
void HetPage::start(const OptionStore* store) {
  const OptionSource s =
      option_source(store, saved_options_section(kHetPage), m_EditMode, m_EditOptions);
  set_defaults();
  if (!s.text.empty())
    load_options(s.mode, s.text);
  else if (!m_ExogList.empty())
    exog.restore(m_ExogList, false);  // an edited command without options
}

// The rows refer to this page's fields, so the table must not outlive the page. The default texts
// given here for conv, iter, piter and stepsize repeat those in set_defaults and have to change
// together with them.
WordTable HetPage::words() {
  static const char* const kModelWords[] = {"arch", "", "mult", "stdlin", "varlin"};
  Word model_row = custom_word(
      [this](std::string& w) {
        for (std::size_t i = 0; i < het_models().size(); ++i)
          if (model == het_models()[i] && *kModelWords[i])
            w += std::string("model=") + kModelWords[i] + " ";
      },
      [this](OptionLoader& o, int) {
        if (auto v = o.take_value("model")) {
          model = het_models()[1];
          for (std::size_t i = 0; i < het_models().size(); ++i)
            if (*kModelWords[i] && *v == kModelWords[i]) model = het_models()[i];
        }
      });
  // An m_Method other than 1 or 2 writes no word. Reading "method=dfp" gives 2; an unknown method
  // is taken from the text but changes nothing.
  Word method = edit_only(custom_word(
      [this](std::string& w) {
        if (m_Method == 1) w += "method=bfgs ";
        if (m_Method == 2) w += "method=dfp ";
      },
      [this](OptionLoader& o, int) {
        if (auto v = o.take_value("method")) {
          if (*v == "bfgs") m_Method = 1;
          if (*v == "dfp") m_Method = 2;
        }
      }));
  return {model_row,
          ls::noconstant(noconstant),
          ls::list(list),
          ls::rstat(rstat),
          ls::pcor(pcor),
          ls::pcov(pcov),
          ls::max(max),
          switch_word("presamp", "Use presample squared error estimates", presamp),
          switch_word("numcov", "Use differences to compute covariances", numcov),
          switch_word("opgcov", "Use Outer Product of the Gradient method", opgcov),
          switch_word("numeric", "Use numeric difference method to compute derivatives", numeric),
          edit_only(ls::model_form(model_form)),
          edit_only(setting(ls::conv(m_Conv, "0.00001"), 6)),
          edit_only(setting(ls::iter(m_Iter, "100"), 7)),
          edit_only(setting(ls::piter(m_PIter, "15"), 8)),
          edit_only(setting(value_word("arch", "Order q of the ARCH process:", m_ArchOrder), 1)),
          edit_only(setting(
              value_word("archm", "Functional Form for the ARCH-in-Mean term:", m_ArchMForm), 3)),
          edit_only(setting(value_word("garch",
                                       "Order p of the lagged conditional variances in the "
                                       "GARCH process:",
                                       m_GarchOrder),
                            4)),
          edit_only(setting(
              value_word("mach", "Order of the Moving Average process (ARCH):", m_MaOrder), 2)),
          edit_only(setting(
              value_word("start", "Name of vector of starting values for estimation:", m_StartName),
              5)),
          method,
          edit_only(setting(value_word("stepsize",
                                       "Stepsize (for use with numerical options NUMCOV and "
                                       "NUMERIC only):",
                                       m_StepSize, "1E-4"),
                            9)),
          ls::coef(m_CoefName),
          ls::cov(m_CovName),
          ls::tratio(m_TRatioName),
          ls::stderr_name(m_StdErrName),
          ls::predict(m_PredictName),
          ls::resid(m_ResidName),
          name_word("stdresid", "Store standardized residuals as:", m_StdResidName),
          name_word("gmatrix", "Store LLF derivatives as:", m_GMatrixName)};
}

void HetPage::load_options(int mode, const std::string& text) {
  OptionLoader o(text);
  restore_words(words(), o, mode);
  if (!m_ExogList.empty()) exog.restore(m_ExogList, false);
  m_OtherOptions = o.other();
}

// The options and variable texts are replaced, not added to, so the page can be finished again
// after a change. No input is refused here: an empty selection is passed on as empty text.
Check finish_het(const HetPage& pg, CommandParts& p) {
  std::string& w = p.m_OptionsText;
  w.clear();
  p.m_VariableText = exog_text(pg.exog);
  write_words(table_of(pg), w, &p);
  p.m_HetOther = pg.m_OtherOptions;
  return std::nullopt;
}

// ------------------------------------------------------------- two-stage

void TwoSlsPage::set_defaults() {
  exog.fill(names);
  m_CoefName = m_CovName = m_ResidName = m_PredictName = m_TRatioName = m_StdErrName = "";
}

void TwoSlsPage::start(const OptionStore* store) {
  const OptionSource s =
      option_source(store, saved_options_section(kTwoSlsPage), m_EditMode, m_EditOptions);
  set_defaults();
  if (!s.text.empty())
    load_options(s.mode, s.text);
  else if (!m_ExogList.empty())
    exog.restore(m_ExogList, false);  // an edited command without options
}

WordTable TwoSlsPage::words() {
  return joined(
      {{ls::dn(dn), ls::nogf(nogf), ls::noconstant(noconstant), ls::list(list), ls::rstat(rstat),
        ls::pcor(pcor), ls::pcov(pcov),
        switch_word("noconexog", "Do not include constant with exogenous variables", noconexog)},
       restored_always(exog_names(m_CoefName, m_CovName, m_TRatioName, m_StdErrName, m_PredictName,
                                  m_ResidName))});
}

void TwoSlsPage::load_options(int mode, const std::string& text) {
  OptionLoader o(text);
  restore_words(words(), o, mode);
  if (!m_ExogList.empty()) exog.restore(m_ExogList, false);
  m_OtherOptions = o.other();
}

Check finish_two_sls(const TwoSlsPage& pg, CommandParts& p) {
  std::string& w = p.m_OptionsText;
  w.clear();
  p.m_VariableText = exog_text(pg.exog);
  write_words(table_of(pg), w, &p);
  p.m_TwoSlsOther = pg.m_OtherOptions;
  return std::nullopt;
}

// ------------------------------------------------------------------ systems

void SystemPage::set_defaults() {
  exog.fill(names);
  m_CoefName = m_CovName = m_ResidName = m_PredictName = m_TRatioName = m_StdErrName = "";
  m_CoefMatName = m_SigmaName = "";
  m_Iter = "1";
  m_PIter = "1";
  m_Conv = "0.001";
}

void SystemPage::start(const OptionStore* store) {
  OptionSource s =
      option_source(store, saved_options_section(kSystemPage), m_EditMode, m_EditOptions);
  set_defaults();
  // Removes the marks of the analytics sheet before the words are read. The search starts over
  // after each cut, so a pair formed by joining the two sides goes too: "@@@@" becomes empty,
  // while "@@@" leaves one "@".
  for (auto p = s.text.find("@@"); p != std::string::npos; p = s.text.find("@@"))
    s.text.erase(p, 2);
  if (!s.text.empty())
    load_options(s.mode, s.text);
  else if (!m_ExogList.empty())
    exog.restore(m_ExogList, true);
}

// Splits off the equations before the words are read, so their variables are not mistaken for
// options. The whole text is lowered for the search, so restored option values are in lower case,
// while the equations are raised to upper case.
void SystemPage::load_options(int mode, const std::string& text) {
  std::string t = lower_ascii(text);
  // The equations: from the first "ols|" on, one per "|ols|".
  const auto at = t.find("ols|");
  // For "list|ols|y|x1|ols|z|w" the words part is "list|" and the equations part
  // "ols|y|x1|ols|z|w", which is cut at the bar at index 8 into "OLS Y X1" and "OLS Z W".
  if (at != std::string::npos) {
    const std::string eqs = t.substr(at);
    t = t.substr(0, at);
    if (t.empty() || t.back() != '|') t += '|';
    std::size_t from = 0;
    while (from < eqs.size()) {
      auto next = eqs.find("|ols|", from + 1);
      if (next == std::string::npos) next = eqs.size();
      std::string piece = eqs.substr(from, next - from);
      for (char& c : piece)
        if (c == '|') c = ' ';
      piece = upper(trim(piece));
      if (!piece.empty() && piece != "END") add_equation_sorted(equations, piece);
      // Steps over the bar only, so the next piece starts with its own "ols"; after the last
      // piece, from equals the size and the loop stops.
      from = next == eqs.size() ? next : next + 1;
    }
  }
  OptionLoader o(t);
  restore_words(words(), o, mode);
  // Items beginning with a digit are skipped in a systems list, here and in start, unlike on the
  // other two pages.
  if (!m_ExogList.empty()) exog.restore(m_ExogList, true);
  m_OtherOptions = o.other();
}

WordTable SystemPage::words() {
  WordTable names =
      exog_names(m_CoefName, m_CovName, m_TRatioName, m_StdErrName, m_PredictName, m_ResidName);
  // Relies on exog_names putting the coef row first.
  names.front().label = "Store all coefficients as vector:";
  return joined(
      {{ls::dn(dn), ls::nogf(nogf), ls::noconstant(noconstant), ls::list(list), ls::rstat(rstat),
        ls::pcor(pcor), ls::pcov(pcov),
        switch_word("noconexog", "Omit constant from exogenous variables", noconexog),
        switch_word("full", "List full equation output", full),
        written_only(switch_word("pinvev", "Print inverse of exogenous vars. matrix", pinvev)),
        switch_word("psigma", "Print residual corr. and cov. matrices", psigma)},
       restored_always(
           joined({names,
                   {name_word("coefmat", "Store all coefficents as matrix:", m_CoefMatName),
                    name_word("sigma", "Store residual covariance matrix:", m_SigmaName),
                    ls::conv(m_Conv, "0.001"), ls::iter(m_Iter, "1"), ls::piter(m_PIter, "1")}}))});
}

// The check for equations comes before the equation and variable fields are touched, so a refusal
// leaves these as they were and the options text empty.
Check finish_system(const SystemPage& pg, CommandParts& p) {
  std::string& w = p.m_OptionsText;
  w.clear();
  if (pg.equations.empty())
    return Refusal{"Please add one or more equations before proceeding.", 48};
  p.m_SysEquationCount = std::to_string(pg.equations.size());
  p.m_SysEquations.clear();
  // Two equations give the count "2" and two lines, each closed by CR LF, the last one included.
  for (const std::string& e : pg.equations) p.m_SysEquations += e + kCrLf;
  p.m_VariableText = exog_text(pg.exog);
  write_words(table_of(pg), w, &p);
  p.m_SystemOther = pg.m_OtherOptions;
  return std::nullopt;
}

}  // namespace vk::fe::wiz
