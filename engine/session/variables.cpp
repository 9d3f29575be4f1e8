#include "engine/session/variables.hpp"

#include <algorithm>
#include <string>

#include "engine/core/commands.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"

namespace vk {

namespace {

std::string name24(std::string_view name, bool upper) {
  std::string b(name.substr(0, name_len));
  b.resize(name_len, ' ');
  if (upper) {
    for (char& c : b)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return b;
}

bool slot_deleted(std::int64_t s) {
  const char* n = VNAME(s);
  return std::all_of(n, n + name_len, [](char c) { return c == ' '; });
}

std::int64_t word_as_int(real x) { return static_cast<std::int64_t>(x); }

// Fill value of new elements.
real fill_value(const std::string& uname) {
  if (uname.compare(0, 5, "SKIP$") == 0 && uname.find_first_not_of(' ', 5) == std::string::npos)
    return 0;
  if (INPCOM.IKOD == cmd_dimensio) return -VK_R(0.0);
  return XLSCOM.XMISS;
}

void maxcolon_error(std::int64_t c) {
  std::int32_t m = GENCOM.MXCOL;
  outbuf_set(1, " ...ERROR..MAXCOLON=" + ed::I(m, 10) + " SO" + ed::I(c, 10) + " IS INVALID");
  outbuf_set(2, "    USE SET MAXCOLON=XXXX TO INCREASE RANGE");
  IOCOM.IVL = 2;
  OUTBUF();
  OCOM.ODONT = T_;
}

void reset_request_flags(bool relocation_too) {
  OCOM.OZVR = T_;
  OCOM.OATEN = F_;
  if (relocation_too) OCOM.ONVAR = F_;
}

}  // namespace

int NAMLOC(std::string_view name) {
  // The name padded to the table's width in a buffer on the stack: replayed
  // loop lines look names up for every pass.
  char padded[name_len];
  const std::size_t used = std::min<std::size_t>(name.size(), name_len);
  std::copy_n(name.data(), used, padded);
  std::fill(padded + used, padded + name_len, ' ');
  const std::string_view b(padded, name_len);
  if (on(OSCOM.OLC) || b.find('$') != std::string_view::npos) {
    for (char& c : padded)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  for (std::int64_t s = 1; s <= DATCOM.NVARS; ++s) {
    if (std::string_view(VNAME(s), name_len) == b && !slot_deleted(s)) return static_cast<int>(s);
  }
  if (b[0] == '$') {
    std::string r(b.substr(1, 4));
    // "$ERROR" must not find ERR: characters 2..5 are compared as a word,
    // and character 6 must end the name.
    if (b.find_first_not_of(' ', 5) != std::string_view::npos) return 0;
    for (int j = 0; j < n_results; ++j) {
      std::string rn = result_names[j];
      rn.resize(4, ' ');
      if (rn == r) return -(j + 1);
    }
  }
  return 0;
}

void INFO(std::int32_t& ref, std::int64_t& start, std::int64_t& spacing, int& type,
          std::int64_t& length, std::int64_t& columns) {
  trace_if("INFO");
  std::int64_t limit = DATCOM.MAXVAR;
  if (ref >= -8999 && ref <= -1) {
    start = 0;
    spacing = 1;
    type = 1;
    length = 1;
    columns = 1;
    return;
  }
  if (is_lagged_entry(ref)) ref = lagged_entry_slot(ref);
  if (ref == 0) {
    start = 0;
    spacing = 1;
    return;
  }
  std::int64_t c = 0;
  if (ref > 2 * limit) {
    std::int64_t m = GENCOM.MXCOL;
    c = ref % m;
    if (c == 0) c = m;
    ref = static_cast<std::int32_t>((ref - c) / m);
  }
  // A slot above the table's last holds no variable (its address word may
  // be left from a deleted one).
  std::int64_t p =
      (ref >= 1 && ref <= DATCOM.NVARS && ref <= static_cast<std::int64_t>(WS.kadd.size()))
          ? KADD(ref)
          : 0;
  if (!on(OCOM.OZVR) || p <= 0) {
    start = p;
    spacing = 1;
    return;
  }
  std::int64_t f = word_as_int(WK(p));
  if (f == 0) {
    start = p;
    spacing = 0;
    type = 0;
    length = 0;
    columns = 0;
    return;
  }
  std::int64_t d = f < 0 ? 1 : f;
  spacing = f;
  type = static_cast<int>(word_as_int(WK(p + d)));
  std::int64_t l = word_as_int(WK(p + 2 * d));
  std::int64_t n = word_as_int(WK(p + 3 * d));
  if (c == 0 || type == 0 || n == 0) {
    start = p;
    length = l;
    columns = n;
    return;
  }
  bool beyond;
  if (n != 1) {
    std::int64_t rows = l / n;
    length = rows;
    start = p + (c - 1) * rows;
    columns = 1;
    if (f < 0) spacing = f - c + 1;
    beyond = c > n;
  } else {
    start = p + (c - 1) * d;
    length = 1;
    columns = 1;
    beyond = c > l;
  }
  if (beyond) {
    print_line(" ...ERROR..ROW OR COLUMN" + ed::I(c, 5) + " EXCEEDS VARIABLE SIZE");
    OCOM.ODONT = T_;
  }
}

void VARLIM() {
  outbuf_set(1, " VARIABLE LIMIT IS" + ed::I(DATCOM.MAXVAR, 7) + " RUN AGAIN WITH HIGHER LIMIT");
  IOCOM.IVL = 1;
  if (DATCOM.NDL > 0) {
    outbuf_set(2, " .. USE COMPRESS COMMAND TO RECOVER" + ed::I(DATCOM.NDL, 4) + " UNUSED VARS");
    IOCOM.IVL = 2;
  }
  OUTBUF();
  if (!on(OSCOM.OTALK)) OSCOM.OSCAN = T_;
  OCOM.ODONT = T_;
}

bool room_for_new_variable(std::int64_t words) {
  if (DATCOM.NVARS + 1 > DATCOM.MAXVAR) {
    VARLIM();
    return false;
  }
  if (ADDCOM.LASADD + words + 4 > ADDCOM.MAXADD) {
    ADDCOM.NEED = ADDCOM.LASADD + words + 4;
    NOCORE();
    OCOM.ODONT = T_;
    return false;
  }
  return true;
}

void MINMAX(const real* values, std::int64_t count, std::int64_t spacing, real& mn, real& mx) {
  trace_if("MINMAX");
  if (count >= 0) {
    mn = VK_R(1.0e20);
    mx = VK_R(-1.0e20);
  } else {
    count = -count;
  }
  for (std::int64_t i = 0; i < count; ++i) {
    real v = values[i * spacing];
    if (v < mn) mn = v;
    if (v > mx) mx = v;
  }
}

namespace {

void make_variable(std::string_view name, std::int64_t spacing, int type, std::int64_t length,
                   std::int64_t columns, std::int32_t& ref) {
  const std::int64_t m = GENCOM.MXCOL;
  std::int64_t c = ref;
  // A length below zero (an END before the first observation) is no
  // observations: taken as it stands it moved the next free word backwards.
  length = std::max<std::int64_t>(length, 0);
  const std::int64_t caller_length = length;
  // 1. Column request.
  if (type < 3 && c > 1) {
    if (length < 2) {
      length = std::max(length, c);
    } else if (type == vt_data) {
      columns = std::max(columns, c);
      type = vt_matrix;
      length = length * columns;
    }
  }
  bool relocating = false;
  std::int64_t s0 = 0, f0 = 0, l0 = 0;
  std::int32_t k = NAMLOC(name);
  if (k < 0) {
    // A "$" result name is not a variable.
    print_line(" ...ERROR..ILLEGAL VARIABLE..." + std::string(name.substr(0, 8)));
    OCOM.ODONT = T_;
    ref = 0;
    return;
  }
  std::string uname = name24(name, on(OSCOM.OLC));
  real fill = fill_value(name24(name, true));

  if (k > 0) {
    std::int32_t r = k;
    int t0 = 0;
    std::int64_t n0 = 0;
    logical keep_zvr = OCOM.OZVR;
    OCOM.OZVR = T_;
    INFO(r, s0, f0, t0, l0, n0);
    OCOM.OZVR = keep_zvr;
    bool in_place = !on(OCOM.OATEN) && f0 >= 0 && !(on(OCOM.ONVAR) && f0 >= 2);
    if (in_place) {
      std::int64_t d = f0 == 0 ? 1 : f0;
      if (c < 2 && l0 >= length) {
        if (on(OCOM.OZVR) && type != vt_char && f0 != 0) WK(s0 + d) = type;
        ref = k;
        return;
      }
      if (c >= 2 && n0 != 0 && l0 / n0 < caller_length) {
        print_line(" ...ERROR..NO ROOM FOR ALL DATA AT COLUMN " + ed::I(c, 4) + " OF " + uname);
        OCOM.ODONT = T_;
      }
      bool grown = l0 >= length;
      if (!grown && f0 == 1) {
        // The gap runs to the next storage in the work array (slots are not
        // always in address order once deleted slots are reused).
        std::int64_t next = ADDCOM.MAXADD + 1;
        for (std::int64_t s = 1; s <= DATCOM.NVARS; ++s) {
          if (s != k && KADD(s) > s0 && KADD(s) < next) next = KADD(s);
        }
        bool last_in_memory = next == ADDCOM.MAXADD + 1;
        if (next - s0 - 4 >= length) {
          if (last_in_memory) ADDCOM.LASADD = std::max(ADDCOM.LASADD, s0 + 3 + length);
          if (on(OCOM.OZVR)) {
            WK(s0 + 1) = type;
            WK(s0 + 2) = static_cast<real>(length);
            WK(s0 + 3) = static_cast<real>(columns);
            for (std::int64_t i = l0 + 1; i <= length; ++i) WK(s0 + 3 + i) = fill;
          }
          grown = true;
        }
      }
      if (grown) {
        if (on(OCOM.OZVR) && type != vt_char && f0 != 0) WK(s0 + d) = type;
        if (c >= 2) {
          if (c > m) {
            maxcolon_error(c);
            ref = 0;
            return;
          }
          ref = static_cast<std::int32_t>(c + m * k);
        } else {
          ref = k;
        }
        return;
      }
    }
    // Relocate: the old slot goes; its words are copied below.
    relocating = true;
    set_text(VNAME(k), name_len, "");
    if (k == DATCOM.NVARS && f0 < 2 && ADDCOM.LASADD <= s0 + l0 + 6) {
      ADDCOM.LASADD = s0 - 1;
      DATCOM.NVARS -= 1;
      // The words are given back; copy the old elements aside first.
    } else {
      DATCOM.NDL += 1;
    }
  }

  // Keep the old elements before the storage can be overwritten.
  std::vector<real> old;
  if (relocating && f0 != 0) {
    old.resize(static_cast<std::size_t>(std::max<std::int64_t>(l0, 0)));
    for (std::int64_t i = 1; i <= l0; ++i)
      old[static_cast<std::size_t>(i - 1)] = WK(s0 + (3 + i) * f0);
  }

  // 4. Reuse a deleted slot.
  std::int64_t slot = 0, p = 0;
  std::int64_t min_deleted = relocating ? 1 : 0;
  if (DATCOM.NDL > min_deleted && !on(OCOM.OATEN) && on(OCOM.OZVR)) {
    for (std::int64_t s = 1; s <= DATCOM.NVARS; ++s) {
      if (!slot_deleted(s) || KADD(s) <= 0) continue;
      std::int64_t ps = KADD(s);
      if (word_as_int(WK(ps)) != 1) continue;
      if (word_as_int(WK(ps + 2)) >= length) {
        slot = s;
        p = ps;
        DATCOM.NDL -= 1;
        break;
      }
    }
  }
  // 5. Append; room is checked before anything is written.
  if (slot == 0) {
    if (!room_for_new_variable(length)) {
      reset_request_flags(DATCOM.NVARS + 1 > DATCOM.MAXVAR);
      ref = 0;
      return;
    }
    slot = DATCOM.NVARS + 1;
    p = ADDCOM.LASADD + 1;
    ADDCOM.LASADD += length + 4;
    DATCOM.NVARS = static_cast<std::int32_t>(slot);
    KADD(slot) = p;
  }
  // 6. Name.
  set_text(VNAME(slot), name_len, uname);
  // 7. Header.
  if (on(OCOM.OZVR)) {
    WK(p) = static_cast<real>(spacing);
    WK(p + spacing) = type;
    WK(p + 2 * spacing) = static_cast<real>(length);
    WK(p + 3 * spacing) = static_cast<real>(columns);
  }
  // 8. Column reference.
  std::int32_t result = static_cast<std::int32_t>(slot);
  if (c > m) {
    maxcolon_error(c);
    reset_request_flags(true);
    ref = 0;
    return;
  }
  if (c >= 2) result = static_cast<std::int32_t>(c + m * slot);
  // 9. Fill.
  if (on(OCOM.OZVR)) {
    if (spacing == 0) {
      WK(p) = 0;
    } else {
      for (std::int64_t i = 1; i <= length; ++i) WK(p + (3 + i) * spacing) = fill;
    }
  }
  // 10. Copy the old elements after a relocation.
  if (relocating && spacing != 0) {
    std::int64_t n = std::min<std::int64_t>(l0, length);
    for (std::int64_t i = 1; i <= n; ++i)
      WK(p + (3 + i) * spacing) = old[static_cast<std::size_t>(i - 1)];
  }
  reset_request_flags(false);
  ref = result;
}

}  // namespace

void NEWVAR(std::string_view name, std::int64_t spacing, int type, std::int64_t length,
            std::int64_t columns, std::int32_t& ref) {
  trace_if("NEWVAR");
  const std::int64_t c = ref;
  // A column of a new name for a one-column matrix is made as a data
  // request's is: a matrix of that many columns of the rows. As a
  // one-column matrix its "column" would be one element of a vector.
  if (c >= 2 && type == vt_matrix && columns == 1 && length >= 2 && NAMLOC(name) == 0)
    type = vt_data;
  make_variable(name, spacing, type, length, columns, ref);
  if (c < 2 || ref <= 0 || on(OCOM.ODONT)) return;
  // The caller writes its values from that column on: they must stay inside
  // the variable (a column of a narrower variable, or an element of a
  // vector, would put them over the words after it).
  std::int32_t whole = static_cast<std::int32_t>((ref - c) / GENCOM.MXCOL), at = ref;
  std::int64_t s0 = 0, d0 = 0, n0 = 0, c0 = 0, s1 = 0, d1 = 0, n1 = 0, c1 = 0;
  int t0 = 0, t1 = 0;
  INFO(whole, s0, d0, t0, n0, c0);
  INFO(at, s1, d1, t1, n1, c1);
  if (on(OCOM.ODONT)) {
    ref = 0;
    return;
  }
  if (d0 == 1 && (s1 - s0) + std::max<std::int64_t>(length, 0) <= n0) return;
  print_line(" ...ERROR..NO ROOM FOR ALL DATA AT COLUMN " + ed::I(c, 4) + " OF " +
             name24(name, on(OSCOM.OLC)));
  OCOM.ODONT = T_;
  ref = 0;
}

}  // namespace vk
