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
  if (m_EditMode != 1 || m_EditOptions.empty()) return;
  equations.clear();
  // Every "eq " after the first character starts the next equation; the cut
  // is made before the character in front of it.
  const std::string& t = m_EditOptions;
  std::vector<std::size_t> cuts;
  for (auto p = t.find("eq ", 1); p != std::string::npos; p = t.find("eq ", p + 1))
    cuts.push_back(p - 1);
  std::size_t from = 0;
  cuts.push_back(t.size());
  for (std::size_t cut : cuts) {
    if (cut < from) continue;
    std::string piece = t.substr(from, cut - from);
    for (auto k = piece.find("eq "); k != std::string::npos; k = piece.find("eq "))
      piece.erase(k, 3);
    piece = trim(piece);
    if (!piece.empty()) equations.push_back(piece);
    from = cut;
  }
}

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
  if (m_StartChoice == -1) m_StartChoice = 0;
}

void NlCoefPage::load_coefficients(const std::string& text) {
  std::vector<std::string> words;
  for (const std::string& w : bar_list_names(text)) {
    const std::string l = lower_ascii(trim(w));
    if (l.empty() || l == "coef" || l == "end" || l == "@@coef" || l == "@@end") continue;
    words.push_back(trim(w));
  }
  for (std::size_t i = 0; i + 1 < words.size(); i += 2) rows.emplace_back(words[i], words[i + 1]);
}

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
  m_GmmKind = 0;
  m_Method = 0;
  m_Conv = "0.00001";
  m_Iter = "100";
  m_PIter = "15";
  m_StepSize = "1E-4";
  if (m_EditMode != 1) order = "1";
  estimation = 0;
}

void NlPage::start(const OptionStore* store) {
  const OptionSource s =
      option_source(store, saved_options_section(kNlPage), m_EditMode, m_EditOptions);
  m_HasSavedOptions = store && !store->read(saved_options_section(kNlPage)).empty() ? 1 : 0;
  set_defaults();
  if (!s.text.empty()) load_options(s.mode, s.text);
}

void NlPage::load_options(int mode, const std::string& text) {
  OptionLoader o(text);
  const struct {
    const char* word;
    bool* box;
  } first[] = {{"nodn", &nodn},           {"eval", &eval},     {"drho", &drho},
               {"across", &across},       {"numcov", &numcov}, {"numeric", &numeric},
               {"noconexog", &noconexog}, {"opgcov", &opgcov}, {"genrvar", &genrvar}};
  for (const auto& s : first)
    if (o.take_switch(s.word)) *s.box = true;
  estimation = 0;
  const char* const kinds[] = {"minfunc", "maxfunc", "logden", "solve"};
  for (int k = 0; k < 4; ++k)
    if (o.take_switch(kinds[k])) {
      estimation = k + 1;
      break;
    }
  const struct {
    const char* word;
    bool* box;
  } second[] = {{"rstat", &rstat}, {"list", &list}, {"pcov", &pcov}, {"nopsigma", &nopsigma}};
  for (const auto& s : second)
    if (o.take_switch(s.word)) *s.box = true;
  if (mode == 2 && o.take_switch("auto")) {
    autoregressive = true;
    if (auto v = o.take_value("order")) order = *v;
  }
  if (auto v = o.take_value("autcov")) m_AutCov = *v;
  if (auto v = o.take_value("gmm")) {
    static const char* const gmm[] = {"hetcov", "identity", "tukey", "parzen",
                                      "trunc",  "bartlett", "qs"};
    m_GmmKind = 8;
    m_GmmMatrix = *v;
    if (v->empty()) {
      m_GmmKind = 0;
      m_GmmMatrix.clear();
    }
    for (int k = 0; k < 7; ++k)
      if (*v == gmm[k]) {
        m_GmmKind = k + 1;
        m_GmmMatrix.clear();
      }
  }
  if (auto v = o.take_value("method")) {
    if (*v == "bfgs") m_Method = 1;
    if (*v == "dfp") m_Method = 2;
    if (*v == "sa") m_Method = 3;
  }
  const struct {
    const char* key;
    std::string* field;
    const char* missing;  // nullptr: unchanged when missing
  } values[] = {{"conv", &m_Conv, "0.00001"},     {"iter", &m_Iter, "100"},
                {"piter", &m_PIter, "15"},        {"stepsize", &m_StepSize, "1E-4"},
                {"saiter", &m_SaIter, "1000000"}, {"saconv", &m_SaConv, "0.0001"},
                {"salower", &m_SaLower, nullptr}, {"saupper", &m_SaUpper, nullptr},
                {"saneps", &m_SaNeps, "4"},       {"sans", &m_SaNs, "20"},
                {"sant", &m_SaNt, "100"},         {"satrf", &m_SaTrf, "0.85"},
                {"saupfac", &m_SaUpFac, "10"},    {"salowfac", &m_SaLowFac, "-10"}};
  for (const auto& v : values) {
    if (auto x = o.take_value(v.key))
      *v.field = *x;
    else if (v.missing)
      *v.field = v.missing;
  }
  if (mode == 2) {
    const struct {
      const char* key;
      std::string* name;
    } names[] = {
        {"coef", &m_CoefName},       {"cov", &m_CovName},       {"resid", &m_ResidName},
        {"predict", &m_PredictName}, {"tratio", &m_TRatioName}, {"stderr", &m_StdErrName},
        {"sigma", &m_SigmaName},     {"gmmout", &m_GmmOutName}, {"zmatrix", &m_ZMatrixName}};
    for (const auto& n : names)
      if (auto v = o.take_value(n.key)) *n.name = *v;
  }
  m_OtherOptions = o.other();
}

