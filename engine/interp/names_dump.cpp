// DUMPIT: the NAMES command (the variable table, compact or in detail) and
// the DUMP command (the engine's records field by field, name lists for the
// front end, an ASCII table, the start line, values of the engine's settings
// key and words of the work array by address).
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/interp/interpreter.hpp"
#include "engine/interp/loops.hpp"
#include "engine/output/macdep.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/web_mode.hpp"
#include "engine/session/lexical.hpp"
#include "engine/session/record_reader.hpp"
#include "engine/session/variables.hpp"

namespace vk {

// Answers NAMES and DUMP by turning the engine's records into lines of text. DUMPIT picks the
// command; names_command walks the variable table, while dump_command takes its words in turn and
// hands each to an address dump, the settings key, a table or record_dump. Listings are mostly
// built as fixed-width items that rows_of folds into lines, and are printed together at the end.
// Not everything here is read-only: NAMES leaves dimensions in TEMCOM, and DUMP can change work
// words, write a settings value or create a variable.
extern const char* const reserved_names[n_reserved_names];

namespace {

// The position in this table, counted from 1, is the case number in record_dump: IOCOM is third
// and is listed by case 3. Moving or inserting a name means renumbering the cases.
const char* const record_names[36] = {
    "ADDCOM",   "DATCOM",   "IOCOM",    "INPCOM", "OCOM",   "OSCOM",    "SCNCOM",  "MACOM",
    "VCOM",     "VLCOM",    "VTCOM",    "FCOM",   "RANCOM", "VNAME",    "KADD",    "VPLCOM",
    "DATA",     "VTICOM",   "LODCOM",   "XLSCOM", "VTECOM", "OPTCOM",   "OLSCOM",  "GENCOM",
    "SYSCOM",   "NLCOM",    "TEMCOM",   "TIMC",   "DUMCOM", "DATACHAR", "ALLNAME", "DATANAME",
    "MATRIXNA", "VECTORNA", "STRINGNA", "IBIGCOM"};

// Indexed by character code from 0 to 32, so the order is that of the ASCII codes.
const char* const control_names[33] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",
    "VT",  "FF",  "CR",  "SO",  "SI",  "DLE", "DC1", "DC2", "DC3", "DC4", "NAK",
    "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US",  "SP"};

// The engine's own settings key; DUMP KEY and PUTKEY reach nothing else.
const char* const settings_key = "SOFTWARE\\QUOR\\VOSKET110\\START\\";

// Each text is 16 characters wide, which keeps the LENGTH and COLUMNS fields of NAMES in line.
std::string type_name(int t) {
  switch (t) {
    case 1:
      return "DATA            ";
    case 2:
      return "MATRIX          ";
    case 3:
      return "SYMMETRIC MATRIX";
    case 4:
      return "TRIANGLE MATRIX ";
    case 5:
      return "CHARACTER STRING";
    case 6:
      return "CHARACTER VAR.  ";
    default:
      return "UNKNOWN TYPE    ";
  }
}

// Gives an upper-case copy and leaves the scanned word in VLCOM as it was typed. Blanks are not
// removed here, so callers trim the copy before comparing it.
std::string word(int i) {
  std::string w(text_of(VLCOM.arg(i)));
  for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return w;
}

// The length is given outright, so the copy does not depend on a terminating NUL after the name.
std::string name8(int k) { return std::string(VNAME(k), 8); }
std::string name24(int k) { return std::string(VNAME(k), name_len); }
bool blank_name(int k) { return trimmed(std::string_view(VNAME(k), name_len)).empty(); }

// Gets a variable's layout from INFO: s is the base address, f the increment between elements, t
// the type, l the number of elements and n the columns. Element i lies at s + (3 + i) * f, a rule
// the listings and the text copies below rely on.
void describe(int k, std::int64_t& s, std::int64_t& f, int& t, std::int64_t& l, std::int64_t& n) {
  std::int32_t ref = k;
  INFO(ref, s, f, t, l, n);
}

// Lines of items, per_line to a line, each line starting with lead.
std::vector<std::string> rows_of(const std::vector<std::string>& items, int per_line,
                                 const std::string& lead = " ") {
  std::vector<std::string> lines;
  std::string line = lead;
  for (std::size_t i = 0; i < items.size(); ++i) {
    line += items[i];
    if ((i + 1) % static_cast<std::size_t>(per_line) == 0) {
      lines.push_back(line);
      line = lead;
    }
  }
  // Adds the unfinished last row. Seven items at three to a line give rows of 3, 3 and 1, and six
  // items give no empty third row. An empty list still gives one line that holds only the lead.
  if (line != lead || lines.empty()) lines.push_back(line);
  return lines;
}

// T is deduced from the braced list, so the values of one call must share a type. Mixed types need
// a cast, as in the second MACOM list.
template <typename T>
std::vector<std::string> ints(std::initializer_list<T> v, int w) {
  std::vector<std::string> out;
  for (T x : v) out.push_back(ed::I(static_cast<std::int64_t>(x), w));
  return out;
}

// Walks n switches from the address given. Callers pass the first member of a record, so the
// result depends on the members lying one after another in the order the header line names them.
std::vector<std::string> switches(const logical* v, int n) {
  std::vector<std::string> out;
  for (int i = 0; i < n; ++i) out.push_back(ed::L(on(v[i]), 3));
  return out;
}

void record_list() {
  std::vector<std::string> items;
  for (const char* n : record_names) items.push_back(ed::A(n, 10));
  std::vector<std::string> lines{" INFORMATION CAN BE OBTAINED ON:"};
  for (auto& l : rows_of(items, 5)) lines.push_back(l);
  print_lines(lines);
}

// ---------------------------------------------------------------------------
// NAMES

void names_command() {
  // An empty variable table prints nothing unless the ODB switch is on.
  if (!on(OSCOM.ODB) && DATCOM.NVARS == 0) return;
  // Without a word the command gives the compact form: names only, nine to a line, with blank
  // slots left out.
  if (SCNCOM.NOPS == 0) {
    std::vector<std::string> items;
    for (int k = 1; k <= DATCOM.NVARS; ++k)
      if (!blank_name(k)) items.push_back(name8(k) + " ");
    print_lines(rows_of(items, 9));
    return;
  }
  if (on(OCOM.OPUT)) print_line(" VARIABLE    TYPE            LENGTH  COLUMNS");
  const std::string w1(trimmed(text_of(VLCOM.arg(1))));
  std::string want = w1;
  for (char& c : want) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // Padded to the full name length, so that the whole name has to match and not just its
  // beginning.
  want.resize(name_len, ' ');
  std::vector<std::string> lines;
  for (int k = 1; k <= DATCOM.NVARS; ++k) {
    if (blank_name(k)) continue;
    // A single "*" selects every named variable.
    if (w1 != "*" && name24(k) != want) continue;
    std::int64_t s, f, l, n;
    int t;
    describe(k, s, f, t, l, n);
    if (on(OCOM.OPUT))
      lines.push_back(" " + name8(k) + "  " + type_name(t) + ed::I(l, 6) + ed::I(n, 6));
    // The dimensions are stored even when OPUT is off and no table is printed, so a script can use
    // NAMES to query a variable. With "*" the values of the last variable listed remain.
    TEMCOM.at(res_cols) = static_cast<real>(n);
    // 12 elements in 3 columns give 4 rows. With no columns the division is skipped and the
    // earlier row result stays.
    if (n != 0) TEMCOM.at(res_rows) = static_cast<real>(l / n);
    // These types are square, so the column count is also the row count. If a 3-column triangle
    // holds 6 elements, l / n would give 2, and this line puts 3 in its place.
    if (t == vt_symmetric || t == vt_triangle) TEMCOM.at(res_rows) = static_cast<real>(n);
  }
  print_lines(lines);
}

// ---------------------------------------------------------------------------
// DUMP

// Selected names of a name list (VNAME, ALLNAME, DATANAME, ...).
bool selected(const std::string& list, int k) {
  // ALLNAME takes every slot, even one with a blank name. The other lists drop blank names, names
  // with a '$' and names that do not start with a letter, before they look at the type. The list
  // name must be 8 characters long, which for ALLNAME includes the trailing blank.
  if (list == "ALLNAME ") return true;
  std::string_view nm(VNAME(k), name_len);
  if (trimmed(nm).empty() || nm.find('$') != std::string_view::npos || NAMCHK(nm[0]) != 1)
    return false;
  std::int64_t s, f, l, n;
  int t;
  describe(k, s, f, t, l, n);
  if (list == "DATANAME") return t == 1 || t == 2;
  if (list == "MATRIXNA") return t >= 1 && t <= 4;
  // A matrix counts as a vector when it has a single column.
  if (list == "VECTORNA") return t == 1 || (t == 2 && n == 1);
  if (list == "STRINGNA") return t >= 5;
  return true;
}

// The printed part is the same for all lists: every variable and then the reserved names. The
// choice made by selected affects only the names sent to the front end, and those are sent only in
// mode_window_p, whether or not OPUT is on.
void name_list(const std::string& list) {
  if (on(OCOM.OPUT)) {
    std::vector<std::string> items;
    for (int k = 1; k <= DATCOM.NVARS; ++k) items.push_back(std::string(VNAME(k), 10));
    for (int r = 0; r < n_reserved_names; ++r) items.push_back(ed::A(reserved_names[r], 10));
    print_lines(rows_of(items, 5));
  }
  if (MACOM.MOS != mode_window_p) return;
  // MACDEP can change both its arguments, as key_read shows, so each message gets a fresh code and
  // a fresh copy of the text.
  auto send = [](const std::string& text) {
    std::string t = text;
    t.resize(name_len, ' ');
    std::int32_t code = 33;
    MACDEP(code, t);
  };
  // The clear message must come before the names and the end message after them, since they frame
  // the list.
  send("...CLEAR");
  for (int k = 1; k <= DATCOM.NVARS; ++k)
    if (selected(list, k)) send(name24(k));
  send("...END");
}

void data_listing() {
  std::vector<std::string> lines{"  NUM   NAME     ADDRESS     INC     TYPE   LENGTH",
                                 "    N2   FIRST    LAST"};
  for (int k = 1; k <= DATCOM.NVARS; ++k) {
    // A slot without a positive address is not passed to INFO; it keeps zeros and still gets its
    // row.
    std::int64_t p = KADD(k), s = p, f = 0, l = 0, n = 0;
    int t = 0;
    if (p > 0) describe(k, s, f, t, l, n);
    // First and last are the addresses of the data, not of the base. With s = 100, f = 1 and l =
    // 10 they are 104 and 113. An increment of 0 means there is no layout to show, and the next
    // line clears the other columns as well.
    std::int64_t first = f == 0 ? 0 : s + 4 * f, last = f == 0 ? 0 : s + (l + 3) * f;
    if (f == 0) t = 0, l = 0, n = 0;
    lines.push_back(" " + ed::I(k, 6) + " " + name8(k) + ed::I(p, 8) + ed::I(f, 8) + ed::I(t, 8) +
                    ed::I(l, 8) + ed::I(n, 8) + ed::I(first, 8) + ed::I(last, 8));
  }
  print_lines(lines);
}

std::vector<std::string> with_header(std::string header, std::vector<std::string> items,
                                     int per_line) {
  std::vector<std::string> lines{std::move(header)};
  for (auto& l : rows_of(items, per_line)) lines.push_back(l);
  return lines;
}

// A character that cannot be shown on an output line (a control character,
// a byte of a multi-byte code) shows as a dot.
char shown(char c) {
  // Without the cast, bytes above 127 could compare as negative numbers where char is signed.
  const auto u = static_cast<unsigned char>(c);
  return u < 32 || u > 126 ? '.' : c;
}
std::string shown(std::string_view s) {
  std::string t(s);
  for (char& c : t) c = shown(c);
  return t;
}

std::vector<std::string> reals(std::initializer_list<real> v, int w, int d) {
  std::vector<std::string> out;
  for (real x : v) out.push_back(ed::G(x, w, d));
  return out;
}

// 8-character words, five to a line in 10 columns each (5A10).
std::vector<std::string> word_rows(const word8* w, int n) {
  std::vector<std::string> items;
  for (int i = 0; i < n; ++i) items.push_back(ed::A(shown(text_of(w[i])), 10));
  return rows_of(items, 5);
}

// Characters from..to (1-based) of a text field, cut to the field.
std::string_view part(std::string_view field, std::size_t from, std::size_t len) {
  // A start beyond the field gives an empty text, where substr could throw. Asking for column 73
  // of a 72-character field ends here.
  if (from - 1 >= field.size()) return {};
  return field.substr(from - 1, len);
}

// The scanner's character classes: letters, digits and the other printable
// characters, as the lexical helpers sort them.
std::vector<std::string> character_sets() {
  std::string sets[3];
  // The range leaves out the blank (32) and the delete character (127), so the three lines hold
  // printable characters only.
  for (int c = 33; c <= 126; ++c) {
    const int k = NAMCHK(static_cast<char>(c));
    sets[k == 1 ? 0 : (k == 0 ? 1 : 2)].push_back(static_cast<char>(c));
  }
  return {" " + sets[0], " " + sets[1], " " + sets[2]};
}

void vcom_listing(std::vector<std::string>& lines) {
  lines = character_sets();
  // The length is capped at LINMAX, so a larger LENGTH does not lead the listing past the line
  // limit.
  const int len = std::min<int>(INPCOM.LENGTH, MACOM.LINMAX);
  // Cuts the command line into pieces of 129 characters. A length of 300 gives pieces from columns
  // 1, 130 and 259, the last with 42 characters.
  for (int c = 1; c <= len; c += 129)
    lines.push_back(
        std::string(" ").append(shown(std::string_view(&VCOM.col(c), std::min(129, len - c + 1)))));
}

// The counts are fixed and not taken from NOPS, so slots that the current command did not fill are
// listed too. Each group starts on a line of its own.
void vlcom_listing(std::vector<std::string>& lines) {
  for (auto& l : word_rows(VLCOM.VOPS, 200)) lines.push_back(l);
  for (auto& l : word_rows(VLCOM.VOPS + 200, 150)) lines.push_back(l);
  for (auto& l : word_rows(VLCOM.VNOPT, 40)) lines.push_back(l);
  for (auto& l : word_rows(VLCOM.VTAIL, 4)) lines.push_back(l);
}

void vtcom_listing(std::vector<std::string>& lines) {
  std::vector<std::string> words, results;
  for (int k = 0; k < n_keywords; ++k) words.push_back(ed::A(command_words[k], 10));
  // Lists the first 60 result names; the TEMCOM listing goes through all n_results of them, with
  // their values.
  for (int k = 0; k < 60; ++k) results.push_back(ed::A(result_names[k], 10));
  lines = rows_of(words, 5);
  for (auto& l : rows_of(results, 5)) lines.push_back(l);
}

void rancom_listing(std::vector<std::string>& lines) {
  const auto& R = RANCOM;
  lines = {" U1,R1,IW,II2,RM,IID,IKT,I127,IGAP,RMC,R3(532)",
           ed::F(R.U1, 10, 5) + ed::F(R.R1, 10, 5) + ed::I(R.IW, 5) + ed::I(R.II2, 5) +
               ed::F(R.RM, 10, 5) + ed::I(R.IID, 5) + ed::I(R.IKT, 5) + ed::I(R.I127, 5) +
               ed::I(R.IGAP, 5) + ed::F(R.RMC, 10, 5)};
  std::vector<std::string> r3;
  // The number takes 3 columns and the point is added by hand, which makes the 4 columns of the
  // format. The rows have no leading blank, so 18 values fill 72 columns.
  for (real x : R.R3) r3.push_back(ed::F(x, 3, 0) + ".");  // F4.0
  for (auto& l : rows_of(r3, 18, "")) lines.push_back(l);
}

void vplcom_listing(std::vector<std::string>& lines) {
  const auto& P = VPLCOM;
  lines = {
      " VPLOT(60),VDOT,VPLOTX,VPLOTI,VPLOTB,V1CR,V1TAB,V1SP1,V1SP2,V1LF,V1GREK(16),ICR,ITAB,"
      "ISP1,ISP2,ILF",
      " " + shown(text_of(P.VPLOT))};
  std::string singles = " ";
  // These are one-character fields, joined without gaps in the order of the header line. Each
  // passes through shown, because several of them may hold control characters that would upset the
  // output line.
  for (char c : {P.VDOT, P.VPLOTX, P.VPLOTI, P.VPLOTB, P.V1CR, P.V1TAB, P.V1SP1, P.V1SP2, P.V1LF})
    singles += shown(c);
  for (unsigned char c : P.V1GREK) singles += shown(static_cast<char>(c));
  lines.push_back(singles);
  std::string codes;
  for (auto& c : ints({P.ICR, P.ITAB, P.ISP1, P.ISP2, P.ILF}, 5)) codes += c;
  lines.push_back(codes);
}

void vticom_listing(std::vector<std::string>& lines) {
  const auto& V = VTICOM;
  // The SET CRYPT pass phrase is never shown, as DISPLAY keeps it hidden.
  const word8 crypt = make_word(trimmed(text_of(V.VCRYPT)).empty() ? "" : "********");
  std::string words = " ";
  // The masked word is put in the place of VCRYPT, so the other words keep their positions in the
  // row.
  for (const word8* w :
       {&V.VUSERW, &V.VCOEF, &V.VCOV, &crypt, &V.VGIF, &V.VIEEE, &V.VFORMAT, &V.VIDVAR})
    words += shown(text_of(*w));
  for (const word8& w : V.VSPARE) words += shown(text_of(w));
  lines = {words};
  for (const auto& path : V.VPATHS) lines.push_back(" " + shown(std::string_view(path, 78)));
  lines.push_back(" " + shown(text_of(V.VPICT)));
}

void vtecom_listing(std::vector<std::string>& lines) {
  const auto& V = VTECOM;
  // Each row names a label, a field and the 1-based part of it to print. A label ending in '&'
  // continues the field above: VPREF& shows columns 73 to 144.
  const struct {
    const char* label;
    std::string_view field;
    std::size_t from, len;
  } rows[] = {{"VTEMP:", text_of(V.VTEMP), 1, 120},    {"VER:", text_of(V.VER), 1, 24},
              {"VPREF:", text_of(V.VPREF), 1, 72},     {"VPREF&", text_of(V.VPREF), 73, 72},
              {"VSYS:", text_of(V.VSYS), 1, 72},       {"VUSER:", text_of(V.VUSER), 1, 8},
              {"VPAREN:", text_of(V.VPAREN), 1, 72},   {"VPROC:", text_of(V.VPROC), 1, 72},
              {"VPROC&", text_of(V.VPROC), 73, 72},    {"VGNU:", text_of(V.VGNU), 1, 64},
              {"VFTPATH:", text_of(V.VFTPATH), 1, 64}, {"VWORD:", text_of(V.VWORD), 1, 8}};
  lines = {" VTEMP,VER,VEND,VPREF,VSYS,VUSER,VPAREN,VPROC,VGNU,VFTPATH,VWORD"};
  for (const auto& r : rows)
    lines.push_back(std::string(" ") + r.label + shown(part(r.field, r.from, r.len)));
}

void optcom_listing(std::vector<std::string>& lines) {
  const auto& O = OPTCOM;
  std::vector<std::string> r, i;
  for (real x : O.ROPT) r.push_back(ed::G(x, 13, 5));
  for (std::int32_t k : O.IOPT) i.push_back(ed::I(k, 8));
  lines = rows_of(r, 5, "");
  for (auto& l : rows_of(i, 10)) lines.push_back(l);
  std::string counts;
  for (auto& c : ints({O.NSW, O.NINT, O.NREAL, O.NNAME}, 10)) counts += c;
  lines.push_back(counts);
  // 48 switches at 25 to a line give rows of 25 and 23.
  for (auto& l : rows_of(switches(O.LOPT, 48), 25)) lines.push_back(l);
}

// Lists one record. False when the name is not a record.
bool record_dump(const std::string& w) {
  int r = 0;
  // Both sides go through make_word, so the names are compared as 8-character words. No match
  // leaves r at 0, and dump_command then reports the word as unknown.
  for (int i = 0; i < 36; ++i)
    if (make_word(record_names[i]) == make_word(w)) r = i + 1;
  if (r == 0) return false;
  std::string name(trimmed(w));
  if (on(OCOM.OPUT)) print_line("DUMP OF COMMON BLOCK: " + name);
  std::vector<std::string> lines;
  const auto& A = ADDCOM;
  const auto& D = DATCOM;
  const auto& I = IOCOM;
  // Most cases only fill lines, which are printed after the switch; the name lists and the data
  // listing print for themselves and return early. In each case the values must stand in the order
  // of the header text, because nothing else ties a number to its field name.
  switch (r) {
    case 1:
      lines = with_header(
          " LASADD,MAXADD,KDATA,KCOEF,KCOV,KPRED,KRES,KFMT,NEED,KID,KSTD,KTRAT,KTEST,KTTOP,KSSE,"
          "KR2,KDW,KLF,KWT,KPOW,KDF,NEED1,KPC,INFQ,ISWIT,IDMAT,IDNL,IDSYS,KKTEST,IDBJ,KSTAT,KATTN,"
          "KACF,KPACF",
          ints({A.LASADD, A.MAXADD, A.KDATA, A.KCOEF, A.KCOV,  A.KPRED, A.KRES,  A.KFMT,  A.NEED,
                A.KID,    A.KSTD,   A.KTRAT, A.KTEST, A.KTTOP, A.KSSE,  A.KR2,   A.KDW,   A.KLF,
                A.KWT,    A.KPOW,   A.KDF,   A.NEED1, A.KPC,   A.INFQ,  A.ISWIT, A.IDMAT, A.IDNL,
                A.IDSYS,  A.KKTEST, A.IDBJ,  A.KSTAT, A.KATTN, A.KACF,  A.KPACF},
               10),
          7);
      break;
    case 2:
      lines = with_header(
          " MAXVAR,MAXOB,NOBS,NVARS,IBEG,IEND,JBEG,JEND,LFMT,NDL,LSKIP,NSKIP,ITIME1,ITIME2,ITIME3,"
          "KAFMT,LAFMT,KTFMT,LTFMT",
          ints({D.MAXVAR, D.MAXOB, D.NOBS, D.NVARS, D.IBEG, D.IEND, D.JBEG, D.JEND, D.LFMT, D.NDL,
                D.LSKIP, D.NSKIP, D.ITIME1, D.ITIME2, D.ITIME3, D.KAFMT, D.LAFMT, D.KTFMT, D.LTFMT},
               10),
          7);
      break;
    case 3:
      lines = with_header(
          " L1,L2,L3,L4,L5,L6,L7,L8,L9,L10,L99,IN,INDATA,IVL,IVC,L80,L81,L82,L83,L84,L85,L86,L87,"
          "L88,L89,LOUT,L55,L66,MAXV6",
          ints({I.L1,  I.L2,  I.L3,     I.L4,  I.L5,  I.L6,   I.L7,  I.L8,  I.L9,   I.L10,
                I.L99, I.IN,  I.INDATA, I.IVL, I.IVC, I.L80,  I.L81, I.L82, I.L83,  I.L84,
                I.L85, I.L86, I.L87,    I.L88, I.L89, I.LOUT, I.L55, I.L66, I.MAXV6},
               10),
          7);
      break;
    case 4: {
      const auto& P = INPCOM;
      lines = with_header(
          " LENGTH,IKOD,LASKOD,IBAT,LINES,ISTR,LKOD,LCOM,LOOP(19),NDOCR(19),MODOPT(10,5)",
          ints({P.LENGTH, P.IKOD, P.LASKOD, P.IBAT, P.LINES, P.ISTR, P.LKOD, P.LCOM}, 10), 7);
      std::vector<std::string> loop, ndocr;
      for (int i = 0; i < 19; ++i) loop.push_back(ed::I(P.LOOP[i], 10));
      for (int i = 0; i < 19; ++i) ndocr.push_back(ed::I(P.NDOCR[i], 10));
      for (auto& l : rows_of(loop, 7)) lines.push_back(l);
      for (auto& l : rows_of(ndocr, 7)) lines.push_back(l);
      for (int j = 0; j < 10; ++j) {
        std::string row = " ";
        // The second index picks the line and the first runs across it, giving ten lines of five
        // values.
        for (int i = 0; i < 5; ++i) row += ed::I(P.MODOPT[i][j], 10);
        lines.push_back(row);
      }
      break;
    }
    case 5:
      lines = with_header(
          " OEOF,OERR,OCONT,OTNUM,ONEWV,ODONT,OSTOP,OGENR,ODEL,ONVAR,OPEN,OMAT,OREAD,OPAR,OCORE,"
          "OSYS,OPOW,OPUT,ODEMO,OZVR,OATEN,ONOTIF,O5,O6,OSBRAK,OGPAUS,OWT,OPROC,OREADO,OCALC,"
          "OHTML,OPRO,OCRY",
          switches(&OCOM.OEOF, 33), 25);
      break;
    case 6:
      lines = with_header(
          " OECHO,OBAT,OTERM,OFLUSH,OKOD,ODMMP,OTRACE,OZUL,OSCAN,OVER,OTALK,ODELL,OMXX,OALL,OFULL,"
          "OFMT,OLONG,OTIM,OOPT,OOPUT,OSKIP,OSMPL,OFREN,ORANST,OLCOM,ODECHO,OWARN,OHTM,ODISK,"
          "ONWT,OBACK,OCC,OPAUSE,OLC,OGRAPH,OBAN,OWIDE,OSCR,OCOLOR,OSKWRN,OSTA,OJAP,OSMISS,"
          "OLDDO,ODB,OMSWRN,OUMIN,OCONT,OBYV,OXML,ODEB,OD52,OD53,OD54",
          switches(&OSCOM.OECHO, n_set_switches), 25);
      break;
    case 7: {
      const auto& S = SCNCOM;
      std::string row = " ";
      for (auto& v : ints({S.ISTART, S.NF, S.NOPS, S.NWORDS, S.NFPAR, S.INPAR, S.NEWV, S.ND}, 10))
        row += v;
      lines = {" ISTART,NF,NOPS,NWORDS,NFPAR,INPAR,NEWV,ND,ISC(7,19)", row};
      // One line for each column of ISC, so the entries that belong together stay side by side.
      for (const auto& column : S.ISC) {
        row = " ";
        for (std::int32_t v : column) row += ed::I(v, 10);
        lines.push_back(row);
      }
      break;
    }
    case 9:
      vcom_listing(lines);
      break;
    case 10:
      vlcom_listing(lines);
      break;
    case 11:
      vtcom_listing(lines);
      break;
    case 12: {
      const auto& F = FCOM;
      std::string row = ed::G(F.FVAL, 20, 8);
      for (auto& v : ints({F.IVAL, F.IFRAC, F.IEND}, 10)) row += v;
      for (logical b : {F.OPOINT, F.OMINUS, F.OPLUS, F.OXTRA, F.OCOMMA}) row += ed::L(on(b), 2);
      lines = {row};
      break;
    }
    case 13:
      rancom_listing(lines);
      break;
    case 16:
      vplcom_listing(lines);
      break;
    case 18:
      vticom_listing(lines);
      break;
    case 21:
      vtecom_listing(lines);
      break;
    case 22:
      optcom_listing(lines);
      break;
    case 28: {
      const auto& T = TIMC;
      lines = rows_of(reals({T.T0, T.T1, T.T2, T.T3}, 13, 5), 5, "");
      break;
    }
    case 8: {
      const auto& M = MACOM;
      lines = with_header(
          " MACH,MTYPE,INT2,LOG1,NBYTES,MOS,IRECW,LIMVAR,NAR,NRDERR,IEXLIM,ILINE,IPIPE,ILIM,INLOG,"
          "LINMAX,MCMP,ITLOG,IMACLD,MOSW,ISITE,JSTART,IWORD,IMAX4,MADUM5,MADUM6,MADUM7,MADUM8",
          ints({M.MACH, M.MTYPE, M.INT2, M.LOG1, M.NBYTES, M.MOS, M.IRECW, M.LIMVAR}, 10), 7);
      // A second call is needed because NAR starts a list whose type differs from the first one.
      // The casts bring the remaining fields to 64 bits so that one type can be deduced.
      auto more = ints({M.NAR,
                        static_cast<std::int64_t>(M.NRDERR),
                        static_cast<std::int64_t>(M.IEXLIM),
                        static_cast<std::int64_t>(M.ILINE),
                        static_cast<std::int64_t>(M.IPIPE),
                        static_cast<std::int64_t>(M.ILIM),
                        static_cast<std::int64_t>(M.INLOG),
                        static_cast<std::int64_t>(M.LINMAX),
                        static_cast<std::int64_t>(M.MCMP),
                        static_cast<std::int64_t>(M.ITLOG),
                        static_cast<std::int64_t>(M.IMACLD),
                        static_cast<std::int64_t>(M.MOSW),
                        static_cast<std::int64_t>(M.ISITE),
                        static_cast<std::int64_t>(M.JSTART),
                        static_cast<std::int64_t>(M.IWORD),
                        static_cast<std::int64_t>(M.IMAX4),
                        static_cast<std::int64_t>(M.MADUM5),
                        static_cast<std::int64_t>(M.MADUM6),
                        static_cast<std::int64_t>(M.MADUM7),
                        static_cast<std::int64_t>(M.MADUM8)},
                       10);
      for (auto& l : rows_of(more, 7)) lines.push_back(l);
      break;
    }
    case 14:
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
      // The name was trimmed above and is brought back to 8 characters here, the width that
      // selected compares.
      name_list(ed::A(name, 8));
      return true;
    case 15: {
      std::vector<std::string> items;
      for (int k = 1; k <= DATCOM.NVARS; ++k) items.push_back(ed::I(KADD(k), 10));
      lines = rows_of(items, 7);
      break;
    }
    case 17:
    case 30:
      data_listing();
      return true;
    case 23:
      // The estimation control record: words 1 to 25 as switches.
      lines = rows_of(switches(OLSCOM.W, 25), 25);
      break;
    case 24: {
      const auto& G = GENCOM;
      lines = with_header(
          " ICON,MXGE,NLAG,NSUM,MGE,MCON,KCONMX,NTRS,LHS,NPARM,NQ,NR,NL14,LHSG,LHSDEL,LASTN,MXCOL,"
          "LSEED,LHSROW,LHSCOL,IFTHEN",
          ints({G.ICON,   G.MXGE,  G.NLAG,  G.NSUM,  G.MGE,    G.MCON,   G.KCONMX,
                G.NTRS,   G.LHS,   G.NPARM, G.NQ,    G.NR,     G.NL14,   G.LHSG,
                G.LHSDEL, G.LASTN, G.MXCOL, G.LSEED, G.LHSROW, G.LHSCOL, G.IFTHEN},
               10),
          7);
      break;
    }
    case 25: {
      std::string row = " ";
      for (std::int32_t w : SYSCOM.words) row += ed::I(w, 6);
      row += ed::L(on(SYSCOM.OEXOG), 2) + ed::L(on(SYSCOM.OSINGL), 2);
      lines = {row};
      break;
    }
    case 26: {
      const auto& N = NLCOM;
      lines = rows_of(reals({N.R[0], N.R[1], N.R[2], N.R[3], N.R[4], N.R[5]}, 13, 5), 6);
      std::vector<std::string> first, rest;
      // The 16 integers are split 12 and 4, each group on its own line.
      for (int i = 0; i < 16; ++i) (i < 12 ? first : rest).push_back(ed::I(N.I[i], 5));
      for (const auto& l : rows_of(first, 12)) lines.push_back(l);
      for (const auto& l : rows_of(rest, 4)) lines.push_back(l);
      break;
    }
    case 27: {
      std::vector<std::string> names, values;
      for (int k = 1; k <= n_results; ++k) {
        names.push_back(ed::A(std::string("$") + result_names[k - 1], 13));
        values.push_back(ed::G(TEMCOM.at(k), 13, 5));
      }
      // Prints names and values in alternate lines, up to five names and then their values
      // beneath. std::min keeps the last group inside the vectors: 12 results would give groups of
      // 5, 5 and 2.
      for (std::size_t i = 0; i < names.size(); i += 5) {
        std::vector<std::string> n(
            names.begin() + static_cast<long>(i),
            names.begin() + static_cast<long>(std::min(i + 5, names.size())));
        std::vector<std::string> v(
            values.begin() + static_cast<long>(i),
            values.begin() + static_cast<long>(std::min(i + 5, values.size())));
        for (auto& l : rows_of(n, 5)) lines.push_back(l);
        for (auto& l : rows_of(v, 5, "")) lines.push_back(l);
      }
      break;
    }
    case 19: {
      const auto& L = LODCOM;
      lines = {
          " MBEG,MEND,NOB,IFAULT,OFORCE,OCOPY,ODEP,OFETCH,OGCOV,OACPDV,ONLYN,OUNLO,OZER,OMEAN,"
          "OMNX"};
      std::string row = " ";
      for (auto& s : ints({L.MBEG, L.MEND, L.NOB, L.IFAULT}, 10)) row += s;
      for (auto& s : switches(&L.OFORCE, 11)) row += s;
      lines.push_back(row);
      break;
    }
    case 20: {
      const auto& X = XLSCOM;
      lines = {
          " SST,SSE,RAW,RSQR,SEPLOT,DF,XMAXL,DLAGV,RHO,RHO2,RIDG,SWT,ZZ,EXLIM,XMISS,SMALL,EPSNEG,"
          "XNAN"};
      for (auto& l :
           rows_of(reals({X.SST, X.SSE, X.RAW, X.RSQR, X.SEPLOT, X.DF, X.XMAXL, X.DLAGV, X.RHO,
                          X.RHO2, X.RIDG, X.SWT, X.ZZ, X.EXLIM, X.XMISS, X.SMALL, X.EPSNEG, X.XNAN},
                         13, 5),
                   5, ""))
        lines.push_back(l);
      break;
    }
    default:
      // DUMCOM and IBIGCOM end up here. They are known names without a listing, so the result is
      // still true and DUMP goes on to the next word.
      lines = {" ...NOTE..THE LISTING OF " + name + " IS NOT KEPT BY THIS ENGINE"};
      break;
  }
  print_lines(lines);
  return true;
}

void ascii_table() {
  std::vector<std::string> lines;
  for (int c = 0; c < 256; ++c) {
    static const char hex[] = "0123456789ABCDEF";
    // Code number, two hexadecimal digits, then a control name for codes up to 32. Code 65 gives
    // 65 / 16 = 4 and a remainder of 1, so it shows 41.
    std::string line =
        ed::I(c, 5) + hex[c / 16] + hex[c % 16] + ed::A(c <= 32 ? control_names[c] : "", 3);
    // The character itself is added as a raw byte, without the dots that shown puts in the other
    // listings.
    if (c > 32) line += static_cast<char>(c);
    lines.push_back(line);
  }
  print_lines(lines);
}

void welcome_line() {
  std::string ver(text_of(VTECOM.VER));
  // VER must hold at least 16 characters, because substr throws when its start lies past the end.
  // PAR is a whole number of 1024-unit blocks, rounded down.
  print_line(std::string(" Welcome to") +
             (quad_build ? " VOSKET (Quadruple Precision) v" : " VOSKET (Double Precision) v") +
             ver.substr(0, 16) + " " + ver.substr(16, 8) + " PAR=" + ed::I(MACOM.NAR / 1024, 6));
  if (MACOM.MCMP == 19 && !on(OCOM.OPRO)) {
    std::string t = "PWD";
    t.resize(255, ' ');
    std::int32_t code = 10;
    MACDEP(code, t);
  }
}

// The name is appended to the settings key, where a backslash would lead into another key and a
// '?' would start the text to write. Letters, digits and underscores are therefore all that is
// allowed, and an empty name is refused.
bool plain_value_name(const std::string& w) {
  if (w.empty()) return false;
  for (char c : w)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) return false;
  return true;
}

