// RESET: back to the state of a fresh run (variables, sample, calendar, last
// estimation, SET switches, units), or with the word CLOSE only the files.
// STOP, QUIT, EXIT and the stop paths reach it through the reset hook.
#include "engine/files/reset_command.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "engine/core/records.hpp"
#include "engine/files/file_command.hpp"
#include "engine/output/macdep.hpp"
#include "engine/output/messages.hpp"
#include "engine/runtime/units.hpp"
#include "engine/session/command_lines.hpp"

namespace vk {
namespace {

void close_files() {
  // The unit the commands themselves come from stays open: closing it would
  // end the script that holds the RESET (the main unit too, to which a loop
  // being replayed returns).
  auto keep_close = [](int u) {
    if (u != IOCOM.IN && u != IOCOM.INDATA && u != IOCOM.L5) rt::close(u, rt::close_status::keep);
  };
  for (int u = 11; u <= 49; ++u) keep_close(u);
  keep_close(91);
  keep_close(94);
  keep_close(80);
  rt::close(92, rt::close_status::remove);
  rt::close(88, rt::close_status::keep);
  rt::close(93, rt::close_status::remove);
  // The scratch files just removed are opened anew on their next use.
  IOCOM.L2 = -92;
  IOCOM.L3 = -93;
  // A loop being replayed (RESET CLOSE inside it) keeps its scratch file.
  if (IOCOM.IN != IOCOM.L8) {
    rt::close(98, rt::close_status::remove);
    IOCOM.L8 = -98;
  }
}

void full_reset() {
  if (MACOM.MOS == mode_window_p) {
    std::string t = "GET_WINSTATE=";
    t.resize(130, ' ');
    std::int32_t op = 24;
    MACDEP(op, t);
    OCOM.OPRO = lg(trimmed(t) == "Multiple");
  }
  // Loop and procedure levels end with the variables that hold them.
  forget_loops();
  INPCOM.LINES = 0;
  SCNCOM.NWORDS = 0;
  SCNCOM.NF = 0;
  SCNCOM.NOPS = 0;
  DATCOM.NVARS = 0;
  ADDCOM.LASADD = 0;
  ADDCOM.KDATA = ADDCOM.KPRED = ADDCOM.NEED = 0;

  DATCOM.MAXOB = 0;
  DATCOM.NOBS = -999;
  DATCOM.IBEG = 1;
  DATCOM.IEND = -999;
  DATCOM.JBEG = DATCOM.JEND = 0;
  // No current format: its words lived in the work array just emptied.
  DATCOM.LFMT = 0;
  ADDCOM.KFMT = 0;
  DATCOM.NDL = DATCOM.LSKIP = DATCOM.NSKIP = 0;
  DATCOM.ITIME1 = 1;
  DATCOM.ITIME2 = 0;
  DATCOM.ITIME3 = 1;
  DATCOM.KAFMT = DATCOM.LAFMT = DATCOM.KTFMT = DATCOM.LTFMT = 0;
  DATCOM.NFSKIP = 0;

  GENCOM.MCON = DATCOM.MAXVAR + 1;
  GENCOM.MXCOL = std::max(1000, 2 * DATCOM.MAXVAR);
  GENCOM.ICON = GENCOM.MXGE = GENCOM.NLAG = GENCOM.NSUM = GENCOM.MGE = GENCOM.KCONMX = 0;
  GENCOM.NTRS = GENCOM.NPARM = GENCOM.NQ = GENCOM.NR = GENCOM.NL14 = GENCOM.LASTN = 0;
  GENCOM.LSEED = 0;

  LODCOM = lodcom_t{};
  LODCOM.MBEG = 1;
  LODCOM.MEND = -9999;

  for (logical* s :
       {&OSCOM.OKOD, &OSCOM.OOPUT, &OSCOM.OGRAPH, &OSCOM.ODELL, &OSCOM.ODECHO, &OSCOM.OWARN,
        &OSCOM.ONWT, &OSCOM.OUMIN, &OSCOM.OLC, &OSCOM.OSKWRN, &OSCOM.OMSWRN, &OSCOM.OSTA})
    *s = T_;
  for (logical* s :
       {&OSCOM.OFLUSH, &OSCOM.OJAP,   &OSCOM.OSCAN,  &OSCOM.OVER,  &OSCOM.OTALK,  &OSCOM.OMXX,
        &OSCOM.OALL,   &OSCOM.OFULL,  &OSCOM.OFMT,   &OSCOM.OLONG, &OSCOM.OTIM,   &OSCOM.OSKIP,
        &OSCOM.OSMPL,  &OSCOM.OFREN,  &OSCOM.ORANST, &OSCOM.OLCOM, &OSCOM.ODISK,  &OSCOM.OBACK,
        &OSCOM.OCC,    &OSCOM.OPAUSE, &OSCOM.OBAN,   &OSCOM.OHTM,  &OSCOM.OSMISS, &OSCOM.OLDDO,
        &OSCOM.OCONT,  &OSCOM.OBYV,   &OSCOM.OXML,   &OSCOM.ODEB,  &OSCOM.OD52,   &OSCOM.OD53,
        &OSCOM.OD54,   &OSCOM.OZUL,   &OSCOM.OTRACE, &OSCOM.ODB,   &OSCOM.OCOLOR, &OSCOM.ODMMP,
        &OSCOM.OSCR})
    *s = F_;
  OSCOM.OTERM = lg(!on(OSCOM.OBAT));
  if (on(OSCOM.OTERM)) OSCOM.OWIDE = F_;
  OCOM.OPUT = T_;
  OCOM.OREAD = T_;
  OCOM.OSBRAK = T_;
  OCOM.OPAR = OCOM.O5 = OCOM.O6 = F_;
  AFFLAG.binary = AFFLAG.read_only = false;
  // The TIMEFMT, AXISFMT and NAMEFMT specifications go with the settings.
  for (char* t : {VTICOM.VTIMEF, VTICOM.VAXISF, VTICOM.VNAMEF}) std::memset(t, ' ', 255);

  IOCOM.L1 = -91;
  IOCOM.L4 = -94;
  IOCOM.L10 = -90;
  // The run's own input and output units (a script or output file named
  // on the command line) stay where they are.
  IOCOM.L7 = 7;
  IOCOM.L9 = 9;
  IOCOM.L80 = 80;
  IOCOM.LOUT = 0;
  MACOM.INLOG = 0;
  IOCOM.KEYIN = 0;

  MACOM.ILINE = MACOM.IPIPE = MACOM.ITLOG = MACOM.NRDERR = 0;
  IOCOM.IVC = 0;
  IOCOM.IVL = 1;
  MACOM.ILIM = 214748364;
  MACOM.LINMAX = linmax;

  ADDCOM.KCOEF = ADDCOM.KCOV = ADDCOM.KTEST = 0;
  TIMC = timc_t{};
  set_text(VTECOM.VUSER, "");
  XLSCOM.XMISS = VK_R(-99999.0);
  TEMCOM.at(res_miss) = VK_R(-99999.0);
}

}  // namespace

void RESET() {
  trace_if("RESET");
  std::string w(trimmed(text_of(VLCOM.arg(1))));
  for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (w != "CLOSE") full_reset();
  close_files();
  if (window_mode(MACOM.MOS)) {
    std::int32_t op = 23;
    std::string text = "RESET";
    MACDEP(op, text);
  }
}

}  // namespace vk
