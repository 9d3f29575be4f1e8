// Data banks and the whole-state file.
#include "engine/dataio/data_bank.hpp"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/core/edit_format.hpp"
#include "engine/core/real_format.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/runtime/units.hpp"
#include "engine/runtime/work_folder.hpp"
#include "engine/session/variables.hpp"

namespace vk {

namespace {

std::string name_of(std::int32_t slot) { return std::string(trimmed(vname_of(slot))); }

// Both the starting period and the frequency must be positive for a calendar to be in force;
// otherwise observations go by plain number.
bool dated() { return DATCOM.ITIME2 > 0 && DATCOM.ITIME3 > 0; }

// Divisor of the period in a date: 10, 100 or 1000 by the frequency.
int date_divisor(int f) { return f <= 9 ? 10 : (f <= 99 ? 100 : 1000); }

// Writes the period as the decimals of the year, with enough digits for the frequency: period 3 of
// 1990 becomes 1990.3 at frequency 4 and 1990.03 at frequency 12. At frequency 1 the decimals are
// zero, and date_of_text puts the period back as 1.
std::string date_text(int f, long long year, long long period) {
  const int dv = date_divisor(f);
  const int decimals = dv == 10 ? 1 : (dv == 100 ? 2 : 3);
  const real value = static_cast<real>(year) + (f == 1 ? real(0) : real(period) / real(dv));
  return ed::F(value, 6 + decimals, decimals);
}

// Date of observation k under the TIME setting.
void date_of(std::int64_t k, long long& year, long long& period) {
  const long long f = DATCOM.ITIME3, y0 = DATCOM.ITIME1, p0 = DATCOM.ITIME2;
  // Counts periods from period 1 of the base year, with observation 1 falling on ITIME1, ITIME2.
  // With base 1990, period 3, frequency 4, observation 4 gives z = 5, so q = 1 and r = 1, which is
  // 1991 period 2.
  const long long z = k + p0 - 2;
  long long q = z / f, r = z % f;
  // Division in C++ truncates towards zero, so a date before the base year needs its remainder
  // brought back into 0 to f - 1 and its year lowered by one.
  if (r < 0) {
    r += f;
    --q;
  }
  year = y0 + q;
  period = r + 1;
}

void read_failure(int line) {
  report_error(" ...ERROR..READ ERROR IN .DB FILE AT LINE" + ed::I(line, 4),
               INPCOM.IKOD * 1000 + 21);
}

// The whole trimmed text must be used up by the number, so an empty line or one with trailing
// characters is refused.
bool number_of(const std::string& text, real& v) {
  std::string t(trimmed(text));
  std::size_t used = 0;
  return !t.empty() && parse_real(t, v, &used) && used == t.size();
}

// Goes through a real, so an integer written with a decimal point is accepted and a fractional
// value is refused.
bool integer_of(const std::string& text, long long& v) {
  real r = 0;
  if (!number_of(text, r) || r != floor(r)) return false;
  v = static_cast<long long>(r);
  return true;
}

// Year and period of a date line.
bool date_of_text(const std::string& text, int f, long long& year, long long& period) {
  real v = 0;
  if (!number_of(text, v)) return false;
  year = static_cast<long long>(floor(v));
  const real frac = v - real(year);
  // Rounding to the nearest undoes the binary error of the fraction: 1990.3 may leave slightly
  // less than 0.3, and a bare floor of ten times that would give period 2 instead of 3.
  period = f == 1 ? 1 : static_cast<long long>(floor(frac * real(date_divisor(f)) + real(0.5)));
  return true;
}

std::string result_line(const std::vector<std::string>& items) {
  std::string s;
  for (const std::string& i : items) s += " " + i;
  return s;
}

}  // namespace

// Builds the text that read_data_bank parses, so the two must change together. After the quoted
// comment comes a header whose first number tells the layout: minus the frequency for dated data,
// the first observation for undated data, 0 for a matrix. Then come the values, one to a line. A
// matrix is written in full whatever whole says.
std::vector<std::string> data_bank_lines(std::int32_t slot, bool whole) {
  std::vector<std::string> lines;
  const int type = data_store::type_of(slot);
  const std::int64_t length = data_store::length_of(slot);
  lines.push_back("\"cCREATED BY VOSKET FOR  VARIABLE: " + name_of(slot) + "\"");
  auto value = [&](std::int64_t i) { return data_store::get(slot, i); };
  if (type == vt_data || type == 6) {
    std::int64_t first = 1, last = length;
    // Without whole, only the current sample range is written, cut to the stored length; an IEND
    // below 1 stands for the last observation.
    if (!whole) {
      first = std::max<std::int64_t>(DATCOM.IBEG, 1);
      last = DATCOM.IEND < 1 ? length : std::min<std::int64_t>(DATCOM.IEND, length);
    }
    if (dated()) {
      long long y1, p1, y2, p2;
      date_of(first, y1, p1);
      date_of(last, y2, p2);
      lines.push_back(ed::I(-DATCOM.ITIME3, 4));
      lines.push_back(date_text(DATCOM.ITIME3, y1, p1));
      lines.push_back(date_text(DATCOM.ITIME3, y2, p2));
    } else {
      lines.push_back(ed::I(first, 10));
      lines.push_back(ed::I(last, 10));
    }
    for (std::int64_t i = first; i <= last; ++i)
      lines.push_back(std::string(" ").append(format_roundtrip(value(i))));
  } else {
    lines.push_back(ed::I(0, 10));
    lines.push_back(ed::I(type, 10));
    lines.push_back(std::string(" ").append(std::to_string(length)) + " " +
                    std::to_string(data_store::columns_of(slot)));
    for (std::int64_t i = 1; i <= length; ++i)
      lines.push_back(std::string(" ").append(format_roundtrip(value(i))));
  }
  return lines;
}

// Name X gives X.DB, and with prefix P it gives P.X.DB. The VPREF text is joined in front without
// a separator, and is left out when the name already holds a slash.
std::string data_bank_path(std::string_view name, std::string_view prefix) {
  std::string file = prefix.empty() ? std::string(name) + ".DB"
                                    : std::string(prefix) + "." + std::string(name) + ".DB";
  // Relative names resolve in the engine's work folder; in a web request that
  // confines every name to the client's folder.
  if (file.find('/') != std::string::npos) return rt::in_work_folder(file);
  return rt::in_work_folder(std::string(trimmed(text_of(VTECOM.VPREF))) + file);
}

bool write_data_bank(std::int32_t slot, std::string_view prefix, bool whole) {
  const std::string path = data_bank_path(name_of(slot), prefix);
  std::string text;
  for (const std::string& l : data_bank_lines(slot, whole)) text += l + '\n';
  if (rt::write_whole_file(path, text) != rt::io_ok) {
    report_error(" ...ERROR..CANNOT WRITE THE DATA BANK " + path, INPCOM.IKOD * 1000 + 22);
    return false;
  }
  return true;
}

// Returns the slot of the new variable, or 0 on failure. A file that cannot be opened gives 0
// without a message.
std::int32_t read_data_bank(const std::string& path, const std::string& name,
                            std::int32_t placeholder) {
  std::ifstream in(path);
  if (!in) return 0;
  std::vector<std::string> lines;
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    lines.push_back(l);
  }
  // Comment lines.
  std::size_t k = 0;
  std::vector<std::string> shown;
  while (k < lines.size() && !lines[k].empty() && lines[k][0] == '"') {
    // At most 19 leading comment lines are accepted; a twentieth fails the read.
    if (k == 19) {
      read_failure(20);
      return 0;
    }
    // Copies from the second character, so a blank takes the place of the opening quote.
    shown.push_back(std::string(" ").append(lines[k], 1));
    ++k;
  }
  print_lines(shown);
  const int comments = static_cast<int>(k);
  auto next = [&](std::string& l) {
    if (k >= lines.size()) return false;
    l = lines[k++];
    return true;
  };
  std::string l;
  long long n = 0;
  if (!next(l) || !integer_of(l, n)) {
    read_failure(comments + 1);
    return 0;
  }
  int type = vt_data;
  long long first = 0, last = 0, count = 0, columns = 1;
  int fail_line = comments + 1;
  // A dated file read while no TIME setting is in force brings its calendar.
  int new_y0 = 0, new_p0 = 0, new_f = 0;
  // The sign of the first number selects the layout: negative for dated data, positive for undated
  // data, zero for a matrix.
  if (n < 0) {
    fail_line = comments + 2;
    const int f = static_cast<int>(-n);
    long long y1, p1, y2, p2;
    std::string a, b;
    if (!next(a) || !next(b) || !date_of_text(a, f, y1, p1) || !date_of_text(b, f, y2, p2)) {
      read_failure(fail_line);
      return 0;
    }
    print_lines({" FREQUENCY OF DATA IN  .DB FILE=" + ed::I(f, 4),
                 "  .DB FILE CONTAINS DATA FROM " + ed::I(y1, 4) + "." + ed::I(p1, 3) + " TO " +
                     ed::I(y2, 4) + "." + ed::I(p2, 3)});
    int y0 = DATCOM.ITIME1, p0 = DATCOM.ITIME2;
    // Without a calendar the file's starting period must be at least 1, since it becomes ITIME2;
    // with one, the frequencies must agree or observation numbers could not be matched.
    if ((!dated() && p1 < 1) || (dated() && DATCOM.ITIME3 != f)) {
      report_error(" ...ERROR..DB FILE INCONSISTENT WITH TIME COMMAND", INPCOM.IKOD * 1000 + 23);
      return 0;
    }
    // The file's first date becomes observation 1. The new calendar is held in locals until the
    // variable exists, so a later failure leaves the TIME setting alone.
    if (!dated()) {
      new_y0 = y0 = static_cast<int>(y1);
      new_p0 = p0 = static_cast<int>(p1);
      new_f = f;
    }
    // The inverse of date_of. With base 1990 period 1 and frequency 4, a file starting at 1991.2
    // gives 2 + 4 * 1 - 1 + 1 = 6.
    first = p1 + f * (y1 - y0) - p0 + 1;
    last = p2 + f * (y2 - y0) - p0 + 1;
    count = last - first + 1;
    if (first < 1 || count < 0) {
      read_failure(fail_line);
      return 0;
    }
  } else if (n > 0) {
    first = n;
    if (!next(l) || !integer_of(l, last) || last < first) {
      read_failure(fail_line);
      return 0;
    }
    print_line("  .DB FILE CONTAINS OBSERVATIONS FROM " + ed::I(first, 4) + " TO " +
               ed::I(last, 5));
    count = last - first + 1;
  } else {
    long long t = 0;
    std::string shape;
    if (!next(l) || !integer_of(l, t) || t < vt_matrix || t > 4 || !next(shape)) {
      read_failure(fail_line);
      return 0;
    }
    std::istringstream s(shape);
    std::string a, b;
    s >> a >> b;
    if (!integer_of(a, count) || !integer_of(b, columns) || count < 1 || columns < 1) {
      read_failure(fail_line);
      return 0;
    }
    type = static_cast<int>(t);
    long long rows = type == vt_matrix ? count / columns : columns;
    // The count must fit the shape. A plain matrix needs a whole number of rows: 7 values in 2
    // columns give 3 rows and 6 is not 7. The other types hold one triangle, so 3 columns need 6
    // values.
    if ((type == vt_matrix && rows * columns != count) ||
        (type != vt_matrix && columns * (columns + 1) / 2 != count)) {
      read_failure(fail_line);
      return 0;
    }
    print_line(" .DB FILE CONTAINS MATRIX WITH" + ed::I(rows, 5) + " ROWS AND" + ed::I(columns, 4) +
               " COLUMNS");
    first = 1;
    last = count;
  }
  // All values are parsed before the variable is created, so a bad line leaves no half-filled
  // variable behind.
  std::vector<real> values;
  for (long long i = 0; i < count; ++i) {
    real v = 0;
    if (!next(l) || !number_of(l, v)) {
      read_failure(fail_line);
      return 0;
    }
    values.push_back(v);
  }
  // The length is last, not count, because observations before first also need a place.
  const std::int32_t slot = data_store::create(name, type, last, columns, placeholder);
  if (slot <= 0) return 0;
  if (new_f > 0) {
    DATCOM.ITIME1 = new_y0;
    DATCOM.ITIME2 = new_p0;
    DATCOM.ITIME3 = new_f;
  }
  // Observations ahead of the file's first one are marked missing: a series starting at 6 gets
  // XMISS in 1 to 5.
  for (long long i = 1; i < first; ++i) data_store::set(slot, i, XLSCOM.XMISS);
  data_store::set_range(slot, first, values.data(), count);
  if (type == vt_data) {
    // Keeps the sample range within the series just read; an IEND of 0 is left as it is.
    if (DATCOM.IEND < 0 || DATCOM.IEND > last) DATCOM.IEND = static_cast<std::int32_t>(last);
    if (DATCOM.IBEG < 1) DATCOM.IBEG = 1;
  }
  return slot;
}

