/*
 * Holds the rules behind the small dialogs as plain functions on strings and lists, so they work
 * without widgets. Lists travel either as vectors or as bar-separated text. A lag entry is split
 * by parse_lag_entry() into a LagDialog, edited and checked there, and rebuilt by lag_entry_text()
 * when accept_lag_dialog() stores it. Lists of variables being picked ignore letter case, whereas
 * the stepwise lists compare exactly.
 */
#include "frontend/wizards/sub_dialogs.hpp"

#include <algorithm>
#include <cstdlib>

#include "frontend/base/line_wrap.hpp"
#include "frontend/wizards/command_edit.hpp"
#include "frontend/wizards/option_text.hpp"

namespace vk::fe::wiz {

namespace {

bool has_exact(const std::vector<std::string>& v, const std::string& n) {
  return std::find(v.begin(), v.end(), n) != v.end();
}

// The integer value of a period text (an empty or unreadable text counts 0).
long period_value(const std::string& t) {
  // strtol reads the leading number and ignores what follows, so "4x" counts as 4.
  return std::strtol(rtrim_blanks(t).c_str(), nullptr, 10);
}

}  // namespace

// The position in this list is the radio index, and the word tables below depend on the same
// order. A new or moved form has to be changed in all of them.
const std::vector<std::string>& model_forms() {
  static const std::vector<std::string> forms = {"Linear / Linear", "Linear / Inverse",
                                                 "Linear / Log",    "Log / Linear",
                                                 "Log / Inverse",   "Log / Log"};
  return forms;
}

int model_form_index(const std::string& text) {
  // The last form is not compared, since its index 5 is also the answer for unknown text.
  for (int i = 0; i < 5; ++i)
    if (model_forms()[i] == text) return i;
  return 5;
}

const std::string& model_form_text(int index) {
  return model_forms()[index >= 0 && index <= 4 ? index : 5];
}

std::string model_form_word(const std::string& text) {
  // Parallel to model_forms(). The trailing blank lets the caller append the word directly to
  // option text.
  static const char* const words[] = {"", "lininv ", "linlog ", "loglin ", "loginv ", "loglog "};
  return words[model_form_index(text)];
}

std::string take_model_form(OptionLoader& o) {
  static const char* const words[] = {"lininv", "linlog", "loglin", "loginv", "loglog"};
  for (int i = 0; i < 5; ++i)
    if (o.take_switch(words[i])) return model_forms()[i + 1];
  return model_forms()[0];
}

// Each name is compared with the list as it grows, so repeats within names are dropped as well:
// adding "a" and "A" to an empty list leaves only "a". Blank names are skipped.
void add_names_once(std::vector<std::string>& list, const std::vector<std::string>& names) {
  for (const std::string& n : names) {
    if (trim(n).empty()) continue;
    const std::string l = lower_ascii(n);
    bool seen = false;
    for (const std::string& e : list) seen = seen || lower_ascii(e) == l;
    if (!seen) list.push_back(n);
  }
}

std::string first_starting_with(const std::vector<std::string>& list, const std::string& prefix) {
  if (prefix.empty()) return {};
  const std::string p = lower_ascii(prefix);
  // List order decides, and an exact match has no priority: "inc" picks "Income" if that stands
  // before "Inc".
  for (const std::string& e : list)
    if (lower_ascii(e).rfind(p, 0) == 0) return e;
  return {};
}

void move_selected(std::vector<std::string>& from, std::vector<std::string>& to,
                   std::vector<int> selected) {
  // binary_search below needs ascending indexes. Entries keep their order from the source list,
  // whatever the order of selection: moving {2, 0} out of a, b, c appends a, then c, and leaves b.
  std::sort(selected.begin(), selected.end());
  selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
  std::vector<std::string> kept;
  for (int i = 0; i < static_cast<int>(from.size()); ++i) {
    if (std::binary_search(selected.begin(), selected.end(), i))
      to.push_back(from[i]);
    else
      kept.push_back(from[i]);
  }
  from = std::move(kept);
}

std::string to_bar_list(const std::vector<std::string>& names) {
  std::string s = "|";
  for (const std::string& n : names) s += n + "|";
  return s;
}

std::vector<TreeRoot> variable_tree(const std::vector<DatasetNames>& datasets,
                                    const std::string& active_variables) {
  std::vector<TreeRoot> tree;
  std::vector<std::string> shown;
  // shown collects the names of all roots so far. Only the names this call adds, those from
  // position before onward, go to the root. If the first dataset has X and Y and the second y and
  // Z, the second root shows just Z; a root with nothing new stays in the tree, empty.
  auto take = [&shown](TreeRoot& root, const std::string& list) {
    const std::size_t before = shown.size();
    add_names_once(shown, bar_list_names(list));
    root.variables.assign(shown.begin() + static_cast<std::ptrdiff_t>(before), shown.end());
  };
  for (const DatasetNames& d : datasets) {
    TreeRoot root;
    // Both separators are accepted, so "data/gas.dat" shows as "gas.dat"; a location without one
    // is shown whole.
    const auto slash = d.location.find_last_of("/\\");
    root.text = slash == std::string::npos ? d.location : d.location.substr(slash + 1);
    take(root, d.names);
    tree.push_back(std::move(root));
  }
  TreeRoot system{"System", true, {}};
  // Taken after the datasets, so a variable that is both in a dataset and in memory appears under
  // the dataset.
  take(system, active_variables);
  tree.push_back(std::move(system));
  return tree;
}

namespace {
void drop_blank_entries(std::vector<std::string>& list) {
  std::erase_if(list, [](const std::string& e) { return rtrim_blanks(e).empty(); });
}
bool in_list(const std::vector<std::string>& list, const std::string& name) {
  const std::string l = lower_ascii(name);
  for (const std::string& e : list)
    if (lower_ascii(e) == l) return true;
  return false;
}
}  // namespace

// The blank removal covers the whole list, including entries that were there before the call, and
// runs even when nothing is added.
void add_root_variables(std::vector<std::string>& list, const TreeRoot& root) {
  for (const std::string& n : root.variables)
    if (!in_list(list, n)) list.push_back(n);
  drop_blank_entries(list);
}

void add_variable(std::vector<std::string>& list, const std::string& name) {
  // The text of the tree's memory root is not a variable name. The comparison is exact, and this
  // return also skips the blank removal.
  if (name == "System") return;
  if (!in_list(list, name)) list.push_back(name);
  drop_blank_entries(list);
}

// With regressors A, B, C, kept lists "A, D" and "B", the result is A, C always in and B stepped
// in: C is new, D is gone. Because the comparison is exact, a stepped-in name whose capitals
// changed is dropped and its new spelling goes to always_in.
StepLists fill_step_lists(const std::string& regressors, const std::string& always_in,
                          const std::string& stepped_in) {
  StepLists s{bar_list_names(always_in), bar_list_names(stepped_in)};
  const std::vector<std::string> reg = bar_list_names(regressors);
  for (const std::string& r : reg)
    if (!has_exact(s.always_in, r) && !has_exact(s.stepped_in, r)) s.always_in.push_back(r);
  std::erase_if(s.always_in, [&](const std::string& n) { return !has_exact(reg, n); });
  std::erase_if(s.stepped_in, [&](const std::string& n) { return !has_exact(reg, n); });
  return s;
}

// Splits from left to right and returns as soon as a part is missing, leaving the later fields
// empty. "X(0.4,2,1)" gives name X, first 0, rest "4,2,1", and from that last 4, order 2 and
// endpoint 1.
LagEntry parse_lag_entry(const std::string& entry) {
  LagEntry l;
  // The search starts at the second character, so the name is never empty when a parenthesis is
  // found.
  const auto open = entry.find('(', 1);
  if (entry.empty() || open == std::string::npos) {
    l.name = entry;
    return l;
  }
  l.name = entry.substr(0, open);
  // The closing parenthesis is looked for from one character before "(".
  auto close = entry.find(')', open - 1);
  // Without a closing parenthesis the entry is read to its end: "X(0.4" still gives periods 0 and
  // 4.
  if (close == std::string::npos) close = entry.size();
  const auto dot = entry.find('.', open);
  // A point beyond the closing parenthesis does not belong to the lag part. "X(2)" gives first
  // period 2 and no last period.
  if (dot == std::string::npos || dot > close) {
    l.first = rtrim_blanks(entry.substr(open + 1, close - open - 1));
    return l;
  }
  l.first = rtrim_blanks(entry.substr(open + 1, dot - open - 1));
  const std::string rest = rtrim_blanks(entry.substr(dot + 1, close - dot - 1));
  const auto comma = rest.find(',');
  if (comma == std::string::npos) {
    l.last = rest;
    return l;
  }
  l.last = rtrim_blanks(rest.substr(0, comma));
  const std::string after = rest.substr(comma + 1);
  if (after.empty()) return l;
  const auto c2 = after.find(',', 1);
  if (c2 == std::string::npos) {
    l.order = after;
  } else {
    l.order = after.substr(0, c2);
    l.endpoint = after.substr(c2 + 1);
  }
  return l;
}

// The endpoint is written only after an order, since the parser tells the two apart by position.
// When both periods are 0 the order and endpoint are dropped with them.
std::string lag_entry_text(const LagEntry& l) {
  // An empty period is period 0 (the entry of a variable without lags).
  const std::string first = l.first.empty() ? "0" : l.first;
  const std::string last = l.last.empty() ? "0" : l.last;
  if (first == "0" && last == "0") return l.name;
  std::string s = l.name + "(" + first + "." + last;
  if (!l.order.empty()) {
    s += "," + l.order;
    if (!l.endpoint.empty()) s += "," + l.endpoint;
  }
  return s + ")";
}

// Call after open_lag_dialog(), which leaves the periods of a bare name empty. Accepting the
// values shown then turns "X" into "X(0.1)".
void LagDialog::start() {
  if (m_FirstPeriod.empty()) m_FirstPeriod = "0";
  if (m_LastPeriod.empty()) m_LastPeriod = "1";
}

// Compares numbers, not texts, so 2 to 10 passes. 0 and 0 is let through because it means no lags;
// 1 and 1 is refused.
Check LagDialog::ok() const {
  const long first = period_value(m_FirstPeriod), last = period_value(m_LastPeriod);
  if (first >= last && !(first == 0 && last == 0))
    return Refusal{"Invalid lag specification, last period must be greater than first period", 48};
  return std::nullopt;
}

// Hands out a copy, so cancelling the advanced dialog leaves this one as it was; changes return
// only through take_advanced().
LagDialog::Advanced LagDialog::advanced() const {
  Advanced a;
  a.m_Caption = "Advanced lag options for variable " + m_VariableName;
  a.m_PolyOrder = m_PolyOrder.empty() ? "0" : m_PolyOrder;
  a.m_EndpointChoice = m_EndpointChoice.empty()
                           ? 0
                           : static_cast<int>(std::strtol(m_EndpointChoice.c_str(), nullptr, 10));
  return a;
}

// Afterwards neither text is empty, so accepting the defaults is visible in the entry: periods 0
// and 4 give "X(0.4,0,0)".
void LagDialog::take_advanced(const Advanced& a) {
  m_PolyOrder = a.m_PolyOrder.empty() ? "0" : a.m_PolyOrder;
  // An index the list does not hold leaves no entry selected: -1.
  const int index = a.m_EndpointChoice >= 0 && a.m_EndpointChoice <= 3 ? a.m_EndpointChoice : -1;
  m_EndpointChoice = std::to_string(index);
}

LagDialog open_lag_dialog(const std::string& entry) {
  const LagEntry l = parse_lag_entry(entry);
  LagDialog d;
  d.m_Caption = "Specify lags for variable " + entry;
  d.m_VariableName = l.name;
  d.m_FirstPeriod = l.first;
  d.m_LastPeriod = l.last;
  d.m_PolyOrder = l.order;
  d.m_EndpointChoice = l.endpoint;
  return d;
}

std::string lag_dialog_result(const LagDialog& d) {
  // The periods are trimmed because lag_entry_text() compares them with "0" as text; "0 " would
  // otherwise not count as no lags.
  return lag_entry_text({d.m_VariableName, rtrim_blanks(d.m_FirstPeriod),
                         rtrim_blanks(d.m_LastPeriod), d.m_PolyOrder, d.m_EndpointChoice});
}

// Does not check the periods, so ok() has to pass first. The page's four lag fields are set even
// if index is past the end; only the rewriting of the entry is skipped.
void accept_lag_dialog(VariablesPage& pg, std::size_t index, const LagDialog& d) {
  pg.m_LagFirst = d.m_FirstPeriod;
  pg.m_LagLast = d.m_LastPeriod;
  pg.m_LagOrder = d.m_PolyOrder;
  pg.m_LagEndpoint = d.m_EndpointChoice;
  if (index < pg.independent.size()) pg.independent[index] = lag_dialog_result(d);
}

// The position of a text is the endpoint code written in a lag entry, so the order must not
// change.
const std::vector<std::string>& endpoint_choices() {
  static const std::vector<std::string> c = {
      "No Endpoint restrictions", "Endpoint restrictions on the left side of the polynomial",
      "Endpoint restrictions on the right side of the polynomial",
      "Endpoint restrictions on both left and right sides"};
  return c;
}

// Only the first dependent is used, and on refusal equation keeps its earlier value.
Check equation_dialog_ok(const std::vector<std::string>& dependent,
                         const std::vector<std::string>& independent, std::string& equation) {
  if (dependent.empty()) return Refusal{"Please select a dependent variable.", 48};
  if (independent.empty()) return Refusal{"Please select at least one independent variable.", 48};
  equation = "ols " + dependent.front();
  for (const std::string& n : independent) equation += " " + n;
  return std::nullopt;
}

// Inserts before the first entry that sorts after the new one, or at the end, which requires a
// list that is already sorted. "ols b X" goes between "ols A B" and "ols C D".
void add_equation_sorted(std::vector<std::string>& list, const std::string& equation) {
  const std::string key = lower_ascii(equation);
  auto at = std::find_if(list.begin(), list.end(),
                         [&](const std::string& e) { return lower_ascii(e) > key; });
  list.insert(at, equation);
}

void EquationDialog::OnRemove(int caret) {
  if (independent.empty()) return;
  // A caret outside the list falls back to the first entry, which also keeps the erase within
  // range.
  if (caret < 0 || caret >= static_cast<int>(independent.size())) caret = 0;
  independent.erase(independent.begin() + caret);
}

Check EquationDialog::OnOK() {
  if (dependent.empty()) return Refusal{"Please select a dependent variable.", 48};
  if (independent.empty()) return Refusal{"Please select at least one independent variable.", 48};
  m_Dependent = dependent.front();
  m_Independents.clear();
  // The leading blank before each name lets equation() join the parts without a separator. A
  // refusal above leaves the results of an earlier OK in place.
  for (const std::string& n : independent) m_Independents += " " + n;
  return std::nullopt;
}

// The name is checked before the value, so with both blank the name is reported. The value is
// stored as text without testing that it is a number, and a name already in rows is added again.
Check add_coefficient_row(std::vector<CoefRow>& rows, const std::string& name,
                          const std::string& value) {
  const std::string n = trim(name);
  if (n.empty()) return Refusal{"Coefficient Name not specified.", 48};
  const std::string v = trim(value);
  if (v.empty()) return Refusal{"Coefficient Value not specified.", 48};
  rows.emplace_back(n, v);
  return std::nullopt;
}

}  // namespace vk::fe::wiz
