// The logic of the small modal dialogs that the analysis pages open: the
// model form, the weight list and the stepwise lists of the least-squares
// pages, the moving of names between two lists, the lag dialogs of the
// variables page, the equation dialog of the systems page and the coefficient
// rows of the nonlinear coefficients page. A dialog widget copies its
// caller's values in, binds its controls to them, and on OK calls the check
// here and copies the values back; Cancel copies nothing. No widgets.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "frontend/wizards/option_text.hpp"
#include "frontend/wizards/pages.hpp"
#include "frontend/wizards/variable_tree.hpp"

namespace vk::fe::wiz {

// ------------------------------------------------------------- model form
// The six forms of the model-form dialog, in radio order (index 0 to 5).
const std::vector<std::string>& model_forms();
// The radio index of a form text: rows 0 to 4 by their text, any other 5.
int model_form_index(const std::string& text);
// The text of an index the dialog returned: outside 0 to 4 "Log / Log".
const std::string& model_form_text(int index);
// The option word of a form ("" for "Linear / Linear", "loglog " for any
// text that is not one of the first five).
std::string model_form_word(const std::string& text);
// Restoring: the first of lininv, linlog, loglin, loginv, loglog present is
// taken out and its form returned; none: "Linear / Linear".
std::string take_model_form(OptionLoader& o);

// ------------------------------------------------------------- name lists
// Appends each name of names that list does not hold yet (letter case
// ignored), in order, with its own capitals.
void add_names_once(std::vector<std::string>& list, const std::vector<std::string>& names);
// The first entry that begins with prefix, letter case ignored; "" when none
// or when prefix is empty.
std::string first_starting_with(const std::vector<std::string>& list, const std::string& prefix);
// Moves the entries at the selected indexes (any order; taken ascending) to
// the end of to, deleting them from from. Invalid indexes are ignored.
void move_selected(std::vector<std::string>& from, std::vector<std::string>& to,
                   std::vector<int> selected);
// A bar list of the names: "|a|b|", "|" for none.
std::string to_bar_list(const std::vector<std::string>& names);

// ------------------------------------- variable tree (pages 204, 10042)
// A root of the tree of available variables: a dataset (text: its file name)
// or "System" (the variables in memory), with the variables shown under it.
struct TreeRoot {
  std::string text;
  bool system = false;
  std::vector<std::string> variables;
};
// A dataset of the workspace: its location and the bar list of its
// variables ("|" when it cannot be read).
struct DatasetNames {
  std::string location;
  std::string names;
};
// The tree: one root per dataset in order, then "System" (always present);
// a name is shown once in the whole tree, under the first root that has it
// (letter case ignored).
std::vector<TreeRoot> variable_tree(const std::vector<DatasetNames>& datasets,
                                    const std::string& active_variables);
// "Add >>" on a root: its variables not yet listed (letter case ignored) are
// appended; then entries that are blank are removed.
void add_root_variables(std::vector<std::string>& list, const TreeRoot& root);
// "Add >>" on a variable: appended unless listed already (letter case
// ignored); blank entries are then removed.
void add_variable(std::vector<std::string>& list, const std::string& name);

// --------------------------------------------- weighting (dialog 217)
// "Weighted Least Squares": the OLS page hands in its weighting fields, the
// probit page its own with no_untransformed and no_replicate set.
struct WeightDialog {
  bool weighting = false, untransformed = false, replicate = false, nonorm = false;
  std::string weight;
  std::vector<std::string> variables;  // the page's weight list
  bool no_untransformed = false, no_replicate = false;
  bool list_enabled() const { return weighting; }  // 1402 and 1404 follow 1401
  bool untransformed_enabled() const { return weighting && !no_untransformed; }
  bool replicate_enabled() const { return weighting && !no_replicate; }
  // The entry shown selected: the first that begins with the weight name.
  std::string selected() const { return first_starting_with(variables, weight); }
};

// ------------------------------------------------------ stepwise (dialog 220)
struct StepLists {
  std::vector<std::string> always_in, stepped_in;
};
// The two boxes as the dialog opens: the kept lists in order, a regressor in
// neither box added to "Always in:", and every entry that is no longer a
// regressor removed (exact comparison).
StepLists fill_step_lists(const std::string& regressors, const std::string& always_in,
                          const std::string& stepped_in);

// ---------------------------------------------------------- lags (221, 222)
// An independent entry "X(0.4,2,1)": name, first and last period, polynomial
// order and endpoint code (texts; empty when not given).
struct LagEntry {
  std::string name, first, last, order, endpoint;
};
LagEntry parse_lag_entry(const std::string& entry);
// The entry after OK: the bare name when both periods are "0", else the name
// with "(first.last[,order[,endpoint]])".
std::string lag_entry_text(const LagEntry& lag);

// Dialog 221 "Specify lags": opened on an entry of the independent list.
struct LagDialog {
  std::string m_Caption;       // "Specify lags for variable " and the entry
  std::string m_VariableName;  // the name without its lag part
  std::string m_FirstPeriod, m_LastPeriod, m_PolyOrder, m_EndpointChoice;

