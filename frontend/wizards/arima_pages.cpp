/*
 * Converts between the ARIMA page state of one stage and the option words of the command. start
 * sets the defaults and lets load_options lay the text chosen by option_source over them;
 * finish_arima later writes the state into CommandParts. Both directions read the word lists of
 * words(stage), so stage has to be set before start and stay the same until the finish. Option
 * items that no list claims travel through m_OtherOptions into m_ArimaOther.
 */
#include "frontend/wizards/arima_pages.hpp"

#include <vector>

#include "frontend/base/line_wrap.hpp"

namespace vk::fe::wiz {

namespace {

// Restoring and finishing use separate lists with their own orders. A new word needs an entry on
// both sides, unless finish_arima writes it by hand.
struct StageWords {
  std::vector<const char*> switches;     // restored from defaults and edits
  std::vector<const char*> values;       // restored from defaults and edits
  std::vector<const char*> edit_values;  // restored from an edited command only
  std::vector<const char*> names;        // finish order of the saved names
  std::vector<const char*> checks;       // finish order of the check boxes
  std::vector<const char*> edits;        // finish order of the edits
};

// The tables are built once and handed out by reference. A stage other than 0 or 1 gets the
// forecasting table.
const StageWords& words(int stage) {
  static const StageWords ident{{"all", "iac", "graphac", "graphdata", "graphpac", "log", "plotac",
                                 "plotdata", "plotpac", "wide"},
                                {"ndiff", "nlag", "nlagp", "nsdiff", "nspan"},
                                {"acf", "pacf", "teststat"},
                                {"acf", "pacf", "teststat"},
                                {"log", "iac", "all", "wide", "graphac", "graphdata", "graphpac",
                                 "plotac", "plotdata", "plotpac"},
                                {"ndiff", "nlag", "nlagp", "nspan", "nsdiff"}};
  // "start" is both a switch and a value here: the bare word ticks the box, "start=" fills the
  // edit. iter, stepsize, nspan, nsar and nsma are absent from the finish lists because
  // finish_arima writes them after its loops.
  static const StageWords est{
      {"log", "wide", "anova", "pcor", "pcov", "dn", "graphres", "noconstant", "piter", "plotres",
       "restrict", "start"},
      {"ndiff", "nsdiff", "iter", "stepsize", "nar", "nma", "nsar", "nsma", "nspan"},
      {"start", "acf", "coef", "cov", "predict", "resid", "stderr", "tratio", "teststat"},
      {"acf", "coef", "predict", "stderr", "tratio", "resid", "cov", "teststat"},
      {"log", "noconstant", "anova", "graphres", "dn", "pcor", "pcov", "piter", "plotres", "wide",
       "restrict", "start"},
      {"start", "ndiff", "nsdiff", "nar", "nma"}};
  static const StageWords fc{
      {"log", "noconstant", "dn", "graphforc", "plotforc"},
      {"ndiff", "nsdiff", "nar", "nma", "nsar", "nsma", "nspan"},
      {"coef", "fbeg", "fend", "sigma", "predict", "resid", "fcse"},
      {"predict", "fcse", "resid"},
      {"log", "noconstant", "dn", "graphforc", "plotforc"},
      {"ndiff", "nsdiff", "nar", "nma", "nsar", "nsma", "nspan", "sigma", "coef", "fbeg", "fend"}};
  return stage == 0 ? ident : stage == 1 ? est : fc;
}

std::string field(const ArimaPage& pg, const char* word) {
  auto it = pg.fields.find(word);
  return it == pg.fields.end() ? std::string() : trim(it->second);
}

}  // namespace

int ArimaPage::page_id() const {
  return stage == 0 ? kArimaIdentPage : stage == 1 ? kArimaEstPage : kArimaForecastPage;
}

// finish_arima repeats these numbers to leave unchanged defaults out of the command, so change
// both places together.
void ArimaPage::set_defaults() {
  if (stage == 0) {
    fields["nlag"] = "24";
    fields["nlagp"] = "12";
  } else if (stage == 1) {
    fields["iter"] = "50";
    fields["stepsize"] = "0.01";
  }
}

void ArimaPage::start(const OptionStore* store) {
  const OptionSource s =
      option_source(store, saved_options_section(page_id()), m_EditMode, m_EditOptions);
  // Defaults come first so that loaded values replace them; with an empty source text they stand.
  set_defaults();
  if (!s.text.empty()) load_options(s.mode, s.text);
}

void ArimaPage::load_options(int mode, const std::string& text) {
  OptionLoader o(text);
  const StageWords& w = words(stage);
  for (const char* s : w.switches)
    if (o.take_switch(s)) {
      checks[s] = true;
      // Once the positive word is taken, its opposite is removed too, so it cannot reach
      // m_OtherOptions and contradict the ticked box.
      if (std::string(s) == "wide") o.remove_switch("nowide");
      if (std::string(s) == "anova") o.remove_switch("noanova");
    }
  for (const char* v : w.values)
    if (auto x = o.take_value(v)) fields[v] = *x;
  if (mode == 2)
    for (const char* v : w.edit_values)
      if (auto x = o.take_value(v)) fields[v] = *x;
  // Read last: what the loader still holds now is what no control took.
  m_OtherOptions = o.other();
}

// "s" is the variable that the assemblers' "gen1 s=sqrt($sig2)" line creates when this flag
// reaches m_UsePreviousVariance.
void ArimaPage::click_use_previous_variance() {
  use_previous_variance = !use_previous_variance;
  fields["sigma"] = "s";
}

Check finish_arima(const ArimaPage& pg, CommandParts& p) {
  const StageWords& w = words(pg.stage);
  std::string& o = p.m_OptionsText;
  o.clear();
  // Appends "word=value " and tells whether there was a value; the seasonal checks below rely on
  // that result.
  auto put = [&o, &pg](const char* word) {
    const std::string v = field(pg, word);
    if (!v.empty()) o += std::string(word) + "=" + v + " ";
    return !v.empty();
  };
  for (const char* n : w.names) put(n);
  for (const char* c : w.checks) {
    auto it = pg.checks.find(c);
    if (it != pg.checks.end() && it->second) o += std::string(c) + " ";
  }
  if (pg.stage == 2) p.m_UsePreviousVariance = pg.use_previous_variance ? 1 : 0;
  for (const char* e : w.edits) {
    const std::string v = field(pg, e);
    // The comparison is on trimmed text: nlag "24" is left out, while "36" gives "nlag=36 ".
    if (pg.stage == 0 &&
        ((std::string(e) == "nlag" && v == "24") || (std::string(e) == "nlagp" && v == "12")))
      continue;
    put(e);
  }
  if (pg.stage == 1) {
    // nspan is written first and its result kept, since both seasonal orders need it. With nsar
    // "1" and no nspan the page is refused, leaving m_OptionsText partly filled and m_ArimaOther
    // untouched.
    const bool season = put("nspan");
    if (put("nsar") && !season)
      return Refusal{
          "Setting the order of the seasonal AR process requires specifying the number of "
          "periods in the seasonal cycle.  Please correct this before proceeding.",
          48};
    if (put("nsma") && !season)
      return Refusal{
          "Setting the order of the seasonal MA process requires specifying the number of "
          "periods in the seasonal cycle.  Please correct this before proceeding.",
          48};
    if (field(pg, "iter") != "50") put("iter");
    if (field(pg, "stepsize") != "0.01") put("stepsize");
  }
  p.m_ArimaOther = pg.m_OtherOptions;
  return std::nullopt;
}

}  // namespace vk::fe::wiz