Check nl_settings_ok(int gmm_kind, const std::string& matrix) {
  if (gmm_kind == 8 && matrix.empty())
    return Refusal{"Please enter the name of the Weighting Matrix to use", 0};
  return std::nullopt;
}

Check finish_nl(const NlPage& pg, const NlCoefPage* coef, CommandParts& p) {
  std::string& w = p.m_OptionsText;
  w.clear();
  if (coef) {
    const std::string n = trim(coef->m_NCoef);
    if (n.empty()) return Refusal{"Please enter the number of coefficients to be estimated.", 48};
    w = "ncoef=" + n + " ";
  }
  static const char* const gmm[] = {
      "",           "gmm=hetcov ",   "gmm=identity ", "gmm=tukey ", "gmm=parzen ",
      "gmm=trunc ", "gmm=bartlett ", "gmm=qs "};
  if (pg.m_GmmKind >= 1 && pg.m_GmmKind <= 7) w += gmm[pg.m_GmmKind];
  if (pg.m_GmmKind == 8) append_option(w, "gmm=", trim(pg.m_GmmMatrix));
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
  append_option(w, "autcov=", trim(pg.m_AutCov));
  static const char* const method[] = {"", "method=bfgs ", "method=dfp ", "method=sa "};
  if (pg.m_Method >= 1 && pg.m_Method <= 3) w += method[pg.m_Method];
  const struct {
    const char* word;
    const std::string* value;
    const char* preset;
  } tuning[] = {{"conv=", &pg.m_Conv, "0.00001"},
                {"iter=", &pg.m_Iter, "100"},
                {"piter=", &pg.m_PIter, "15"},
                {"stepsize=", &pg.m_StepSize, "1E-4"}};
  for (const auto& t : tuning) {
    const std::string v = trim(*t.value);
    if (v != t.preset) append_option(w, t.word, v);
  }
  // The annealing values: the defaults a restore fills in are the engine's
  // own, and are not written (an edited command keeps its length).
  const struct {
    const char* word;
    const std::string* value;
    const char* preset;
  } sa[] = {{"saiter=", &pg.m_SaIter, "1000000"}, {"saconv=", &pg.m_SaConv, "0.0001"},
            {"salower=", &pg.m_SaLower, ""},      {"saupper=", &pg.m_SaUpper, ""},
            {"saneps=", &pg.m_SaNeps, "4"},       {"sans=", &pg.m_SaNs, "20"},
            {"sant=", &pg.m_SaNt, "100"},         {"satrf=", &pg.m_SaTrf, "0.85"},
            {"saupfac=", &pg.m_SaUpFac, "10"},    {"salowfac=", &pg.m_SaLowFac, "-10"}};
  for (const auto& t : sa) {
    const std::string v = trim(*t.value);
    if (v != t.preset) append_option(w, t.word, v);
  }
  const std::pair<bool, const char*> boxes[] = {
      {pg.nodn, "nodn "},           {pg.eval, "eval "},     {pg.drho, "drho "},
      {pg.across, "across "},       {pg.numcov, "numcov "}, {pg.numeric, "numeric "},
      {pg.noconexog, "noconexog "}, {pg.opgcov, "opgcov "}, {pg.genrvar, "genrvar "}};
  for (const auto& [on, word] : boxes)
    if (on) w += word;
  if (pg.autoregressive) {
    w += "auto ";
    append_option(w, "order=", trim(pg.order));
  }
  static const char* const kinds[] = {"", "minfunc ", "maxfunc ", "logden ", "solve "};
  if (pg.estimation >= 1 && pg.estimation <= 4) w += kinds[pg.estimation];
  const std::pair<bool, const char*> out[] = {
      {pg.list, "list "}, {pg.rstat, "rstat "}, {pg.pcov, "pcov "}, {pg.nopsigma, "nopsigma "}};
  for (const auto& [on, word] : out)
    if (on) w += word;
  const std::string c = trim(pg.m_CoefName);
  append_option(w, "coef=", c);
  if (!c.empty()) p.m_CoefName = c;
  append_option(w, "cov=", trim(pg.m_CovName));
  append_option(w, "tratio=", trim(pg.m_TRatioName));
  append_option(w, "stderr=", trim(pg.m_StdErrName));
  append_option(w, "resid=", trim(pg.m_ResidName));
  append_option(w, "predict=", trim(pg.m_PredictName));
  append_option(w, "sigma=", trim(pg.m_SigmaName));
  append_option(w, "zmatrix=", trim(pg.m_ZMatrixName));
  append_option(w, "gmmout=", trim(pg.m_GmmOutName));
  p.m_NlOther = pg.m_OtherOptions;
  return std::nullopt;
}

}  // namespace vk::fe::wiz