void key_read() {
  std::string value_name(trimmed(text_of(VLCOM.arg(2))));
  if (on(OCOM.OPUT)) print_line(" DUMP FROM REGISTRY OF KEY " + value_name);
  if (!plain_value_name(value_name)) {
    print_line(" ...ERROR..ONLY VALUES OF THE ENGINE'S OWN SETTINGS KEY CAN BE READ");
    return;
  }
  std::string t = std::string(settings_key) + value_name;
  // The same 255-character text carries the request to MACDEP and brings the value back; code
  // comes back as 0 on success.
  t.resize(255, ' ');
  std::int32_t code = 20;
  MACDEP(code, t);
  const std::string target(trimmed(text_of(VLCOM.arg(3))));
  // The value is copied into a variable only when a third word names one; otherwise the command
  // ends after the call.
  if (code != 0 || target.empty() || SCNCOM.NOPS < 3) return;
  std::string value(trimmed(t));
  if (value.empty()) return;
  if (value.size() > 72) value.resize(72);
  std::size_t q = value.find('"');
  // Only the first double quote is blanked.
  if (q != std::string::npos) value[q] = ' ';
  // Always leaves room for at least one blank: 16 characters give 3 words and the longest value,
  // 72 characters, gives 10.
  const std::int64_t words = static_cast<std::int64_t>(value.size()) / 8 + 1;
  std::int32_t ref = 0;
  NEWVAR(target, 1, vt_char, words, words * 8, ref);
  // Without a new variable there is no address to write to, so the copy is given up when no slot
  // came back or an error is flagged.
  if (ref <= 0 || on(OCOM.ODONT)) return;
  std::int64_t s, f, l, n;
  int ty;
  INFO(ref, s, f, ty, l, n);
  // Stores 8 characters to a word, starting at the first data word s + 4. Words past the end of
  // the text are set to blanks, so nothing old remains in them.
  for (std::int64_t i = 0; i < words; ++i)
    wk_set_text(s + 4 + i, static_cast<std::size_t>(i * 8) < value.size()
                               ? value.substr(static_cast<std::size_t>(i * 8), 8)
                               : "");
}