// Looks for a data bank only while the ODB switch is on, and not for names starting with a dollar
// sign.
std::int32_t load_data_bank_variable(const std::string& name) {
  if (!on(OSCOM.ODB)) return 0;
  const std::string n(trimmed(name));
  if (n.empty() || n[0] == '$') return 0;
  const std::string path = data_bank_path(n);
  if (!std::filesystem::exists(path)) return 0;
  return read_data_bank(path, n, 0);
}

std::string whole_state_path() {
  return rt::in_work_folder(std::string(trimmed(text_of(VTECOM.VPREF))) + "COMMONDB.DC");
}

namespace {

// The integers of the whole state, in file order.
std::vector<std::int32_t*> state_integers() {
  // Writer and reader share this list, so its order is part of the file format: moving or adding
  // an entry changes how existing files are read.
  return {&DATCOM.MAXOB,  &DATCOM.NOBS,   &DATCOM.IBEG,   &DATCOM.IEND, &DATCOM.JBEG, &DATCOM.JEND,
          &DATCOM.ITIME1, &DATCOM.ITIME2, &DATCOM.ITIME3, &LODCOM.MBEG, &LODCOM.MEND, &LODCOM.NOB};
}

// The switches are walked as an array from OECHO, so n_set_switches logicals must lie one after
// another there.
logical* switches() { return &OSCOM.OECHO; }

}  // namespace

