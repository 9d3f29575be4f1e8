/*
 * Restores the descriptive statistics page from option text and turns the page back into option
 * words. start() picks the text through option_source() and passes it to load_options(), which
 * takes the known words out one by one and keeps the remainder in m_OtherOptions. finish_stat()
 * goes the other way, appending the words to the record and refusing a replication weight combined
 * with median, mode or frequency output. An option word has to stand in both a load table and a
 * finish table to survive a round trip.
 */
#include "frontend/wizards/stat_page.hpp"

#include "frontend/base/line_wrap.hpp"

namespace vk::fe::wiz {

namespace {

const char* const kLoadChecks[] = {"all",      "wide",     "pmedian", "anova", "dn",
                                   "pcor",     "pcov",     "pcpdev",  "pcp",   "pfreq",
                                   "prankcor", "bartlett", "matrix"};
const char* const kLoadNames[] = {"cor",     "cov",   "cpdev",   "cp",    "maxim", "minim", "mean",
                                  "medians", "modes", "rankcor", "stdev", "sums",  "var"};
// The order here is the order of the words in the written command, and it differs from the load
// table (pcp comes before pcpdev here).
const char* const kFinishChecks[] = {"all",      "wide",     "pmedian", "anova",  "dn",
                                     "pcor",     "pcov",     "pcp",     "pcpdev", "pfreq",
                                     "prankcor", "bartlett", "matrix"};
const char* const kFinishNames[] = {"cor",  "cov",     "maxim", "minim",   "sums",  "cp", "cpdev",
                                    "mean", "medians", "modes", "rankcor", "stdev", "var"};

// A word missing from the map counts as unchecked; find() is needed because the map is const.
bool on(const std::map<std::string, bool>& m, const std::string& k) {
  auto it = m.find(k);
  return it != m.end() && it->second;
}

}  // namespace

void StatPage::start(const OptionStore* store) {
  const OptionSource s =
      option_source(store, saved_options_section(kStatPage), m_EditMode, m_EditOptions);
  if (!s.text.empty()) load_options(s.mode, s.text);
}

void StatPage::load_options(int, const std::string& text) {
  OptionLoader o(text);
  for (const char* c : kLoadChecks)
    if (o.take_switch(c)) {
      checks[c] = true;
      // A noanova beside anova is removed too, so that it does not remain among the other options
      // and contradict the check box.
      if (std::string(c) == "anova") o.remove_switch("noanova");
    }
  if (auto v = o.take_value("weight"); v && !v->empty()) {
    // The first entry that begins with the value, ignoring case.
    for (const std::string& e : weight_list)
      if (lower_ascii(e).rfind(*v, 0) == 0) {
        // The page gets the full list entry, not the typed abbreviation: with "Price" and
        // "Population" listed, "pop" selects "Population".
        weight = e;
        break;
      }
  }
  if (o.take_switch("replicate")) checks["replicate"] = true;
  for (const char* n : kLoadNames)
    if (auto v = o.take_value(n)) names[n] = *v;
  // Must come last: only after all the takes above does the loader hold just the words this page
  // has no control for.
  m_OtherOptions = o.other();
}

Check finish_stat(const StatPage& pg, CommandParts& p) {
  std::string& o = p.m_OptionsText;
  bool conflict = false;
  for (const char* c : kFinishChecks)
    if (on(pg.checks, c)) {
      o += std::string(c) + " ";
      if (std::string(c) == "pmedian" || std::string(c) == "pfreq") conflict = true;
    }
  if (!pg.weight.empty()) o += "weight=" + pg.weight + " ";
  for (const char* n : kFinishNames) {
    auto it = pg.names.find(n);
    if (it == pg.names.end() || it->second.empty()) continue;
    // Each word ends in a blank so that the next can follow directly: mean stored as M1 gives
    // "mean=M1 ".
    o += std::string(n) + "=" + it->second + " ";
    if (std::string(n) == "medians" || std::string(n) == "modes") conflict = true;
  }
  // Tested after both loops, because conflict can be set by a check box (pmedian, pfreq) as well
  // as by a stored name (medians, modes).
  if (on(pg.checks, "replicate")) {
    o += "replicate ";
    if (conflict)
      return Refusal{
          "The REPLICATE option, that weights indicate a sample replication factor, cannot be "
          "used with the PFREQ, PMEDIAN, MEDIANS or MODES options.  Please amend this before "
          "continuing.",
          0};
  }
  p.m_StatOther = pg.m_OtherOptions;
  return std::nullopt;
}

}  // namespace vk::fe::wiz
