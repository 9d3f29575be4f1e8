// CHECKOUT: the engine's self-description and self-test. The report gives
// the machine, the storage sizes and the parameters of this build's
// floating-point format (binary64 or binary128, derived from the type), and
// checks a few products and quotients.
#include "engine/commands/checkout/checkout_command.hpp"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/constants.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/numlib/random_numbers.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/private_temp.hpp"
#include "engine/output/utilities.hpp"

namespace vk {
namespace {

// Exponent form 0.ddddE+xx with a fixed number of exponent digits and the
// exponent letter given (D for the double-precision fields).
std::string exp_form(real x, int w, int d, int exp_digits, char letter) {
  // The number is first edited eight columns wider than asked, so that mantissa and exponent can
  // be taken apart before the real width w is applied. Text without an E cannot be split this way
  // and is edited again at width w.
  std::string s = ed::E(x, w + 8, d);  // wide enough never to be cut
  std::size_t e = s.find('E');
  if (e == std::string::npos) return ed::E(x, w, d);
  std::string mant = s.substr(0, e);
  while (!mant.empty() && mant.front() == ' ') mant.erase(0, 1);
  const int exp = std::stoi(s.substr(e + 1));
  char eb[16];
  // The sign is written separately and exp_digits is only a minimum: -5 with two digits becomes
  // -05, while -310 still prints all three digits and lengthens the field.
  std::snprintf(eb, sizeof eb, "%c%0*d", exp < 0 ? '-' : '+', exp_digits, exp < 0 ? -exp : exp);
  std::string r = mant + letter + eb;
  // z is 0 for a positive number and 1 behind a minus sign, so -0.25D+01 shortens to -.25D+01. A
  // zero further in belongs to the digits and must stay.
  if (static_cast<int>(r.size()) > w) {
    const std::size_t z = r.find("0.");
    if (z != std::string::npos && z <= 1) r.erase(z, 1);  // the optional leading zero
  }
  if (static_cast<int>(r.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
  return std::string(static_cast<std::size_t>(w) - r.size(), ' ') + r;
}
std::string D(real x, int w, int d) { return exp_form(x, w, d, 2, 'D'); }

// Upper-cased first word of the command, which CHECK compares with its keywords. The text in
// arg(1) counts only when NOPS or NWORDS is above 0; otherwise the result is empty and CHECK gives
// the plain report.
std::string first_word() {
  std::string w(trimmed(text_of(VLCOM.arg(1))));
  for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return SCNCOM.NOPS > 0 || SCNCOM.NWORDS > 0 ? w : std::string();
}

// Parameters of the floating-point format in the terms of Cody's MACHAR,
// derived from this build's real type.
struct format_parameters {
  int ibeta = 2, it = 0, irnd = 0, negeps = 0, machep = 0, ngrd = 1, minexp = 0, iexp = 0,
      maxexp = 0;
  real epsneg = 0, eps = 0, xmin = 0, xmax = 0;
};

format_parameters machar() {
  const machine_constants& m = machine();
  format_parameters f;
  int e = 0;
  // frexp returns a fraction from 0.5 up to but not including 1, which puts the exponent one above
  // the usual power. For binary64, epsilon is 2^-52, so e is -51, it is 53, machep is -52 and
  // negeps is -53; for binary128, e is -111 and it is 113.
  vk::frexp(m.epsilon, &e);  // epsilon = 2^(e - 1)
  f.it = 2 - e;              // significand bits, the hidden bit included
  f.machep = 1 - f.it;
  f.negeps = -f.it;
  f.eps = m.epsilon;
  f.epsneg = vk::ldexp(VK_R(1.0), f.negeps);
  // Addition rounds when 1 + 3/4 eps does not fall back to 1.
  volatile real sum = 1;
  // The sum is volatile so that it is stored and read back as a real, not folded away or kept in a
  // wider register. The exact value lies three quarters of the way from 1 to its next neighbour,
  // so rounding to nearest goes up and chopping goes down.
  sum = sum + VK_R(0.75) * m.epsilon;
  f.irnd = sum != 1 ? 1 : 0;
  f.minexp = static_cast<int>(vk::log(m.tiny) / num::ln2());
  f.xmin = vk::ldexp(VK_R(1.0), f.minexp);
  // The largest finite number is just under a power of two, so frexp gives that power directly:
  // 1024 for binary64.
  vk::frexp(m.huge, &e);
  f.maxexp = e;
  f.xmax = m.huge;
  // Exponent bits: enough for the exponents from minexp to maxexp.
  int span = f.maxexp - f.minexp, bits = 0;
  // Counts the halvings until nothing is left, which is the bit length of span. With exponents
  // from -1022 to 1024 the span is 2046 and the count 11, the width of the binary64 exponent
  // field.
  while (span > 0) {
    ++bits;
    span >>= 1;
  }
  f.iexp = bits;
  return f;
}

void block(std::vector<std::string>& out, std::initializer_list<const char*> text,
           const std::string& value, bool blank_first = true) {
  for (const char* t : text) out.emplace_back(t);
  out.push_back((blank_first ? " " : "") + value);
}

// Steps of the report from the largest integer to the division test.
void tests_part(std::vector<std::string>& out) {
  out.emplace_back("");
  out.push_back(" LARGEST DEFAULT INTEGER:" + ed::I(2147483647, 20));
  out.emplace_back("");
  out.emplace_back(" TESTS FOR FLOATING POINT ACCURACY - LAST COLUMN SHOULD BE NEAR ZERO");
  const real big = VK_R(824633702431.0);
  // x runs through the powers of two from 1/16 to 16, nine rows. These values and the doubling are
  // exact, so the loop hits 16 exactly and the last column shows only the rounding of one division
  // and one multiplication.
  for (real x = VK_R(0.0625); x <= 16; x *= 2) {
    const real q = x / big;
    const real back = q * big;
    out.push_back(ed::F(x, 8, 4) + D(big, 18, 10) + D(q, 16, 8) + ed::F(back, 14, 10) +
                  D(x - back, 16, 8));
  }
  // 4195835 / 3145727 is the operand pair known for exposing a faulty hardware divider, which
  // leaves 256 in the last column instead of about zero. Its two neighbours are shown for
  // comparison.
  const real y = VK_R(3145727.0);
  for (real x : {VK_R(4195834.0), VK_R(4195835.0), VK_R(4195836.0)}) {
    const real q = x / y;
    out.push_back(ed::F(x, 12, 2) + ed::F(y, 12, 2) + D(q, 24, 16) + D(x - q * y, 24, 16));
  }
}

void report(bool full, std::vector<std::string>& out) {
  out.push_back(" MACHINE=" + ed::A("LINUX", 8) + "  OPERATING SYSTEM=" + ed::A("LINUX", 8));
  const struct {
    std::int64_t v;
    const char* text;
  } sizes[] = {{MACOM.MTYPE, " STORAGE MODE"},
               {MACOM.NBYTES, " BYTES PER DOUBLE WORD"},
               {MACOM.INT2, " INTEGER*2  VARIABLES PER SINGLE WORD"},
               {MACOM.LOG1, " LOGICAL  VARIABLES PER SINGLE WORD"},
               {MACOM.LINMAX, " MAXIMUM CHARACTERS IN COMMAND"},
               {MACOM.LIMVAR, " LIMIT OF NUMBER OF VARIABLES ALLOWED"},
               {ADDCOM.MAXADD, " MAXIMUM MEMORY ADDRESS"},
               {DATCOM.MAXVAR, " MAXIMUM NUMBER OF VARIABLES CURRENTLY ALLOWED"},
               {DATCOM.NVARS, " NUMBER OF VARIABLES CURRENTLY IN USE"}};
  for (const auto& s : sizes) out.push_back(ed::I(s.v, 11) + s.text);
  out.emplace_back("");
  out.push_back(std::string(" FLOATING POINT PRECISION = ") + (quad_build ? "  QUAD" : "  DOUBLE"));
  out.emplace_back("");
  // The work array counts from 1, so words 1 and MAXADD are its ends. Nothing is read while the
  // array has no size.
  const real last = ADDCOM.MAXADD > 0 ? WK(ADDCOM.MAXADD) : 0;
  const real firstw = ADDCOM.MAXADD > 0 ? WK(1) : 0;
  out.push_back(" DATA CHECK- FIRST AND LAST WORDS:" + ed::G(firstw, 14, 5) + ed::G(last, 14, 5));
  out.emplace_back("");
  out.push_back(" CURRENT VALUE OF IEXLIM=" + ed::I(MACOM.IEXLIM, 10));
  out.push_back(" CURRENT VALUE OF EXLIM=" + ed::G(XLSCOM.EXLIM, 14, 7));
  out.push_back(" CURRENT VALUE OF SMALL=" + exp_form(XLSCOM.SMALL, 14, 7, 4, 'E'));

  const format_parameters f = machar();
  auto gi = [](int v) { return ed::I(v, 10); };
  auto gr = [](real v) { return ed::G(v, 25, 12); };
  block(out, {" IBETA - RADIX OF THE FLOATING-POINT REPRESENTATION"}, gi(f.ibeta));
  block(out, {" IT - NUMBER OF BASE IBETA DIGITS IN THE FLOATING-POINT SIGNIFICAND"}, gi(f.it));
  block(out, {" IRND = 0 IF FLOATING POINT ADDITION CHOPS = 1 IF FLOATING POINT ADDITION ROUNDS"},
        gi(f.irnd));
  block(out,
        {" NEGEPS - LARGEST NEGATIVE INTEGER SUCH THAT",
         "  1.0-FLOAT(IBETA)**NEGEPS.NE.1.0, EXCEPT THAT", "  NEGEPS IS BOUNDED BELOW BY -(IT+3)"},
        gi(f.negeps));
  block(out,
        {" EPSNEG - A SMALL POSITIVE FLOATING POINT NUMBER SUCH",
         "  THAT 1.0-EPSNEG.NE.1.0, IN PARTICULAR, IF IBETA=2 OR IRND=0",
         "  EPSNEG=FLOAT(IGETA)**NEGEPS. OTHERWISE, EPSNEG=FLOAT(IBETA)  **NEGEPS)/2.",
         "  BECAUSE NEGEPS IS BOUNDED BELOW BY -(IT+3), EPSNEG MAY NOT BE",
         "  THE SMALLEST NUMBER WHICH CAN ALTER 1.0 BY SUBTRACTION"},
        gr(f.epsneg));
  block(
      out,
      {" MACHEP - LARGEST NEGATIVE INTEGER SUCH THAT",
       "   1.0+FLOAT(IBETA)**MACHEP.NE.1.0, EXCEPT THAT", "   MACHEP IS BOUNDED BELOW BY -(IT+3)"},
      gi(f.machep));
  block(out,
        {" EPS - SMALLEST POSITIVE FLOATING POINT NUMBER SUCH",
         "  THAT 1.0+EPS.NE.1.0 IN PARTICULAR, IF EITHER IBETA=2 OR",
         "  IRND=0, EPS=FLOAT(IBETA)**MACHEP, OTHERWISE, ", "  EPS=(FLOAT(IBETA)**MACHEP)/2 "},
        gr(f.eps), false);
  block(out, {" NGRD - NUMBER OF GUARD DIGITS FOR MULTIPLICATION"}, gi(f.ngrd));
  block(out,
        {" MINEXP - LARGEST IN MAGNITUDE NEGATIVE INTEGER SUCH",
         "  THAT FLOAT(IBETA)**MINEXP IS A POSITIVE FLOATING POINT NUMBER"},
        gi(f.minexp), false);
  block(out,
        {" XMIN - THE SMALLEST NON-VANISHING FLOATING POINT",
         "  POWER OF THE RADIX, IN PARTICULAR XMIN=FLOAT(IBETA)**MINEXP"},
        gr(f.xmin));
  block(out,
        {" IEXP - NUMBER OF BITS (DECIMAL PLACES IF IBETA=10)",
         "  RESERVED FOR THE REPRESENTATION OF THE EXPONENT",
         "  (INCLUDING THE BIAS OR SIGN) OF A FLOATING POINT NUMBER"},
        gi(f.iexp), false);
  block(out,
        {" MAXEXP - THE LARGEST POSITIVE INTEGER EXPONENT", "  FOR A FINITE FLOATING POINT NUMBER"},
        gi(f.maxexp));
  // A console run has to ask for FULL to see XMAX and EXLIM; in the other modes they are printed
  // with every report.
  if (full || MACOM.MOS != mode_console) {
    block(out,
          {" XMAX - THE LARGEST FINITE FLOATING POINT NUMBER.",
           "  IN PARTICULAR XMAX=(1.0-EPSNEG)*FLOAT(IBETA)**MAXEXP",
           "  NOTE - ON SOME MACHINES XMAX WILL BE ONLY THE SECOND, OR PERHAPS",
           "  THIRD, LARGEST NUMBER, BEING TOO SMALL BY 1 OR 2",
           "  UNITS IN THE LAST DIGIT OF THE SIGNIFICAND"},
          gr(f.xmax));
    block(out, {" EXLIM - LARGEST FLOATING POINT NUMBER IN EXP(EXLIM)"}, gr(machine().exlim));
  }
}

// Free words of the work array written with their positions and read
// back; they are zero and given back to the system afterwards.
void test_free_words(std::vector<std::string>& out) {
  std::int32_t ms = 0, cpu = 0;
  real t = 0;
  ELAPSE(0, 0, ms, cpu, t);
  // Testing starts behind LASADD, so the words up to it are not touched. When no word is free,
  // from exceeds to and both loops are skipped.
  const std::int64_t from = ADDCOM.LASADD + 1, to = ADDCOM.MAXADD;
  // All words are written before the first is read back. If two positions shared storage, the
  // later write would replace the earlier value and the second loop would report it; checking each
  // word right after writing it would miss that.
  for (std::int64_t k = from; k <= to; ++k) WK(k) = static_cast<real>(k);
  for (std::int64_t k = from; k <= to; ++k)
    if (WK(k) != static_cast<real>(k))
      out.push_back(" ...ERROR..DATA TESTALL ERROR " + ed::I(k, 10) + ed::G(WK(k), 20, 5));
  if (from <= to) data_store::release_free_words(from, to);
  out.push_back(" ...ERROR..ALL DATA TESTED FROM " + ed::I(from, 10) + " TO " + ed::I(to, 15));
  // These lines go out here and out is cleared, because CHECK prints the same vector again after
  // tests_part has added to it.
  if (on(OCOM.OPUT)) print_lines(out);
  out.clear();
  ELAPSE(1, 1, ms, cpu, t);
}

// RANDOM: 3,000,000 numbers of the engine's generator as 32-bit integers in
// hexadecimal, ten to a line, in RANDOM.ASC of the engine's private folder
// (removed with the folder at the end of the run).
void random_file() {
  const std::string path = private_temp_file("RANDOM.ASC");
  std::FILE* f = path.empty() ? nullptr : std::fopen(path.c_str(), "w");
  if (f == nullptr) {
    print_line(" ...ERROR..CANNOT OPEN RANDOM.ASC IN THE ENGINE'S TEMPORARY FOLDER");
    return;
  }
  if (on(OCOM.OPUT)) {
    std::string count = ed::I(3000000, 11);
    count += " RANDOM NUMBERS FOR DIEHARD IN RANDOM.ASC";
    print_lines({count, "           CONVERT THIS FILE TO BIN WITH ASC2BIN.EXE"});
  }
  const bool dump = on(OSCOM.ODMMP);
  const real zero = 0;
  // Ten numbers of eight hexadecimal digits and the newline take 81 characters, and the closing
  // zero of snprintf fits as well.
  char line[96];
  for (int i = 0; i < 300000; ++i) {
    int pos = 0;
    for (int j = 0; j < 10; ++j) {
      const real u = FRAND(zero);
      // Maps u from the range 0 to 1 onto -2147483647 to 2147483647, which fits 32 bits, and drops
      // the fraction. The cast to unsigned then gives the two's complement digits: u = 0.25
      // becomes -1073741823 and prints as C0000001.
      const auto k = static_cast<std::int32_t>(VK_R(2147483647.0) * (2 * u - 1));
      if (dump) print_line(ed::list_int(k));
      pos += std::snprintf(line + pos, sizeof line - static_cast<std::size_t>(pos), "%08X",
                           static_cast<std::uint32_t>(k));
    }
    line[pos++] = '\n';
    std::fwrite(line, 1, static_cast<std::size_t>(pos), f);
  }
  if (std::fclose(f) != 0) print_line(" ...ERROR..CANNOT WRITE RANDOM.ASC");
}

}  // namespace

// Chooses the work by the first word: RANDOM writes its file and leaves at once, without touching
// EPSNEG; BOMB and TESTALL take the place of the report; FULL lengthens it. Any other word gives
// the ordinary report. All but RANDOM end with the arithmetic tests.
void CHECK() {
  trace_if("CHECK");
  const std::string word = first_word();
  if (word == "RANDOM") {
    random_file();
    return;
  }
  // Every report leaves the machine-precision word at this build's 2^-IT.
  XLSCOM.EPSNEG = machar().epsneg;
  std::vector<std::string> out;
  if (word == "BOMB") {
    out.emplace_back(" .. GET READY FOR A DIVIDE BY ZERO");
    out.emplace_back(" ...ERROR..A DIVISION BY ZERO WAS REQUESTED; IT IS NOT CARRIED OUT");
  } else if (word == "TESTALL") {
    test_free_words(out);
  } else {
    report(word == "FULL", out);
  }
  tests_part(out);
  if (on(OCOM.OPUT)) print_lines(out);
}

}  // namespace vk