// Writes, in order, a 0 marker, the integers, the switches as T or F, the results and their count.
// read_whole_state expects the same order.
bool write_whole_state(const std::string& path) {
  std::ostringstream out;
  // No estimation is kept: its coefficients live in the work array, which
  // the next run builds anew.
  out << " 0\n";
  std::vector<std::string> ints;
  for (std::int32_t* v : state_integers()) ints.push_back(std::to_string(*v));
  out << result_line(ints) << '\n';
  std::vector<std::string> sw;
  const logical* s = switches();
  // OSCAN is stored as F whatever its present value.
  for (int k = 0; k < n_set_switches; ++k)
    sw.push_back(&s[k] == &OSCOM.OSCAN ? "F" : (on(s[k]) ? "T" : "F"));
  out << result_line(sw) << '\n';
  for (int k = 1; k <= n_results; ++k) out << " " << format_roundtrip(TEMCOM.at(k)) << '\n';
  out << " " << n_results << '\n';
  if (rt::write_whole_file(path, out.str()) != rt::io_ok) {
    report_error(" ...ERROR..CANNOT WRITE THE STATE FILE " + path, INPCOM.IKOD * 1000 + 24);
    return false;
  }
  return true;
}

// Works on blank-separated words, so line breaks do not matter. Everything is parsed into local
// vectors first, and a failure at any word returns false with the running state untouched.
bool read_whole_state(const std::string& path) {
  std::ifstream in(path);
  if (!in) return false;
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  std::size_t k = 0;
  auto fail = [&]() {
    report_error(" ...ERROR..READ ERROR", 0);
    return false;
  };
  long long marker = 0;
  if (k >= words.size() || !integer_of(words[k++], marker) || marker != 0) return fail();
  const auto ints = state_integers();
  std::vector<std::int32_t> iv;
  for (std::size_t j = 0; j < ints.size(); ++j) {
    long long v = 0;
    if (k >= words.size() || !integer_of(words[k++], v)) return fail();
    iv.push_back(static_cast<std::int32_t>(v));
  }
  std::vector<logical> sv;
  for (int j = 0; j < n_set_switches; ++j) {
    if (k >= words.size() || (words[k] != "T" && words[k] != "F")) return fail();
    sv.push_back(words[k++] == "T" ? T_ : F_);
  }
  std::vector<real> rv;
  for (int j = 0; j < n_results; ++j) {
    real v = 0;
    if (k >= words.size() || !number_of(words[k++], v)) return fail();
    rv.push_back(v);
  }
  // The closing count shows that the file is complete and was written with the same number of
  // results.
  long long count = 0;
  if (k >= words.size() || !integer_of(words[k++], count) || count != n_results) return fail();
  // The whole file has read: commit it.
  for (std::size_t j = 0; j < ints.size(); ++j) *ints[j] = iv[j];
  logical* s = switches();
  for (int j = 0; j < n_set_switches; ++j) s[j] = sv[static_cast<std::size_t>(j)];
  // These two override what the file holds, so they must follow the copying of the switches.
  OSCOM.OTALK = F_;
  OSCOM.OECHO = T_;
  // $DATE and $TIME belong to the run that reads the file.
  for (int j = 1; j <= n_results; ++j)
    if (j != res_date && j != res_time) TEMCOM.at(j) = rv[static_cast<std::size_t>(j - 1)];
  return true;
}

// Saves each named variable that has storage at full length, ignoring the sample range. The first
// failed write ends the work, and the state file is then not written.
void write_data_banks_at_stop() {
  for (std::int32_t s = 1; s <= DATCOM.NVARS; ++s) {
    if (trimmed(vname_of(s)).empty() || !data_store::has_storage(s)) continue;
    if (!write_data_bank(s, {}, true)) return;
  }
  write_whole_state(whole_state_path());
}

void read_whole_state_at_start() {
  if (!on(OSCOM.ODB)) return;
  const std::string path = whole_state_path();
  if (std::filesystem::exists(path)) read_whole_state(path);
}

}  // namespace vk
