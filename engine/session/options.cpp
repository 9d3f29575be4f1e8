/*
 * Matches the option words of a command line against a table and stores their settings in OPTCOM.
 * The table is laid out in four runs (switches, integers, reals, names) whose lengths must be in
 * OPTCOM beforehand, so the position of a match tells which array and slot to set. OPTION walks
 * the words in VLCOM by index, and read_value turns what follows "=" into a number, moving that
 * index past a column it takes. A bad value is reported and the walk goes on, but a stop status
 * ends it at once, without the closing listing.
 */
#include "engine/session/options.hpp"

#include <string>
#include <vector>

#include "engine/core/edit_format.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/session/lexical.hpp"
#include "engine/session/scan_results.hpp"
#include "engine/session/variables.hpp"

namespace vk {

namespace {

std::string w8(const word8& w) { return std::string(text_of(w)); }

// Copy of what FSUMS leaves in FCOM, which the next FSUMS overwrites. For a value taken from a
// result or a variable, point stays false, so it is never converted as a date.
struct number {
  real value = 0;
  std::int32_t ipart = 0;
  std::int32_t frac = 0;
  bool point = false;
};

void data_error(const word8& value) {
  report_error(" ...ERROR..DATA ON VARIABLE " + w8(value) + " DOES NOT EXIST", 1011);
}

void maxcol_error(std::int64_t c) {
  report_error(" ...ERROR.." + ed::I(c, 10) + " EXCEEDS MAXCOL=" + ed::I(GENCOM.MXCOL, 10) +
                   " USE SET MAXCOL=",
               1013);
}

enum class read_status { ok, failed, stop };

// Reads the value word of option word i (the word after "=" is at vi).
// A letter value followed by ":" and a column consumes two more words.
read_status read_value(int vi, int& i, number& out) {
  const word8 v = VLCOM.arg(vi);
  int kind = NAMCHK(v[0]);
  if (kind == 0 || v[0] == '+' || v[0] == '-' || v[0] == '.') {
    // The whole number, not only the eight characters VLCOM keeps.
    if (!FSUMS(scanned_word_text(vi, v), 0)) return read_status::failed;
    out.value = FCOM.FVAL;
    out.ipart = FCOM.IVAL;
    out.frac = FCOM.IFRAC;
    out.point = on(FCOM.OPOINT);
    return read_status::ok;
  }
  if (v[0] == '$') {
    // The "$" is dropped and four characters are compared, in upper case and padded with blanks.
    // Result j of the name table is at j + 1 in TEMCOM.
    word8 u = upper_word(std::string(text_of(v)).substr(1));
    std::string name(text_of(u).substr(0, 4));
    for (int j = 0; j < n_results; ++j) {
      std::string rn = result_names[j];
      rn.resize(4, ' ');
      if (rn == name) {
        out.value = TEMCOM.at(j + 1);
        if (!checked_int(out.value, out.ipart)) return read_status::stop;
        return read_status::ok;
      }
    }
    data_error(v);
    return read_status::failed;
  }
  if (kind == 1) {
    std::int32_t slot = NAMLOC(text_of(v));
    std::int64_t c = 0;
    if (vi < SCNCOM.NOPS && text_of(VLCOM.arg(vi + 1)) == std::string_view(":       ", 8)) {
      if (vi + 2 > SCNCOM.NOPS || !FSUMS(text_of(VLCOM.arg(vi + 2)), 0)) {
        // Skips the colon and the column word even on failure, or OPTION would take them for
        // option words.
        i += 2;
        data_error(v);
        return read_status::failed;
      }
      c = FCOM.IVAL;
      i += 2;
      if (c > GENCOM.MXCOL) {
        maxcol_error(c);
        return read_status::stop;
      }
    }
    if (slot <= 0 || on(OCOM.ODONT)) {
      data_error(v);
      return read_status::failed;
    }
    // Packs slot and column into one reference: with MXCOL 20, column 5 of slot 3 is 3 * 20 + 5 =
    // 65. The check against MXCOL above keeps a column out of the next slot's range.
    std::int32_t ref =
        c > 0 ? static_cast<std::int32_t>(slot * static_cast<std::int64_t>(GENCOM.MXCOL) + c)
              : slot;
    std::int64_t start, spacing, length, columns;
    int type;
    INFO(ref, start, spacing, type, length, columns);
    if (on(OCOM.ODONT) || start <= 0 || spacing == 0) {
      data_error(v);
      return read_status::failed;
    }
    out.value = WK(start + 4 * spacing);
    if (!checked_int(out.value, out.ipart)) return read_status::stop;
    return read_status::ok;
  }
  data_error(v);
  return read_status::failed;
}

// Observation number of a YEAR.PERIOD value under the date setting.
std::int32_t date_value(const number& n) {
  // With ITIME1 = 1960, ITIME2 = 1 and ITIME3 = 4, 1962.03 gives (3 - 1) + 1 + 2 * 4 = 11. A
  // two-digit year takes the century of ITIME1, so 62.03 gives 11 too. Without a fraction the
  // period is 1.
  std::int32_t year = n.ipart;
  std::int32_t period = n.frac == 0 ? 1 : n.frac;
  std::int32_t first_year = DATCOM.ITIME1;
  if (year < first_year) year += 100 * (first_year / 100);
  if (year < first_year) return year;
  return (period - DATCOM.ITIME2) + 1 + (year - first_year) * DATCOM.ITIME3;
}

bool is_date_word(const word8& w) {
  for (const char* d : {"BEG", "END", "FBEG", "FEND", "CHOWONE"})
    if (make_word(d) == w) return true;
  return false;
}

void option_listing(const std::vector<word8>& t) {
  std::vector<std::string> lines;
  const int nsw = OPTCOM.NSW, nint = OPTCOM.NINT, nreal = OPTCOM.NREAL, nname = OPTCOM.NNAME;
  // first is the group's offset in the word table, while item gets the index within that group's
  // own OPTCOM array. The last row is written even when partly filled.
  auto group = [&](int first, int count, int per_row, auto item) {
    if (count <= 0) return;
    lines.emplace_back("");
    std::string row = " ";
    for (int j = 0; j < count; ++j) {
      row += w8(t[static_cast<std::size_t>(first + j)]) + "=" + item(j);
      if ((j + 1) % per_row == 0 || j + 1 == count) {
        lines.push_back(row);
        row = " ";
      }
    }
  };
  group(0, nsw, 5, [](int j) { return std::string(on(OPTCOM.LOPT[j]) ? "T" : "F") + "   "; });
  group(nsw, nint, 4, [](int j) { return ed::I(OPTCOM.IOPT[j], 9) + "  "; });
  group(nsw + nint, nreal, 3, [](int j) { return ed::G(OPTCOM.ROPT[j], 13, 5) + "  "; });
  group(nsw + nint + nreal, nname, 4, [](int j) { return w8(OPTCOM.NOPT[j]) + "  "; });
  print_lines(lines);
}

}  // namespace

void list_option_words(const char* const* table, int n) {
  std::vector<std::string> lines{" AVAILABLE OPTIONS ARE:"};
  std::string row = " ";
  for (int k = 0; k < n; ++k) {
    row += "  " + w8(make_word(table[k]));
    if ((k + 1) % 5 == 0 || k + 1 == n) {
      lines.push_back(row);
      row.assign(1, ' ');
    }
  }
  print_lines(lines);
}

void OPTION(const char* const* table) {
  const int n = OPTCOM.NSW + OPTCOM.NINT + OPTCOM.NREAL + OPTCOM.NNAME;
  std::vector<word8> t;
  t.reserve(static_cast<std::size_t>(n));
  for (int k = 0; k < n; ++k) t.push_back(make_word(table[k]));
  OPTION(t.data());
}

void OPTION(const word8* table) {
  trace_if("OPTION");
  const int nsw = OPTCOM.NSW, nint = OPTCOM.NINT, nreal = OPTCOM.NREAL, nname = OPTCOM.NNAME;
  const int n = nsw + nint + nreal + nname;
  std::vector<word8> t(table, table + n);
  const bool display = INPCOM.IKOD == cmd_display;
  const bool dump = on(OSCOM.ODMMP);
  const int nops = SCNCOM.NOPS;
  const word8 eq = make_word("=");
  const word8 colon = make_word(":");

  for (int i = 1; i <= nops; ++i) {
    word8 w = VLCOM.arg(i);
    // NOPRINT becomes PRINT with no set. For a switch that stores F, for an integer option 0, for
    // a name blanks.
    bool no = (w[0] == 'N' && w[1] == 'O') || (w[0] == 'n' && w[1] == 'o');
    if (no) {
      for (int c = 0; c < 6; ++c)
        w[static_cast<std::size_t>(c)] = w[static_cast<std::size_t>(c + 2)];
      w[6] = w[7] = ' ';
    }
    bool has_value = false;
    int vi = 0;
    if (i < nops && VLCOM.arg(i + 1) == eq) {
      has_value = true;
      vi = i + 2;
      // Leaves i on the value word, which the loop's own step then passes. After a final "=" it is
      // one past the last word, which the later checks of vi catch.
      i += 2;
    }
    int len = 8;
    for (int c = 1; c < 8; ++c) {
      if (w[static_cast<std::size_t>(c)] == ' ') {
        len = c;
        break;
      }
    }
    if (on(OSCOM.OFREN)) FRKEYW(w.data());
    w = upper_word(text_of(w));

    int k = 0;
    // An abbreviation matches the first entry that starts with it, so the order of the table
    // decides. Under SET LONG, or with 8 characters typed, the entire word must agree.
    const bool whole = on(OSCOM.OLONG) || len >= 8;
    for (int e = 0; e < n; ++e) {
      const word8& te = t[static_cast<std::size_t>(e)];
      if (whole ? te == w : std::equal(w.begin(), w.begin() + len, te.begin())) {
        k = e + 1;
        break;
      }
    }
    if (k == 0) {
      report_error(" ...ERROR..INVALID OPTION.." + w8(w), 1012);
      std::vector<const char*> dummy;
      std::vector<std::string> words;
      // words is filled before pointers into it are taken, since growth would move the strings and
      // leave the pointers dangling.
      for (const auto& te : t) words.emplace_back(text_of(te));
      for (const auto& s : words) dummy.push_back(s.c_str());
      list_option_words(dummy.data(), n);
      continue;
    }
    const word8& tw = t[static_cast<std::size_t>(k - 1)];
    number val;
    // A switch's value is read too, though it is not stored, so that a column after it is skipped
    // as well. Name options keep the word itself and do not evaluate it.
    if (has_value && k <= nsw + nint + nreal) {
      if (vi > nops) {
        // "=" as the last word: there is no value word.
        data_error(make_word(""));
        continue;
      }
      read_status st = read_value(vi, i, val);
      if (st == read_status::stop) return;
      if (st == read_status::failed) continue;
    }

    if (k <= nsw) {
      if (!display) OPTCOM.LOPT[k - 1] = no ? F_ : T_;
      if (display || dump)
        print_line(std::string(" ").append(w8(tw)) + " " + (on(OPTCOM.LOPT[k - 1]) ? "T" : "F"));
      if (has_value)
        print_line(" ...WARNING..THE " + std::string(trimmed(text_of(tw))) +
                   " OPTION SHOULD NOT HAVE AN =");
    } else if (k <= nsw + nint) {
      int j = k - nsw;
      auto show = [&](int jj) {
        print_line(std::string(" ").append(w8(t[static_cast<std::size_t>(nsw + jj - 1)])) +
                   ed::I(OPTCOM.IOPT[jj - 1], 10));
      };
      if (display) {
        show(j);
        if (k < n && t[static_cast<std::size_t>(k)] == tw) show(j + 1);
        continue;
      }
      // A bare integer option counts as 1 and one with NO as 0; a value given after "=" replaces
      // either.
      OPTCOM.IOPT[j - 1] = no ? 0 : 1;
      if (has_value) {
        auto store = [&](int jj, const number& nv) {
          std::int32_t v = nv.ipart;
          // With ITIME2 set, a date typed with a decimal point becomes an observation number,
          // while BEG=11 stays 11.
          if (is_date_word(tw) && nv.point && DATCOM.ITIME2 != 0) v = date_value(nv);
          OPTCOM.IOPT[jj - 1] = v;
        };
        store(j, val);
        // A run of equal words takes one value each.
        int kk = k;
        // With LAG twice in the table, LAG=2 6 puts 2 in the first slot and 6 in the next. kk
        // counts from 1, so t[kk] is the entry after the last one filled. A bad value ends the run
        // and the earlier ones are kept.
        while (kk < nsw + nint && t[static_cast<std::size_t>(kk)] == tw && i < nops) {
          ++i;
          number nv;
          int dummy_i = i;
          read_status st = read_value(i, dummy_i, nv);
          i = dummy_i;
          if (st == read_status::stop) return;
          if (st == read_status::failed) break;
          ++kk;
          store(kk - nsw, nv);
        }
      }
      if (dump) show(j);
    } else if (k <= nsw + nint + nreal) {
      int j = k - nsw - nint;
      if (!display) OPTCOM.ROPT[j - 1] = has_value ? val.value : VK_R(1.0);
      if (display || dump) print_line(" " + w8(tw) + "  " + ed::G(OPTCOM.ROPT[j - 1], 13, 5));
    } else {
      int j = k - nsw - nint - nreal;
      if (!display) {
        set_text(OPTCOM.NOPT[j - 1], no ? std::string_view("        ") : opt::no_value_mark);
        // "NAME=" as the last word has no value: it stays marked as given
        // without one.
        if (has_value && vi <= nops) OPTCOM.NOPT[j - 1] = VLCOM.arg(vi);
        // The column of a name option goes in IOPT behind the integer options: with 3 of them,
        // name 2 uses IOPT[4]. Zero means that no column was given.
        if (nint + j <= 24) OPTCOM.IOPT[nint + j - 1] = 0;
        if (has_value && i < nops && VLCOM.arg(i + 1) == colon) {
          bool ok = i + 2 <= nops && FSUMS(text_of(VLCOM.arg(i + 2)), 0);
          // Passes the colon and the column even when the column is bad, so neither is taken for
          // an option.
          i += 2;
          if (ok) {
            if (FCOM.IVAL > GENCOM.MXCOL) {
              maxcol_error(FCOM.IVAL);
              return;
            }
            OPTCOM.IOPT[nint + j - 1] = FCOM.IVAL;
          } else {
            data_error(OPTCOM.NOPT[j - 1]);
          }
        }
      }
      if (display || dump) print_line(" " + w8(tw) + "  " + w8(OPTCOM.NOPT[j - 1]));
    }
  }
  if (nops == 0) {
    print_line(" AVAILABLE OPTIONS ARE:");
    option_listing(t);
  } else if (on(OSCOM.OOPT)) {
    option_listing(t);
  }
}

}  // namespace vk
