/*
 * Describes each wizard page and its dialogs as lists of Field values, which carry labels, choices
 * and functions that read and write the page models. page_fields picks the page by its id, and the
 * builders bind fields either to members directly, to entries of string-keyed maps, or through the
 * page's word table by way of words_at and row_fields. The functions hold references into the
 * models, so the models must outlive the fields and a change through a field is seen at once by
 * the others. Dialog contents are built by stored functions when those are called, not together
 * with the page.
 */
#include "frontend/wizards/page_fields.hpp"

#include <algorithm>
#include <map>

#include "frontend/base/file_types.hpp"
#include "frontend/wizards/option_words.hpp"
#include "frontend/wizards/sub_dialogs.hpp"

namespace vk::fe::wiz {

const char* const kAutoReadVariablesNote =
    "All variables contained within saved Workspace datasets set for Automatic READ are "
    "available to be used. Variables already in memory appear under 'System'.  Names must be "
    "unique to be used.";

namespace {

// A heading has text but no getter or setter, because it binds nothing in a model; the same holds
// for a note.
Field heading(std::string text) {
  Field f;
  f.kind = Field::Heading;
  f.label = std::move(text);
  return f;
}
Field note(std::string text) {
  Field f;
  f.kind = Field::Note;
  f.label = std::move(text);
  return f;
}
// Both functions refer to the model's own bool, so a change made elsewhere, such as by a page's
// click rule, shows at the next read without rebuilding the field.
Field check(std::string label, bool& b) {
  Field f;
  f.kind = Field::Check;
  f.label = std::move(label);
  f.get_bool = [&b] { return b; };
  f.set_bool = [&b](bool v) { b = v; };
  return f;
}
// Works on flags kept as numbers: 1 reads as checked and all other values as clear. Setting writes
// exactly 1 or 0, so another number does not survive a click.
Field check_int(std::string label, int& i) {
  Field f;
  f.kind = Field::Check;
  f.label = std::move(label);
  f.get_bool = [&i] { return i == 1; };
  f.set_bool = [&i](bool v) { i = v ? 1 : 0; };
  return f;
}
// The map is held by reference and the key by copy. Reading goes through find, so a key that was
// never set reads as clear and is not added; setting stores the key even when the value is false.
Field check_in(std::string label, std::map<std::string, bool>& m, std::string key) {
  Field f;
  f.kind = Field::Check;
  f.label = std::move(label);
  f.get_bool = [&m, key] {
    const auto it = m.find(key);
    return it != m.end() && it->second;
  };
  f.set_bool = [&m, key](bool v) { m[key] = v; };
  return f;
}
Field edit(std::string label, std::string& s) {
  Field f;
  f.kind = Field::Edit;
  f.label = std::move(label);
  f.get_text = [&s] { return s; };
  f.set_text = [&s](const std::string& v) { s = v; };
  return f;
}
// Storing an empty text removes the key, so a field the user clears leaves the map as if it had
// never been filled. Reading a missing key gives an empty text and adds nothing.
Field edit_in(std::string label, std::map<std::string, std::string>& m, std::string key) {
  Field f;
  f.kind = Field::Edit;
  f.label = std::move(label);
  f.get_text = [&m, key] {
    const auto it = m.find(key);
    return it == m.end() ? std::string() : it->second;
  };
  f.set_text = [&m, key](const std::string& v) {
    if (v.empty())
      m.erase(key);
    else
      m[key] = v;
  };
  return f;
}
// The bound number is the position of the choice, counted from 0. The order of the choices is
// therefore part of the model's meaning, and inserting one in the middle would shift the values
// behind it.
Field radio(std::string label, int& i, std::vector<std::string> choices) {
  Field f;
  f.kind = Field::Radio;
  f.label = std::move(label);
  f.choices = std::move(choices);
  f.get_int = [&i] { return i; };
  f.set_int = [&i](int v) { i = v; };
  return f;
}
// Unlike a radio group, a combo stores the chosen text itself. Choices given here are fixed;
// callers whose list can change pass none and set get_choices instead.
Field combo(std::string label, std::string& s, std::vector<std::string> choices) {
  Field f;
  f.kind = Field::Combo;
  f.label = std::move(label);
  f.choices = std::move(choices);
  f.get_text = [&s] { return s; };
  f.set_text = [&s](const std::string& v) { s = v; };
  return f;
}
// A list of texts of the model, shown as kind shows it.
Field text_list(Field::Kind kind, std::string label, std::vector<std::string>& v) {
  Field f;
  f.kind = kind;
  f.label = std::move(label);
  // Hands out a copy, so changes to the list reach the model only when set_list is called with the
  // whole new list.
  f.get_list = [&v] { return v; };
  f.set_list = [&v](const std::vector<std::string>& x) { v = x; };
  return f;
}
// A list of lines edited in place under its button bar.
Field edit_list(std::string bar_label, std::vector<std::string>& v) {
  return text_list(Field::EditList, std::move(bar_label), v);
}
// Picks from a fixed list of names (the variables in memory).
Field pick(std::string label, std::vector<std::string>& selected,
           const std::vector<std::string>& source) {
  // The source is read through a reference each time, so it must live as long as the field. There
  // is no set_source here: picking a name does not take it out of the source.
  Field f;
  f.kind = Field::Pick;
  f.label = std::move(label);
  f.get_list = [&selected] { return selected; };
  f.set_list = [&selected](const std::vector<std::string>& x) { selected = x; };
  f.get_source = [&source] { return source; };
  return f;
}
// Moves names between two lists of the model.
Field move_pick(std::string label, std::vector<std::string>& available,
                std::vector<std::string>& selected) {
  // Adds the missing setter to a pick, so that both lists can be stored after a move. Without it a
  // moved name would stay in the available list too.
  Field f = pick(std::move(label), selected, available);
  f.set_source = [&available](const std::vector<std::string>& x) { available = x; };
  return f;
}
Field dialog(std::string button, std::string caption, std::function<std::vector<Field>()> make) {
  Field f;
  f.kind = Field::Dialog;
  f.label = std::move(button);
  f.caption = std::move(caption);
  // make is stored, not run. The dialog's fields are created from the model's state at the moment
  // it is called, which lets their number and kind depend on earlier choices.
  f.dialog = std::move(make);
  return f;
}
// Takes the field by value and replaces its enabling condition, so wrapping a field twice leaves
// the outer condition alone in force.
Field when(Field f, std::function<bool()> enabled) {
  f.enabled = std::move(enabled);
  return f;
}

// The model-form dialog over a page's form text.
Field model_form_fields(std::string& form) {
  Field shown = edit("Model form:", form);
  // The text stays disabled because the form must be one of the known ones; it is changed through
  // the "Change..." dialog below.
  shown.enabled = [] { return false; };
  return shown;
}
Field model_form_dialog(std::string& form) {
  // Translates between the radio's position and the form's text with model_form_index and
  // model_form_text. The first choice gets a longer caption here, which does no harm because its
  // position, not its caption, is what gets stored.
  return dialog("Change...", "Model is of form...", [&form] {
    Field r;
    r.kind = Field::Radio;
    r.label = "Model form";
    r.choices = model_forms();
    r.choices.front() = "Linear / Linear (default)";
    r.get_int = [&form] { return model_form_index(form); };
    r.set_int = [&form](int i) { form = model_form_text(i); };
    return std::vector<Field>{r};
  });
}

Field sample_radio(SampleChoice& s) {
  Field f = radio("Sample Size", s.m_SampleChoice, {"Use Existing", "Specify"});
  // Replaces the plain getter so that a choice other than 1 shows as "Use Existing". The two edits
  // of the sample group test for 1 in the same way, so the group and its edits agree even for an
  // unset choice.
  f.get_int = [&s] { return s.m_SampleChoice == 1 ? 1 : 0; };
  return f;
}
std::vector<Field> sample_fields(SampleChoice& s) {
  // The lambda is copied into both edits and reads the choice afresh, so the beginning and end
  // open and close together as the radio changes.
  auto specify = [&s] { return s.m_SampleChoice == 1; };
  return {sample_radio(s), when(edit("&Beginning:", s.m_SampleBegin), specify),
          when(edit("&End:", s.m_SampleEnd), specify)};
}

// Serves pages that keep the weighting flags as numbers. All four arguments are captured by
// reference, so they must be members of a page and not locals of the caller.
Field weight_dialog(int& weighted, std::string& weight, int& nonorm,
                    std::vector<std::string>& variables) {
  return dialog("Weighted...", "Weighted Least Squares", [&weighted, &weight, &nonorm, &variables] {
    auto on = [&weighted] { return weighted == 1; };
    Field list = combo("Variable to use as weight:", weight, {});
    // The variable list is fetched when asked for, since it may be filled after this dialog's
    // description was made.
    list.get_choices = [&variables] { return variables; };
    return std::vector<Field>{check_int("Perform Weighted Least Squares", weighted), when(list, on),
                              when(check_int("Do not normalise weights", nonorm), on)};
  });
}

// Moves the fields out of its own copy of the list, so a caller can pass a braced list or a
// temporary.
void add(std::vector<Field>& to, std::vector<Field> more) {
  for (auto& f : more) to.push_back(std::move(f));
}

// The control of a table row: its check box or edit, enabled while the row
// counts; a model form shows read-only with its "Change..." button.
std::vector<Field> row_fields(const Word& w) {
  // A model form is the one kind of row that gives two fields, the text and its button; the others
  // give one. That is why callers may use front() on a row they know to be a plain switch or
  // value. The row must have a flag or a text, which words_at has checked.
  if (w.form) return {model_form_fields(*w.text), model_form_dialog(*w.text)};
  Field f = w.flag ? check(w.label, *w.flag) : edit(w.label, *w.text);
  if (w.when) f.enabled = w.when;
  return {f};
}

// The controls of a table's rows at one place, in their order.
std::vector<Field> place_fields(const WordTable& t, Word::Place place) {
  // The table may be a temporary of the caller. The pointers from words_at are used within this
  // call, and the fields keep references to the model's members and copies of the labels and
  // conditions, not to the rows.
  std::vector<Field> out;
  for (const Word* w : words_at(t, place)) add(out, row_fields(*w));
  return out;
}

// The saved-names dialog of a page: its names in the dialogs' order; notes:
// the dialogs that explain themselves.
template <class Page>
Field names_dialog(Page& page, std::string caption, bool notes, std::string heading_text = "") {
  // Captures the page and asks for its words again when the dialog is made, because a table built
  // together with the page would be gone by then.
  return dialog("Variables...", std::move(caption), [&page, notes, heading_text] {
    std::vector<Field> f;
    if (!heading_text.empty()) f.push_back(heading(heading_text));
    if (notes)
      f.push_back(
          note("Available variables are listed below.  Enter a name to store the "
               "variable as."));
    add(f, place_fields(page.words(), Word::Names));
    if (notes) f.push_back(note("N.B. Variables left blank are not stored."));
    return f;
  });
}

// The matrix controls are no rows of the table, so they are put in by hand at a point found within
// the table's fields.
PageFields gls_fields(GlsPage& g) {
  PageFields p{"Generalized Least Squares Options", {}};
  const WordTable t = g.words();
  // The general switches and the model form; then the matrix group.
  std::vector<Field> page = place_fields(t, Word::Page);
  // Splits the fields behind the first dialog button. With the fields A, form, "Change...", B the
  // page becomes A, form, "Change...", the matrix controls, then B. The table must keep a
  // model-form row on the page, because the code steps one past the found button.
  const auto matrix_group = std::find_if(page.begin(), page.end(), [](const Field& f) {
    return f.kind == Field::Dialog;  // the model form's "Change..." closes the general group
  });
  p.fields.assign(page.begin(), matrix_group + 1);
  Field m = combo("Select Matrix file for use in estimation:", g.matrix, {});
  // Reads the matrix names from the page when asked, so the combo follows a list that is filled
  // later. The adjustment check below it is open for choice 2, the P matrix, since the kinds count
  // from 0.
  m.get_choices = [&g] { return g.matrices; };
  add(p.fields,
      {m, radio("Matrix is:", g.matrix_kind, {"Omega matrix", "Omega Inverse matrix", "P matrix"}),
       when(check("Adjust predicted values using P", g.blup),
            [&g] { return g.matrix_kind == 2; })});
  // The fields behind the split follow the matrix group in their table order; none is lost or
  // repeated, as the first copy ended at the same point.
  p.fields.insert(p.fields.end(), matrix_group + 1, page.end());
  p.fields.push_back(names_dialog(g, "Save the following variables...", true));
  return p;
}

// The page rows come straight from the table except for one switch, whose setter is replaced. It
// is recognised by the address of its member, so a change of its word or label does not break the
// match.
PageFields auto_fields(AutoPage& a) {
  PageFields p{"Autocorrelation Models", {}};
  const WordTable t = a.words();
  for (const Word* w : words_at(t, Word::Page)) {
    std::vector<Field> f = row_fields(*w);
    // Checking ML estimation checks dn too: the model's own click rule.
    if (w->flag == &a.ml)
      f.front().set_bool = [&a](bool v) {
        // click_ml runs when the value really changes. Storing the same state again, as a plain
        // refresh of the controls might do, must not repeat the side effects of a click.
        if (v != a.ml) a.click_ml(v);
      };
    add(p.fields, std::move(f));
  }
  // Both dialogs come after the switches whatever the table says, because rows for the settings
  // and the names are not among the page rows walked above.
  add(p.fields, {dialog("Settings...", "Settings",
                        [&a] {
                          std::vector<Field> f{heading("Autocorrelation Models - Settings")};
                          add(f, place_fields(a.words(), Word::Settings));
                          f.push_back(note("N.B. Items left blank are ignored"));
                          return f;
                        }),
                 names_dialog(a, "Save the following variables...", true)});
  return p;
}

PageFields bayes_fields(BayesPage& b) {
  return {"Bayesian Inequality Constrained Estimation", place_fields(b.words(), Word::Page)};
}

// The title comes from the page itself, since the same page serves more than one model and its
// title depends on which is chosen.
PageFields probit_fields(ProbitPage& pr) {
  PageFields p{pr.title(), {}};
  auto tobit = [&pr] { return pr.tobit_enabled(); };
  const WordTable t = pr.words();
  // The general group, then the weighting and names buttons, then the group
  // of tobit's own options.
  for (const Word* w : words_at(t, Word::Page)) {
    // The row of the upper-limit switch marks where the table's general group ends. The buttons,
    // the tobit heading and the limit are put in front of it, so they would disappear from the
    // page if that row were removed or moved to another place.
    if (w->flag == &pr.upper) {
      add(p.fields, {note("Click to specify weighting options:"),
                     weight_dialog(pr.m_Weighted, pr.m_WeightVar, pr.m_NoNorm, pr.weight_list),
                     names_dialog(pr, "Save the following variables as...", true),
                     when(heading("Additional options for Tobit Regression"), tobit),
                     when(edit("Limiting value of dependent variable:", pr.limit), tobit)});
    }
    // The limit was already added by hand above, under the tobit heading. Without this test it
    // would appear a second time at its own place in the table.
    if (w->text == &pr.limit) continue;
    add(p.fields, row_fields(*w));
  }
  return p;
}

// This page is described field by field with no table, so a new option has to be added here as
// well as where its word is written. The combos store the full captions, so changing a caption
// changes the stored value.
PageFields coint_fields(CointPage& c) {
  return {"Cointegration and Unit Root Tests",
          {combo("Specify the type of test to calculate:", c.test_type,
                 {"Augmented Dickey Fuller Unit Root Test", "Phillips Perron Unit Root Test",
                  "Augmented Dickey Fuller Cointegration Test", "Phillips Cointegration Tests"}),
           edit("Number of ADF lag terms or truncation lag parameter for Phillips tests:", c.nlag),
           edit("Order of differencing:", c.ndiff),
           combo("Significance level:", c.sig_level, {"1%", "5%", "10%"}),
           edit("Name of matrix to save residuals to:", c.resid),
           edit("Name of variable to save test statistics as:", c.teststat),
           check("Take logs of the data", c.log), check("Estimate t-stat variance using N", c.dn),
           check("Display additional output (MAX)", c.max)}};
}

// The optimisation methods of the settings dialogs: the first count of the
// default, BFGS, the variant and simulated annealing.
std::vector<std::string> optimisation_methods(std::size_t count) {
  std::vector<std::string> m = {"Davidson Fletcher Powell (Default)",
                                "Broyden-Fletcher-Goldfarb-Shanno",
                                "Davidson Fletcher Powell variant", "Simulated Annealing"};
  // Cuts the list from the end, which leaves the positions of the remaining methods unchanged: 3
  // drops simulated annealing and 4 keeps everything. A count above 4 would add empty captions.
  m.resize(count);
  return m;
}

// Both lists belong to the page's model, and a move between them is stored back into it.
Field exog_pick(ExogLists& e, std::string label = "Exogenous variables") {
  return move_pick(std::move(label), e.available, e.selected);
}

// The form of heteroskedasticity comes first and is bound as text outside the table, followed by
// the table's page rows. The method in the settings dialog is offered without annealing, so its
// positions run from 0 to 2.
PageFields het_fields(HetPage& h) {
  PageFields p{"Heteroskedastic Models",
               {combo("Form of Heteroskedasticity:", h.model, het_models())}};
  add(p.fields, place_fields(h.words(), Word::Page));
  add(p.fields, {exog_pick(h.exog, "Exogenous Variables (Optional)"),
                 dialog("Settings...", "Settings",
                        [&h] {
                          std::vector<Field> f{
                              heading("Heteroskedastic Models - Settings"),
                              radio("Method", h.m_Method, optimisation_methods(3))};
                          // The temporary table lives until place_fields returns, which is long
                          // enough, as the fields made from it refer to the page h and not to the
                          // table.
                          add(f, place_fields(h.words(), Word::Settings));
                          f.push_back(note("N.B. Items left blank are ignored"));
                          return f;
                        }),
                 names_dialog(h, "Save Variables from Estimation", false)});
  return p;
}

// The title is an argument because the page's caption is chosen by the caller, while the fields
// depend on the model alone.
PageFields two_sls_fields(TwoSlsPage& t, const std::string& title) {
  PageFields p{title, {exog_pick(t.exog)}};
  add(p.fields, place_fields(t.words(), Word::Page));
  p.fields.push_back(names_dialog(t, "Save Variables from Estimation", false));
  return p;
}

PageFields system_fields(SystemPage& s) {
  PageFields p{"Systems of Equations", {}};
  // The equations ("ols Y X1 X2") come from the "Add Equation" dialog; the
  // list keeps its sorted order.
  Field eq = text_list(Field::Equations, "Equations (required):", s.equations);
  eq.add_label = "Add...";
  eq.remove_label = "Remove";
  // New entries go through add_equation_sorted into the model's own list, so adding is the step
  // that keeps the order. Appending through set_list would store the entries as they are given.
  eq.add_entry = [&s](const std::string& e) { add_equation_sorted(s.equations, e); };
  add(p.fields, {eq, exog_pick(s.exog, "Exogenous Variables (3SLS only)")});
  add(p.fields, place_fields(s.words(), Word::Page));
  // The iteration values have no heading or note of their own, so the dialog is just the table's
  // settings rows. The names dialog does get a heading, passed as its last argument.
  add(p.fields, {dialog("Iterations...", "Iteration Options",
                        [&s] { return place_fields(s.words(), Word::Settings); }),
                 names_dialog(s, "Save the following variables as...", true,
                              "Save Variables from Estimation")});
  return p;
}

// The table supplies the switches and values, and the two number-coded choices, estimation and
// weighting, are placed next to the rows they belong with. Both anchors are found by member
// address, so these rows must stay in the table for the choices to be shown.
PageFields nl_fields(NlPage& n) {
  PageFields p{"Nonlinear Regression Options", {}};
  auto ar = [&n] { return n.autoregressive; };
  const WordTable t = n.words();
  for (const Word* w : words_at(t, Word::Page)) {
    add(p.fields, row_fields(*w));
    // Puts the order edit and the estimation choice directly after the autoregressive switch. The
    // order is open while that switch is on, and the five estimation captions stand in the order
    // of the values 0 to 4.
    if (w->flag == &n.autoregressive) {
      add(p.fields,
          {when(edit("Order of autocorrelation:", n.order), ar),
           radio("Estimation", n.estimation,
                 {"Default handling", "Equation(s) are to be minimised",
                  "Equation(s) are to be maximised", "Equation(s) are log-densities",
                  "Equations are to be solved as a set of nonlinear simultaneous equations"})});
    }
  }
  Field settings = dialog("Settings...", "Nonlinear Regression Settings", [&n] {
    // Method 3 is simulated annealing, the fourth caption of optimisation_methods(4), so the count
    // passed below and this number belong together.
    auto sa = [&n] { return n.m_Method == 3; };
    // Weighting 8 is the ninth caption, "Specified:". The captions follow the numbering of
    // m_GmmKind from 0, no GMM, so a new one must not be put in the middle.
    auto specified = [&n] { return n.m_GmmKind == 8; };
    std::vector<Field> f{heading("Optimization Technique"),
                         radio("Method", n.m_Method, optimisation_methods(4)),
                         heading("General Options")};
    // The table is made anew, since the outer one is gone when the dialog is built. It needs a
    // name of its own: words_at returns pointers into it, and a temporary would be destroyed
    // before the loop body uses them.
    const WordTable t = n.words();
    bool annealing = false;
    for (const Word* w : words_at(t, Word::Settings)) {
      Field e = row_fields(*w).front();
      // The annealing values belong to the simulated annealing method.
      if (std::string(w->word).rfind("sa", 0) == 0) {
        // The prefix of the word decides, so a later settings row whose word starts with "sa"
        // would be tied to annealing as well. The assignment replaces a condition the row may have
        // brought along.
        e.enabled = sa;
        // The flag lets the heading appear once, before the first annealing row. The annealing
        // rows need to follow each other in the table, or other rows would stand under this
        // heading.
        if (!annealing) f.push_back(heading("Metaheuristic Options"));
        annealing = true;
      }
      // The lag row opens the GMM group: the heading goes in before it, and the weighting choice
      // and matrix name follow after it. Both tests are needed because the row itself is added
      // between them.
      if (w->text == &n.m_AutCov) f.push_back(heading("GMM Models"));
      f.push_back(std::move(e));
      if (w->text == &n.m_AutCov)
        add(f, {radio("Weighting matrix to use:", n.m_GmmKind,
                      {"Do not perform GMM", "White's heteroskedastic consistent covariance matrix",
                       "Identity matrix", "Tukey", "Parzen", "Truncated", "Bartlett lag window",
                       "Andrew's quadratic spectral estimator", "Specified:"}),
                when(edit("Weighting matrix:", n.m_GmmMatrix), specified)});
    }
    return f;
  });
  // Checks the weighting and matrix name together, since each alone can be valid: a specified
  // matrix needs a name, while for the other kinds the name field is not open. The values are read
  // when the check runs, after the user's changes.
  settings.dialog_ok = [&n] { return nl_settings_ok(n.m_GmmKind, n.m_GmmMatrix); };
  p.fields.push_back(settings);
  p.fields.push_back(names_dialog(n, "Save Variables from Estimation", false));
  return p;
}

PageFields nl_coef_fields(NlCoefPage& c) {
  // The rows of names and starting values, added from "Name:" and "Value:".
  Field rows;
  rows.kind = Field::Rows;
  rows.label = "Coefficient starting values";
  rows.get_rows = [&c] { return c.rows; };
  // Replaces the whole list of rows, so edits, removals and a new order all come back through this
  // one function.
  rows.set_rows = [&c](const std::vector<CoefRow>& r) { c.rows = r; };
  // Adding goes through add_coefficient_row rather than a plain append, so what happens to a new
  // name and value is decided there.
  rows.add_row = add_coefficient_row;
  // The list is open for choice 2 and the vector edit for choice 1, so at most one of the two
  // sources of starting values can be edited at a time. Text entered in the other one is kept.
  rows.enabled = [&c] { return c.m_StartChoice == 2; };
  // The captions stand in the order of m_StartChoice, 0 to 3. The value -1 means that none is
  // chosen yet and matches no caption.
  Field choice = radio(
      "Starting Values", c.m_StartChoice,
      {"Default handling (all equal to 1)", "Coefficient starting values are specified in vector:",
       "Specify coefficient starting values:", "Detect starting points automatically "});
  return {"Coefficients",
          {edit("Number of coefficients to estimate (required):", c.m_NCoef), choice,
           when(edit("Vector:", c.m_StartVector), [&c] { return c.m_StartChoice == 1; }), rows}};
}

// One page model serves three stages, and the stage decides which fields are shown. Switches and
// texts live in two maps keyed by option word, so the stages share an entry when they use the same
// key, such as "ndiff" or "noconstant".
PageFields arima_fields(ArimaPage& a) {
  // References to the page's maps, not copies. The dialog functions below capture v by reference
  // and so reach the map itself, which remains after this function has returned.
  auto& c = a.checks;
  auto& v = a.fields;
  if (a.stage == 0)
    return {
        "ARIMA Identification",
        {check_in("Take logs of the data", c, "log"),
         check_in("Compute inverse autocorrelations", c, "iac"),
         check_in("Compute for all orders of differencing", c, "all"),
         check_in("Use extended width output", c, "wide"),
         edit_in("Order of differencing to transform data:", v, "ndiff"),
         edit_in("Number of periods in the season:", v, "nspan"),
         edit_in("Order of seasonal differencing:", v, "nsdiff"),
         heading("Number of lags to consider in calculations:"),
         edit_in("Autocorrelation lags:", v, "nlag"),
         edit_in("Partial autocorrelation lags:", v, "nlagp"), heading("With GNUPlot Program"),
         check_in("Graph sample autocorrelation function", c, "graphac"),
         check_in("Graph data series", c, "graphdata"),
         check_in("Graph sample partial autocorrelation function", c, "graphpac"),
         heading("With Text Characters in VOSKET Output"),
         check_in("Plot sample autocorrelation function", c, "plotac"),
         check_in("Plot data series", c, "plotdata"),
         check_in("Plot sample partial autocorrelation function", c, "plotpac"),
         dialog("Variables...", "Save the following variables...", [&v] {
           // The names are stored in the same map as the page's own texts, so a key must not be
           // used for both a setting and a saved name within the page.
           return std::vector<Field>{
               heading("Save Variables from Identification"),
               note(
                   "Available variables are listed below.  Enter a name to store the variable as."),
               edit_in("Store autocorrelation function as:", v, "acf"),
               edit_in("Store partial autocorrelation function as:", v, "pacf"),
               edit_in("Store Ljung-Box-Pierce statistics as:", v, "teststat"),
               note("N.B. Variables left blank are not stored.")};
         })}};
  // In this stage "start" is a key in both maps: the check box says that starting values follow,
  // and the edit holds the vector's name. They are independent entries, and ticking the one does
  // not fill the other.
  if (a.stage == 1)
    return {"ARIMA Estimation",
            {check_in("Do not include constant (intercept)", c, "noconstant"),
             check_in("Take logs of the data", c, "log"),
             heading("Settings: (items left blank are ignored)"),
             edit_in("Order of differencing to transform data:", v, "ndiff"),
             edit_in("Order of seasonal differencing:", v, "nsdiff"),
             edit_in("Order of the AR process:", v, "nar"),
             edit_in("Order of the MA process:", v, "nma"),
             edit_in("Order of the seasonal AR process:", v, "nsar"),
             edit_in("Order of seasonal MA process:", v, "nsma"),
             edit_in("Number of periods in the season:", v, "nspan"),
             edit_in("Maximum number of iterations:", v, "iter"),
             edit_in("Stepsize for numeric derivatives:", v, "stepsize"),
             check_in("Display ANOVA output", c, "anova"),
             check_in("Graph residuals (GNUPlot)", c, "graphres"),
             check_in("Estimate error variance using N", c, "dn"),
             check_in("Print correlation matrix of coefficients", c, "pcor"),
             check_in("Print covariance matrix of coefficients", c, "pcov"),
             check_in("Print parameters etc for every iteration", c, "piter"),
             check_in("Plot residuals (in output)", c, "plotres"),
             check_in("Use extended width output", c, "wide"),
             heading("Advanced:"),
             check_in("Use zero starting values as zero restrictions", c, "restrict"),
             check_in("Parameter starting values follow", c, "start"),
             edit_in("Vector of starting values:", v, "start"),
             dialog("Variables...", "Save the following variables...", [&v] {
               // The key "coef" names a variable to store the coefficients in at this stage,
               // whereas the forecasting stage shows the same entry as the variable to read them
               // from. A name entered here can therefore turn up there when both stages use one
               // page model.
               return std::vector<Field>{
                   edit_in("Store coefficients as:", v, "coef"),
                   edit_in("Store t-values as:", v, "tratio"),
                   edit_in("Store standard errors as:", v, "stderr"),
                   edit_in("Store predicteds as:", v, "predict"),
                   edit_in("Store residuals as:", v, "resid"),
                   edit_in("Store covariance matrix as:", v, "cov"),
                   edit_in("Store autocorrelation function as:", v, "acf"),
                   edit_in("Store Ljung-Box-Pierce statistics as:", v, "teststat")};
             })}};
  Field previous;
  previous.kind = Field::Check;
  previous.label = "Use variance from previous estimation";
  previous.get_bool = [&a] { return a.use_previous_variance; };
  previous.set_bool = [&a](bool on) {
    // Storing the state that already holds does nothing. On a change the flag is set first, so
    // click_use_previous_variance finds the new state; switching the box off just clears the flag
    // and leaves the other fields as they are.
    if (on != a.use_previous_variance) {
      a.use_previous_variance = on;
      if (on) a.click_use_previous_variance();
    }
  };
  // Reached for every stage other than 0 and 1. The previous-variance box stands beside the sigma
  // edit because both concern the standard errors of the forecasts.
  return {
      "ARIMA Forecasting",
      {check_in("Do not include constant (intercept)", c, "noconstant"),
       check_in("Take logs of the data", c, "log"),
       heading("Settings: (items left blank are ignored)"),
       edit_in("Order of differencing to transform data:", v, "ndiff"),
       edit_in("Order of seasonal differencing:", v, "nsdiff"),
       edit_in("Order of the AR process:", v, "nar"), edit_in("Order of the MA process:", v, "nma"),
       edit_in("Order of the seasonal AR process:", v, "nsar"),
       edit_in("Order of seasonal MA process:", v, "nsma"),
       edit_in("Number of periods in the season:", v, "nspan"),
       edit_in("Sigma for forecast standard errors:", v, "sigma"), previous,
       edit_in("Forecast origin:", v, "fbeg"), edit_in("Forecast End:", v, "fend"),
       edit_in("Variable containing model coefficients:", v, "coef"),
       check_in("Estimate error variance using N", c, "dn"),
       check_in("Graph forecasts (GNUPlot)", c, "graphforc"),
       check_in("Plot forecasts (in output)", c, "plotforc"),
       dialog("Variables...", "Save the following variables...", [&v] {
         // Residuals and predicted values use the keys "resid" and "predict" that the estimation
         // stage uses too, so these names are shared between the stages as the settings are.
         return std::vector<Field>{
             heading("Save Variables from Forecasting"),
             note("Available variables are listed below.  Enter a name to store the variable as."),
             edit_in("Store predicted values as:", v, "predict"),
             edit_in("Store forecast residuals as:", v, "resid"),
             edit_in("Store forecast standard errors as:", v, "fcse"),
             note("N.B. Variables left blank are not stored.")};
       })}};
}

PageFields distrib_fields(DistribPage& d) {
  // The fields are made from the selection at the time the dialog is opened. Its fixed caption is
  // left empty, because the right one is not known until a distribution has been selected.
  Field settings = dialog("Settings...", "", [&d] { return distribution_settings_fields(d); });
  // Asks for the caption anew from the selection, so it changes along with the fields and both
  // describe the same distribution.
  settings.get_caption = [&d] { return distribution_settings_caption(d.selection); };
  // Without a selection there is no set of parameters to show, so the button stays closed until an
  // entry is chosen.
  settings.enabled = [&d] { return !d.selection.empty(); };
  return {
      "Probability Distributions",
      {combo("Select type of distribution:", d.selection, distribution_entries()), settings,
       when(check("Compute log likelihood function", d.llf), [&d] { return d.llf_enabled(); }),
       check("Hide densities and critical values for each observation", d.nolist),
       edit("Store cumulative distribution function as:", d.cdf),
       when(edit("Store critical values as:\n (with Inverse Survival function only)", d.critical),
            [&d] { return d.m_Inverse == 1; })}};
}

// Switches and saved names are kept in two separate maps, so "cov" can name a matrix to save while
// "pcov" is the switch that prints it.
PageFields stat_fields(StatPage& s) {
  auto& c = s.checks;
  Field weight = combo(
      "Specify a variable to be used as a weight if weighted descriptive statistics are desired:",
      s.weight, {});
  // Fetched on request, so the choices match the page's weight list even if that is filled after
  // the fields were made.
  weight.get_choices = [&s] { return s.weight_list; };
  return {"Descriptive Statistics Options",
          {check_in("Calculate statistics for all variables", c, "all"),
           check_in("Wide format (120 column)", c, "wide"),
           check_in("Print median, mode and quartiles", c, "pmedian"),
           check_in("Print ANOVA output", c, "anova"), check_in("Use N as divisor", c, "dn"),
           check_in("Print correlation matrix", c, "pcor"),
           check_in("Print covariance matrix", c, "pcov"),
           check_in("Print cross product matrix", c, "pcp"),
           check_in("Print cross product matrix (deviations)", c, "pcpdev"),
           check_in("Print frequency of occurrence table", c, "pfreq"),
           check_in("Treat matrices as single variables", c, "matrix"),
           check_in("Calculate Bartlett Homogeneity test", c, "bartlett"),
           check_in("Print Spearman's rank correlation coefficients", c, "prankcor"), weight,
           check_in("Weights indicate sample replication factor", c, "replicate"),
           dialog("Variables...", "Save Variables...", [&s] {
             // Refers to the page's own map, reached through s, which is the captured page. The
             // edits can keep using it after the dialog function has returned.
             auto& n = s.names;
             return std::vector<Field>{
                 heading("Save Variables"),
                 note("Available variables are listed below.  Enter a name to store the matrix or "
                      "vector as."),
                 edit_in("Store correlation matrix as:", n, "cor"),
                 edit_in("Store covariance matrix as:", n, "cov"),
                 edit_in("Store cross product matrix as:", n, "cp"),
                 edit_in("Store cross product deviations as:", n, "cpdev"),
                 edit_in("Store maximums as:", n, "maxim"),
                 edit_in("Store minimums as:", n, "minim"),
                 edit_in("Store means as:", n, "mean"),
                 edit_in("Store medians as:", n, "medians"),
                 edit_in("Store modes as:", n, "modes"),
                 edit_in("Store Spearman's rank correlation matrix as:", n, "rankcor"),
                 edit_in("Store std. devs. as:", n, "stdev"),
                 edit_in("Store sums as:", n, "sums"),
                 edit_in("Store variances as:", n, "var")};
           })}};
}

// The conditions read the model each time, so ticking a test opens its details at once. Closing
// them again keeps their texts, because a condition does not touch values.
PageFields diagnostics_fields(DiagnosticsPage& d) {
  auto chow = [&d] { return d.chowtest; };
  auto recur = [&d] { return d.recur; };
  // Asks the page instead of testing one flag, and the same answer governs both the check box of
  // the test and its number of residuals.
  auto harvey = [&d] { return d.harvey_enabled(); };
  auto boot = [&d] { return d.bootstrap; };
  return {"Diagnostics",
          {check("Print observed, predicted and residuals", d.list),
           check("Print residual autocorrelation function", d.acf),
           check("Heteroskedasticity tests", d.het),
           check("Hansen tests", d.hansen),
           check("Jackknife regressions", d.jackknife),
           check("Pinkse's C-test", d.ctest),
           check("Compute RESET tests", d.reset),
           check("Perform Chow test", d.chowtest),
           when(edit("First group count:", d.chowone), chow),
           when(edit("Number omitted central:", d.gqobs), chow),
           check("Perform recursive estimation", d.recur),
           when(edit("Significance level:", d.siglevel), recur),
           when(check("Perform backwards", d.backward), recur),
           when(check("Graph recursive residuals", d.graph), recur),
           when(check("Suppress printing of coefficients", d.norecest), recur),
           when(check("Suppress printing of residuals", d.norecresid), recur),
           when(edit("Write output to file:", d.output_file), recur),
           when(check("Harvey's Recursive Test", d.harvey), harvey),
           when(edit("No. of Residuals (M):", d.mhet), harvey),
           check("Perform bootstrapping", d.bootstrap),
           when(edit("Number of samples", d.bootsamp), boot),
           when(check("Print coefficients", d.bootlist), boot),
           when(edit("Write coefficients to file:", d.coef_file), boot)}};
}

PageFields confid_fields(ConfidPage& c) {
  Field dist;
  dist.kind = Field::Radio;
  dist.label = "Distribution";
  dist.choices = {"Use t distribution", "Use Normal distribution"};
  // The model keeps a yes or no, with t as the first choice: true shows as 0 and false as 1. The
  // setter below mirrors this, and a position other than 0 selects the normal distribution.
  dist.get_int = [&c] { return c.t_distribution ? 0 : 1; };
  dist.set_int = [&c](int i) { c.t_distribution = i == 0; };
  auto t = [&c] { return c.t_distribution; };
  auto ell = [&c] { return c.ellipse; };
  // An empty title falls back to the general caption. The degrees of freedom and the critical
  // value are open for the t distribution, and all details of the ellipsoid hang on its own check
  // box.
  return {c.m_Title.empty() ? std::string("Confidence Intervals") : c.m_Title,
          {note("Select variables to construct intervals for"),
           move_pick("Selected", c.available, c.selected), dist, heading("Override defaults with:"),
           when(edit("Degrees of freedom:", c.df), t), when(edit("Critical Value:", c.tcrit), t),
           heading("Confidence Ellipsoid (2 variables only)"), check("Graph Ellipsoid", c.ellipse),
           when(check("Omit joint confidence region", c.nofplot), ell),
           when(check("Omit individual confidence intervals", c.notplot), ell),
           when(check("Hide axes", c.noaxis), ell), when(check("Hide center marker", c.nomid), ell),
           when(edit("Number of points to use:", c.points), ell),
           when(edit("Specific degrees of freedom:", c.ellipse_df), ell),
           when(edit("Specific F dist. critical value:", c.fcrit), ell)}};
}

// Which models an option suits is worked out from the page's title, by exact comparison. A changed
// caption elsewhere would quietly close the fields that belong to it.
PageFields forecast_fields(ForecastPage& f) {
  const std::string& t = f.m_Title;
  // The title "Forecasting" stands for no particular model and opens the fields of every group.
  // With "Tobit Regression" just the limit and its switch are open, while RHO, the autocorrelation
  // and the pooled fields stay closed.
  const bool any = t == "Forecasting";
  const bool pooled = any || t == "Pooled Cross Section Time Series Analysis";
  const bool autoc = any || t == "Autocorrelation Models";
  // RHO serves three kinds of model, so "BOX-COX Regressions" opens this one field and no further
  // group.
  const bool rho = pooled || autoc || t == "BOX-COX Regressions";
  const bool tobit = any || t == "Tobit Regression";
  // Turns a result fixed at this point into an enabling function. The title is not looked at
  // again, so the fields must be built anew when it changes.
  auto is = [](bool b) { return [b] { return b; }; };
  return {"Forecasting",
          {note("To create forecasts save the model coefficients to a variable on the Options "
                "page then click Variables and specify the coefficient variable."),
           dialog("Variables...", "Forecast Variables",
                  [&f] {
                    // The model type is stored as its caption. It is chosen here by the user and
                    // has no effect on the conditions above, which follow the title.
                    return std::vector<Field>{
                        edit("Variable containing coefficients:", f.m_CoefName),
                        combo("Type of Model:", f.m_Model,
                              {"Autocorrelation", "Box-Cox", "GLS", "Logit", "OLS",
                               "Pooled Time Series", "Probit", "Tobit"}),
                        edit("Store residuals as:", f.m_ResidName),
                        edit("Store predicteds as:", f.m_PredictName)};
                  }),
           check("Perform dynamic forecasts", f.dynamic),
           check("Compute percentage changes", f.percent),
           check("Plot and list predicted / residual output", f.list),
           check("Suppress Goodness of Fit tests", f.nogf),
           check("Use Mean Prediction", f.meanpred),
           edit("Beginning:", f.beg),
           edit("End:", f.end),
           check("Model has no constant", f.noconstant),
           when(edit("RHO:", f.rho), is(rho)),
           when(edit("Last observation:", f.estend), is(pooled || autoc)),
           when(check("Produce BLUP values", f.blup), is(autoc)),
           when(check("Produce IBLUP values", f.iblup), is(autoc)),
           when(check("Produce AFCSE results", f.afcse),
                [&f, autoc] { return autoc && (f.blup || f.iblup); }),
           when(edit("Order:", f.order), is(autoc)),
           when(edit("SRHO:", f.srho), is(autoc)),
           heading("Pooled Cross Section Time Series Models"),
           when(edit("Cross section to use", f.csnum), is(pooled)),
           when(edit("No. of Cross Sections", f.nc), is(pooled)),
           when(edit("Pooled Std. Error", f.poolse), is(pooled)),
           when(check("Forecast fixed effects models", f.fixed), is(pooled)),
           when(edit("Limiting value of dependent variable:", f.limit), is(tobit)),
           when(check("Limit is an upper limit", f.upper), is(tobit))}};
}

PageFields write_print_fields(WritePrintPage& w) {
  PageFields p{"Select Variables", {}};
  // The tree list is passed as the source and also handed to tree_memory, so both views read the
  // one list of the page.
  Field chosen = pick("Selected variables:", w.selected, w.tree);
  chosen.variable_tree = true;  // "System" alone: the variables in memory
  chosen.tree_memory = [&w] { return w.tree; };
  p.fields.push_back(chosen);
  add(p.fields, sample_fields(w.sample));
  Field task =
      radio("Task", w.m_TaskChoice,
            {"Write to file (automatically added to current Workspace)", "Print to output window"});
  Field file = edit("File name:", w.m_FileName);
  // Limits the length of the typed name. The edit itself is open while file_enabled says so, which
  // lets the page tie it to the chosen task.
  file.max_length = 255;
  file.browse_title = "Enter a name for the file...";
  file.browse_kind = kFileKindDataOrMatrix;
  add(p.fields, {task, when(file, [&w] { return w.file_enabled(); })});
  return p;
}

}  // namespace

// The fields refer to pg and to variables, so both have to stay in place while the fields are
// used. An id with no case gives an empty title and no fields, which a caller can use to recognise
// a page that is not described here.
PageFields page_fields(int id, Pages& pg, const std::vector<std::string>& variables) {
  switch (id) {
    case kSelectVariablesPage:
    case kSelectVariablePage: {
      // Two ids share this code but not their model: each has its own selection page, so a choice
      // made on one does not appear on the other.
      const bool one = id == kSelectVariablePage;
      SelectionPage& s = one ? pg.select_variable : pg.select_variables;
      PageFields p{
          one ? "Select Variable" : "Select Variables",
          {note(kAutoReadVariablesNote),
           pick(one ? "Selected variable:" : "Selected variables:", s.selected, variables)}};
      // In the nonlinear procedure the list holds the instruments.
      if (!one && s.m_Title == "Nonlinear Regression")
        p.title = "Instrumental Variables (N2SLS or N3SLS)";
      // back() still is the variable pick here, since the sample fields are added afterwards.
      // Adding them first would set the tree and single flags on the end-of-sample edit instead.
      p.fields.back().variable_tree = true;
      p.fields.back().single = one;
      add(p.fields, sample_fields(s.sample));
      return p;
    }
    // The restrictions are plain lines of text that the list edits in place; their form is not
    // examined here.
    case kRestrictionsPage:
      return {"Specify Restrictions",
              {note("To specify restrictions, click the New button and enter the Restriction. "
                    "\r\n  e.g. consume + income = 0\r\n\r\nTo edit restrictions, simply "
                    "double click on the restriction"),
               edit_list("Restrictions:", pg.restrictions.entries)}};
    // A joint hypothesis is not a separate kind of entry: the words TEST and END are lines of the
    // same list, so the order of the entries carries meaning and has to be kept.
    case kHypothesisPage:
      return {"Hypothesis Tests",
              {note("To specify one or more hypotheses click the new button and enter the "
                    "equation you wish to test.\r\nTo edit hypotheses, double click on the "
                    "hypothesis you wish to change."),
               note("Joint Hypotheses.\r\nAdd the command TEST above, and the word END below "
                    "any hypotheses you wish to test as jointly e.g.   TEST\r\n              "
                    "     name1+name2=5\r\n                   name3=0\r\n                 "
                    "  END"),
               note("N.B. For Nonlinear models, hypothesis tests should use coefficient names "
                    "not variable names."),
               edit_list("Hypotheses:", pg.hypothesis.entries)}};
    case kConfidPage:
      return confid_fields(pg.confid);
    case kDiagnosticsPage:
      return diagnostics_fields(pg.diagnostics);
    case kForecastPage:
      return forecast_fields(pg.forecast);
    case kGlsPage:
      return gls_fields(pg.gls);
    case kAutoPage:
      return auto_fields(pg.autoc);
    case kBayesPage:
      return bayes_fields(pg.bayes);
    case kProbitPage:
      return probit_fields(pg.probit);
    case kCointPage:
      return coint_fields(pg.coint);
    case kHetPage:
      return het_fields(pg.het);
    case kTwoSlsPage:
      // The title is fixed to "Options" here because the builder leaves it to its caller.
      return two_sls_fields(pg.two_sls, "Options");
    case kSystemPage:
      return system_fields(pg.system);
    case kNlPage:
      return nl_fields(pg.nl);
    case kNlEqPage:
      return {"Model Equations",
              {note("To enter equations, click the New Equation button and enter the equation.  "
                    "Ensure that all variables exist.\r\n   e.g. consume = a + b * income\r\n\r\n"
                    "To edit equations, double click on the equation"),
               edit_list("Equations", pg.nl_equations.equations)}};
    case kNlCoefPage:
      return nl_coef_fields(pg.nl_coef);
    // All three ids lead to the same page model, and the fields follow its stage, not the id. The
    // stage must therefore have been set to match before this call.
    case kArimaIdentPage:
    case kArimaEstPage:
    case kArimaForecastPage:
      return arima_fields(pg.arima);
    case kDistribPage:
      return distrib_fields(pg.distrib);
    case kStatPage:
      return stat_fields(pg.stat);
    case kWritePrintPage:
      return write_print_fields(pg.write_print);
    default:
      return {};
  }
}

// Gives just the dialog buttons and a note for the OLS page, not a full page, so there is no
// title. The first button changes the model form, and the nested dialogs all work on the same page
// o.
std::vector<Field> ols_dialog_fields(OlsPage& o) {
  Field weighted = dialog("Weighted...", "Weighted Least Squares", [&o] {
    // Each of these dialogs has a main check box that opens its other fields. The condition is
    // created inside the dialog function and refers to the page, so it stays valid after that
    // function ends.
    auto on = [&o] { return o.weighting; };
    Field list = combo("Variable to use as weight:", o.weight, {});
    list.get_choices = [&o] { return o.weight_list; };
    return std::vector<Field>{
        check("Perform Weighted Least Squares", o.weighting), when(list, on),
        when(check("Compute untransformed results", o.untransformed), on),
        when(check("Do not normalise weights", o.nonorm), on),
        when(check("Weights indicate a sample replication factor", o.replicate), on)};
  });
  Field influence = dialog("Influence...", "Influence Analysis", [&o] {
    auto on = [&o] { return o.influence; };
    return std::vector<Field>{check("Perform Influence Analysis", o.influence),
                              when(edit("Save Hat Matrix diagonals as:", o.hatdiag), on),
                              when(check("Compute DFBetas", o.dfbetas), on)};
  });
  Field advanced = dialog("Advanced...", "Advanced Options", [&o] {
    Field method;
    method.kind = Field::Combo;
    method.label = "Method to use for estimation:";
    method.choices = {"Gram Schmidt (default)", "Householder Transformations",
                      "Choleski solution of Normal Equation"};
    // A copy of the captions for the two functions below, each of which takes it by value, so they
    // do not depend on the local field or on each other.
    const std::vector<std::string> methods = method.choices;
    method.get_text = [&o, methods] {
      // The page stores a number while the combo works with text. Method 1 shows as "Householder
      // Transformations"; a number outside 0 to 2 shows as empty instead of reading past the list.
      return o.method >= 0 && o.method < 3 ? methods[static_cast<std::size_t>(o.method)]
                                           : std::string();
    };
    method.set_text = [&o, methods](const std::string& t) {
      // Searches for the text's position. A text that matches no caption leaves the method as it
      // was, so an empty or half-typed entry cannot set a wrong number.
      for (std::size_t i = 0; i < methods.size(); ++i)
        if (methods[i] == t) o.method = static_cast<int>(i);
    };
    // A dialog within a dialog: its function runs when the stepwise dialog is made, so the lists
    // inside start from the regressors as they stand then.
    Field stepwise = dialog("Stepwise...", "Stepwise Regression", [&o] {
      auto on = [&o] { return o.stepwise; };
      Field criteria;
      criteria.kind = Field::Radio;
      criteria.label = "Step Criteria";
      criteria.choices = {"Use probability criteria for step variable to enter equation",
                          "Use F statistic criteria for step variable to enter equation"};
      // The yes or no of the page maps to positions: false is probability, 0, and true is the F
      // statistic, 1.
      criteria.get_int = [&o] { return o.f_criteria ? 1 : 0; };
      criteria.set_int = [&o](int i) { o.f_criteria = i == 1; };
      // The two boxes show the kept lists brought up to date with the
      // regressors; moving a name writes both lists back.
      Field lists;
      lists.kind = Field::Pick;
      lists.label = "Stepped in:";
      lists.source_label = "Always in:";
      lists.add_label = ">";
      lists.remove_label = "<";
      // Both getters work out the lists from the regressors and the two kept texts and write
      // nothing back, so merely looking at the dialog leaves the kept texts as they are.
      lists.get_source = [&o] {
        return fill_step_lists(o.regressors, o.always_in, o.stepped_in).always_in;
      };
      lists.get_list = [&o] {
        return fill_step_lists(o.regressors, o.always_in, o.stepped_in).stepped_in;
      };
      // The page keeps each list as one bar-separated text. The lists are stored by separate
      // setters, so after a move both must be called, or a name could stand in both lists or in
      // neither.
      lists.set_source = [&o](const std::vector<std::string>& v) { o.always_in = to_bar_list(v); };
      lists.set_list = [&o](const std::vector<std::string>& v) { o.stepped_in = to_bar_list(v); };
      // Calling keep takes copies of the two texts, and the function it returns puts exactly these
      // back. Going through the getters and setters instead would store the updated lists and not
      // the original texts.
      lists.keep = [&o] {
        return [&o, a = o.always_in, st = o.stepped_in] {
          o.always_in = a;
          o.stepped_in = st;
        };
      };
      // The enter and exit values need two switches at once, stepwise regression and the use of
      // criteria, so they close when either is off.
      return std::vector<Field>{
          check("Perform Stepwise Regression", o.stepwise),
          when(lists, on),
          when(criteria, on),
          when(check("Use entrance and exit criteria for step variables.", o.step_criteria), on),
          when(edit("Enter:", o.enter), [&o] { return o.stepwise && o.step_criteria; }),
          when(edit("Exit:", o.exit), [&o] { return o.stepwise && o.step_criteria; })};
    });
    // The ridge and Newey West values open with their own switch, while the other switches stand
    // alone. The stepwise button comes last and is not tied to the chosen method.
    return std::vector<Field>{
        method,
        check("Estimate using the Polynomial Inverse Lag Techique", o.pil),
        check("Print LUSH residuals", o.plush),
        check("Perform Ridge Regression", o.ridge),
        when(edit("k= ", o.ridge_k), [&o] { return o.ridge; }),
        check("Compute Newey West estimator", o.newey_west),
        when(edit("Lag length:", o.autcov_lags), [&o] { return o.newey_west; }),
        check("Do not multiply by sigma^2", o.nomulsigsq),
        stepwise};
  });
  Field names = names_dialog(o, "Save the following variables...", true);
  return {model_form_dialog(o.model_form),
          weighted,
          influence,
          advanced,
          note("Click for advanced options including Ridge and Stepwise Regression, LUSH, Newey "
               "West"),
          names};
}

std::vector<Field> lag_dialog_fields(LagDialog& d, LagDialog::Advanced& a) {
  // Works on a separate set of values a, and not on the dialog d, so what is typed here does not
  // reach the lag dialog before it is confirmed.
  Field advanced = dialog("Advanced...", a.m_Caption, [&a] {
    return std::vector<Field>{
        note("For Almon Polynomial Lag models and Polynomial Inverse Lag Models it is necessary "
             "to specify the order of the polynomial:"),
        edit("Order:", a.m_PolyOrder),
        note("Specifying the order of the polynomial along with some endpoint restrictions fits "
             "the Almon Polynomial Lag Model.  You may set any endpoint restrictions below."),
        radio("Restricted Lag Structures", a.m_EndpointChoice, endpoint_choices())};
  });
  // Its OK hands the order and the endpoint choice to the lag dialog.
  advanced.dialog_ok = [&d, &a]() -> Check {
    // The one point where the advanced values pass to the lag dialog. Nothing is checked here, so
    // the result is always empty.
    d.take_advanced(a);
    return std::nullopt;
  };
  return {note("Specify first and last periods to use for lags"),
          edit("First period:", d.m_FirstPeriod), edit("Last period:", d.m_LastPeriod),
          note("e.g. First period = 0 and Last period = 3 means to use the current period (0) and "
               "lags t-1, t-2, t-3"),
          advanced};
}

namespace {

// One settings dialog and the distributions that share it. Members are filled by position in the
// table below, so their order here must match the braces there.
struct SettingsRow {
  std::vector<const char*> entries;
  const char* caption;
  // The word is the key under which the value is kept in the page's parameter map. Distributions
  // that use the same word share the entry: a "p" typed for Binomial appears again for Pascal
  // unless the map is cleared in between.
  std::vector<std::pair<const char*, const char*>> fields;  // label, word
  // Whether the dialog gets the check box for the inverse survival function; whether that box is
  // open is asked of the page separately.
  bool inverse;
};

const std::vector<SettingsRow>& settings_rows() {
  // Built once at the first call and kept, so the pointers that settings_row gives out stay valid.
  // Beta has no row because its fields depend on a choice, which a plain list of labels and words
  // cannot express.
  static const std::vector<SettingsRow> rows = {
      {{"Bernoulli"}, "Bernoulli Distribution", {{"Probability parameter:", "p"}}, false},
      {{"Binomial"},
       "Binomial Distribution",
       {{"Sample size (n):", "n"}, {"Probability (p):", "p"}},
       false},
      {{"Burr - II", "Burr - III", "Burr - XII"},
       "Burr Distributions",
       {{"C:", "c"}, {"K:", "k"}},
       false},
      {{"Chi-Squared", "Student's t"},
       "Settings",
       {{"Degrees of Freedom:", "df"}, {"Precision parameter:\n (Students t only)", "h"}},
       true},
      {{"Davies Method for Chi-Squared"},
       "Davies Method",
       {{"Number of variables(N):", "n"},
        {"Lambda:", "lambda"},
        {"Vector of degrees of freedom:", "dfvec"},
        {"Vector of non-centrality parameters:", "noncen"},
        {"Sigma:", "s"},
        {"Maximum no. of iterations:", "limit"},
        {"Level of accuracy required:", "accuracy"}},
       false},
      {{"Edgeworth Approximation"},
       "Edgeworth Approximation",
       {{"Mean:", "mean"},
        {"Variance:", "var"},
        {"Skewness:", "skewness"},
        {"Kurtosis:", "kurtosis"}},
       false},
      {{"Erlang", "Gamma", "Weibull"},
       "Distribution",
       {{"Scale parameter (p):", "p"}, {"Location parameter (q):", "q"}},
       true},
      {{"Exponential"}, "Exponential Distribution", {{"Mean:", "mean"}}, true},
      {{"Extreme", "Cauchy", "Logistic"}, "Distribution", {}, true},
      {{"F"},
       "F Distribution",
       {{"Degrees of Freedom 1 (DF1):", "df1"},
        {"Degrees of Freedom 2 (DF2):", "df2"},
        {"Non centrality parameter (Optional):", "c"}},
       true},
      {{"Geometric"}, "Geometric Distribution", {{"Probability parameter (p):", "p"}}, true},
      {{"Hypergeometric"},
       "Hypergeometric Distribution",
       {{"Sample size(n):", "n"},
        {"Number of elements in the population (N):", "bign"},
        {"Number of successes in the population (X):", "bigx"}},
       false},
      {{"Imhof Method"},
       "Imhof Method",
       {{"Vector of eigenvalues:", "eigenval"}, {"Number of eigenvalues (optional):", "neigen"}},
       false},
      {{"Inverted Gamma"},
       "Inverted Gamma - Type 2",
       {{"Estimate of Sigma:", "s"}, {"Degrees of Freedom:", "v"}},
       true},
      {{"Negative Binomial", "Pascal"},
       "Distribution",
       {{"Probability of success (p):", "p"}, {"Number of successes (x):", "x"}},
       false},
      {{"Normal (Default)"},
       "Normal Distribution",
       {{"Mean:", "mean"}, {"Variance:", "var"}},
       true},
      {{"Pareto", "Power"}, "Distribution", {{"C:", "c"}}, true},
      {{"Poisson"}, "Poisson Distribution", {{"Poisson Mean:", "mean"}}, false},
  };
  return rows;
}

// Compares the whole entry with its exact spelling, so the names in the table must equal those
// offered in the distribution combo. The first match counts, and null means that the entry has no
// row, as for Beta or an empty selection.
const SettingsRow* settings_row(const std::string& entry) {
  for (const SettingsRow& r : settings_rows())
    for (const char* e : r.entries)
      if (entry == e) return &r;
  return nullptr;
}

}  // namespace

// Beta is handled before the search, in line with the fields below. An entry without a row gets
// the neutral caption rather than an empty one.
std::string distribution_settings_caption(const std::string& entry) {
  if (entry == "Beta") return "Beta Distribution";
  const SettingsRow* r = settings_row(entry);
  return r ? r->caption : "Settings";
}

std::vector<Field> distribution_settings_fields(DistribPage& d) {
  std::vector<Field> f;
  // A copy, so that the condition made for the precision parameter keeps the distribution this
  // dialog was built for, even if the selection changes later.
  const std::string entry = d.selection;
  if (entry == "Beta") {
    // The two Beta forms use different keys, "p" and "q" against "mean" and "var". All four edits
    // are shown and one pair is open, so switching the form back brings the earlier texts into use
    // again.
    auto pq = [&d] { return d.m_BetaForm == 0; };
    auto mv = [&d] { return d.m_BetaForm != 0; };
    Field form = radio("Settings", d.m_BetaForm, {"Probability parameters", "Mean and Variance"});
    f = {form, when(edit_in("P:", d.params, "p"), pq), when(edit_in("Q:", d.params, "q"), pq),
         when(edit_in("Mean:", d.params, "mean"), mv),
         when(edit_in("Variance:", d.params, "var"), mv)};
  } else if (const SettingsRow* r = settings_row(entry)) {
    // An entry with a row but no fields, such as Cauchy, passes through without adding an edit and
    // still gets its inverse check box below.
    for (const auto& [label, word] : r->fields) {
      Field e = edit_in(label, d.params, word);
      // The precision parameter belongs to Student's t only; its text is kept.
      if (std::string(word) == "h") e.enabled = [entry] { return entry == "Student's t"; };
      f.push_back(std::move(e));
    }
  }
  // Beta is named on its own because it has no row to ask. For other entries the row is looked up
  // first, so an unknown one adds no box.
  if (entry == "Beta" || (settings_row(entry) && settings_row(entry)->inverse)) {
    Field inv = check_int("Compute Inverse Survival Function", d.m_Inverse);
    // Weibull offers no inverse survival function: the box stays clear.
    inv.enabled = [&d] { return d.inverse_offered(); };
    // Weibull shares its row with Erlang and Gamma, which brings the box along. Here it reads as
    // clear whatever m_Inverse holds, for instance a 1 left from Gamma, and storing either state
    // writes 0.
    if (entry == "Weibull") {
      inv.get_bool = [] { return false; };
      inv.set_bool = [&d](bool) { d.m_Inverse = 0; };
    }
    f.push_back(std::move(inv));
  }
  return f;
}

}  // namespace vk::fe::wiz
