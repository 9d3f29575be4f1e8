/*
 * Moves the choices of the cointegration page between option words and page fields. start applies
 * the defaults and then the text picked by option_source; finish_coint writes the words back into
 * CommandParts. The unit root test and the 10% level are the defaults in both directions: they are
 * written as no word at all, and a missing word leaves them set.
 */
#include "frontend/wizards/coint_page.hpp"

#include "frontend/wizards/option_text.hpp"

namespace vk::fe::wiz {

namespace {

constexpr const char* kAdfUnitRoot = "Augmented Dickey Fuller Unit Root Test";

}  // namespace

void CointPage::set_defaults() {
  test_type = kAdfUnitRoot;
  sig_level = "10%";
}

void CointPage::start(const OptionStore* store) {
  const OptionSource s =
      option_source(store, saved_options_section(kCointPage), m_EditMode, m_EditOptions);
  set_defaults();
  if (!s.text.empty()) load_options(s.mode, s.text);
}

void CointPage::load_options(int mode, const std::string& text) {
  OptionLoader o(text);
  if (o.take_switch("dn")) dn = true;
  if (o.take_switch("log")) log = true;
  if (o.take_switch("max")) max = true;
  // Values other than "1" and "5" fall back to "10%".
  if (auto v = o.take_value("siglevel")) sig_level = *v == "1" ? "1%" : *v == "5" ? "5%" : "10%";
  // Any type that is not resp, resd or pp selects the Dickey Fuller unit root test.
  if (auto v = o.take_value("type"))
    test_type = *v == "resp"   ? "Phillips Cointegration Tests"
                : *v == "resd" ? "Augmented Dickey Fuller Cointegration Test"
                : *v == "pp"   ? "Phillips Perron Unit Root Test"
                               : kAdfUnitRoot;
  // Result names and lags are taken only in mode 2; in other modes such items stay with the loader
  // and end up in m_OtherOptions.
  if (mode == 2) {
    if (auto v = o.take_value("resid")) resid = *v;
    if (auto v = o.take_value("teststat")) teststat = *v;
    if (auto v = o.take_value("ndiff")) ndiff = *v;
    if (auto v = o.take_value("nlag")) nlag = *v;
  }
  m_OtherOptions = o.other();
}

Check finish_coint(const CointPage& pg, CommandParts& p) {
  std::string& o = p.m_OptionsText;
  o.clear();
  if (pg.dn) o += "dn ";
  if (pg.max) o += "max ";
  if (pg.log) o += "log ";
  // The pairs point into pg, so no text is copied before trimming. A blank field writes nothing;
  // nlag "4" gives "nlag=4 ".
  const std::pair<const char*, const std::string*> values[] = {{"resid=", &pg.resid},
                                                               {"teststat=", &pg.teststat},
                                                               {"ndiff=", &pg.ndiff},
                                                               {"nlag=", &pg.nlag}};
  for (const auto& [word, text] : values) {
    const std::string v = rtrim_blanks(*text);
    if (!v.empty()) o += std::string(word) + v + " ";
  }
  if (pg.test_type == "Phillips Cointegration Tests")
    o += "type=resp ";
  else if (pg.test_type == "Augmented Dickey Fuller Cointegration Test")
    o += "type=resd ";
  else if (pg.test_type == "Phillips Perron Unit Root Test")
    o += "type=pp ";
  if (pg.sig_level == "1%") o += "siglevel=1 ";
  if (pg.sig_level == "5%") o += "siglevel=5 ";
  p.m_CointOther = pg.m_OtherOptions;
  return std::nullopt;
}

}  // namespace vk::fe::wiz
