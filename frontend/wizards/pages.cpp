/*
 * Turns the wizard pages' choices into the pieces of an econometrics command, and restores those
 * choices when a page opens. A page's start() sets defaults and then loads saved options or, in
 * edit mode, the text of the edited command; words that no control takes end up in m_OtherOptions.
 * The finish functions check a page and write its part of the shared CommandParts, returning a
 * Refusal at the first failed check and nullopt otherwise. Some read what earlier ones wrote: the
 * OLS checks need the independent variables' text, and the forecast looks into the options text,
 * so the pages must be finished in that order.
 */
#include "frontend/wizards/pages.hpp"

#include <cstdlib>

#include "frontend/base/line_wrap.hpp"
#include "frontend/wizards/option_text.hpp"
#include "frontend/wizards/sub_dialogs.hpp"

namespace vk::fe::wiz {

namespace {

constexpr const char* kCrLf = "\r\n";

// Names of a CR LF (or bar) separated text, in order, without empty ones.
std::vector<std::string> names_of(const std::string& text) {
  std::vector<std::string> out;
  std::string cur;
  // The added line feed ends the last name, which would otherwise stay in cur and be lost. For
  // "a\r\nb|c" the result is a, b, c: the empty piece between CR and LF is dropped. The blank test
  // trims, but the name is stored with its blanks.
  for (char c : text + "\n") {
    if (c == '\r' || c == '\n' || c == '|') {
      if (!trim(cur).empty()) out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  return out;
}

std::string bars_to_blanks(std::string s) {
  for (char& c : s)
    if (c == '|') c = ' ';
  return s;
}

// Builds the failing result of a check; the text is what the user is told. An empty Check means
// the page passed.
Check refuse(const char* text, int icon = 48) { return Refusal{text, icon}; }

// The sample group's section, shared by the variable pages.
Check finish_sample(const SampleChoice& s, CommandParts& p) {
  // Only choice 1 carries a range; any other choice passes without touching m_SampleText. With
  // begin 1 and end 20 the text becomes "sample 1 20".
  if (s.m_SampleChoice != 1) return std::nullopt;
  if (s.m_SampleBegin.empty()) return refuse("Please specify a valid sample start.");
  if (s.m_SampleEnd.empty()) return refuse("Please specify a valid sample end.");
  p.m_SampleText = "sample " + s.m_SampleBegin + " " + s.m_SampleEnd;
  return std::nullopt;
}

// Path split as the workspace rule needs it: folder part and file part.
void split_path(const std::string& path, std::string& folder, std::string& file) {
  // Both slash kinds count, and the folder keeps its closing slash, so two folders can be compared
  // as plain text. "C:\data\out.txt" splits into "C:\data\" and "out.txt"; a bare name gives an
  // empty folder.
  const auto slash = path.find_last_of("/\\");
  folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  file = slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Chooses the one text a page loads its options from. Mode 0 means there is nothing to load, 1 the
// saved defaults of the section, 2 the edited command. The two texts are not merged: in edit mode
// the command's options replace the saved ones even when they are empty, so a default cannot slip
// into an existing command.
OptionSource option_source(const OptionStore* store, const std::string& section, int edit_mode,
                           const std::string& edit_options) {
  OptionSource s;
  if (store && !section.empty()) {
    const std::string saved = store->read(section);
    if (!saved.empty()) s = {1, saved};
  }
  if (edit_mode == 1) s = {2, edit_options};
  s.text = rtrim_line(s.text);
  return s;
}

// ---------------------------------------------------------------- variables

void VariablesPage::start() {
  // -1 marks a choice not made yet; a choice already made survives another start.
  if (sample.m_SampleChoice == -1) sample.m_SampleChoice = 0;
  if (m_EditMode != 1) return;
  dependent.clear();
  if (!m_DependentName.empty()) dependent.push_back(m_DependentName);
  for (const std::string& n : names_of(m_IndependentNames)) independent.push_back(n);
}

// The titles are compared exactly, so a procedure renamed elsewhere silently loses its lag dialog
// unless this list is changed with it.
bool VariablesPage::lags_offered() const {
  return m_Title == "Ordinary Least Squares" || m_Title == "Autocorrelation Models" ||
         m_Title == "BOX-COX Regressions" || m_Title == "Generalized Least Squares" ||
         m_Title == "Pooled Cross Section Time Series Analysis";
}

void SelectionPage::start(bool one_variable) {
  if (sample.m_SampleChoice == -1) sample.m_SampleChoice = 0;
  if (m_EditMode != 1) return;
  selected = names_of(m_SelectedNames);
  // Where several variables can be chosen, entries that begin with a nonzero number are not names
  // and are dropped: atoi gives 3 for "3" and 0 for "x1", so only the first goes.
  if (!one_variable)
    std::erase_if(selected, [](const std::string& n) { return std::atoi(n.c_str()) != 0; });
}

// Writes both variable lists with a blank after each name, so "x1" and "x2" become "x1 x2 ". This
// must run before finish_ols on the same parts, whose stepwise check searches m_IndependentText
// for lag structures.
Check finish_variables(const VariablesPage& pg, CommandParts& p, const FinishContext& c) {
  p.m_IndependentText.clear();
  p.m_DependentText.clear();
  if (pg.dependent.empty()) return refuse("Please select a dependent variable.");
  for (const std::string& n : pg.dependent) p.m_DependentText += n + " ";
  for (const std::string& n : pg.independent) p.m_IndependentText += n + " ";
  // A plan with a cointegration page may leave the independent list empty.
  if (pg.independent.empty() && !c.has_coint_page)
    return refuse("Please select one or more independent variables.");
  return finish_sample(pg.sample, p);
}

Check finish_select_variables(const SelectionPage& pg, CommandParts& p, const FinishContext& c) {
  p.m_VariableText.clear();
  for (const std::string& n : pg.selected) p.m_VariableText += n + " ";
  // Nonlinear Regression is the one analysis that may go on without a selected variable.
  // c.analysis is read only when the selection is empty, and must then be set.
  if (pg.selected.empty() && c.analysis->m_Title != "Nonlinear Regression")
    return refuse("Please select one or more variables.");
  return finish_sample(pg.sample, p);
}

Check finish_select_variable(const SelectionPage& pg, CommandParts& p) {
  p.m_VariableText.clear();
  if (pg.selected.empty()) return refuse("Please select a variable.");
  for (const std::string& n : pg.selected) p.m_VariableText += n + " ";
  return finish_sample(pg.sample, p);
}

// ---------------------------------------------------------------------- OLS

void OlsPage::start(const OptionStore* store) {
  model_form = "Linear / Linear";
  // A lone bar is the empty form of these bar-separated lists: finish_ols turns it into a blank
  // and trims it away.
  always_in = stepped_in = "|";
  const OptionSource s =
      option_source(store, saved_options_section(kOlsPage), m_EditMode, m_EditOptions);
  if (!s.text.empty()) load_options(s.mode, s.text);
}

WordTable OlsPage::words() {
  // The Durbin-Watson P value with its order (from an edited command only).
  Word dw = edit_only(custom_word(
      [this](std::string& w) {
        if (dwpvalue) w += "dwpvalue order=" + trim(order) + " ";
      },
      [this](OptionLoader& o, int) {
        // The order is read only when its switch is present; an order= without dwpvalue is not
        // taken here.
        if (!o.take_switch("dwpvalue")) return;
        dwpvalue = true;
        if (auto v = o.take_value("order")) order = *v;
      }));
  dw.place = Word::Page;
  dw.word = "dwpvalue";
  dw.label = "Compute the Durbin Watson P value";
  dw.flag = &dwpvalue;
  // Weighted least squares: the weight (from an edited command only) and its
  // three switches.
  Word weighted = custom_word(
      [this](std::string& w) {
        // The three switches depend on the weighting and are left out with it, whatever their
        // marks say. A weight w with untransformed set gives "weight=w ut ".
        if (!weighting) return;
        w += "weight=" + weight + " ";
        if (replicate) w += "replicate ";
        if (untransformed) w += "ut ";
        if (nonorm) w += "nonorm ";
      },
      [this](OptionLoader& o, int mode) {
        // The weight names a variable, so saved defaults do not restore it. When no entry of
        // weight_list matches, the text from the command is kept as it stands, so that editing
        // does not lose the weight.
        if (mode == 2)
          if (auto v = o.take_value("weight")) {
            weighting = true;
            weight = first_starting_with(weight_list, *v);
            if (weight.empty()) weight = *v;
          }
        // The call stands left of the || so that it runs even when the flag is already set. The
        // other way round, short-circuiting would skip it and the word would stay in the loader.
        // Reading can only switch a flag on, not off.
        replicate = o.take_switch("replicate") || replicate;
        untransformed = o.take_switch("ut") || untransformed;
        nonorm = o.take_switch("nonorm") || nonorm;
      });
  // Stepwise regression: the criteria words (the lists go into the variable
  // part); from an edited command the launcher's lists and the criteria.
  static const struct {
    // f tells an F statistic from a p-value, and enter_value tells the entry limit from the exit
    // limit. So "pe=0.05" clears f_criteria and puts 0.05 into enter. The table is static because
    // the reader lambda still uses it after words() has returned.
    const char* key;
    bool f;
    bool enter_value;
  } kCriteria[] = {
      {"fe", true, true}, {"fx", true, false}, {"pe", false, true}, {"px", false, false}};
  Word step = edit_only(custom_word(
      [this](std::string& w) {
        // One kind of criterion is written for both limits: fe= with fx=, or pe= with px=. Reading
        // a criterion does not switch stepwise on, hence the test of both flags.
        if (!stepwise || !step_criteria) return;
        w += (f_criteria ? "fe=" : "pe=") + enter + " ";
        w += (f_criteria ? "fx=" : "px=") + exit + " ";
      },
      [this](OptionLoader& o, int) {
        // The launcher hands the stepwise lists over separately from the option text. A nonempty
        // stepped-in list is what marks the edited command as stepwise, and both lists are then
        // taken together.
        if (!m_EditSteppedIn.empty()) {
          stepped_in = m_EditSteppedIn;
          always_in = m_EditAlwaysIn;
          stepwise = true;
        }
        for (const auto& k : kCriteria)
          if (auto v = o.take_value(k.key)) {
            step_criteria = true;
            f_criteria = k.f;
            (k.enter_value ? enter : exit) = *v;
          }
      }));
  Word influence_row = custom_word(
      [this](std::string& w) {
        // hatdiag and dfbetas belong to the influence analysis and are not written without it.
        if (!influence) return;
        w += "influence ";
        append_option(w, "hatdiag=", hatdiag);
        if (dfbetas) w += "dfbetas ";
      },
      [this](OptionLoader& o, int mode) {
        // As with the weight switches, the take comes first so that the word leaves the loader in
        // any case. The hatdiag value comes back only from an edited command.
        influence = o.take_switch("influence") || influence;
        if (mode == 2)
          if (auto v = o.take_value("hatdiag")) hatdiag = *v;
        dfbetas = o.take_switch("dfbetas") || dfbetas;
      });
  Word method_row = edit_only(custom_word(
      [this](std::string& w) {
        if (method == 1) w += "method=hh ";
        if (method == 2) w += "method=normal ";
      },
      [this](OptionLoader& o, int) {
        // An unknown method falls back to 0, for which the writer above adds no word.
        if (auto v = o.take_value("method")) method = *v == "hh" ? 1 : *v == "normal" ? 2 : 0;
      }));
  Word ridge_row = edit_only(custom_word(
      [this](std::string& w) {
        if (ridge) w += "ridge=" + trim(ridge_k) + " ";
      },
      [this](OptionLoader& o, int) {
        // The presence of a value is what marks the box: ridge=0.1 sets both the flag and the text
        // of k.
        if (auto v = o.take_value("ridge")) {
          ridge = true;
          ridge_k = *v;
        }
      }));
  Word autcov = edit_only(custom_word(
      [this](std::string& w) {
        if (newey_west) append_option(w, "autcov=", autcov_lags);
      },
      [this](OptionLoader& o, int) {
        if (auto v = o.take_value("autcov")) {
          newey_west = true;
          autcov_lags = *v;
        }
      }));
  return joined(
      {ls::saved_names(coef, cov, tratio, stderr_name, resid, predict),
       ls::general_switches(*this),
       {ls::model_form(model_form), switch_word("graph", "Graph residual and fitted values", graph),
        switch_word("auxrsqr", "Print auxilary regression R^2", auxrsqr),
        in_settings(switch_word("nomulsigsq", "Do not multiply by sigma^2", nomulsigsq)), dw,
        weighted, step, influence_row, method_row,
        in_settings(switch_word("pil", "Estimate using the Polynomial Inverse Lag Techique", pil)),
        in_settings(switch_word("plush", "Print LUSH residuals", plush)), ridge_row, autcov}});
}

void OlsPage::load_options(int mode, const std::string& text) {
  OptionLoader o(text);
  // The table must take its words first; what it leaves behind is then read as the other options.
  restore_words(words(), o, mode);
  m_OtherOptions = o.other();
}

// The checks of the OLS page, in the order the user is told of them.
static Check ols_checks(const OlsPage& pg, const CommandParts& p, bool restrictions) {
  // Influence analysis excludes five other choices; one message names them all, so the user can
  // clear them in one go. restrictions means here that restrictions are both asked for and
  // actually entered.
  if (pg.influence && (pg.hetcov || pg.ridge || pg.newey_west || pg.stepwise || restrictions))
    return refuse(
        "Performing Influence analysis is not valid when: \n * Performing Ridge "
        "Regression(Advanced options)\n * Specifying Restrictions \n * Performing Stepwise "
        "regression\n * Calculating the Newey West statistic (Advanced options)\n * Calculating "
        "Whites(1980) Covariance matrix\n\nPlease correct this before proceeding.");
  // A comma or a dot in the variable text is taken as a sign of a lag structure: "x1(0.3) x2 " is
  // refused, "x1 x2 " passes.
  if (pg.stepwise && p.m_IndependentText.find_first_of(",.") != std::string::npos)
    return refuse(
        "It is not possible to perform stepwise regression using variables with lag "
        "structures.\n\nPlease correct this before proceeding.");
  if (pg.hetcov && pg.auxrsqr)
    return refuse(
        "Calculating Auxillary R^2 values cannot be done when calculating Whites(1980) Covariance "
        "matrix.  Please correct this before proceeding.");
  // Method 1 is the Householder method, written as method=hh. It is refused with three options,
  // each with a message of its own: the corrected covariance matrix, restrictions and
  // untransformed data.
  if (pg.hetcov && pg.method == 1)
    return refuse(
        "The Householder Transformations method of estimation cannot be used when calculating "
        "Whites(1980) Covariance matrix.  Please correct this before proceeding.");
  if (restrictions && pg.dwpvalue)
    return refuse(
        "The Durbin Watson Probability Value cannot be calculated when restrictions are "
        "specified.  Please correct this before proceeding.");
  if (restrictions && pg.method == 1)
    return refuse(
        "The Householder Transformations method of estimation cannot be used when restrictions "
        "are specified.  Please correct this before proceeding.");
  if (pg.method == 1 && pg.untransformed)
    return refuse(
        "The Householder Transformations method of estimation cannot be used with the `Use "
        "Untransformed` option.  Please correct this before proceeding.");
  // An order of blanks counts as missing, since the writer trims it and would leave "order="
  // without a value.
  if (pg.dwpvalue && trim(pg.order).empty())
    return refuse(
        "You selected to calculate the Durbin Watson P Value but specified no order. Please "
        "enter a value for the order before continuing.");
  if (pg.weighting && pg.weight.empty())
    return refuse(
        "You have selected weighted least squares but choosen no variable to weight the model "
        "with. Please select a variable before continuing");
  if (pg.stepwise && pg.step_criteria && (pg.exit.empty() || pg.enter.empty()))
    return refuse(
        "Using the Stepwise regression F statistic or p-value criteria requires valid "
        "entrance and exit values.");
  if (pg.ridge && pg.ridge_k.empty())
    return refuse(
        "You selected Ridge regression but specified no value for k. Please enter a value for "
        "k before continuing.");
  return std::nullopt;
}

Check finish_ols(const OlsPage& pg, CommandParts& p, const FinishContext& c,
                 int restriction_count) {
  // Restrictions count only if the task has them switched on and at least one was entered; a
  // switched-on task with an empty list blocks none of the options below.
  const bool restrictions = c.analysis->m_TaskRestrictions == 1 && restriction_count > 0;
  // This is a flag, not a count: three restrictions give 1. finish_restrictions writes the real
  // number into the same field.
  if (c.analysis->m_TaskRestrictions == 1) p.m_RestrictCount = restriction_count > 0 ? 1 : 0;
  if (Check refused = ols_checks(pg, p, restrictions)) return refused;
  std::string& w = p.m_OptionsText;
  w.clear();
  // The text is built in p itself, after the checks, so a refused page keeps the options text of
  // the last accepted one. finish_forecast later searches it for "noconstant".
  write_words(table_of(pg), w, &p);
  p.m_Stepwise = pg.stepwise ? 1 : 0;
  if (pg.stepwise) {
    // "|x1|x2|" becomes "x1 x2 ". The stepped-in list is put in parentheses as well, giving "(x3
    // x4) ", and stays wholly empty when it has no names, so that no bare "()" reaches the
    // command.
    p.m_StepAlwaysIn = trim(bars_to_blanks(pg.always_in)) + " ";
    const std::string in = trim(bars_to_blanks(pg.stepped_in));
    p.m_StepSteppedIn = in.empty() ? std::string() : "(" + in + ") ";
  }
  p.m_OlsOther = pg.m_OtherOptions;
  return std::nullopt;
}

// -------------------------------------------------------------- diagnostics

void DiagnosticsPage::start(const OptionStore* store) {
  const OptionSource s =
      option_source(store, saved_options_section(kDiagnosticsPage), m_EditMode, m_EditOptions);
  if (!s.text.empty()) load_options(s.mode, s.text);
}

void DiagnosticsPage::load_options(int mode, const std::string& text) {
  OptionLoader o(text);
  // Saved defaults and an edited command are read alike here. A box is only ever switched on, so a
  // word missing from the text leaves the mark it had.
  if (mode == 1 || mode == 2) {
    const struct {
      const char* word;
      bool* box;
    } switches[] = {
        {"list", &list},           {"acf", &acf},     {"het", &het},     {"hansen", &hansen},
        {"jackknife", &jackknife}, {"ctest", &ctest}, {"reset", &reset}, {"chowtest", &chowtest}};
    for (const auto& s : switches)
      if (o.take_switch(s.word)) *s.box = true;
    if (auto v = o.take_value("chowone")) chowone = *v;
    if (auto v = o.take_value("gqobs")) gqobs = *v;
    if (o.take_switch("recur")) recur = true;
    if (auto v = o.take_value("siglevel")) siglevel = *v;
    if (o.take_switch("backward")) backward = true;
    if (o.take_switch("graph")) graph = true;
    // The negative word decides: the positive form is removed as well, so that it cannot stay
    // among the other options and contradict the box. The same holds for norecresid.
    if (o.take_switch("norecest")) {
      norecest = true;
      o.remove_switch("recest");
    }
    if (o.take_switch("norecresid")) {
      norecresid = true;
      o.remove_switch("recresid");
    }
    // The option has no switch of its own; having a value for M is what marks the Harvey test. The
    // bootstrap box below is restored in the same way from bootsamp.
    if (auto v = o.take_value("mhet")) {
      mhet = *v;
      harvey = true;
    }
    if (auto v = o.take_value("bootsamp")) {
      bootsamp = *v;
      bootstrap = true;
    }
    // bootlist makes sense only with the bootstrap, so the word alone marks both boxes.
    if (o.take_switch("bootlist")) bootlist = bootstrap = true;
  }
  m_OtherOptions = o.other();
}

// Cleans a typed file name and shortens it to the bare name when it lies in the workspace's
// folder. The comparison ignores ASCII case: with the workspace "C:\work\a", the name
// "c:\WORK\res.txt" becomes "res.txt". Without a workspace path, or with a different folder, the
// typed path stays whole. The cast to unsigned char keeps bytes above 127, which may be negative
// as plain char and would be dropped as control characters.
std::string output_file_name(const std::string& typed, const std::string& workspace_path) {
  std::string path;
  // The engine takes a FILE line's name whole, up to the end of the line: a
  // name must not bring a line break (or any control character) with it.
  for (char c : rtrim_line(typed))
    if (static_cast<unsigned char>(c) >= 0x20) path += c;
  std::string folder, file, ws_folder, ws_file;
  split_path(path, folder, file);
  split_path(workspace_path, ws_folder, ws_file);
  if (!workspace_path.empty() && lower_ascii(folder) == lower_ascii(ws_folder)) return file;
  return path;
}

Check finish_diagnostics(const DiagnosticsPage& pg, CommandParts& p, const FinishContext& c) {
  p.m_DiagText.clear();
  p.m_DiagFileLines.clear();
  // The options gather in a local text, so a refusal for a missing M leaves both the diagnostics
  // text and the file lines empty.
  std::string w;
  const std::pair<bool, const char*> boxes[] = {{pg.list, "list "},
                                                {pg.acf, "acf "},
                                                {pg.het, "het "},
                                                {pg.hansen, "hansen "},
                                                {pg.jackknife, "jackknife "},
                                                {pg.ctest, "ctest "},
                                                {pg.reset, "reset "}};
  for (const auto& [on, word] : boxes)
    if (on) w += word;
  // The two values qualify the Chow test and are ignored without it.
  if (pg.chowtest) {
    w += "chowtest ";
    append_option(w, "chowone=", rtrim_line(pg.chowone));
    append_option(w, "gqobs=", rtrim_line(pg.gqobs));
  }
  // A marked but disabled Harvey box is skipped, so its missing M is not complained about either.
  if (pg.harvey && pg.harvey_enabled()) {
    if (trim(pg.mhet).empty())
      return Refusal{
          "Please specify the value of M for Harvey's Recursive Residuals Exact "
          "Heteroskedasticity test.",
          0};
    w += "mhet=" + rtrim_line(pg.mhet) + " ";
  }
  if (pg.recur) {
    w += "recur ";
    append_option(w, "siglevel=", rtrim_line(pg.siglevel));
    if (pg.backward) w += "backward ";
    if (pg.graph) w += "graph ";
    if (pg.norecest) w += "norecest ";
    if (pg.norecresid) w += "norecresid ";
    // An edited command gets no output file: the empty name suppresses both the file line and the
    // recunit option.
    const std::string name =
        pg.m_EditMode == 1 ? std::string() : output_file_name(pg.output_file, c.workspace_path);
    if (!trim(name).empty()) {
      // The file line and the option name the same unit and must be changed together. The
      // coefficient file below uses 26, so both files can be written by one command.
      p.m_DiagFileLines += "file 25 " + name + kCrLf;
      w += "recunit=25 ";
    }
  }
  if (pg.bootstrap) {
    append_option(w, "bootsamp=", rtrim_line(pg.bootsamp));
    if (pg.bootlist) w += "bootlist ";
    const std::string name =
        pg.m_EditMode == 1 ? std::string() : output_file_name(pg.coef_file, c.workspace_path);
    if (!trim(name).empty()) {
      p.m_DiagFileLines += "file 26 " + name + kCrLf;
      w += "bootunit=26 ";
    }
  }
  // Without any option there is no command at all; with the list box alone the text is "diagnos /
  // list ".
  if (!w.empty()) p.m_DiagText = "diagnos / " + w;
  p.m_DiagOther = pg.m_OtherOptions;
  return std::nullopt;
}

// ------------------------------------------------ restrictions, hypotheses

void RestrictionsPage::start() {
  if (m_EditMode != 1) return;
  entries.clear();
  const std::string key = "restrict ";
  std::size_t p = 0;
  while (p < m_EditOptions.size()) {
    // The search starts one past p because the piece itself begins with the key; from p it would
    // find that same key and the loop would not advance. "restrict x1=0 restrict x2=1" gives the
    // entries "x1=0" and "x2=1".
    std::size_t next = m_EditOptions.find(key, p + 1);
    if (next == std::string::npos) next = m_EditOptions.size();
    std::string piece = m_EditOptions.substr(p, next - p);
    for (auto k = piece.find(key); k != std::string::npos; k = piece.find(key))
      piece.erase(k, key.size());
    piece = trim(piece);
    if (!piece.empty()) entries.push_back(piece);
    p = next;
  }
}

void HypothesisPage::start() {
  // With no text to take apart, the entries already on the page are kept.
  if (m_EditMode != 1 || m_EditOptions.empty()) return;
  entries.clear();
  const std::string& t = m_EditOptions;
  std::vector<std::string> pieces;
  // Cuts the text at each "test", dropping the word itself. A joint test such as "test test x1=0
  // test x2=0 end" gives the pieces " ", " x1=0 " and " x2=0 end"; the blank one stands for the
  // opening "test" line.
  for (std::size_t p = 0;;) {
    const std::size_t at = t.find("test", p);
    std::string piece = t.substr(p, at == std::string::npos ? std::string::npos : at - p);
    if (!piece.empty()) pieces.push_back(piece);
    if (at == std::string::npos) break;
    p = at + 4;
  }
  for (const std::string& piece : pieces) {
    // The word is put back so that the blank piece becomes the entry "test", while a longer one
    // loses its "test " again below. The closing "end" is split off as an entry of its own, so the
    // example yields test, x1=0, x2=0, end.
    std::string r = trim("test" + piece);
    std::string end;
    const auto e = r.find(" end");
    if (e != std::string::npos) {
      end = trim(r.substr(e));
      r = r.substr(0, e);
    }
    if (r.size() > 4) {
      const auto k = r.find("test ");
      if (k != std::string::npos) r.erase(k, 5);
    }
    if (!trim(r).empty()) entries.push_back(trim(r));
    if (!end.empty()) entries.push_back(end);
  }
}

// Writes one line for each restriction and counts the lines written, not the entries: "x1=0", an
// empty entry and "x2=1" give two lines and a count of 2.
void finish_restrictions(const RestrictionsPage& pg, CommandParts& p) {
  p.m_RestrictText.clear();
  p.m_RestrictCount = 0;
  for (const std::string& e : pg.entries) {
    if (trim(e).empty()) continue;  // an empty line is no restriction
    p.m_RestrictText += "restrict " + e + kCrLf;
    ++p.m_RestrictCount;
  }
}

void finish_hypothesis(const HypothesisPage& pg, CommandParts& p) {
  p.m_TestText.clear();
  for (const std::string& e : pg.entries) {
    if (trim(e).empty()) continue;
    const std::string l = lower_ascii(e);
    // The lines that open and close a joint test are written as they are, in any letter case;
    // every other entry gets the command word. The entries test, x1=0, end thus become the lines
    // "test", "test x1=0" and "end", which start() can take apart again.
    p.m_TestText += (l == "test" || l == "end" ? e : "test " + e) + kCrLf;
  }
}

// ------------------------------------------------------ confidence intervals

void ConfidPage::start(const OptionStore* store) {
  t_distribution = true;
  points = "200";
  if (store) {
    // Unlike the pages that use option_source, this one loads the saved defaults and then the
    // edited command on top of them. A value from the command replaces the saved one, but a saved
    // switch stays on.
    const std::string saved = rtrim_line(store->read(saved_options_section(kConfidPage)));
    if (!saved.empty()) load_options(1, saved);
  }
  // This runs even when the options are empty, because in mode 2 the selected variables come from
  // m_EditedCommand and not from the option text.
  if (m_EditMode == 1) load_options(2, rtrim_line(m_EditOptions));
}

void ConfidPage::load_options(int mode, const std::string& text) {
  OptionLoader o(text);
  if (mode == 2) {
    // The names stand between the first bar, searched from the third character on, and the slash
    // before the options. In "confid|x1|x2/graph" the bar is at 6 and the slash at 12, so the five
    // characters "x1|x2" are split. Without a slash the names run to the end of the command.
    const auto start = m_EditedCommand.find('|', 2);
    if (start != std::string::npos) {
      auto end = m_EditedCommand.find('/');
      if (end == std::string::npos) end = m_EditedCommand.size();
      if (end > start)
        for (const std::string& n : names_of(m_EditedCommand.substr(start + 1, end - start - 1)))
          selected.push_back(n);
    }
  }
  if (mode == 1 || mode == 2) {
    if (o.take_switch("normal")) t_distribution = false;
    if (auto v = o.take_value("df")) df = *v;
    if (auto v = o.take_value("df", 1)) ellipse_df = *v;
    if (auto v = o.take_value("tcrit")) tcrit = *v;
    if (o.take_switch("graph")) ellipse = true;
    if (o.take_switch("nofplot")) nofplot = true;
    if (o.take_switch("notplot")) notplot = true;
    if (o.take_switch("noaxis")) noaxis = true;
    if (o.take_switch("nomid")) nomid = true;
    if (auto v = o.take_value("points")) points = *v;
    if (auto v = o.take_value("fcrit")) fcrit = *v;
  }
  m_OtherOptions = o.other();
}

// Brings both lists in line with the variables now on offer while keeping the user's selection.
// With available a, b, selected c and source b, c, d, the result is available b, d and selected c.
// Names are added before the outdated ones go, and a name already in either list is not added
// again.
void ConfidPage::synchronise(const std::vector<std::string>& source) {
  auto has = [](const std::vector<std::string>& v, const std::string& n) {
    for (const std::string& x : v)
      if (x == n) return true;
    return false;
  };
  for (const std::string& n : source)
    if (!has(available, n) && !has(selected, n)) available.push_back(n);
  std::erase_if(available, [&](const std::string& n) { return !has(source, n); });
  std::erase_if(selected, [&](const std::string& n) { return !has(source, n); });
}

Check finish_confid(const ConfidPage& pg, CommandParts& p, const FinishContext& c) {
  p.m_ConfidText = "confid ";
  // Outside the wizard an empty selection just means that no intervals are wanted, so the page
  // passes without a command. In the wizard the same selection is refused below.
  if (pg.selected.empty() && !c.wizard) {
    p.m_ConfidText.clear();
    return std::nullopt;
  }
  if (pg.selected.empty())
    return refuse(
        "You have not specified which variables to construct confidence intervals for.  Please "
        "modify your selection before continuing");
  for (const std::string& n : pg.selected) p.m_ConfidText += n + " ";
  if (pg.ellipse && pg.selected.size() != 2)
    return refuse(
        "You have selected to graph the Confidence Ellipsoid but this option requires exactly two "
        "variables.  Please modify your selection before continuing");
  std::string w;
  // The limits of the t distribution are left out when the normal one is chosen: for x1 alone the
  // text is then "confid x1 / normal ".
  if (pg.t_distribution) {
    append_option(w, "df=", rtrim_line(pg.df));
    append_option(w, "tcrit=", rtrim_line(pg.tcrit));
  } else {
    w += "normal ";
  }
  if (pg.ellipse) {
    w += "graph ";
    if (pg.nofplot) w += "nofplot ";
    if (pg.notplot) w += "notplot ";
    if (pg.noaxis) w += "noaxis ";
    if (pg.nomid) w += "nomid ";
    append_option(w, "points=", rtrim_line(pg.points));
    // The ellipse uses the same word df= as the t distribution above; when both are written, the
    // ellipse's comes second, after "graph".
    append_option(w, "df=", rtrim_line(pg.ellipse_df));
    append_option(w, "fcrit=", rtrim_line(pg.fcrit));
  }
  if (!w.empty()) p.m_ConfidText += "/ " + w;
  p.m_ConfidOther = pg.m_OtherOptions;
  return std::nullopt;
}

// --------------------------------------------------------------- forecasting

void ForecastPage::start(const OptionStore* store) {
  // The default must be set before the options are loaded, so that a loaded limit can replace it.
  if (m_Title == "Forecasting" || m_Title == "Tobit Regression") limit = "0";
  const OptionSource s =
      option_source(store, saved_options_section(kForecastPage), m_EditMode, m_EditOptions);
  if (!s.text.empty()) load_options(s.mode, s.text);
  // Listing is switched on at each start, whatever the loaded options say.
  list = true;
  // The model and the coefficient vector belong to one particular estimation, so they are not
  // taken over from saved defaults; an edited command keeps its own.
  if (s.mode == 1) {
    m_Model.clear();
    m_CoefName.clear();
  }
}

void ForecastPage::load_options(int mode, const std::string& text) {
  OptionLoader o(text);
  if (mode == 1 || mode == 2) {
    const struct {
      const char* word;
      bool* box;
    } first[] = {
        {"dynamic", &dynamic}, {"percent", &percent}, {"meanpred", &meanpred}, {"list", &list}};
    for (const auto& s : first)
      if (o.take_switch(s.word)) *s.box = true;
    if (o.take_switch("nogf")) {
      nogf = true;
      o.remove_switch("gf");
    }
    if (auto v = o.take_value("beg")) beg = *v;
    if (auto v = o.take_value("end")) end = *v;
    if (o.take_switch("noconstant")) noconstant = true;
    if (auto v = o.take_value("nc")) nc = *v;
    if (auto v = o.take_value("csnum")) csnum = *v;
    if (auto v = o.take_value("poolse")) poolse = *v;
    if (auto v = o.take_value("rho")) rho = *v;
    if (auto v = o.take_value("estend")) estend = *v;
    if (auto v = o.take_value("order")) order = *v;
    if (o.take_switch("fixed")) fixed = true;
    if (auto v = o.take_value("srho")) srho = *v;
    if (o.take_switch("blup")) blup = true;
    if (o.take_switch("iblup")) iblup = true;
    if (o.take_switch("afcse")) afcse = true;
    if (auto v = o.take_value("limit")) limit = *v;
    if (o.take_switch("upper")) upper = true;
    if (auto v = o.take_value("coef")) m_CoefName = *v;
    // The command holds a short form, which is matched as the beginning of a lower-case model
    // name: "auto" gives "Autocorrelation" and "pool" gives "Pooled Time Series". The first match
    // in the table's order wins, and an unknown value is kept as it stands.
    if (auto v = o.take_value("model")) {
      static const char* const kinds[] = {"Autocorrelation",    "Box-Cox", "GLS",  "Logit", "OLS",
                                          "Pooled Time Series", "Probit",  "Tobit"};
      m_Model = *v;
      for (const char* k : kinds)
        if (lower_ascii(k).rfind(*v, 0) == 0) {
          m_Model = k;
          break;
        }
    }
  }
  // The names under which results are stored come only from an edited command. "pred" is tried as
  // a shorter spelling when "predict" is absent.
  if (mode == 2) {
    if (auto v = o.take_value("resid")) m_ResidName = *v;
    if (auto v = o.take_value("predict"))
      m_PredictName = *v;
    else if (auto w = o.take_value("pred"))
      m_PredictName = *w;
  }
  m_OtherOptions = o.other();
}

Check finish_forecast(const ForecastPage& pg, CommandParts& p, const FinishContext& c) {
  const Analysis& a = *c.analysis;
  // Outside the wizard a missing coefficient vector means that no forecast is wanted, so the page
  // passes with an empty text.
  if (!c.wizard && pg.m_CoefName.empty()) {
    p.m_ForecastText.clear();
    return std::nullopt;
  }
  bool yes = false;
  // A forecast without a coefficient vector relies on the command before it, so it cannot be
  // executed at once. When it is only to be inserted, the user must confirm; the answer is kept in
  // yes and lets the later check for a missing vector pass.
  if (pg.m_Title == "Forecasting" && pg.m_CoefName.empty() && c.end_page) {
    if (c.end_page->m_CheckExecute == 1)
      return refuse(
          "Executing immediately any forecast precedures without specifying a vector of "
          "coefficients is not possible.");
    if (a.m_EditMode != 1) {
      // An unset ask counts as No; calling an empty std::function would throw. The refusal then
      // carries no text, as the user has already seen the question.
      yes = c.ask && c.ask(
                         "Forecasting without specifying a vector of coefficients requires the "
                         "preceeding command be an estimation command.  Are you sure you wish "
                         "to continue?");
      if (!yes) return Refusal{"", 36};
    }
  }
  std::string& w = p.m_ForecastText;
  w.clear();
  append_option(w, "resid=", trim(pg.m_ResidName));
  append_option(w, "predict=", trim(pg.m_PredictName));
  const std::pair<bool, const char*> boxes[] = {{pg.dynamic, "dynamic "},
                                                {pg.percent, "percent "},
                                                {pg.meanpred, "meanpred "},
                                                {pg.list, "list "},
                                                {pg.nogf, "nogf "}};
  for (const auto& [on, word] : boxes)
    if (on) w += word;
  append_option(w, "beg=", rtrim_line(pg.beg));
  append_option(w, "end=", rtrim_line(pg.end));
  if (pg.noconstant) w += "noconstant ";
  // An estimation without a constant must be forecast without one too, so the word is carried over
  // from the options text even when this page's box is clear. The second test keeps it from being
  // written twice.
  if (p.m_OptionsText.find("noconstant") != std::string::npos &&
      w.find("noconstant") == std::string::npos)
    w += "noconstant ";
  const std::string& t = pg.m_Title;
  // Only the options of the current procedure are written; values left in fields of another
  // procedure are ignored.
  if (t == "Pooled Cross Section Time Series Analysis") {
    append_option(w, "nc=", rtrim_line(pg.nc));
    append_option(w, "csnum=", rtrim_line(pg.csnum));
    if (pg.fixed) w += "fixed ";
    append_option(w, "poolse=", rtrim_line(pg.poolse));
    append_option(w, "rho=", rtrim_line(pg.rho));
    append_option(w, "estend=", rtrim_line(pg.estend));
  } else if (t == "Autocorrelation Models") {
    append_option(w, "order=", rtrim_line(pg.order));
    append_option(w, "srho=", rtrim_line(pg.srho));
    if (pg.blup) w += "blup ";
    if (pg.iblup) w += "iblup ";
    // afcse is tied to the two predictors and is dropped when neither of them is chosen.
    if (pg.afcse && (pg.blup || pg.iblup)) w += "afcse ";
    append_option(w, "rho=", rtrim_line(pg.rho));
    append_option(w, "estend=", rtrim_line(pg.estend));
  } else if (t == "BOX-COX Regressions") {
    append_option(w, "rho=", rtrim_line(pg.rho));
  } else if (t == "Tobit Regression") {
    append_option(w, "limit=", rtrim_line(pg.limit));
    if (pg.upper) w += "upper ";
  }
  p.m_CoefName = pg.m_CoefName;
  append_option(w, "coef=", pg.m_CoefName);
  // A new command needs a coefficient vector unless the user confirmed going without; an edited
  // command may leave it out.
  if (a.m_EditMode != 1 && pg.m_CoefName.empty() && !yes)
    return refuse("Please specify the variable to use as coefficient vector for forecasting.");
  const std::string& m = pg.m_Model;
  // OLS is the fallback. A model named on the page decides first; only when it is empty does the
  // title of the analysis decide. So an empty model under "Logit Regression" gives "model=logit ",
  // and a name matching none of the cases gives "model=ols ".
  const char* model = "model=ols ";
  if (!m.empty()) {
    if (m == "Autocorrelation")
      model = "model=auto ";
    else if (m == "Box-Cox")
      model = "model=box ";
    else if (m == "Logit")
      model = "model=logit ";
    else if (m == "Pooled Time Series")
      model = "model=pool ";
    else if (m == "Probit")
      model = "model=probit ";
    else if (m == "Tobit")
      model = "model=tobit ";
    else if (m == "GLS")
      model = "model=gls ";
  } else {
    const std::string& at = a.m_Title;
    if (at == "Autocorrelation Models")
      model = "model=auto ";
    else if (at == "BOX-COX Regressions")
      model = "model=box ";
    else if (at == "Generalized Least Squares")
      model = "model=gls ";
    else if (at == "Logit Regression")
      model = "model=logit ";
    else if (at == "Pooled Cross Section Time Series Analysis")
      model = "model=pool ";
    else if (at == "Probit Regression")
      model = "model=probit ";
    else if (at == "Tobit Regression")
      model = "model=tobit ";
  }
  w += model;
  p.m_ForecastOther = pg.m_OtherOptions;
  return std::nullopt;
}

// ---------------------------------------------------------------- final page

void finish_end_page(const EndPage* pg, CommandParts& p) {
  // A plan without a final page still inserts its commands; the other choices then stay as the
  // parts hold them.
  p.m_InsertCommands = 1;
  if (!pg) return;
  p.m_InsertCommands = pg->m_CheckInsert == 1 ? 1 : 0;
  p.m_NewEditor = pg->m_CheckNewEditor == 1 ? 1 : 0;
  // A disabled "Execute immediately" runs nothing, whatever its mark.
  p.m_ExecuteCommands = pg->m_CheckExecute == 1 && pg->m_DisableExecute != 1 ? 1 : 0;
  // The comment is cut to its first 100 chars; substr accepts a shorter or empty text. An unmarked
  // comment clears the line, whatever was typed.
  p.m_CommentLine = pg->comment_checked ? pg->m_Comment.substr(0, 100) : std::string();
  // As with execution, a disabled box counts as unmarked.
  p.m_SaveDefaults = pg->m_CheckSaveDefaults == 1 && pg->m_DisableSaveDefaults != 1 ? 1 : 0;
}

}  // namespace vk::fe::wiz
