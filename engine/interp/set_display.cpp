// SETDIS: the SET and DISPLAY commands over the SET table, and the FILE
// command's word table.
#include <algorithm>
#include <cctype>
#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_commands.hpp"
#include "engine/estimation/estimation_result.hpp"
#include "engine/interp/controllers.hpp"
#include "engine/interp/interpreter.hpp"
#include "engine/output/macdep.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/utilities.hpp"
#include "engine/runtime/units.hpp"
#include "engine/session/lexical.hpp"
#include "engine/session/options.hpp"
#include "engine/session/variables.hpp"

namespace vk {

namespace {

// The option record keeps 8 characters of a word; the encryption pass phrase
// is used whole. Take the text after "CRYPT=" on the command line up to the
// next blank or slash and hand it to the encrypted-file layer. Only the
// logical line's own columns are read, not the whole line buffer: SET runs
// inside loops.
void keep_full_crypt_phrase() {
  // The length is clamped to the line buffer before it is used as a column, and trailing blanks
  // are dropped. An empty line gives last = 0, an empty string and no match.
  int last = std::clamp<int>(INPCOM.LENGTH, 0, linmax);
  while (last > 0 && VCOM.col(last) == ' ') --last;
  std::string line(&VCOM.col(1), static_cast<std::size_t>(last));
  // The upper-case copy serves only to find the keyword in whatever case it was typed. Conversion
  // is one character for one, so positions agree in both strings, and the phrase is cut from the
  // original to keep its case.
  std::string upper = line;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  std::size_t at = upper.find("CRYPT=");
  if (at == std::string::npos) return;
  std::size_t from = at + 6;
  // With no blank or slash after the phrase it runs to the end of the trimmed line.
  std::size_t to = line.find_first_of(" /", from);
  set_crypt_phrase(line.substr(from, to == std::string::npos ? std::string::npos : to - from));
}

}  // namespace

namespace {

// The SET table: 54 switches (OSCOM in the same order), 9 integers, 3 reals
// and 13 names.
constexpr option_table<54, 9, 3, 13> set_table{
    {{"ECHO",    "BATCH",    "TERMINAL", "FLUSH",    "FTN77", "DUMP",     "TRACE",    "ZUL",
      "SCAN",    "TESTVER",  "TALK",     "DELETE",   "MAX",   "ALL",      "FULL",     "FMT*",
      "LONG",    "TIMER",    "OPTIONS",  "OUTPUT",   "SKIP",  "SAMPLE",   "FRENCH",   "RANFIX",
      "LASTCOM", "DOECHO",   "WARN",     "HTML",     "DISK",  "NORM",     "BACKWARD", "CC",
      "PAUSE",   "LCUC",     "GRAPHICS", "BANKSCAN", "WIDE",  "SCREEN",   "COLOR",    "WARNSKIP",
      "STATUS",  "JAPANESE", "SKIPMISS", "OLDDO",    "DB",    "WARNMISS", "UMINUS",   "CONTINUE",
      "BYVAR",   "XML",      "DEBUG",    "OD52",     "OD53",  "OD54"}},
    {{"READUNIT", "WRITEUNI", "INUNIT", "OUTUNIT", "COMLEN", "MAXCOLON", "RANSEED", "MACLOAD",
      "RANLEVEL"}},
    {{"CPUTIME", "MISSVALU", "RCPUTIME"}},
    {{"FORMAT", "READFILE", "WRITEFIL", "IDVAR", "USER", "BANKNAME", "BANKTYPE", "BANKFORM",
      "COEFFICI", "COVARIAN", "IEEE", "CRYPT", "GIF"}}};
// set_or_display() loops to n_set_switches over both LOPT and the OSCOM words, so the table must
// have exactly that many switches. A word added to the table without the matching constant stops
// the build here.
static_assert(set_table.words.size() == n_set_words && set_table.n_sw == n_set_switches);

// SET switch k is OSCOM word k: every switch word sits where its field does.
struct switch_field {
  const char* word;
  // Byte offset of the field; divided by the size of a logical it gives the 0-based OSCOM word.
  std::size_t offset;
};
// Pairs each switch word with the field it must control. The order of rows is not what gets
// tested, only whether a word's place in set_table matches its field. LCUC, for instance, is the
// 34th switch, so OLC must lie 33 logicals into oscom_t.
constexpr switch_field oscom_fields[] = {
    {"ECHO", offsetof(oscom_t, OECHO)},      {"BATCH", offsetof(oscom_t, OBAT)},
    {"TERMINAL", offsetof(oscom_t, OTERM)},  {"FLUSH", offsetof(oscom_t, OFLUSH)},
    {"FTN77", offsetof(oscom_t, OKOD)},      {"DUMP", offsetof(oscom_t, ODMMP)},
    {"TRACE", offsetof(oscom_t, OTRACE)},    {"ZUL", offsetof(oscom_t, OZUL)},
    {"SCAN", offsetof(oscom_t, OSCAN)},      {"TESTVER", offsetof(oscom_t, OVER)},
    {"TALK", offsetof(oscom_t, OTALK)},      {"DELETE", offsetof(oscom_t, ODELL)},
    {"MAX", offsetof(oscom_t, OMXX)},        {"ALL", offsetof(oscom_t, OALL)},
    {"FULL", offsetof(oscom_t, OFULL)},      {"FMT*", offsetof(oscom_t, OFMT)},
    {"LONG", offsetof(oscom_t, OLONG)},      {"TIMER", offsetof(oscom_t, OTIM)},
    {"OPTIONS", offsetof(oscom_t, OOPT)},    {"OUTPUT", offsetof(oscom_t, OOPUT)},
    {"SKIP", offsetof(oscom_t, OSKIP)},      {"SAMPLE", offsetof(oscom_t, OSMPL)},
    {"FRENCH", offsetof(oscom_t, OFREN)},    {"RANFIX", offsetof(oscom_t, ORANST)},
    {"LASTCOM", offsetof(oscom_t, OLCOM)},   {"DOECHO", offsetof(oscom_t, ODECHO)},
    {"WARN", offsetof(oscom_t, OWARN)},      {"HTML", offsetof(oscom_t, OHTM)},
    {"DISK", offsetof(oscom_t, ODISK)},      {"NORM", offsetof(oscom_t, ONWT)},
    {"BACKWARD", offsetof(oscom_t, OBACK)},  {"CC", offsetof(oscom_t, OCC)},
    {"PAUSE", offsetof(oscom_t, OPAUSE)},    {"LCUC", offsetof(oscom_t, OLC)},
    {"GRAPHICS", offsetof(oscom_t, OGRAPH)}, {"BANKSCAN", offsetof(oscom_t, OBAN)},
    {"WIDE", offsetof(oscom_t, OWIDE)},      {"SCREEN", offsetof(oscom_t, OSCR)},
    {"COLOR", offsetof(oscom_t, OCOLOR)},    {"WARNSKIP", offsetof(oscom_t, OSKWRN)},
    {"STATUS", offsetof(oscom_t, OSTA)},     {"JAPANESE", offsetof(oscom_t, OJAP)},
    {"SKIPMISS", offsetof(oscom_t, OSMISS)}, {"OLDDO", offsetof(oscom_t, OLDDO)},
    {"DB", offsetof(oscom_t, ODB)},          {"WARNMISS", offsetof(oscom_t, OMSWRN)},
    {"UMINUS", offsetof(oscom_t, OUMIN)},    {"CONTINUE", offsetof(oscom_t, OCONT)},
    {"BYVAR", offsetof(oscom_t, OBYV)},      {"XML", offsetof(oscom_t, OXML)},
    {"DEBUG", offsetof(oscom_t, ODEB)},      {"OD52", offsetof(oscom_t, OD52)},
    {"OD53", offsetof(oscom_t, OD53)},       {"OD54", offsetof(oscom_t, OD54)},
};
// Runs only at compile time. Switches are copied to and from OSCOM by number alone, so one word
// out of place would make SET change a neighbouring flag with no message; this turns such a slip
// into a build error.
consteval bool switches_follow_oscom() {
  if (std::size(oscom_fields) != n_set_switches) return false;
  for (const switch_field& f : oscom_fields)
    if (static_cast<std::size_t>(set_table.switches.position(f.word) - 1) !=
        f.offset / sizeof(logical))
      return false;
  return true;
}
static_assert(switches_follow_oscom(), "SET switch words out of step with OSCOM");

// Indexed by RANLEVEL - 1: level 1 selects 22, level 4 selects 127. The same array serves both
// directions, from constant to level on loading and from level to constant on storing.
constexpr int ranlevel_constants[6] = {22, 60, 63, 127, 153, 532};

// Slots of the value options in OPTCOM (0-based).
constexpr int i_readunit = set_table.integers.position("READUNIT") - 1,
              i_writeuni = set_table.integers.position("WRITEUNI") - 1,
              i_inunit = set_table.integers.position("INUNIT") - 1,
              i_outunit = set_table.integers.position("OUTUNIT") - 1,
              i_comlen = set_table.integers.position("COMLEN") - 1,
              i_maxcolon = set_table.integers.position("MAXCOLON") - 1,
              i_ranseed = set_table.integers.position("RANSEED") - 1,
              i_macload = set_table.integers.position("MACLOAD") - 1,
              i_ranlevel = set_table.integers.position("RANLEVEL") - 1;
// Taken from the table rather than written as a number, so it follows the word if the table is
// reordered. HTML is the 28th switch, which makes this 27.
constexpr int s_html = set_table.switches.position("HTML") - 1;
constexpr int r_cputime = set_table.reals.position("CPUTIME") - 1,
              r_missvalu = set_table.reals.position("MISSVALU") - 1,
              r_rcputime = set_table.reals.position("RCPUTIME") - 1;
constexpr int n_format = set_table.names.position("FORMAT") - 1,
              n_readfile = set_table.names.position("READFILE") - 1,
              n_writefil = set_table.names.position("WRITEFIL") - 1,
              n_idvar = set_table.names.position("IDVAR") - 1,
              n_user = set_table.names.position("USER") - 1,
              n_bankname = set_table.names.position("BANKNAME") - 1,
              n_banktype = set_table.names.position("BANKTYPE") - 1,
              n_bankform = set_table.names.position("BANKFORM") - 1,
              n_coeffici = set_table.names.position("COEFFICI") - 1,
              n_covarian = set_table.names.position("COVARIAN") - 1,
              n_ieee = set_table.names.position("IEEE") - 1,
              n_crypt = set_table.names.position("CRYPT") - 1,
              n_gif = set_table.names.position("GIF") - 1;

std::string w8(const word8& w) { return std::string(text_of(w)); }
// A blank name slot is how the code below recognises an option that has no value.
bool blank(const word8& w) { return w == make_word(""); }

// Both results are divided by 1000. The count in cms is cast to real first, because integer
// division would lose the fraction: 1500 becomes 1.5, not 1.
void timer_times(real& cpu, real& rcpu) {
  std::int32_t ms = 0, cms = 0;
  real t = 0;
  ELAPSE(1, 0, ms, cms, t);
  cpu = t / 1000;
  rcpu = static_cast<real>(cms) / 1000;
}

// Works as load, edit, store: the current settings are copied into OPTCOM, OPTION() handles the
// command's words there, and the values are copied back. An option the user did not name therefore
// keeps its old value only because it was loaded first. A new value option needs both a load
// before OPTION() and a store after it.
void set_or_display() {
  const bool display = INPCOM.IKOD == cmd_display;
  if (SCNCOM.NOPS == 0) {
    list_option_words(set_table.words.data(), n_set_words);
    return;
  }
  for (int k = 0; k < n_set_switches; ++k) OPTCOM.LOPT[k] = oscom_word(k);
  OPTCOM.NSW = set_table.n_sw;
  OPTCOM.NINT = set_table.n_int;
  OPTCOM.NREAL = set_table.n_real;
  OPTCOM.NNAME = set_table.n_name;
  OPTCOM.IOPT[i_readunit] = IOCOM.INDATA;
  OPTCOM.IOPT[i_writeuni] = IOCOM.L7;
  OPTCOM.IOPT[i_inunit] = IOCOM.L5;
  OPTCOM.IOPT[i_outunit] = IOCOM.L6;
  OPTCOM.IOPT[i_comlen] = MACOM.IRECW;
  OPTCOM.IOPT[i_maxcolon] = GENCOM.MXCOL;
  OPTCOM.IOPT[i_ranseed] = GENCOM.LSEED;
  OPTCOM.IOPT[i_macload] = MACOM.IMACLD;
  // Level 6 is the fallback when I127 matches none of the six constants. The loop replaces it on a
  // match: 63 gives level 3.
  OPTCOM.IOPT[i_ranlevel] = 6;
  for (int l = 0; l < 6; ++l)
    if (ranlevel_constants[l] == RANCOM.I127) OPTCOM.IOPT[i_ranlevel] = l + 1;
  // -999 marks a time that was not given. DISPLAY overwrites both slots with measured times, while
  // SET later compares CPUTIME with the mark to decide whether to restart the clock.
  OPTCOM.ROPT[r_cputime] = -999;
  OPTCOM.ROPT[r_missvalu] = XLSCOM.XMISS;
  OPTCOM.ROPT[r_rcputime] = -999;
  if (display) timer_times(OPTCOM.ROPT[r_cputime], OPTCOM.ROPT[r_rcputime]);
  // Cleared because OPTCOM is shared and may hold names from an earlier command. FORMAT and IDVAR
  // are not reloaded, so a blank there afterwards means they were not given.
  for (auto& n : OPTCOM.NOPT) set_text(n, "");
  OPTCOM.NOPT[n_user] = VTICOM.VUSERW;
  OPTCOM.NOPT[n_coeffici] = VTICOM.VCOEF;
  OPTCOM.NOPT[n_covarian] = VTICOM.VCOV;
  OPTCOM.NOPT[n_crypt] = VTICOM.VCRYPT;
  // DISPLAY never shows the pass phrase, only that one is set.
  if (display && !blank(VTICOM.VCRYPT)) set_text(OPTCOM.NOPT[n_crypt], "********");
  // A filler that stands for "not given". It is compared after OPTION() so that the IEEE settings
  // change only on request.
  set_text(OPTCOM.NOPT[n_ieee], "$$$$$$$$");
  OPTCOM.NOPT[n_gif] = VTICOM.VGIF;
  // Saved before OPTION() so that a changed seed can be detected once the new value is stored.
  const std::int32_t old_seed = GENCOM.LSEED;

  OPTION(set_table);

  VTICOM.VUSERW = OPTCOM.NOPT[n_user];
  VTICOM.VCOEF = OPTCOM.NOPT[n_coeffici];
  VTICOM.VCOV = OPTCOM.NOPT[n_covarian];
  // Must stay skipped for DISPLAY: the slot then holds the asterisks put there for printing, and
  // storing them would replace the real phrase.
  if (!display) {
    VTICOM.VCRYPT = OPTCOM.NOPT[n_crypt];
    keep_full_crypt_phrase();
  }
  VTICOM.VGIF = OPTCOM.NOPT[n_gif];
  XLSCOM.XMISS = OPTCOM.ROPT[r_missvalu];
  // The missing value is kept in two places, and both are written together so that they agree.
  TEMCOM.at(res_miss) = XLSCOM.XMISS;
  // From here on only SET continues, so the switches, units, seed and timer are untouched by
  // DISPLAY.
  if (display) return;

  word8 ieee = OPTCOM.NOPT[n_ieee];
  if (ieee != make_word("$$$$$$$$")) {
    ieee = upper_word(text_of(ieee));
    static const char* const modes[] = {"NONE", "CLEAR", "COMMON", "ALL", "ZERO"};
    // Runs parallel to modes, and the codes do not follow the order of the words: NONE is 2 and
    // CLEAR is 1. Insert in both arrays at the same place.
    static const int codes[] = {2, 1, 3, 4, 5};
    bool named = false;
    for (int m = 0; m < 5; ++m) {
      if (ieee == make_word(modes[m])) {
        SETVAL.IEEEMD = codes[m];
        if (codes[m] == 5) SETVAL.IEEETH = 0;
        named = true;
      }
    }
    // Text that is no known mode is tried as a number, which sets IEEETH and leaves the mode in
    // IEEEMD alone.
    if (!named && FSUMS(text_of(ieee), 0)) SETVAL.IEEETH = FCOM.FVAL;
  }
  // Compares the old flag with the new one, so it has to come before the switches are copied to
  // OSCOM. The header is printed only when HTML goes from off to on, not on each SET while it is
  // on.
  if (!on(OSCOM.OHTM) && on(OPTCOM.LOPT[s_html])) {
    print_lines({" Content-type: text/html", "", " <HTML><TITLE>VOSKET OUTPUT</TITLE><PRE>"});
  }
  // The old value is needed after the copy to see whether the switch was changed in either
  // direction. Units already zero or negative are left as they are.
  const logical jap = OSCOM.OJAP;
  for (int k = 0; k < n_set_switches; ++k) oscom_word(k) = OPTCOM.LOPT[k];
  if (jap != OSCOM.OJAP) {
    if (IOCOM.L1 > 0) IOCOM.L1 = -IOCOM.L1;
    if (IOCOM.L4 > 0) IOCOM.L4 = -IOCOM.L4;
  }
  // Column references slot x M + c must stay within 32 bits.
  std::int64_t m = OPTCOM.IOPT[i_maxcolon];
  // Values below twice MAXVAR are raised to it without a message. With MAXVAR = 5000, MAXCOLON=100
  // becomes 10000.
  if (m < 2LL * DATCOM.MAXVAR) m = 2LL * DATCOM.MAXVAR;
  // The highest slot is MAXVAR + n_reserved_names and a column can equal m, so the largest
  // reference is (highest slot + 1) * m; the divisor leaves one more to spare. With MAXVAR = 5000
  // and 11 reserved names the limit is 2147483647 / 5013 = 428382. A larger request is reported
  // and the former MXCOL stays, while the rest of the command still takes effect.
  const std::int64_t m_limit = 2147483647LL / (DATCOM.MAXVAR + n_reserved_names + 2);
  if (m > m_limit) {
    report_error(
        " ...ERROR..MAXCOLON=" + ed::I(m, 10) + " IS TOO LARGE, LIMIT IS" + ed::I(m_limit, 10),
        cmd_set * 1000 + 59);
  } else {
    GENCOM.MXCOL = static_cast<std::int32_t>(m);
  }
  IOCOM.INDATA = OPTCOM.IOPT[i_readunit];
  IOCOM.L7 = OPTCOM.IOPT[i_writeuni];
  IOCOM.L5 = OPTCOM.IOPT[i_inunit];
  IOCOM.L6 = OPTCOM.IOPT[i_outunit];
  MACOM.IRECW = OPTCOM.IOPT[i_comlen];
  GENCOM.LSEED = OPTCOM.IOPT[i_ranseed];
  MACOM.IMACLD = OPTCOM.IOPT[i_macload];
  // Comes after the switches are stored, so a new seed turns ORANST off even when the same command
  // set RANFIX on. Giving the seed its present value changes nothing.
  if (GENCOM.LSEED != old_seed) OSCOM.ORANST = F_;
  int level = OPTCOM.IOPT[i_ranlevel];
  // A level outside 1 to 6 is ignored, which also keeps the array index in range.
  if (level >= 1 && level <= 6) RANCOM.I127 = ranlevel_constants[level - 1];
  // Any CPUTIME value other than the mark restarts the timer from the time ELAPSE returns; the
  // number itself is not used.
  if (OPTCOM.ROPT[r_cputime] != -999) {
    std::int32_t ms = 0, cms = 0;
    real t = 0;
    ELAPSE(0, 0, ms, cms, t);
    TIMC.T0 = t;
  }
  // FORMAT and IDVAR name variables, and what is kept is the slot number. A name that is not found
  // leaves the former slot in place without a message.
  if (!blank(OPTCOM.NOPT[n_format])) {
    std::int32_t k = NAMLOC(text_of(OPTCOM.NOPT[n_format]));
    if (k > 0) SETVAL.IFMTSL = k;
  }
  if (!blank(OPTCOM.NOPT[n_idvar])) {
    std::int32_t k = NAMLOC(text_of(OPTCOM.NOPT[n_idvar]));
    if (k > 0) SETVAL.IDVSL = k;
  }
  // Looks up a variable and fetches its layout: start, spacing, type, length and columns, in that
  // order. It returns false for an unknown name and leaves the outputs as the caller set them.
  auto describe = [](const word8& name, std::int64_t& s, std::int64_t& f, int& t, std::int64_t& l,
                     std::int64_t& n) {
    std::int32_t k = NAMLOC(text_of(name));
    if (k <= 0) return false;
    std::int32_t r = k;
    INFO(r, s, f, t, l, n);
    return true;
  };
  // Tests the stored name rather than this command's words, so the coefficients are located and
  // installed again on every SET while VCOEF is filled.
  if (!blank(VTICOM.VCOEF)) {
    std::int64_t s = 0, f = 0, l = 0, n = 0;
    int t = 0;
    // Only a data or matrix variable with a single column is accepted, since the values are handed
    // over as one run of l elements.
    if (describe(VTICOM.VCOEF, s, f, t, l, n) && (t == vt_data || t == vt_matrix) && n == 1) {
      // Element e of a variable sits at start + (e + 3) * spacing, so this is the address of
      // element 1. With start 101 and spacing 1 it is 105.
      SETVAL.KCOEFS = s + 4 * f;
      SETVAL.LCOEFS = l;
      // LASADD is the last word in use, so this is the first free one at the time of the command.
      SETVAL.NCOEFS = ADDCOM.LASADD + 1;
      est::install_coefficients(SETVAL.KCOEFS, l);
    } else {
      // Only a message: the earlier KCOEFS and LCOEFS stay in force and the command goes on to the
      // covariance.
      print_line(" ...ERROR..ILLEGAL VARIABLE..." + w8(VTICOM.VCOEF));
    }
  }
  if (!blank(VTICOM.VCOV)) {
    std::int64_t s = 0, f = 0, l = 0, n = 0;
    int t = 0;
    // Unlike the coefficients, only the symmetric type will do here; the address is worked out in
    // the same way.
    if (describe(VTICOM.VCOV, s, f, t, l, n) && t == vt_symmetric) {
      SETVAL.KCOVS = s + 4 * f;
      est::install_covariance(SETVAL.KCOVS, l);
    } else {
      print_line(" ...ERROR..ILLEGAL VARIABLE..." + w8(VTICOM.VCOV));
    }
  }
}

struct file_word {
  const char* word;
  std::int32_t code;  // -1: INPUT, -2: PROC, -3: SCREEN (unit words of IOCOM)
};
// Words are compared as packed eight-character values, so longer keywords appear cut, as in
// BACKSPAC. Two words may share a code, as LIST and TYPE do.
const file_word file_words[] = {
    {"INPUT", -1},      {"PROC", -2},      {"OUTPUT", 6},      {"SCREEN", -3},
    {"KEYBOARD", 666},  {"PRINT", 999},    {"TESTME", 9990},   {"CRYPT", 9991},
    {"PRIME", 9992},    {"FACTORS", 9993}, {"MAKEKEY", 9994},  {"USEKEY", 9995},
    {"SHOWKEY", 9996},  {"LIST", 888},     {"TYPE", 888},      {"CLOSE", 777},
    {"DELETE", 778},    {"INQUIRE", 0},    {"REWIND", 555},    {"PATH", 444},
    {"TEMP", 333},      {"HELPDEMO", 222}, {"PROCPATH", 1111}, {"PLOTPATH", 2222},
    {"DATABANK", 3333}, {"FTP", 4444},     {"FTPB", 4445},     {"FTPPATH", 4446},
    {"DOWNLOAD", 4447}, {"BACKSPAC", 111}, {"DIR", 5555},      {"CD", 5556},
    {"PWD", 5557}};

// More than a lookup: matching PROC also makes L82 the current command and data input. Call it
// only when the command is to be carried out. Without a match it returns false and leaves code
// unchanged.
bool file_code(const word8& w, std::int32_t& code) {
  for (const auto& fw : file_words) {
    if (make_word(fw.word) == w) {
      code = fw.code;
      if (code == -1) code = IOCOM.L80;
      if (code == -2) {
        code = IOCOM.L82;
        IOCOM.IN = IOCOM.L82;
        IOCOM.INDATA = IOCOM.L82;
      }
      if (code == -3) code = IOCOM.L86;
      return true;
    }
  }
  return false;
}

// Relies on the word layout the scanner leaves for FILE: the keyword or unit in arg(1), an
// optional "=", then the whole remaining text as one word. It turns these into a code and a
// 255-character name for afile_routine.
void file_command() {
  if (SCNCOM.NOPS == 0) {
    print_lines(
        {" AVAILABLE OPTIONS ARE:", " BACKSPACE CD        CLOSE   DATABANK DELETE   DIR    FTP",
         " FTPB      HELPDEMO  INPUT   INQUIRE  KEYBOARD LIST   OUTPUT",
         " PATH      PLOTPATH  PRINT   PROC     PROCPATH PWD    REWIND", " SCREEN "});
    return;
  }
  word8 first = upper_word(text_of(VLCOM.arg(1)));
  FCOM.OPOINT = F_;
  std::int32_t code = 0;
  if (!file_code(first, code)) {
    // A first word that is neither a keyword nor a number ends the command here without a message.
    if (!FSUMS(text_of(first), 0)) return;
    std::int32_t n = FCOM.IVAL;
    // Units 5 and 6 are turned into INPUT and OUTPUT, so they get the same unit mapping and the
    // same version line as the keywords. Other numbers are used as the code directly, which means
    // 777 acts as CLOSE does.
    if (n == 5 || n == 6) {
      first = make_word(n == 5 ? "INPUT" : "OUTPUT");
      file_code(first, code);
    } else {
      code = n;
    }
  }
  if (code == 6 && window_mode(MACOM.MOS)) OCOM.O6 = T_;
  // The "=" takes a slot of its own when present, so the name starts at word 3 with it and at word
  // 2 without it.
  int from = text_of(VLCOM.arg(2)) == std::string_view("=       ", 8) ? 3 : 2;
  std::string name;
  // The scanner spreads a long word over consecutive slots of eight characters. Joining 32 of them
  // gives 256 characters, which the resize then cuts to the 255 used here.
  for (int s = from; s < from + 32; ++s) name += std::string(text_of(VLCOM.arg(s)));
  name.resize(255, ' ');
  std::size_t p1 = name.find('%');
  std::size_t p2 = p1 == std::string::npos ? std::string::npos : name.find('%', p1 + 1);
  // Needs two percent signs; with a single one the name is used as typed. The text between them is
  // padded to 255 characters, and MACDEP puts its answer in the same string.
  if (p2 != std::string::npos) {
    std::string env = name.substr(p1 + 1, p2 - p1 - 1);
    env.resize(255, ' ');
    std::int32_t op = 32;
    MACDEP(op, env);
    name = env;
    name.resize(255, ' ');
  }
  // The file routine is a pointer that may be unset, so it has to be tested before the call.
  if (afile_routine == nullptr) {
    not_available();
    return;
  }
  afile_routine(code, name);
  if (code == IOCOM.L86) OSCOM.OSCR = T_;
  FCOM.OPLUS = F_;
  if (first == make_word("OUTPUT")) {
    // VER must hold at least 16 characters, because substr() throws when its start lies past the
    // end of the string.
    std::string ver(text_of(VTECOM.VER));
    print_line(" VOSKET - Version " + ver.substr(0, 16) + " " + ver.substr(16, 8) +
               " PAR=" + ed::I(MACOM.NAR / 1024, 6) + " SITE=" + ed::I(MACOM.ISITE, 4));
  }
  // Reached only after the file routine has been called; the early returns above leave arg(1) as
  // scanned.
  set_text(VLCOM.arg(1), ";");
}

}  // namespace

// FILE has its own word table and never touches OPTCOM here. Any command number other than FILE
// goes to the option table, where everything except DISPLAY is handled as SET.
void SETDIS() {
  trace_if("SETDIS");
  if (INPCOM.IKOD == cmd_file) {
    file_command();
    return;
  }
  set_or_display();
}

}  // namespace vk