  // Empty periods show as "0" and "1".
  void start();
  // OK: "Invalid lag specification, last period must be greater than first
  // period" unless first < last or both are 0 (an empty period counts as 0).
  Check ok() const;
  // The advanced dialog (222) as it opens from this one, and its OK.
  struct Advanced {
    std::string m_Caption;     // "Advanced lag options for variable " and the name
    std::string m_PolyOrder;   // empty shows "0"
    int m_EndpointChoice = 0;  // 0 to 3; any other index: no entry selected
  };
  Advanced advanced() const;
  void take_advanced(const Advanced& a);  // OK: order text and index as decimal text
};
// The dialog for an entry, filled from its lag part.
LagDialog open_lag_dialog(const std::string& entry);
// The entry text after the dialog ended with OK.
std::string lag_dialog_result(const LagDialog& d);
// OK of the lag dialog opened on entry index of the independent list: the
// page keeps the four values and the entry is rewritten.
void accept_lag_dialog(VariablesPage& pg, std::size_t index, const LagDialog& d);
// The entries of the endpoint list of dialog 222 (index 0 to 3).
const std::vector<std::string>& endpoint_choices();

// --------------------------------------------- systems equation (10042)
// OK of "Add Equation": the equation "ols Y X1 X2" from the two lists, or the
// dialog's refusal.
Check equation_dialog_ok(const std::vector<std::string>& dependent,
                         const std::vector<std::string>& independent, std::string& equation);
// The equation list keeps its entries sorted, letter case ignored; a new
// entry goes after the entries that compare equal.
void add_equation_sorted(std::vector<std::string>& list, const std::string& equation);

// "Add Equation" ("Generate OLS Equation"): the variables of one equation
// picked from the tree of the workspace's data and memory.
struct EquationDialog {
  std::vector<std::string> dependent;    // 5251, one entry at most
  std::vector<std::string> independent;  // 5252, in the order added
  // After OK: the dependent variable, and the independents each preceded by
  // one blank.
  std::string m_Dependent, m_Independents;
  // "A&dd >>": a variable item becomes the dependent variable.
  void OnAddDependent(const TreeItem& item) { AddDependent(dependent, item); }
  // "&Add >>": a node adds its variables, a variable itself, each once.
  void OnAddIndependent(const TreeItem& item) { AddVariables(independent, item); }
  // "<< &Remove": the entry at the caret (the first when none has it).
  void OnRemove(int caret);
  // OK: the dialog's refusal, or the two results set.
  Check OnOK();
  // The equation the page lists: "ols " with the dependent and independents.
  std::string equation() const { return "ols " + m_Dependent + m_Independents; }
};

// ----------------------------------------- nonlinear coefficient rows (10015)
using CoefRow = std::pair<std::string, std::string>;  // name, starting value
// "Add": the trimmed name and value appended, or "Coefficient Name not
// specified." / "Coefficient Value not specified.".
Check add_coefficient_row(std::vector<CoefRow>& rows, const std::string& name,
                          const std::string& value);

}  // namespace vk::fe::wiz