void key_write() {
  std::string w2(trimmed(text_of(VLCOM.arg(2))));
  std::size_t q = w2.find('?');
  // With no '?' in the word, substr takes all of it, and the test below then refuses the request.
  // The error number is built from 23, the command number of DUMP.
  std::string value_name = w2.substr(0, q);
  if (q == std::string::npos || !plain_value_name(value_name)) {
    report_error(" ...ERROR..PUTKEY WRITES ONLY VALUE?TEXT UNDER THE ENGINE'S OWN SETTINGS KEY",
                 23 * 1000 + 2);
    return;
  }
  std::string value = w2.substr(q + 1);
  if (SCNCOM.NOPS >= 3) {
    std::string w3(trimmed(text_of(VLCOM.arg(3))));
    int k = NAMLOC(w3);
    std::int64_t s, f, l, n;
    int t = 0;
    if (k > 0) describe(k, s, f, t, l, n);
    // A third word that names a character variable adds that variable's text, read element by
    // element. Any other word is added as it was typed, including the name of a numeric variable.
    if (k > 0 && t == vt_char) {
      for (std::int64_t i = 0; i < l; ++i) value += std::string(text_of(wk_text(s + 4 + i * f)));
      value = std::string(trimmed(value));
    } else {
      value += w3;
    }
  }
  std::string t = std::string(settings_key) + value_name + "?" + value;
  // Pads the request to 255 characters; a longer one is cut, at the cost of the end of the value.
  t.resize(255, ' ');
  std::int32_t code = 21;
  MACDEP(code, t);
}

