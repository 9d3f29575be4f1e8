/*
 * Turns the integer codes of an estimation's variable list, with their lag words, into list_ref
 * records and reads observations through them. decode_ref tells the kind of entry from the range
 * its code falls in, then locate fills in where the values lie, which value_at and available rely
 * on. expand_list_columns rewrites the shared list so that a matrix stands once per column, and
 * has to run before decode_list, which numbers those repeats as successive columns.
 */
#include "engine/estimation/list_ref.hpp"

#include <algorithm>
#include <limits>
#include <memory>

#include "engine/core/records.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/dataio/sample_check.hpp"
#include "engine/output/utilities.hpp"
#include "engine/session/variables.hpp"

namespace vk::est {
namespace {

// The lag is the last four digits of a lag word, the degree the next three.
constexpr std::int32_t lag_digits = 10000, degree_digits = 1000;
// Result variables $NAME are the codes -1 .. -n_results; -41 .. -50 name the
// reserved slots after the variable limit.
constexpr std::int32_t reserved_first = -50, reserved_last = -41;

// Constants and result variables have no stored column, so their layout stays at the defaults. The
// floor of 1 on columns keeps the division for rows from dividing by zero.
void locate(list_ref& r) {
  if (r.slot <= 0 || r.kind == ref_kind::result || r.kind == ref_kind::constant) return;
  std::int32_t s = r.slot;
  std::int64_t length = 0;
  INFO(s, r.start, r.spacing, r.type, length, r.columns);
  if (r.columns < 1) r.columns = 1;
  r.rows = length / r.columns;
}

}  // namespace

lag_word split_lag_word(std::int32_t word) {
  // 20030004 gives lag 4, degree 3 and end 2.
  return {.lag = word % lag_digits,
          .degree = (word / lag_digits) % degree_digits,
          .end = word / (lag_digits * degree_digits)};
}

// Fields are added without a range check: a lag above 9999 would carry into the degree, and a
// degree above 999 into the end condition.
std::int32_t make_lag_word(std::int32_t lag, std::int32_t degree, std::int32_t end) {
  return lag + degree * lag_digits + end * lag_digits * degree_digits;
}

std::int32_t constant_code() { return DATCOM.MAXVAR + 1; }

bool is_lagged_code(std::int32_t code) { return is_lagged_entry(code); }

std::int32_t lagged_code(std::int32_t slot) { return -(lagged_entry_base + slot); }

list_ref decode_ref(std::int32_t code, std::int32_t lagword) {
  list_ref r;
  r.code = code;
  if (code == constant_code()) {
    r.kind = ref_kind::constant;
    return r;
  }
  // Lagged and reserved codes are negative too, so both are tested before the plain code < 0 case.
  if (is_lagged_entry(code)) {
    r.kind = ref_kind::lagged;
    r.slot = lagged_entry_slot(code);
    r.lag = split_lag_word(lagword).lag;
    r.distribution = lagword / lag_digits;
  } else if (code > 2 * DATCOM.MAXVAR) {
    int c = 1;
    r.kind = ref_kind::column;
    r.slot = SPLITN(code, c);
    r.column = c;
  } else if (code >= reserved_first && code <= reserved_last) {
    // Code -41 gives slot MAXVAR + 2 and -50 gives MAXVAR + 11; the kind stays variable, so locate
    // looks these up as well.
    r.slot = DATCOM.MAXVAR - code - 39;
  } else if (code < 0) {
    r.kind = ref_kind::result;
    r.slot = -code;
  } else {
    r.slot = code;
  }
  locate(r);
  return r;
}

bool expand_list_columns(int& nf) {
  // Room for the list at its longest; CKNF reads only the nf entries given
  // and writes only what it expands, so the rest is left uncleared.
  const std::size_t room = static_cast<std::size_t>(std::max<std::int32_t>(DATCOM.MAXVAR, nf));
  std::unique_ptr<std::int32_t[]> codes(new std::int32_t[room]);
  std::copy(&VLIST(1), &VLIST(1) + nf, codes.get());
  std::int32_t count = nf;
  if (!CKNF(codes.get(), count, DATCOM.MAXVAR)) {
    VARLIM();
    return false;
  }
  if (count == nf) return true;
  // CKNF repeats each entry in place: each entry takes its repeats, leaving
  // at least one for every entry after it.
  std::vector<std::int32_t> lags(static_cast<std::size_t>(count));
  int j = 0;
  for (int i = 1; i <= nf; ++i) {
    do {
      lags[static_cast<std::size_t>(j)] = VLAG(i);
      ++j;
    } while (j < count && codes[static_cast<std::size_t>(j)] == VLIST(i) && count - j > nf - i);
  }
  // Written back only now, because the loop above still reads the old VLIST and VLAG. Codes A A A
  // B from a list A, B take VLAG(1) three times, then VLAG(2).
  for (int j = 1; j <= count; ++j) {
    VLIST(j) = codes[static_cast<std::size_t>(j - 1)];
    VLAG(j) = lags[static_cast<std::size_t>(j - 1)];
  }
  nf = count;
  SCNCOM.NF = count;
  return true;
}

std::vector<list_ref> decode_list(const std::int32_t* codes, const std::int32_t* lagwords, int n) {
  std::vector<list_ref> out;
  out.reserve(static_cast<std::size_t>(n > 0 ? n : 0));
  for (int i = 0; i < n; ++i) {
    list_ref r = decode_ref(codes[i], lagwords[i]);
    // After the last column the count restarts at 1: four repeats of a two-column matrix become
    // columns 1, 2, 1, 2.
    if (i > 0 && r.kind == ref_kind::variable && codes[i] == codes[i - 1] && r.columns > 1) {
      const list_ref& prev = out.back();
      if (prev.column < r.columns) r.column = prev.column + 1;
    }
    out.push_back(r);
  }
  return out;
}

bool list_ref::value_at(std::int64_t t, real& x) const {
  switch (kind) {
    case ref_kind::constant:
      x = 1;
      return true;
    case ref_kind::result:
      x = slot <= n_results ? TEMCOM.at(slot) : VK_R(0.0);
      return true;
    default:
      break;
  }
  // With lag 2, observation 3 reads row 1 and observation 2 is unavailable, even for a one-row
  // variable.
  const std::int64_t tt = t - lag;
  if (tt < 1 || slot <= 0) return false;
  // A variable of one row has its single value at every observation.
  const std::int64_t at = rows == 1 ? 1 : tt;
  if (at > rows || column > columns) return false;
  // Columns lie one after another: with 10 rows, row 3 of column 2 is element 13.
  const std::int64_t i = (column - 1) * rows + at;
  if (spacing > 0) {
    x = WK(start + (3 + i) * spacing);
    return true;
  }
  if (!data_store::has_storage(slot)) return false;
  x = data_store::get(slot, i);
  return true;
}

// Mirrors the tests of value_at, so the two must change together. Lag 2 on 10 rows gives 3..12; a
// one-row variable has no upper bound.
void list_ref::available(std::int64_t& first, std::int64_t& last) const {
  first = std::numeric_limits<std::int64_t>::min();
  last = std::numeric_limits<std::int64_t>::max();
  if (kind == ref_kind::constant || kind == ref_kind::result) return;
  if (slot <= 0 || column > columns || rows < 1 ||
      (spacing <= 0 && !data_store::has_storage(slot))) {
    first = 1;
    last = 0;
    return;
  }
  first = 1 + lag;
  if (rows > 1) last = rows + lag;
}

std::string list_ref::name8() const {
  if (kind == ref_kind::constant) return std::string(vname_of(constant_code()).substr(0, 8));
  if (slot <= 0 || kind == ref_kind::result) return "        ";
  return std::string(vname_of(slot).substr(0, 8));
}

}  // namespace vk::est
