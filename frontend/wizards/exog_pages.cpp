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

}  // namespace

void ExogLists::fill(const std::vector<std::string>& names) {
  available.clear();
  add_names_once(available, names);
}

void ExogLists::restore(const std::string& exog_list, bool skip_counts) {
  for (std::string item : bar_list_names(exog_list)) {
    std::erase(item, '(');
    std::erase(item, ')');
    item = trim(item);
    if (item.empty()) continue;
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

void HetPage::start(const OptionStore* store) {
  const OptionSource s =
      option_source(store, saved_options_section(kHetPage), m_EditMode, m_EditOptions);
  set_defaults();
  if (!s.text.empty())
    load_options(s.mode, s.text);
  else if (!m_ExogList.empty())
    exog.restore(m_ExogList, false);  // an edited command without options
}

void HetPage::load_options(int mode, const std::string& text) {
  OptionLoader o(text);
  if (auto v = o.take_value("model"))
    model = *v == "arch"     ? het_models()[0]
            : *v == "mult"   ? het_models()[2]
            : *v == "stdlin" ? het_models()[3]
            : *v == "varlin" ? het_models()[4]
                             : het_models()[1];
  const struct {
    const char* word;
    bool* box;
  } boxes[] = {{"noconstant", &noconstant},
               {"list", &list},
               {"rstat", &rstat},
               {"pcor", &pcor},
               {"pcov", &pcov},
               {"max", &max},
               {"presamp", &presamp},
               {"numcov", &numcov},
               {"opgcov", &opgcov},
               {"numeric", &numeric}};
  for (const auto& b : boxes)
    if (o.take_switch(b.word)) *b.box = true;
  if (!m_ExogList.empty()) exog.restore(m_ExogList, false);
  if (mode == 2) {
    model_form = take_model_form(o);
    const struct {
      const char* key;
      std::string* field;
    } values[] = {
        {"coef", &m_CoefName},       {"cov", &m_CovName},           {"resid", &m_ResidName},
        {"predict", &m_PredictName}, {"tratio", &m_TRatioName},     {"stderr", &m_StdErrName},
        {"gmatrix", &m_GMatrixName}, {"stdresid", &m_StdResidName}, {"conv", &m_Conv},
        {"iter", &m_Iter},           {"arch", &m_ArchOrder},        {"archm", &m_ArchMForm},
        {"garch", &m_GarchOrder},    {"mach", &m_MaOrder},          {"piter", &m_PIter},
        {"start", &m_StartName},     {"stepsize", &m_StepSize}};
    for (const auto& v : values)
      if (auto x = o.take_value(v.key)) *v.field = *x;
    if (auto v = o.take_value("method")) {
      if (*v == "bfgs") m_Method = 1;
      if (*v == "dfp") m_Method = 2;
    }
  }
  m_OtherOptions = o.other();
}

Check finish_het(const HetPage& pg, CommandParts& p) {
  std::string& w = p.m_OptionsText;
  w.clear();
  p.m_VariableText = exog_text(pg.exog);
  if (pg.model == het_models()[0]) w += "model=arch ";
  if (pg.model == het_models()[2]) w += "model=mult ";
  if (pg.model == het_models()[3]) w += "model=stdlin ";
  if (pg.model == het_models()[4]) w += "model=varlin ";
  const std::pair<bool, const char*> boxes[] = {{pg.noconstant, "noconstant "},
                                                {pg.list, "list "},
                                                {pg.rstat, "rstat "},
                                                {pg.pcor, "pcor "},
                                                {pg.pcov, "pcov "},
                                                {pg.max, "max "},
                                                {pg.presamp, "presamp "},
                                                {pg.numcov, "numcov "},
                                                {pg.opgcov, "opgcov "},
                                                {pg.numeric, "numeric "}};
  for (const auto& [on, word] : boxes)
    if (on) w += word;
  w += model_form_word(pg.model_form);
  const std::string conv = rtrim_blanks(pg.m_Conv), iter = rtrim_blanks(pg.m_Iter),
                    piter = rtrim_blanks(pg.m_PIter);
  if (conv != "0.00001") append_option(w, "conv=", conv);
  if (iter != "100") append_option(w, "iter=", iter);
  if (piter != "15") append_option(w, "piter=", piter);
  append_option(w, "arch=", rtrim_blanks(pg.m_ArchOrder));
  append_option(w, "archm=", rtrim_blanks(pg.m_ArchMForm));
  append_option(w, "garch=", rtrim_blanks(pg.m_GarchOrder));
  append_option(w, "mach=", rtrim_blanks(pg.m_MaOrder));
  append_option(w, "start=", rtrim_blanks(pg.m_StartName));
  if (pg.m_Method == 1) w += "method=bfgs ";
  if (pg.m_Method == 2) w += "method=dfp ";
  const std::string step = rtrim_blanks(pg.m_StepSize);
  if (step != "1E-4") append_option(w, "stepsize=", step);
  const std::string coef = trim(pg.m_CoefName);
  append_option(w, "coef=", coef);
  if (!coef.empty()) p.m_CoefName = coef;
  append_option(w, "cov=", trim(pg.m_CovName));
  append_option(w, "tratio=", trim(pg.m_TRatioName));
  append_option(w, "stderr=", trim(pg.m_StdErrName));
  append_option(w, "predict=", trim(pg.m_PredictName));
  append_option(w, "resid=", trim(pg.m_ResidName));
  append_option(w, "stdresid=", trim(pg.m_StdResidName));
  append_option(w, "gmatrix=", trim(pg.m_GMatrixName));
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

void TwoSlsPage::load_options(int, const std::string& text) {
  OptionLoader o(text);
  const struct {
    const char* word;
    bool* box;
  } boxes[] = {{"noconstant", &noconstant}, {"list", &list}, {"rstat", &rstat}, {"dn", &dn}};
  for (const auto& b : boxes)
    if (o.take_switch(b.word)) *b.box = true;
  if (o.take_switch("nogf")) {
    nogf = true;
    o.remove_switch("gf");
  }
  pcor = o.take_switch("pcor") || pcor;
  pcov = o.take_switch("pcov") || pcov;
  noconexog = o.take_switch("noconexog") || noconexog;
  if (!m_ExogList.empty()) exog.restore(m_ExogList, false);
  const struct {
    const char* key;
    std::string* field;
  } values[] = {{"coef", &m_CoefName},       {"cov", &m_CovName},       {"resid", &m_ResidName},
                {"predict", &m_PredictName}, {"tratio", &m_TRatioName}, {"stderr", &m_StdErrName}};
  for (const auto& v : values)
    if (auto x = o.take_value(v.key)) *v.field = *x;
  m_OtherOptions = o.other();
}

Check finish_two_sls(const TwoSlsPage& pg, CommandParts& p) {
  std::string& w = p.m_OptionsText;
  w.clear();
  p.m_VariableText = exog_text(pg.exog);
  const std::pair<bool, const char*> boxes[] = {
      {pg.dn, "dn "},     {pg.nogf, "nogf "},          {pg.noconstant, "noconstant "},
      {pg.list, "list "}, {pg.rstat, "rstat "},        {pg.pcor, "pcor "},
      {pg.pcov, "pcov "}, {pg.noconexog, "noconexog "}};
  for (const auto& [on, word] : boxes)
    if (on) w += word;
  const std::string coef = trim(pg.m_CoefName);
  append_option(w, "coef=", coef);
  if (!coef.empty()) p.m_CoefName = coef;
  append_option(w, "cov=", trim(pg.m_CovName));
  append_option(w, "tratio=", trim(pg.m_TRatioName));
  append_option(w, "stderr=", trim(pg.m_StdErrName));
  append_option(w, "predict=", trim(pg.m_PredictName));
  append_option(w, "resid=", trim(pg.m_ResidName));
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
  for (auto p = s.text.find("@@"); p != std::string::npos; p = s.text.find("@@"))
    s.text.erase(p, 2);
  if (!s.text.empty())
    load_options(s.mode, s.text);
  else if (!m_ExogList.empty())
    exog.restore(m_ExogList, true);
}

void SystemPage::load_options(int mode, const std::string& text) {
  std::string t = lower_ascii(text);
  // The equations: from the first "ols|" on, one per "|ols|".
  const auto at = t.find("ols|");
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
      from = next == eqs.size() ? next : next + 1;
    }
  }
  OptionLoader o(t);
  (void)mode;
  noconstant = o.take_switch("noconstant") || noconstant;
  if (o.take_switch("nogf")) {
    nogf = true;
    o.remove_switch("gf");
  }
  const struct {
    const char* word;
    bool* box;
  } boxes[] = {{"dn", &dn},     {"noconexog", &noconexog}, {"list", &list},   {"full", &full},
               {"pcor", &pcor}, {"pcov", &pcov},           {"rstat", &rstat}, {"psigma", &psigma}};
  for (const auto& b : boxes)
    if (o.take_switch(b.word)) *b.box = true;
  if (!m_ExogList.empty()) exog.restore(m_ExogList, true);
  const struct {
    const char* key;
    std::string* field;
  } values[] = {{"coef", &m_CoefName},       {"cov", &m_CovName},       {"resid", &m_ResidName},
                {"predict", &m_PredictName}, {"tratio", &m_TRatioName}, {"stderr", &m_StdErrName},
                {"coefmat", &m_CoefMatName}, {"sigma", &m_SigmaName},   {"conv", &m_Conv},
                {"iter", &m_Iter},           {"piter", &m_PIter}};
  for (const auto& v : values)
    if (auto x = o.take_value(v.key)) *v.field = *x;
  m_OtherOptions = o.other();
}

Check finish_system(const SystemPage& pg, CommandParts& p) {
  std::string& w = p.m_OptionsText;
  w.clear();
  if (pg.equations.empty())
    return Refusal{"Please add one or more equations before proceeding.", 48};
  p.m_SysEquationCount = std::to_string(pg.equations.size());
  p.m_SysEquations.clear();
  for (const std::string& e : pg.equations) p.m_SysEquations += e + kCrLf;
  p.m_VariableText = exog_text(pg.exog);
  const std::pair<bool, const char*> boxes[] = {
      {pg.dn, "dn "},         {pg.nogf, "nogf "},           {pg.noconstant, "noconstant "},
      {pg.list, "list "},     {pg.rstat, "rstat "},         {pg.pcor, "pcor "},
      {pg.pcov, "pcov "},     {pg.noconexog, "noconexog "}, {pg.full, "full "},
      {pg.pinvev, "pinvev "}, {pg.psigma, "psigma "}};
  for (const auto& [on, word] : boxes)
    if (on) w += word;
  const std::string coef = trim(pg.m_CoefName);
  append_option(w, "coef=", coef);
  if (!coef.empty()) p.m_CoefName = coef;
  append_option(w, "cov=", trim(pg.m_CovName));
  append_option(w, "tratio=", trim(pg.m_TRatioName));
  append_option(w, "stderr=", trim(pg.m_StdErrName));
  append_option(w, "predict=", trim(pg.m_PredictName));
  append_option(w, "resid=", trim(pg.m_ResidName));
  append_option(w, "coefmat=", trim(pg.m_CoefMatName));
  append_option(w, "sigma=", trim(pg.m_SigmaName));
  const std::string conv = trim(pg.m_Conv), iter = trim(pg.m_Iter), piter = trim(pg.m_PIter);
  if (conv != "0.001") append_option(w, "conv=", conv);
  if (iter != "1") append_option(w, "iter=", iter);
  if (piter != "1") append_option(w, "piter=", piter);
  p.m_SystemOther = pg.m_OtherOptions;
  return std::nullopt;
}

}  // namespace vk::fe::wiz
