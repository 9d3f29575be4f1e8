// The engine's named global records: all run state lives here, one instance
// of each per engine library (the libraries are built with hidden
// visibility, so the binary64 and binary128 engines never share them).
//
// Conventions:
// - Logical words are 32-bit integers holding -1 (all bits set) for true and
//   0 for false; they are tested on their lowest bit (vk::on).
// - Character fields are fixed-length, blank-padded char arrays (no
//   terminating zero); vk::text_of / vk::set_text convert.
// - Reals are vk::real (binary64 or binary128 by build); text never lives in
//   a real field, so nothing here depends on characters per real word.
// - Work-array addresses are 1-based 64-bit indices into WS.w.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/real.hpp"
#include "engine/core/run_record.hpp"
#include "engine/core/zero_pages.hpp"

namespace vk {

using logical = std::int32_t;
inline constexpr logical T_ = -1;  // logical true
inline constexpr logical F_ = 0;   // logical false
inline bool on(logical l) { return (l & 1) != 0; }
inline logical lg(bool b) { return b ? T_ : F_; }

using word8 = std::array<char, 8>;  // one 8-character blank-padded word

// Fixed-length text helpers.
inline void set_text(char* dst, std::size_t n, std::string_view s) {
  std::size_t k = s.size() < n ? s.size() : n;
  std::memcpy(dst, s.data(), k);
  std::memset(dst + k, ' ', n - k);
}
template <std::size_t N>
inline void set_text(char (&dst)[N], std::string_view s) {
  set_text(dst, N, s);
}
inline void set_text(word8& w, std::string_view s) { set_text(w.data(), 8, s); }
// Whole field, trailing blanks kept.
template <std::size_t N>
inline std::string_view text_of(const char (&src)[N]) {
  return {src, N};
}
inline std::string_view text_of(const word8& w) { return {w.data(), 8}; }
// Field without its trailing blanks.
inline std::string_view trimmed(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return s.substr(0, n);
}
inline word8 make_word(std::string_view s) {
  word8 w;
  set_text(w, s);
  return w;
}

// Limits of the command language.
inline constexpr int linmax = 262144;                     // command-line capacity (LINMAX)
inline constexpr int max_arg_words = 10000;               // argument words a line (scanner)
inline constexpr int arg_word_span = 40;                  // slots one stored word covers
inline constexpr int n_keywords = 135;                    // command table slots
inline constexpr int n_results = 80;                      // result variables ($NAME)
inline constexpr int n_set_words = 79;                    // SET table
inline constexpr int n_set_switches = 54;                 // first 54 SET words are switches
inline constexpr int name_len = 24;                       // variable name length
inline constexpr int n_reserved_names = 11;               // CONSTANT, ALPHA_ ... PSI_
inline constexpr std::int32_t large_offset = 1000000000;  // PARM/SIZE request offset

// Run modes (MACOM.MOS).
inline constexpr int mode_console = 16;
inline constexpr int mode_file_win = 28;
inline constexpr int mode_log = 29;
inline constexpr int mode_window = 30;
inline constexpr int mode_window_p = 33;
inline bool window_mode(int mos) { return mos == mode_window || mos == mode_window_p; }

// ---------------------------------------------------------------------------
// OCOM: output and control switches.
struct ocom_t {
  logical OEOF = F_;   // end of input
  logical OERR = F_;   // input error: the line cannot be read or scanned
  logical OCONT = T_;  // continuation switch ('&' continuation enabled)
  logical OTNUM = F_;  // words before the slash are a variable list
  logical ONEWV = F_;  // the list may name new variables
  logical ODONT = F_;  // the error flag of the current command
  logical OSTOP = F_;
  logical OGENR = F_;  // numbers are read inside an expression
  logical ODEL = F_;   // pending delete of the current list
  logical ONVAR = F_;  // NEWVAR relocation request
  logical OPEN = F_;
  logical OMAT = F_;   // MATRIX command
  logical OREAD = T_;  // false: the next line is already in the buffer
  logical OPAR = F_;   // re-entry after PARM/SIZE
  logical OCORE = F_;
  logical OSYS = F_;
  logical OPOW = F_;
  logical OPUT = T_;    // printing switch
  logical ODEMO = F_;   // demonstration run
  logical OZVR = T_;    // NEWVAR header flag
  logical OATEN = F_;   // NEWVAR fresh-slot flag
  logical ONOTIF = F_;  // lines of a false IF block are skipped
  logical O5 = F_;      // input file named on the command line
  logical O6 = F_;      // output file named / redirected output
  logical OSBRAK = F_;  // [name] substitution on
  logical OGPAUS = F_;
  logical OWT = F_;
  logical OPROC = F_;   // a procedure or DO body is being recorded
  logical OREADO = F_;  // a recorded body is being replayed
  logical OCALC = F_;
  logical OHTML = F_;  // HTML output file
  logical OPRO = F_;   // multiple-instance flag
  logical OCRY = F_;
};
inline ocom_t OCOM;

// ---------------------------------------------------------------------------
// OSCOM: the 54 SET switches, in SET-table order (switch k is word k).
struct oscom_t {
  logical OECHO = T_, OBAT = T_, OTERM = F_, OFLUSH = F_,
          OKOD = T_;  // ECHO BATCH TERMINAL FLUSH FTN77
  logical ODMMP = F_, OTRACE = F_, OZUL = F_, OSCAN = F_, OVER = F_;  // DUMP TRACE ZUL SCAN TESTVER
  logical OTALK = F_, ODELL = F_, OMXX = F_, OALL = F_, OFULL = F_;   // TALK DELETE MAX ALL FULL
  logical OFMT = F_, OLONG = F_, OTIM = F_, OOPT = F_,
          OOPUT = F_;  // FMT* LONG TIMER OPTIONS OUTPUT
  logical OSKIP = F_, OSMPL = F_, OFREN = F_, ORANST = F_,
          OLCOM = F_;  // SKIP SAMPLE FRENCH RANFIX LASTCOM
  logical ODECHO = F_, OWARN = F_, OHTM = F_, ODISK = F_, ONWT = F_;  // DOECHO WARN HTML DISK NORM
  logical OBACK = F_, OCC = T_, OPAUSE = F_, OLC = T_,
          OGRAPH = F_;  // BACKWARD CC PAUSE LCUC GRAPHICS
  logical OBAN = F_, OWIDE = F_, OSCR = F_, OCOLOR = F_,
          OSKWRN = T_;  // BANKSCAN WIDE SCREEN COLOR WARNSKIP
  logical OSTA = T_, OJAP = F_, OSMISS = F_, OLDDO = F_,
          ODB = F_;  // STATUS JAPANESE SKIPMISS OLDDO DB
  logical OMSWRN = T_, OUMIN = F_, OCONT = F_, OBYV = F_,
          OXML = F_;                                   // WARNMISS UMINUS CONTINUE BYVAR XML
  logical ODEB = F_, OD52 = F_, OD53 = F_, OD54 = F_;  // DEBUG OD52 OD53 OD54
};
static_assert(sizeof(oscom_t) == n_set_switches * sizeof(logical));
inline oscom_t OSCOM;
// SET switch k (0..53, SET-table order).
logical& oscom_word(int k);

// ---------------------------------------------------------------------------
// IOCOM: unit numbers and output-buffer counts.
struct iocom_t {
  std::int32_t L1 = 1, L2 = 2, L3 = 3, L4 = 4, L5 = 5, L6 = 6, L7 = 7, L8 = 8, L9 = 9, L10 = 10;
  std::int32_t L99 = 0;     // prompt unit (0 in console mode: standard output)
  std::int32_t IN = 5;      // current input unit
  std::int32_t INDATA = 0;  // saved input unit (SET READUNIT)
  std::int32_t IVL = 1;     // output-buffer lines to flush
  std::int32_t IVC = 0;
  std::int32_t L80 = 80, L81 = 81, L82 = 82, L83 = 83, L84 = 84, L85 = 85, L86 = 86, L87 = 87,
               L88 = 88, L89 = 89;
  std::int32_t LOUT = 0;       // alternate output unit
  std::int32_t L55 = 5;        // previous (standard) input unit
  std::int32_t L66 = 6;        // standard output unit
  std::int32_t MAXV6 = 210;    // output-buffer lines
  std::int32_t INLINE = -888;  // marker of an in-line file name in a READ/PRINT/WRITE list
  std::int32_t KEYIN = 0;      // unit of the FILE KEYBOARD answers (0 none)
};
inline iocom_t IOCOM;

// ---------------------------------------------------------------------------
// INPCOM: command state.
struct inpcom_t {
  std::int32_t LENGTH = 0;  // last non-blank column of the logical line
  std::int32_t IKOD = 0;    // command number
  std::int32_t LASKOD = 0;  // previous command number
  std::int32_t IBAT = 0;
  std::int32_t LINES = 0;  // physical lines read in the run
  std::int32_t ISTR = 0;
  std::int32_t LKOD = 0;  // block mode (13 DO, 50 SYSTEM, 88 editor)
  std::int32_t LCOM = 0;  // reference of C$
  std::int32_t LOOP[19] = {-32001};
  std::int32_t NDOCR[19] = {};
  std::int32_t MODOPT[5][10] = {};  // MODOPT(i,j) is MODOPT[j-1][i-1]
};
inline inpcom_t INPCOM;

// ---------------------------------------------------------------------------
// MACOM: machine constants and run words.
struct macom_t {
  std::int32_t MACH = 15;
  std::int32_t MTYPE = ints_per_real;  // 32-bit words per real
  std::int32_t INT2 = 2;
  std::int32_t LOG1 = 1;
  std::int32_t NBYTES = real_bytes;
  std::int32_t MOS = mode_console;  // run mode
  std::int32_t IRECW = 127;         // record width (SET COMLEN)
  std::int32_t LIMVAR = 99999999;
  std::int64_t NAR = 0;     // work-array size in bytes; negative: PARM/SIZE request
  std::int32_t NRDERR = 0;  // read-error count
  std::int32_t IEXLIM = 308;
  std::int32_t ILINE = 0;  // output page-line counter
  std::int32_t IPIPE = 0;
  std::int32_t ILIM = 214748364;  // digit-accumulator limit of FSUMS
  std::int32_t INLOG = 0;         // input log unit (0 none)
  std::int32_t LINMAX = linmax;
  std::int32_t MCMP = 19;  // platform code
  std::int32_t ITLOG = 0;
  std::int32_t IMACLD = 0;  // workspace word kept by SET MACLOAD
  std::int32_t MOSW = 0;    // operating-system code
  std::int32_t ISITE = 0;   // site word
  std::int32_t JSTART = 0;
  std::int32_t IWORD = 0;  // the caller's word size in bits
  std::int32_t IMAX4 = 2146483647;
  std::int32_t MADUM5 = 0, MADUM6 = 0, MADUM7 = 0, MADUM8 = 0;
};
inline macom_t MACOM;

// ---------------------------------------------------------------------------
// DATCOM: data-set counts.
struct datcom_t {
  std::int32_t MAXVAR = 10000;  // variable limit
  std::int32_t MAXOB = 0;
  std::int32_t NOBS = 0;
  std::int32_t NVARS = 0;  // highest slot in use
  std::int32_t IBEG = 0, IEND = -1, JBEG = 0, JEND = 0;
  std::int32_t LFMT = 0;
  std::int32_t NDL = 0;                             // deleted slots
  std::int32_t LSKIP = 0;                           // position of SKIP$ in the work array
  std::int32_t NSKIP = 0;                           // skipped count (in: SKIP$ length)
  std::int32_t ITIME1 = 0, ITIME2 = 0, ITIME3 = 0;  // first year, first period, periods a year
  std::int32_t KAFMT = 0, LAFMT = 0, KTFMT = 0, LTFMT = 0;
  std::int32_t NFSKIP = 0;  // first-skip word
};
inline datcom_t DATCOM;

// ---------------------------------------------------------------------------
// ADDCOM: work-array addresses (1-based words of WS.w).
struct addcom_t {
  std::int64_t LASADD = 0;  // last word in use
  std::int64_t MAXADD = 0;  // size of the work array
  std::int64_t KDATA = 0, KCOEF = 0, KCOV = 0, KPRED = 0, KRES = 0, KFMT = 0;
  std::int64_t NEED = 0;  // words needed (NOCORE)
  std::int64_t KID = 0, KSTD = 0, KTRAT = 0;
  std::int64_t KTEST = 0;  // result area of the last estimation
  std::int64_t KTTOP = 0;  // top-level TEST mark
  std::int64_t KSSE = 0, KR2 = 0, KDW = 0, KLF = 0, KWT = 0, KPOW = 0, KDF = 0, NEED1 = 0, KPC = 0;
  std::int64_t INFQ = 0, ISWIT = 0, IDMAT = 0, IDNL = 0, IDSYS = 0, KKTEST = 0, IDBJ = 0;
  std::int64_t KSTAT = 0, KATTN = 0, KACF = 0, KPACF = 0;
  std::int64_t LARGE = large_offset;
};
inline addcom_t ADDCOM;

// ---------------------------------------------------------------------------
// GENCOM: expression state.
struct gencom_t {
  std::int32_t ICON = 0, MXGE = 0, NLAG = 0, NSUM = 0, MGE = 0, MCON = 0, KCONMX = 0, NTRS = 0;
  std::int32_t LHS = 0, NPARM = 0, NQ = 0, NR = 0, NL14 = 0, LHSG = 0, LHSDEL = 0, LASTN = 0;
  std::int32_t MXCOL = 1000;  // column multiplier M (kept >= 2 x limit by the run)
  std::int32_t LSEED = 0;     // random seed (SET RANSEED)
  std::int32_t LHSROW = 0, LHSCOL = 0;
  std::int32_t IFTHEN = 0;  // IF state
};
inline gencom_t GENCOM;

// ---------------------------------------------------------------------------
// SCNCOM: scan record.
struct scncom_t {
  std::int32_t ISTART = 1;  // column where argument scanning starts
  std::int32_t NF = 0;      // list count
  std::int32_t NOPS = 0;    // option words
  std::int32_t NWORDS = 0;  // argument words stored
  std::int32_t NFPAR = 0;   // bracket count
  std::int32_t INPAR = 0;   // bracket value (unit)
  std::int32_t NEWV = 0;    // variables created by the scan
  std::int32_t ND = 0;
  std::int32_t ISC[19][7] = {};  // procedure stack: ISC(i,j) is ISC[j-1][i-1]
  char VBRAK[255];               // bracket text (in-line file name)
};
inline scncom_t SCNCOM;

// ---------------------------------------------------------------------------
// OPTCOM: option record of the current command.
struct optcom_t {
  real ROPT[24] = {};
  std::int32_t IOPT[60] = {};
  std::int32_t NSW = 0, NINT = 0, NREAL = 0, NNAME = 0;
  logical LOPT[248] = {};
  word8 NOPT[38];
};
inline optcom_t OPTCOM;

// ---------------------------------------------------------------------------
// VCOM: the command line (1-based column c is line[c-1]).
struct vcom_t {
  char line[linmax];
  char& col(int c) { return line[c - 1]; }
};
inline vcom_t VCOM;

// ---------------------------------------------------------------------------
// VLCOM: argument words of the current command. A stored word covers
// arg_word_span slots so the last word of a line keeps its full text.
struct vlcom_t {
  word8 VOPS[max_arg_words + arg_word_span + 8];  // VOPS[0] is argument word 1
  word8 VNOPT[40];                                // name-option values
  word8 VTAIL[4];                                 // VTAIL[3] is the current line tag
  word8& arg(int k) { return VOPS[k - 1]; }       // 1-based
};
inline vlcom_t VLCOM;

// ---------------------------------------------------------------------------
// TEMCOM: the 80 result values ($NAME); slot k is TEMVAR[k-1].
struct temcom_t {
  real TEMVAR[n_results] = {};
  real& at(int k) { return TEMVAR[k - 1]; }
};
inline temcom_t TEMCOM;
// Result slots used across subsystems.
inline constexpr int res_miss = 31, res_err = 33, res_do = 38, res_pi = 56, res_date = 73,
                     res_time = 74, res_rows = 36, res_cols = 37;

// Names of the result variables, in slot order.
inline constexpr const char* result_names[n_results] = {
    "T",    "F",    "CHI",  "DF1",  "DF2",  "STES", "PDF",  "CDF",  "CRIT", "R2",   "K",    "SIG2",
    "LLF",  "RAW",  "SST",  "SSR",  "SSE",  "DF",   "ANF",  "ZSST", "ZSSR", "ZDF",  "ZANF", "N",
    "DW",   "R2OP", "VAL",  "RHO",  "VAL1", "VAL2", "MISS", "DURH", "ERR",  "JB",   "ADR2", "ROWS",
    "COLS", "DO",   "DO2",  "DO3",  "DO4",  "DO5",  "DO6",  "DO7",  "DO8",  "DO9",  "DO10", "DO11",
    "DO12", "DO13", "DO14", "DO15", "DO16", "DO17", "DO18", "PI",   "CT11", "CT12", "CT22", "PVAL",
    "FPE",  "LAIC", "LSC",  "GCV",  "HQ",   "RICE", "SHIB", "SC",   "AIC",  "CV",   "CTES", "R2AN",
    "DATE", "TIME", "T6",   "T5",   "T4",   "T3",   "T2",   "T1"};

// Sets $ERR.
inline void set_err(std::int32_t code) { TEMCOM.at(res_err) = static_cast<real>(code); }

// ---------------------------------------------------------------------------
// VTCOM: title buffer (the keyword tables are constant data, keywords.hpp).
struct vtcom_t {
  char TITLE[120];
};
inline vtcom_t VTCOM;

// VPLCOM: plot characters and special characters.
struct vplcom_t {
  char VPLOT[60];
  char VDOT = '.', VPLOTX = 'X', VPLOTI = 'I', VPLOTB = ' ';
  char V1CR = 13, V1TAB = 9, V1SP1 = '\\', V1SP2 = '\\', V1LF = 10;
  unsigned char V1GREK[16];
  std::int32_t ICR = 13, ITAB = 9, ISP1 = 92, ISP2 = 92, ILF = 10;
};
inline vplcom_t VPLCOM;

// FCOM: the last number read by FSUMS.
struct fcom_t {
  real FVAL = 0;
  std::int32_t IVAL = 0;   // integer part
  std::int32_t IFRAC = 0;  // fraction digits as an integer
  std::int32_t IEND = 0;   // end position
  logical OPOINT = F_, OMINUS = F_, OPLUS = F_, OXTRA = F_;
  logical OCOMMA = F_;  // ',' acts as the decimal point for one call
};
inline fcom_t FCOM;

// VTECOM: paths and names.
struct vtecom_t {
  char VTEMP[255];
  char VER[24];     // "11.5 -  NOV 2022" + operating-system name
  char VEND[8];     // end-of-data word
  char VPREF[255];  // data path
  char VSYS[255];   // module directory
  char VUSER[8];
  char VPAREN[255];
  char VPROC[255];  // procedure path
  char VGNU[255];   // gnuplot path
  char VFTPATH[64];
  char VWORD[8];      // word shown after the greeting
  char VPWD[255];     // current directory
  char VCLIENT[255];  // web client name
};
inline vtecom_t VTECOM;

// VTICOM: unit names and SET name words.
struct vticom_t {
  word8 VUSERW, VCOEF, VCOV, VCRYPT, VGIF, VIEEE, VFORMAT, VIDVAR;
  word8 VSPARE[7];
  char VPATHS[7][78];
  char VPICT[4];
  char VIN5[255];    // name of the file on the input unit
  char VOUT6[255];   // name of the file on the output unit
  char VTIMEF[255];  // TIMEFMT text
  char VAXISF[255];  // AXISFMT text
  char VNAMEF[255];  // NAMEFMT text
};
inline vticom_t VTICOM;

// LODCOM: current sample of a command.
struct lodcom_t {
  std::int32_t MBEG = 0, MEND = 0, NOB = 0, IFAULT = 0;
  logical OFORCE = F_, OCOPY = F_, ODEP = F_, OFETCH = F_, OGCOV = F_, OACPDV = F_, ONLYN = F_,
          OUNLO = F_, OZER = F_, OMEAN = F_, OMNX = F_;
};
inline lodcom_t LODCOM;

// SYSCOM: sizes of the last SYSTEM, 2SLS or INSTRUME estimation (packed
// exogenous moments, Kmax, Kmax + 1, packed equation-variable moments,
// packed Sigma, equations, distinct variables, exogenous variables, KT,
// lags added by ADDLAG, a spare word), then whether exogenous variables
// were given and whether the command was a single equation.
struct syscom_t {
  std::int32_t words[11] = {};
  logical OEXOG = F_, OSINGL = F_;
};
inline syscom_t SYSCOM;

// XLSCOM: estimation reals and machine reals.
struct xlscom_t {
  real SST = 0, SSE = 0, RAW = 0, RSQR = 0, SEPLOT = 0, DF = 0, XMAXL = 0, DLAGV = 0, RHO = 0,
       RHO2 = 0, RIDG = 0, SWT = 0, ZZ = 0;
  real EXLIM = 0;               // largest argument of exp
  real XMISS = VK_R(-99999.0);  // missing-value code (SET MISSVALU)
  real SMALL = 0;               // smallest positive normal real
  real EPSNEG = 0;
  real XNAN = 0;  // quiet NaN with the sign bit set
};
inline xlscom_t XLSCOM;

// NLCOM: the nonlinear estimation record as the last NLINEAR left it. Reals:
// function value, expected reduction, derivative step, convergence
// tolerance, likelihood constant, likelihood scale. Integers (1-based):
// 1 minimiser mode, 2 iteration limit, 3 print interval, 4 exit code,
// 5 equation count, 7 SIGMA length, 8 autoregressive coefficient count,
// 11 data column count, 12 method code; the others stay 0.
struct nlcom_t {
  real R[6] = {};
  std::int32_t I[16] = {};
};
inline nlcom_t NLCOM;

// TIMC: timer words (SET CPUTIME).
struct timc_t {
  real T0 = 0, T1 = 0, T2 = 0, T3 = 0;
};
inline timc_t TIMC;

// RANCOM: random-generator state (engine/numlib/random_numbers.cpp).
struct rancom_t {
  real U1 = -1, R1 = 2;           // saved uniform of FRANDN (< 0: none); last value (>= 1: reseed)
  std::int32_t IW = -1, II2 = 0;  // mantissa bits (< 1: not measured); table position
  real RM = 0;                    // piece scale 2^-12
  std::int32_t IID = 0, IKT = 0, I127 = 532,
               IGAP = 0;  // divisor F, pieces P, lag K (SET RANLEVEL), spare
  real RMC = 1;           // last-piece scale 2^-R
  real R3[532] = {};      // the lag table, filled at each reseeding
};
inline rancom_t RANCOM;

// SET values stored outside the records above.
struct setval_t {
  std::int32_t IFMTSL = 0;  // slot of the SET FORMAT variable
  std::int32_t IDVSL = 0;   // slot of the SET IDVAR variable
  std::int64_t KCOEFS = 0;  // SET COEFFICI: data start, length, next free word
  std::int64_t LCOEFS = 0;
  std::int64_t NCOEFS = 0;
  std::int64_t KCOVS = 0;   // SET COVARIAN: data start
  std::int32_t IEEEMD = 0;  // trap mode
  real IEEETH = 0;          // IEEE threshold word
};
inline setval_t SETVAL;

// ---------------------------------------------------------------------------
// Work storage: variable names, pointer table, variable-list area and the
// work array. Allocated by the start-up driver (PARM/SIZE re-allocate).
struct workspace_t {
  std::vector<real, zero_page_allocator<real>> w;  // work array, word i is w[i-1]
  std::vector<std::int64_t> kadd;                  // pointer table, slot s is kadd[s-1]
  std::vector<char> names;                         // (limit + 11) names of 24 characters
  std::vector<std::int32_t> vlist;                 // variable list (2 x limit): refs then lag codes
};
inline workspace_t WS;

// Work-array word i (1-based).
inline real& WK(std::int64_t i) { return WS.w[static_cast<std::size_t>(i - 1)]; }
// Pointer of slot s (1-based).
inline std::int64_t& KADD(std::int64_t s) { return WS.kadd[static_cast<std::size_t>(s - 1)]; }
// The 24 characters of name slot s (1-based).
inline char* VNAME(std::int64_t s) { return WS.names.data() + (s - 1) * name_len; }
inline std::string_view vname_of(std::int64_t s) { return {VNAME(s), name_len}; }
// Variable-list entry k and its lag code (1-based).
inline std::int32_t& VLIST(std::int64_t k) { return WS.vlist[static_cast<std::size_t>(k - 1)]; }
inline std::int32_t& VLAG(std::int64_t k) {
  return WS.vlist[static_cast<std::size_t>(DATCOM.MAXVAR + k - 1)];
}

// Integers and 8-character texts kept inside work-array words (memcpy, never
// pointer casts). A text word holds 8 characters in both builds.
inline std::int32_t wk_int(std::int64_t i) {
  std::int32_t v;
  std::memcpy(&v, &WK(i), sizeof v);
  return v;
}
inline void wk_set_int(std::int64_t i, std::int32_t v) {
  real r = 0;
  std::memcpy(&r, &v, sizeof v);
  WK(i) = r;
}
inline word8 wk_text(std::int64_t i) {
  word8 t;
  std::memcpy(t.data(), &WK(i), 8);
  return t;
}
inline void wk_set_text(std::int64_t i, std::string_view s) {
  real r = 0;
  char buf[8];
  set_text(buf, 8, s);
  std::memcpy(&r, buf, 8);
  WK(i) = r;
}

// Resets every record to its load-time value (a second run of the entry
// starts from a clean library state). Defined in records.cpp.
void reset_records();

}  // namespace vk
