/*
 * Turns the equation, coefficient and option pages into the text parts of a command, and turns
 * existing text back into the pages. A page's start fills it; its finish function later writes to
 * CommandParts or returns a Refusal. The options are read and written through one table, built by
 * words(), so both directions of a word sit together. m_StartChoice is shared between two finish
 * functions: finish_nl writes the words for 1 and 3, finish_nl_coefficients the list for 2, and 0
 * adds nothing.
 */
#include "frontend/wizards/nl_pages.hpp"

#include "frontend/base/line_wrap.hpp"
#include "frontend/wizards/command_edit.hpp"
#include "frontend/wizards/option_text.hpp"

namespace vk::fe::wiz {

namespace {

constexpr const char* kCrLf = "\r\n";

}  // namespace

// ---------------------------------------------------------------- equations

void NlEquationsPage::start() {
  // Only edit mode 1 with a text replaces the equations; otherwise the entries already there stay.
  if (m_EditMode != 1 || m_EditOptions.empty()) return;
  equations.clear();
  // Every "eq " after the first character starts the next equation; the cut
  // is made before the character in front of it.
  const std::string& t = m_EditOptions;
  std::vector<std::size_t> cuts;
  // Searching from 1 skips a leading "eq " and keeps p - 1 from going below zero. In "eq a eq b"
  // the second keyword is at 5 and the cut at 4, so the pieces are "eq a" and " eq b", stored as
  // "a" and "b".
  for (auto p = t.find("eq ", 1); p != std::string::npos; p = t.find("eq ", p + 1))
    cuts.push_back(p - 1);
  std::size_t from = 0;
  // The end of the text is the last cut, so the loop stores the last equation like the others.
  cuts.push_back(t.size());
  for (std::size_t cut : cuts) {
    if (cut < from) continue;
    std::string piece = t.substr(from, cut - from);
    // The keyword is removed because finish_nl_equations puts it in front of each entry again.
    for (auto k = piece.find("eq "); k != std::string::npos; k = piece.find("eq "))
      piece.erase(k, 3);
    piece = trim(piece);
    if (!piece.empty()) equations.push_back(piece);
    from = cut;
  }
}

// The entries a, blank and b give the lines "eq a" and "eq b", each ended by CRLF, and the count
// "2".
Check finish_nl_equations(const NlEquationsPage& pg, CommandParts& p) {
  p.m_NlEquations.clear();
  int count = 0;
  for (const std::string& e : pg.equations) {
    // An empty entry is no equation: it would leave a bare "eq" line.
    if (trim(e).empty()) continue;
    p.m_NlEquations += "eq " + e + kCrLf;
    ++count;
  }
  if (count == 0) return Refusal{"At least one equation is required to be specified.", 48};
  p.m_NlEquationCount = std::to_string(count);
  return std::nullopt;
}

// ------------------------------------------------------------- coefficients

void NlCoefPage::start() {
  if (m_EditMode == 1 && !rtrim_blanks(m_EditOptions).empty())
    load_coefficients(rtrim_blanks(m_EditOptions));
  // A choice of -1 means none has been made yet; one that was set earlier is kept.
  if (m_StartChoice == -1) m_StartChoice = 0;
}

void NlCoefPage::load_coefficients(const std::string& text) {
  std::vector<std::string> words;
  for (const std::string& w : bar_list_names(text)) {
    // The keywords are recognised in any case, while names and values keep their own spelling.
    const std::string l = lower_ascii(trim(w));
    if (l.empty() || l == "coef" || l == "end" || l == "@@coef" || l == "@@end") continue;
    words.push_back(trim(w));
  }
  // Words pair up as name and value: a, 0.5, b, 1 gives two rows. A last name without a value is
  // dropped.
  for (std::size_t i = 0; i + 1 < words.size(); i += 2) rows.emplace_back(words[i], words[i + 1]);
}

// Only choice 2 uses the rows. For the others they are not checked, and the cleared text makes
// sure that no list from an earlier call remains. The rows a 0.5 and b 1 give "coef a 0.5 b 1".
Check finish_nl_coefficients(const NlCoefPage& pg, CommandParts& p) {
  p.m_NlCoefficients.clear();
  if (pg.m_StartChoice != 2) return std::nullopt;
  if (pg.rows.empty())
    return Refusal{
        "No coefficients were found in the list.  Please correct this before continuing.", 48};
  p.m_NlCoefficients = "coef";
  for (const auto& [name, value] : pg.rows) p.m_NlCoefficients += " " + name + " " + value;
  return std::nullopt;
}

// ------------------------------------------------------------------ options

void NlPage::set_defaults() {
  // start calls this before load_options, so the kind and the method stay 0 when the text names
  // neither.
  m_GmmKind = 0;
  m_Method = 0;
  m_Conv = "0.00001";
  m_Iter = "100";
  m_PIter = "15";
  m_StepSize = "1E-4";
  // In edit mode 1 order keeps the value it has.
  if (m_EditMode != 1) order = "1";
  estimation = 0;
}

void NlPage::start(const OptionStore* store) {
  // option_source chooses both the text and the mode it is read in; with an empty text the
  // defaults stand. m_HasSavedOptions is set apart from that choice, and a null store gives 0.
  const OptionSource s =
      option_source(store, saved_options_section(kNlPage), m_EditMode, m_EditOptions);
  m_HasSavedOptions = store && !store->read(saved_options_section(kNlPage)).empty() ? 1 : 0;
  set_defaults();
  if (!s.text.empty()) load_options(s.mode, s.text);
}

// The lambdas hold this, so a table must not outlive its page. The gmm word has to stay first:
// finish_nl takes front() for the weighting and writes the starting value words between it and the
// rest.
WordTable NlPage::words() {
  static const char* const kGmm[] = {"",       "hetcov", "identity", "tukey",
                                     "parzen", "trunc",  "bartlett", "qs"};
  Word gmm = custom_word(
      [this](std::string& w) {
        if (m_GmmKind >= 1 && m_GmmKind <= 7) w += std::string("gmm=") + kGmm[m_GmmKind] + " ";
        if (m_GmmKind == 8) append_option(w, "gmm=", trim(m_GmmMatrix));
      },
      [this](OptionLoader& o, int) {
        auto v = o.take_value("gmm");
        if (!v) return;
        // A value counts as a matrix name until it matches a known word. "gmm=parzen" sets 8
        // first, then 4, and the matrix is cleared; "gmm=w1" stays 8 with the matrix w1; an empty
        // value gives 0.
        m_GmmKind = v->empty() ? 0 : 8;
        m_GmmMatrix = *v;
        for (int k = 1; k < 8; ++k)
          if (*v == kGmm[k]) m_GmmKind = k;
        if (m_GmmKind != 8) m_GmmMatrix.clear();
      });
  static const char* const kMethods[] = {"", "bfgs", "dfp", "sa"};
  Word method = custom_word(
      [this](std::string& w) {
        if (m_Method >= 1 && m_Method <= 3) w += std::string("method=") + kMethods[m_Method] + " ";
      },
      [this](OptionLoader& o, int) {
        // An unknown method leaves m_Method unchanged.
        if (auto v = o.take_value("method"))
          for (int k = 1; k < 4; ++k)
            if (*v == kMethods[k]) m_Method = k;
      });
  Word autoregressive_row = custom_word(
      [this](std::string& w) {
        if (!autoregressive) return;
        w += "auto ";
        append_option(w, "order=", trim(order));
      },
      [this](OptionLoader& o, int mode) {
        // In a mode other than 2 the test ends before take_switch, so "auto" is not taken from the
        // text and order is not read.
        if (mode != 2 || !o.take_switch("auto")) return;
        autoregressive = true;
        if (auto v = o.take_value("order")) order = *v;
      });
  autoregressive_row.place = Word::Page;
  autoregressive_row.label = "Estimate with Autoregressive errors";
  autoregressive_row.flag = &autoregressive;
  static const char* const kKinds[] = {"", "minfunc", "maxfunc", "logden", "solve"};
  Word kind = custom_word(
      [this](std::string& w) {
        if (estimation >= 1 && estimation <= 4) w += std::string(kKinds[estimation]) + " ";
      },
      [this](OptionLoader& o, int) {
        // None of the four words being present is a valid state too, so the field is cleared
        // first; the first match in table order wins.
        estimation = 0;
        for (int k = 1; k < 5; ++k)
          if (o.take_switch(kKinds[k])) {
            estimation = k;
            break;
          }
      });
  // A tuning or annealing value: a missing one is restored as its default,
  // which is not written.
  const auto tuning = [](Word w, int position) {
    w.reset = true;
    return shown_at(in_settings(std::move(w)), position);
  };
  const auto sa = [&tuning](const char* word, const char* label, std::string& text,
                            const char* preset, int position) {
    Word w = tuning(value_word(word, label, text, preset ? preset : ""), position);
    // Without a preset there is no default to return to, so the reset that tuning switched on is
    // turned off again. This is the case for salower and saupper.
    w.reset = preset != nullptr;
    return w;
  };
  // The order of the table and the position given to shown_at are separate: autcov is second here
  // but has position 5.
  return {
      gmm,
      shown_at(in_settings(value_word("autcov", "Lag length for weighting matrix:", m_AutCov)), 5),
      method,
      tuning(ls::conv(m_Conv, "0.00001"), 1),
      tuning(ls::iter(m_Iter, "100"), 2),
      tuning(ls::piter(m_PIter, "15"), 3),
      tuning(value_word("stepsize",
                        "Stepsize (for use with numerical options NUMCOV and NUMERIC only):",
                        m_StepSize, "1E-4"),
             4),
      sa("saiter", "Maximum number of function trials:", m_SaIter, "1000000", 6),
      sa("saconv", "Convergence criterion:", m_SaConv, "0.0001", 7),
      sa("salower", "Vector of coefficient lower limits:", m_SaLower, nullptr, 8),
      sa("saupper", "Vector of coefficient upper limits:", m_SaUpper, nullptr, 9),
      sa("saneps", "Total number of function evaluations:", m_SaNeps, "4", 10),
      sa("sans", "Number of cycles:", m_SaNs, "20", 11),
      sa("sant", "Number of evaluations before reducing temperature:", m_SaNt, "100", 12),
      sa("satrf", "Temperature reduction factor (between 0 and 1):", m_SaTrf, "0.85", 13),
      sa("saupfac", "Positive scale factor for initial conditions vector:", m_SaUpFac, "10", 14),
      sa("salowfac", "Negative scale factor for initial conditions vector:", m_SaLowFac, "-10", 15),
      switch_word("nodn", "Apply Small Sample adjustment", nodn),
      switch_word("eval", "Evaluate likelihood for starting values", eval),
      switch_word("drho", "Give different value of rho to each eqn.", drho),
      switch_word("across", "Admit autocorrelation across equations", across),
      switch_word("numcov",
                  "Use numeric differences to calculate the covariance matrix after estimation",
                  numcov),
      switch_word("numeric", "Use numeric differences to compute derivatives", numeric),
      switch_word("noconexog", "Do not include a constant", noconexog),
      switch_word("opgcov", "Use OP Gradient method to compute covariances", opgcov),
      switch_word("genrvar", "Generate variables with same names as coefficients", genrvar),
      autoregressive_row,
      kind,
      ls::list(list),
      ls::rstat(rstat),
      ls::pcov(pcov),
      switch_word("nopsigma", "Suppress printing of the sigma matrix from systems estimation",
                  nopsigma),
      ls::coef(m_CoefName),
      ls::cov(m_CovName),
      ls::tratio(m_TRatioName),
      ls::stderr_name(m_StdErrName),
      ls::resid(m_ResidName),
      ls::predict(m_PredictName),
      name_word("sigma", "Store sigma matrix as:", m_SigmaName),
      name_word("zmatrix", "Store function derivatives as:", m_ZMatrixName),
      name_word("gmmout", "Store weighting matrix as:", m_GmmOutName)};
}

void NlPage::load_options(int mode, const std::string& text) {
  OptionLoader o(text);
  // The table's words take their parts of the text first; what other() returns afterwards goes to
  // m_OtherOptions, which finish_nl passes on as m_NlOther.
  restore_words(words(), o, mode);
  m_OtherOptions = o.other();
}

// Only kind 8 needs a name from the user; words() writes the kinds 1 to 7 from its own list.
Check nl_settings_ok(int gmm_kind, const std::string& matrix) {
  if (gmm_kind == 8 && matrix.empty())
    return Refusal{"Please enter the name of the Weighting Matrix to use", 0};
  return std::nullopt;
}

// With a null coef the ncoef, start and hybrid words are left out. A refusal may come after ncoef
// has been written, so m_OptionsText is complete only when nullopt is returned. With 3
// coefficients, gmm kind 1 and the start vector b0 the text begins "ncoef=3 gmm=hetcov start=b0 ".
Check finish_nl(const NlPage& pg, const NlCoefPage* coef, CommandParts& p) {
  std::string& w = p.m_OptionsText;
  w.clear();
  if (coef) {
    const std::string n = trim(coef->m_NCoef);
    if (n.empty()) return Refusal{"Please enter the number of coefficients to be estimated.", 48};
    w = "ncoef=" + n + " ";
  }
  const WordTable table = table_of(pg);
  write_words({table.front()}, w);  // the GMM weighting
  if (coef && coef->m_StartChoice == 1) {
    const std::string v = trim(coef->m_StartVector);
    if (v.empty())
      return Refusal{
          "Please enter the name of the vector containing the starting values of the "
          "coefficients to be estimated.",
          48};
    w += "start=" + v + " ";
  }
  if (coef && coef->m_StartChoice == 3) w += "hybrid ";
  // Starting at begin() + 1 keeps the weighting, written above, from appearing twice.
  write_words(WordTable(table.begin() + 1, table.end()), w, &p);
  p.m_NlOther = pg.m_OtherOptions;
  return std::nullopt;
}

}  // namespace vk::fe::wiz