// DUMP a b [c [x]]: words a, a+c, ... up to b of the work array; c <= 0 as
// texts. With a fourth word, address and value pairs are read and stored.
// Only the words the engine has in use (1 .. LASADD) are shown or changed.
void address_dump(int first_word) {
  // The presets serve words that are left out: the step is 1 unless a third number is given.
  real v[3] = {0, 0, 1};
  int n = 0;
  for (int i = 0; i < 3 && first_word + i <= SCNCOM.NOPS; ++i) {
    // FSUMS prints its own message for an invalid number, so the command just ends here.
    if (!FSUMS(text_of(VLCOM.arg(first_word + i)), 0)) return;
    v[i] = FCOM.FVAL;
    ++n;
  }
  // A single address shows one word. That happens when it follows another word, as in DUMP ASCII
  // 5, because a lone number after DUMP brings the record list instead.
  if (n < 2) v[1] = v[0];
  if (SCNCOM.NOPS <= 2) v[2] = 1;
  std::int32_t a = 0, b = 0, c = 1;
  if (!checked_int(v[0], a) || !checked_int(v[1], b) || !checked_int(v[2], c)) return;
  const std::int64_t used = ADDCOM.LASADD;
  // Together the three tests keep every address from a to b inside 1 to used. The tests come
  // before the first access, so a bad range shows nothing at all.
  if (a < 1 || b > used || a > b) {
    print_line(" ...ERROR..ADDRESSES MUST LIE FROM 1 TO" + ed::I(used, 12));
    return;
  }
  std::vector<std::string> items;
  if (c >= 1) {
    // From 1 to 10 with a step of 4 this shows words 1, 5 and 9. The counter has 64 bits, so
    // adding a large step near the 32-bit limit cannot overflow.
    for (std::int64_t i = a; i <= b; i += c) items.push_back(ed::G(WK(i), 13, 5));
    print_lines(rows_of(items, 5, ""));
  } else {
    // In text form every word in the range is shown; c only selects the form and is not used as a
    // step.
    for (std::int64_t i = a; i <= b; ++i) {
      std::string t(text_of(wk_text(i)));
      for (char& ch : t)  // a word that holds a number shows as dots
        if (static_cast<unsigned char>(ch) < 32 || static_cast<unsigned char>(ch) > 126) ch = '.';
      items.push_back(t);
    }
    print_lines(rows_of(items, 9));
  }
  if (SCNCOM.NOPS <= 3) return;
  for (;;) {
    print_line(" TYPE ADDRESS AND NEW DATA, OR 0 0 TO QUIT");
    char text[256];
    // Starts at 0 0, so an entry that stores no address counts as a request to quit.
    real pair[2] = {0, 0};
    READIT_values(IOCOM.IN, text, 255, pair, 2);
    if (on(OCOM.OEOF) || on(OCOM.OERR)) {
      // Both flags are cleared before returning, so the end of this dialogue is not taken for an
      // end of input or an error of the commands that follow.
      OCOM.OEOF = F_;
      OCOM.OERR = F_;
      return;
    }
    std::int32_t at = 0;
    if (!checked_int(pair[0], at) || at <= 0) return;
    // The address typed here is checked afresh, since it need not lie in the range listed above.
    // One that is too high ends the dialogue instead of asking again.
    if (at > used) {
      print_line(" ...ERROR..ADDRESSES MUST LIE FROM 1 TO" + ed::I(used, 12));
      return;
    }
    // The word changes at once; pairs entered before a quit or an error stay stored.
    WK(at) = pair[1];
  }
}

