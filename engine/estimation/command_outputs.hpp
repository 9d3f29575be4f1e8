// What every estimation controller does with its output variables and its
// errors: the variables that its name options call for, created through
// NEWVAR, and an error that ends the command.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/core/real.hpp"
#include "engine/estimation/list_ref.hpp"

namespace vk::est {

// An error that ends the command: the message line, the error flag and
// $ERR (left alone when err is 0).
void fail(const std::string& line, std::int32_t err);

// A name option written without its value (words: the n name words of the
// command's table) ends the command: prefix and the option's word, the
// error flag, $ERR err (left alone when 0) and, when scan and SET TALK is
// off, SET SCAN. True when one was found.
bool name_without_value(const char* const* words, int n, const std::string& prefix,
                        std::int32_t err, bool scan = true);

// Creates the variable that name option name_option (1-based among the
// names of the current option table) calls for; its slot, 0 when the
// option is not given or NEWVAR refused it.
std::int32_t make_output(int name_option, int type, std::int64_t length, std::int64_t columns);

// The first name option (1-based among the n_name names of the current
// option table, those in exempt passed over) written without its name;
// 0 when there is none.
int missing_name_option(int n_name, std::initializer_list<int> exempt = {});

// Refuses a name option written without its name: " ...ERROR..MISSING
// RIGHT HAND SIDE OF OPTION.." with the option's word (names: the name
// words of the table), the error flag, $ERR err, and SET SCAN on unless
// SET TALK when scan. True when the command must end.
bool refuse_missing_name(const char* const* names, int n_name, std::int32_t err, bool scan);

// Value i of the variable in slot (nothing when slot is 0).
void store(std::int32_t slot, std::int64_t i, real x);

// The slot of the variable a WEIGHT= option names (0 when name is empty).
// A name that is no variable is the error " ...ERROR..IN RIGHT HAND SIDE OF
// OPTION..WEIGHT" with code err; false then.
bool weight_slot(const std::string& name, std::int32_t err, std::int32_t& slot);

// The work-array position of the first value of the variable in slot.
std::int64_t first_value(std::int32_t slot);

// CKSMPL and CKNF for the list VLIST(1..nf) and a weight variable (wslot,
// 0 for none): the sample is checked, the list decoded into cols (the
// weight last); a sample beyond a listed variable's data and a listed
// variable without data are errors with code err ($ERR left alone when 0).
// False when the command must end (the error flag set).
bool checked_list(int nf, std::int32_t wslot, std::int32_t err, std::vector<list_ref>& cols);

// The list of a regression written "dependent regressors": reordered in
// VLIST/VLAG to the regressors, CONSTANT (when constant is true) and the
// dependent variable last; nf becomes the new count. False for a list the
// estimators refuse (a lag-distribution entry, the dependent variable among
// the regressors), the list then left reordered.
bool dependent_last(bool constant, int& nf);

// Lays out the running estimation's nb coefficients and nv packed
// covariance values: in the output variables' values when kcoef or kcov
// names one, else in the work array one after the other from pos (KCOEF,
// KCOV; marked as this command's with results_placed). Returns the first
// word after what it took from pos.
std::int64_t place_results(std::int64_t pos, std::int64_t nb, std::int64_t nv, std::int32_t kcoef,
                           std::int32_t kcov);

// The work-array places of K coefficients and their packed covariance
// (KCOEF, KCOV: the output variables' values when kcoef or kcov name one),
// then KTEST and NEED; false after NOCORE when they do not fit.
bool coefficient_places(int K, std::int32_t kcoef, std::int32_t kcov);

}  // namespace vk::est
