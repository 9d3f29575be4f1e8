// DIMEN: the DIMENSION command. Each entry is a name and one or two sizes
// (rows, or rows and columns); it makes an empty data vector or matrix.
#include <string>

#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/interp/interpreter.hpp"
#include "engine/interp/loops.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/session/lexical.hpp"
#include "engine/session/variables.hpp"

namespace vk {

namespace {

// Reads the DIMENSION operands from left to right and creates one variable per entry through
// NEWVAR. An entry takes two or three words, and DIMEN decides which by looking at the third: it
// may be a column count or the name that opens the next entry. Sizes come from numbers, $ results
// or the first value of a data variable. An error that returns leaves the variables of earlier
// entries in place.
std::string word_at(int i) { return std::string(trimmed(text_of(VLCOM.arg(i)))); }

void illegal(const std::string& word) {
  report_error(" ...ERROR..ILLEGAL VARIABLE NAME:" + word, cmd_dimensio * 1000 + 1);
  if (!on(OSCOM.OTALK)) OSCOM.OSCAN = T_;
}

// First value of an existing data variable (type 1).
bool data_value(const std::string& name, real& v) {
  // NAMLOC gives a positive number for a variable; DIMEN reads a negative one as the place of a $
  // result, which is refused here.
  int k = NAMLOC(name);
  if (k <= 0) return false;
  std::int32_t ref = k;
  std::int64_t s, f, l, n;
  int t;
  INFO(ref, s, f, t, l, n);
  if (t != vt_data || l < 1) return false;
  v = WK(s + 4 * f);
  return true;
}

bool starts_number(const std::string& w) {
  return !w.empty() && (NAMCHK(w[0]) == 0 || w[0] == '.' || w[0] == '+' || w[0] == '-');
}

}  // namespace

void DIMEN() {
  trace_if("DIMEN");
  ADDCOM.KTEST = 0;
  const int nops = SCNCOM.NOPS;
  int i = 1;
  while (i <= nops) {
    const std::string name = word_at(i);
    if (name.empty() || NAMCHK(name[0]) != 1) {
      illegal(name);
      return;
    }
    if (i == nops) {
      report_error(" ...ERROR..SIZE OF ARRAY " + name + " NOT GIVEN ", cmd_dimensio * 1000 + 2);
      if (!on(OSCOM.OTALK)) OSCOM.OSCAN = T_;
      return;
    }
    if (NAMLOC(name) > 0) {
      print_line(" ...ERROR..VARIABLE ALREADY EXISTS " + name);
      i += 2;
      continue;
    }
    const std::string size1 = word_at(i + 1);
    real rows = 0;
    if (size1[0] == '$' || NAMCHK(size1[0]) == 1) {
      int k = NAMLOC(size1);
      if (k < 0) {
        rows = TEMCOM.at(-k);
      } else if (!data_value(size1, rows)) {
        illegal(size1);
        return;
      }
    } else {
      if (!FSUMS(text_of(VLCOM.arg(i + 1)), 0)) return;
      // FCOM.FVAL is shared, so it is copied before FSUMS is called for the second size.
      rows = FCOM.FVAL;
    }
    int used = 2;
    real cols = 0;
    bool matrix = false;
    if (i + 2 <= nops) {
      const std::string size2 = word_at(i + 2);
      if (starts_number(size2)) {
        if (!FSUMS(text_of(VLCOM.arg(i + 2)), 0)) return;
        cols = FCOM.FVAL;
        matrix = true;
        used = 3;
      } else if (NAMCHK(size2[0]) == 1) {
        // With N an existing data variable whose first value is 3, "A 10 N" makes a 10 by 3
        // matrix. If N is no such variable, used stays 2 and N is taken as the next entry's name.
        if (data_value(size2, cols)) {
          matrix = true;
          used = 3;
        }
      } else {
        illegal(size2);
        return;
      }
    }
    std::int32_t rows_n = 0, cols_n = 1;
    if (!checked_int(rows, rows_n) || (matrix && !checked_int(cols, cols_n))) return;
    // The element count is formed in 64 bits: 100000 by 50000 is 5000000000, beyond the 32-bit
    // range.
    const std::int64_t r = rows_n;
    const std::int64_t c = cols_n;
    if (r < 1 || c < 1) {
      report_error(" ...ERROR..SIZE OF ARRAY " + name + " MUST BE POSITIVE",
                   cmd_dimensio * 1000 + 3);
      return;
    }
    std::int32_t ref = 0;
    NEWVAR(name, 1, matrix ? vt_matrix : vt_data, r * c, c, ref);
    if (ref <= 0 || on(OCOM.ODONT)) return;
    if (on(OSCOM.ODMMP))
      print_line("DIMEN " + name + ed::I(r, 10) + ed::I(c, 10) + ed::I(ref, 10) +
                 ed::I(ADDCOM.LASADD + 1, 10));
    i += used;
  }
}

}  // namespace vk