void dump_command() {
  const int nops = SCNCOM.NOPS;
  // DUMP 100 gives the record list, while DUMP 100 110 goes on to the address dump.
  if (nops == 0 || (nops == 1 && NAMCHK(word(1)[0]) == 0)) {
    record_list();
    return;
  }
  for (int i = 1; i <= nops; ++i) {
    const std::string w = word(i);
    const int cls = NAMCHK(w[0]);
    const std::string t(trimmed(w));
    // The check stands before the branches that touch the work array or the settings key, so a
    // refused web request has neither read nor written them. Records and tables stay available.
    if ((cls == 0 || (cls == 1 && (t == "KEY" || t == "PUTKEY"))) &&
        refused_in_web_request("DUMP OF ADDRESSES AND STORED KEYS",
                               INPCOM.IKOD * 1000 + web_refusal_code))
      return;
    if (cls == 0) {
      // An address dump takes the numbers after it as its end and step, so the remaining words are
      // not looked at again. KEY and PUTKEY end the loop for the same reason.
      address_dump(i);
      return;
    }
    if (cls == 1) {
      if (t == "KEY") {
        key_read();
        return;
      }
      if (t == "PUTKEY") {
        key_write();
        return;
      }
      if (t == "ASCII" || t == "ASCIINO") {
        ascii_table();
        continue;
      }
      if (t == "WELCOME") {
        welcome_line();
        continue;
      }
      if (record_dump(w)) continue;
    }
    // Reached by an unknown word and by one that starts with neither a letter nor a digit. The
    // first such word ends the command, and words after it are not handled.
    print_line(" NO INFORMATION AVAILABLE ON " + w);
    record_list();
    return;
  }
}

}  // namespace

// Both commands enter here and are told apart by the current command number; anything other than
// NAMES is treated as DUMP.
void DUMPIT() {
  trace_if("DUMPIT");
  if (INPCOM.IKOD == cmd_names) {
    names_command();
  } else {
    dump_command();
  }
}

}  // namespace vk
