#include "frontend/wizards/regression_pages.hpp"

#include "frontend/base/line_wrap.hpp"
#include "frontend/wizards/option_text.hpp"
#include "frontend/wizards/sub_dialogs.hpp"

namespace vk::fe::wiz {

namespace {

// The saved names in the order "coef=", "cov=", "tratio=", "stderr=",
// "resid=", "predict=" (trimmed); the coefficient name also goes to the record.
void put_names(std::string& w, const SavedNames& n, CommandParts& p) {
  const std::string coef = trim(n.coef);
  append_option(w, "coef=", coef);
  if (!coef.empty()) p.m_CoefName = coef;
  append_option(w, "cov=", trim(n.cov));
  append_option(w, "tratio=", trim(n.tratio));
  append_option(w, "stderr=", trim(n.stderr_name));
  append_option(w, "resid=", trim(n.resid));
  append_option(w, "predict=", trim(n.predict));
}

void take_names(OptionLoader& o, SavedNames& n) {
  if (auto v = o.take_value("coef")) n.coef = *v;
  if (auto v = o.take_value("cov")) n.cov = *v;
  if (auto v = o.take_value("resid")) n.resid = *v;
  if (auto v = o.take_value("predict")) n.predict = *v;
  if (auto v = o.take_value("tratio")) n.tratio = *v;
  if (auto v = o.take_value("stderr")) n.stderr_name = *v;
}

// Removes every ".mtx", ".MTX" and ".Mtx" (other mixtures of capitals stay).
std::string matrix_name(std::string s) {
  for (const char* ext : {".mtx", ".MTX", ".Mtx"})
    for (auto p = s.find(ext); p != std::string::npos; p = s.find(ext)) s.erase(p, 4);
  return s;
}

}  // namespace

const char* const kLaggedDependentNote =
    "Please ensure that your lagged dependent variable is first in the list of independent "
    "variables you selected on the previous step.";

// ---------------------------------------------------------------------- GLS

void GlsPage::start(const OptionStore* store) {
  const OptionSource s =
      option_source(store, saved_options_section(kGlsPage), m_EditMode, m_EditOptions);
  matrix_kind = 0;
  model_form = "Linear / Linear";
  if (!s.text.empty()) load_options(s.mode, s.text);
}

void GlsPage::load_options(int mode, const std::string& text) {
  OptionLoader o(text);
  noconstant = o.take_switch("noconstant") || noconstant;
  if (o.take_switch("noanova")) {
    noanova = true;
    o.remove_switch("anova");
  }
  const struct {
    const char* word;
    bool* box;
  } first[] = {{"list", &list}, {"rstat", &rstat}, {"dlag", &dlag}, {"dn", &dn}};
  for (const auto& s : first)
    if (o.take_switch(s.word)) *s.box = true;
  if (o.take_switch("nogf")) {
    nogf = true;
    o.remove_switch("gf");
  }
  hetcov = o.take_switch("hetcov") || hetcov;
  pcor = o.take_switch("pcor") || pcor;
  pcov = o.take_switch("pcov") || pcov;
  model_form = take_model_form(o);
  fullmat = o.take_switch("fullmat") || fullmat;
  const char* const kinds[] = {"omega", "ominv", "pmatrix"};
  for (int k = 0; k < 3; ++k)
    if (auto v = o.take_value(kinds[k])) {
      matrix_kind = k;
      if (mode == 2) matrix = first_starting_with(matrices, *v + ".mtx");
      if (k == 2 && o.take_switch("blup")) blup = true;
    }
  dump = o.take_switch("dump") || dump;
  ut = o.take_switch("ut") || ut;
  nomulsigsq = o.take_switch("nomulsigsq") || nomulsigsq;
  if (mode == 2) take_names(o, names);
  m_OtherOptions = o.other();
}

Check finish_gls(const GlsPage& pg, CommandParts& p) {
  std::string& w = p.m_OptionsText;
  w.clear();
  put_names(w, pg.names, p);
  if (pg.matrix.empty())
    return Refusal{"Please select a matrix to use for Generalized Least Squares Estimation.", 48};
  const std::string name = matrix_name(pg.matrix);
  const std::pair<bool, const char*> boxes[] = {{pg.noconstant, "noconstant "},
                                                {pg.noanova, "noanova "},
                                                {pg.list, "list "},
                                                {pg.rstat, "rstat "},
                                                {pg.dlag, "dlag "},
                                                {pg.dn, "dn "},
                                                {pg.nogf, "nogf "},
                                                {pg.hetcov, "hetcov "},
                                                {pg.pcor, "pcor "},
                                                {pg.pcov, "pcov "}};
  for (const auto& [on, word] : boxes)
    if (on) w += word;
  w += model_form_word(pg.model_form);
  if (pg.fullmat) w += "fullmat ";
  if (pg.matrix_kind == 0) w += "omega=" + name + " ";
  if (pg.matrix_kind == 1) w += "ominv=" + name + " ";
  if (pg.matrix_kind == 2) {
    w += "pmatrix=" + name + " ";
    if (pg.blup) w += "blup ";
  }
  if (pg.dump) w += "dump ";
  if (pg.ut) w += "ut ";
  if (pg.nomulsigsq) w += "nomulsigsq ";
  p.m_GlsOther = pg.m_OtherOptions;
  return std::nullopt;
}

// ---------------------------------------------------------- autocorrelation

void AutoPage::set_defaults() {
  names = {};
  m_Conv = "0.001";
  m_Iter = "19";
  model_form = "Linear / Linear";
}

void AutoPage::start(const OptionStore* store) {
  const OptionSource s =
      option_source(store, saved_options_section(kAutoPage), m_EditMode, m_EditOptions);
  set_defaults();
  if (!s.text.empty()) load_options(s.mode, s.text);
}

void AutoPage::load_options(int mode, const std::string& text) {
  OptionLoader o(text);
  noconstant = o.take_switch("noconstant") || noconstant;
  if (o.take_switch("noanova")) {
    noanova = true;
    o.remove_switch("anova");
  }
  const struct {
    const char* word;
    bool* box;
  } first[] = {{"dump", &dump}, {"list", &list}, {"rstat", &rstat}, {"dlag", &dlag}, {"dn", &dn}};
  for (const auto& s : first)
    if (o.take_switch(s.word)) *s.box = true;
  if (o.take_switch("gf")) {
    gf = true;
    o.remove_switch("nogf");
  }
  const struct {
    const char* word;
    bool* box;
  } second[] = {{"pcor", &pcor}, {"pcov", &pcov},       {"max", &max},
                {"drop", &drop}, {"gs", &gs},           {"miss", &miss},
                {"ml", &ml},     {"nopiter", &nopiter}, {"pagan", &pagan}};
  for (const auto& s : second)
    if (o.take_switch(s.word)) *s.box = true;
  model_form = take_model_form(o);
  if (mode == 2) {
    take_names(o, names);
    const struct {
      const char* key;
      std::string* field;
    } settings[] = {{"conv", &m_Conv},   {"gap", &m_Gap},         {"iter", &m_Iter},
                    {"nmiss", &m_NMiss}, {"numarma", &m_NumArma}, {"order", &m_Order},
                    {"rho", &m_Rho},     {"srho", &m_SRho}};
    for (const auto& s : settings)
      if (auto v = o.take_value(s.key)) *s.field = *v;
  }
  m_OtherOptions = o.other();
}

void AutoPage::click_ml(bool checked) {
  ml = checked;
  if (checked) dn = true;
}

Check finish_auto(const AutoPage& pg, CommandParts& p) {
  std::string& w = p.m_OptionsText;
  w.clear();
  put_names(w, pg.names, p);
  const std::pair<bool, const char*> boxes[] = {{pg.noconstant, "noconstant "},
                                                {pg.noanova, "noanova "},
                                                {pg.list, "list "},
                                                {pg.rstat, "rstat "},
                                                {pg.dlag, "dlag "},
                                                {pg.dn, "dn "},
                                                {pg.gf, "gf "}};
  for (const auto& [on, word] : boxes)
    if (on) w += word;
  if (pg.drop) {
    if (pg.ml)
      return Refusal{
          "Dropping the first observation may not be done if using maximum likelihood "
          "estimation for models with first or second order autocorrelation.  Please correct "
          "this before proceeding.",
          48};
    w += "drop ";
  }
  const std::pair<bool, const char*> more[] = {
      {pg.gs, "gs "}, {pg.miss, "miss "}, {pg.pcor, "pcor "}, {pg.pcov, "pcov "}};
  for (const auto& [on, word] : more)
    if (on) w += word;
  w += model_form_word(pg.model_form);
  const std::pair<bool, const char*> last[] = {{pg.max, "max "},
                                               {pg.dump, "dump "},
                                               {pg.ml, "ml "},
                                               {pg.nopiter, "nopiter "},
                                               {pg.pagan, "pagan "}};
  for (const auto& [on, word] : last)
    if (on) w += word;
  const std::string conv = trim(pg.m_Conv), iter = trim(pg.m_Iter);
  if (conv != "0.001") append_option(w, "conv=", conv);
  if (iter != "19") append_option(w, "iter=", iter);
  append_option(w, "gap=", trim(pg.m_Gap));
  append_option(w, "nmiss=", trim(pg.m_NMiss));
  append_option(w, "numarma=", trim(pg.m_NumArma));
  append_option(w, "order=", trim(pg.m_Order));
  append_option(w, "rho=", trim(pg.m_Rho));
  append_option(w, "srho=", trim(pg.m_SRho));
  p.m_AutoOther = pg.m_OtherOptions;
  return std::nullopt;
}

// ---------------------------------------------------------------- Bayesian

void BayesPage::start(const OptionStore* store) {
  const OptionSource s =
      option_source(store, saved_options_section(kBayesPage), m_EditMode, m_EditOptions);
  if (!s.text.empty()) load_options(s.mode, s.text);
}

void BayesPage::load_options(int, const std::string& text) {
  OptionLoader o(text);
  if (auto v = o.take_value("nsamp")) nsamp = *v;
  if (auto v = o.take_value("df")) df = *v;
  if (auto v = o.take_value("outunit")) outunit = *v;
  psigma = o.take_switch("psigma") || psigma;
  noantithet = o.take_switch("noantithet") || noantithet;
  normal = o.take_switch("normal") || normal;
  m_OtherOptions = o.other();
}

Check finish_bayes(const BayesPage& pg, CommandParts& p) {
  std::string& w = p.m_OptionsText;
  w.clear();
  const std::string n = rtrim_blanks(pg.nsamp);
  if (trim(n).empty())
    return Refusal{"The number of desired replications must be specified with this procedure.", 0};
  w += "nsamp=" + n + " ";
  if (!trim(pg.df).empty()) append_option(w, "df=", rtrim_blanks(pg.df));
  if (!trim(pg.outunit).empty()) append_option(w, "outunit=", rtrim_blanks(pg.outunit));
  if (pg.psigma) w += "psigma ";
  if (pg.normal) w += "normal ";
  if (pg.noantithet) w += "noantithet ";
  p.m_BayesOther = pg.m_OtherOptions;
  return std::nullopt;
}

// ------------------------------------------------------ probit, logit, tobit

std::string ProbitPage::title() const {
  return m_Kind == 1 ? "Logit Regression" : m_Kind == 3 ? "Tobit Regression" : "Probit Regression";
}

void ProbitPage::set_defaults() {
  conv = "0.001";
  iter = "25";
  piter = "1";
  if (m_Kind == 3) {
    limit = "0";
    rstat = log = false;
  }
}

void ProbitPage::start(const OptionStore* store) {
  const OptionSource s =
      option_source(store, saved_options_section(kProbitPage, m_Kind), m_EditMode, m_EditOptions);
  set_defaults();
  if (!s.text.empty()) load_options(s.mode, s.text);
}

void ProbitPage::load_options(int mode, const std::string& text) {
  OptionLoader o(text);
  const bool tobit = m_Kind == 3;
  noconstant = o.take_switch("noconstant") || noconstant;
  list = o.take_switch("list") || list;
  if (!tobit) {
    rstat = o.take_switch("rstat") || rstat;
    log = o.take_switch("log") || log;
  }
  pcor = o.take_switch("pcor") || pcor;
  pcov = o.take_switch("pcov") || pcov;
  max = o.take_switch("max") || max;
  dump = o.take_switch("dump") || dump;
  if (mode == 2)
    if (auto v = o.take_value("weight")) {
      m_Weighted = 1;
      m_WeightVar = first_starting_with(weight_list, *v);
      if (m_WeightVar.empty()) m_WeightVar = *v;
    }
  o.take_switch("replicate");  // the page never offers it
  if (o.take_switch("nonorm")) m_NoNorm = 1;
  if (auto v = o.take_value("conv")) conv = *v;
  if (auto v = o.take_value("iter")) iter = *v;
  if (auto v = o.take_value("piter")) piter = *v;
  if (tobit) {
    upper = o.take_switch("upper") || upper;
    negative = o.take_switch("negative") || negative;
  }
  if (mode == 2) {
    const struct {
      const char* key;
      std::string* name;
    } names[] = {{"coef", &m_CoefName},     {"cov", &m_CovName},       {"predict", &m_PredictName},
                 {"tratio", &m_TRatioName}, {"stderr", &m_StdErrName}, {"index", &m_IndexName}};
    for (const auto& n : names)
      if (auto v = o.take_value(n.key)) *n.name = *v;
    if (m_Kind == 2)
      if (auto v = o.take_value("imr")) m_ImrName = *v;
    if (tobit)
      if (auto v = o.take_value("limit")) limit = *v;
  }
  m_OtherOptions = o.other();
}

Check finish_probit(const ProbitPage& pg, CommandParts& p) {
  std::string& w = p.m_OptionsText;
  w.clear();
  const bool tobit = pg.m_Kind == 3;
  if (pg.noconstant) w += "noconstant ";
  if (pg.list) w += "list ";
  if (!tobit && pg.rstat) w += "rstat ";
  if (!tobit && pg.log) w += "log ";
  const std::pair<bool, const char*> boxes[] = {
      {pg.pcor, "pcor "}, {pg.pcov, "pcov "}, {pg.max, "max "}, {pg.dump, "dump "}};
  for (const auto& [on, word] : boxes)
    if (on) w += word;
  const struct {
    const char* word;
    const std::string* value;
    const char* preset;
  } tuning[] = {
      {"conv=", &pg.conv, "0.001"}, {"iter=", &pg.iter, "25"}, {"piter=", &pg.piter, "1"}};
  for (const auto& t : tuning) {
    const std::string v = rtrim_blanks(*t.value);
    if (v != t.preset) append_option(w, t.word, v);
  }
  if (pg.m_Weighted == 1) {
    append_option(w, "weight=", pg.m_WeightVar);
    if (pg.m_NoNorm == 1) w += "nonorm ";
  }
  const std::string coef = trim(pg.m_CoefName);
  append_option(w, "coef=", coef);
  if (!coef.empty()) p.m_CoefName = coef;
  append_option(w, "cov=", trim(pg.m_CovName));
  append_option(w, "tratio=", trim(pg.m_TRatioName));
  append_option(w, "stderr=", trim(pg.m_StdErrName));
  append_option(w, "predict=", trim(pg.m_PredictName));
  append_option(w, "index=", trim(pg.m_IndexName));
  if (pg.m_Kind == 2) append_option(w, "imr=", trim(pg.m_ImrName));
  if (tobit) {
    const std::string limit = rtrim_blanks(pg.limit);
    if (limit != "0") append_option(w, "limit=", limit);
    if (pg.upper) w += "upper ";
    if (pg.negative) w += "negative ";
  }
  p.m_ProbitOther = pg.m_OtherOptions;
  return std::nullopt;
}

}  // namespace vk::fe::wiz
