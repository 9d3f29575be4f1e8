/*
 * Turns the answer strings of a breakpoint into grid texts, parsing each with ReadVariableAnswer
 * and changing the caller's vector in place. Nothing is kept between calls, so whatever an answer
 * does not cover is what the caller passed in.
 */
#include "frontend/data/watch_grid.hpp"

#include "frontend/base/line_wrap.hpp"
#include "frontend/base/watch_values.hpp"

namespace vk::fe {

const std::array<const char*, kTempVariableCount> kTempVariableNames = {
    "T",    "F",    "CHI",  "DF1",  "DF2",  "STES", "PDF",  "CDF",  "CRIT", "R2",   "K",    "SIG2",
    "LLF",  "RAW",  "SST",  "SSR",  "SSE",  "DF",   "ANF",  "ZSST", "ZSSR", "ZDF",  "ZANF", "N",
    "DW",   "R2OP", "VAL",  "RHO",  "VAL1", "VAL2", "MISS", "DURH", "ERR",  "JB",   "ADR2", "ROWS",
    "COLS", "DO",   "DO2",  "DO3",  "DO4",  "DO5",  "DO6",  "DO7",  "DO8",  "DO9",  "DO10", "DO11",
    "DO12", "DO13", "DO14", "DO15", "DO16", "DO17", "DO18", "PI",   "CT11", "CT12", "CT22", "PVAL",
    "FPE",  "LAIC", "LSC",  "GCV",  "HQ",   "RICE", "SHIB", "SC",   "AIC",  "CV",   "CTES", "R2AN",
    "T8",   "T7",   "T6",   "T5",   "T4",   "T3",   "T2",   "T1"};

void FillTempValues(std::vector<std::string>& values, const std::vector<std::string>& requests) {
  // Texts already there survive the resize, so the early returns below still leave a full set of
  // 80 rows.
  values.resize(kTempVariableCount);
  if (requests.empty()) return;
  const VariableAnswer temp = ReadVariableAnswer(requests.front());
  if (temp.name != "$TEMVAR") return;
  // The shorter of the two sizes ends the copy: 78 values leave the last two rows as they were,
  // and an 81st value is dropped.
  for (std::size_t k = 0; k < temp.values.size() && k < values.size(); ++k)
    values[k] = TempValueText(temp.values[k]);
}

void FillWatchRows(std::vector<WatchRow>& rows, const std::vector<std::string>& requests) {
  // A cleared name leaves its row at this filling; the entry row stays last.
  for (std::size_t i = rows.size(); i-- > 0;)
    if (i + 1 < rows.size() && trim(rows[i].name).empty()) rows.erase(rows.begin() + i);
  // Elements go from every row, answered or not, while length and value stay until an answer
  // replaces them.
  for (WatchRow& r : rows) r.elements.clear();
  for (const std::string& request : requests) {
    const VariableAnswer a = ReadVariableAnswer(request);
    WatchRow* row = nullptr;
    for (std::size_t i = rows.size(); i-- > 0 && !row;)
      if (trim(rows[i].name) == a.name) row = &rows[i];
    // A name without a row, or a found variable without a length, changes nothing more.
    if (!row || !a.answered || (a.found && a.length.empty())) continue;
    if (!a.found) {
      row->length.clear();
      row->value = "Variable not found";
      continue;
    }
    row->length = a.length;
    row->value.clear();
    if (a.single()) {
      if (!a.values.empty()) row->value = a.values.front();
      continue;
    }
    // Elements are numbered from one: a third value of 7 becomes "[3] 7".
    for (std::size_t k = 0; k < a.values.size(); ++k) {
      std::string element(1, '[');
      element += std::to_string(k + 1);
      element += "] ";
      element += a.values[k];
      row->elements.push_back(std::move(element));
    }
  }
}

}  // namespace vk::fe
