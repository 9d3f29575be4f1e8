// VAR: checks the listed variables and the sample, loads their data and
// reports the lag length. No model is estimated; a note says so.
#include <string>
#include <vector>

#include "engine/commands/systems/systems.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/estimation/command_outputs.hpp"
#include "engine/estimation/data_matrix.hpp"
#include "engine/estimation/list_ref.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/estimation/shared_options.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/session/options.hpp"
#include "engine/session/variables.hpp"

namespace vk {
namespace {

// VARCON itself reads MAX, CONSTANT, DUMP, BEG, END and NLAGS from this table.
constexpr option_table<10, 5, 5, 5> var_options{
    {{"MAX", "CONSTANT", "DUMP", "OPT4", "OPT5", "OPT6", "OPT7", "OPT8", "OPT9", "OPT10"}},
    {{"BEG", "END", "NLAGS", "IOPT4", "IOPT5"}},
    {{"XOPT1", "XOPT2", "XOPT3", "XOPT4", "XOPT5"}},
    {{"VOPT1", "VOPT2", "VOPT3", "VOPT4", "VOPT5"}}};
using shared_opt = est::shared_options<var_options>;
// Looked up by name, so reordering the integer names needs no change here.
constexpr int i_nlags = var_options.integers.position("NLAGS");
constexpr int err_rhs = 101010, err_no_data = 101014;

}  // namespace

void VARCON() {
  trace_if("VARCON");
  using opt::iopt;
  using opt::set_sw;
  using opt::sw;
  INPCOM.LKOD = cmd_var;
  opt::begin(var_options);
  // Defaults go in before OPTION runs, so that what the user typed overrides them.
  set_sw(shared_opt::s_constant, true);
  set_sw(shared_opt::s_dump, on(OSCOM.ODMMP));
  iopt(shared_opt::i_beg) = DATCOM.IBEG;
  iopt(shared_opt::i_end) = DATCOM.IEND;
  // Stays in place on the early returns below; the real end of sample is stored only once the
  // option checks have passed.
  LODCOM.MEND = -999;
  ADDCOM.KPRED = ADDCOM.KRES = ADDCOM.KSTD = ADDCOM.KTRAT = 0;
  if (SCNCOM.NOPS > 0) {
    OPTION(var_options);
    if (on(OCOM.ODONT)) return;
  }
  if (est::refuse_missing_name(var_options.names.words.data(), var_options.n_name, err_rhs, true))
    return;
  // Inverted sense: OFORCE is on when the constant is switched off.
  LODCOM.OFORCE = lg(!sw(shared_opt::s_constant));
  LODCOM.MBEG = iopt(shared_opt::i_beg);
  OLSCOM(oc_max) = lg(sw(shared_opt::s_max));
  OLSCOM(oc_dump) = lg(sw(shared_opt::s_dump));
  // A scan ends here, with the options stored but no data touched.
  if (on(OSCOM.OSCAN) || on(OCOM.ODONT)) return;
  LODCOM.MEND = iopt(shared_opt::i_end);
  const int nf = SCNCOM.NF;
  std::vector<est::list_ref> cols;
  if (nf < 1 || !est::checked_list(nf, 0, err_no_data, cols)) return;
  const est::sample_rows in_use = est::rows_in_use(cols, LODCOM.MBEG, LODCOM.MEND);
  // Counts the rows actually in use, which need not equal END - BEG + 1.
  LODCOM.NOB = static_cast<std::int32_t>(in_use.obs.size());
  ADDCOM.KDATA = ADDCOM.LASADD + 1;
  // With 100 rows and 3 variables this is KDATA + 101 * 4 + 6, or KDATA + 410. The cast widens the
  // product to 64 bits before it can overflow.
  ADDCOM.NEED = ADDCOM.KDATA + static_cast<std::int64_t>(LODCOM.NOB + 1) * (nf + 1) + 2 * nf;
  // Reaching MAXADD exactly is already too much.
  if (ADDCOM.NEED >= ADDCOM.MAXADD) {
    NOCORE();
    return;
  }
  est::data_matrix dm;
  // The matrix is local and dropped on return; loading serves as the data check, and a failure
  // suppresses the report.
  if (!dm.LOADTT(cols, in_use.obs, 0)) return;
  print_line(" LAG LENGTH=" + ed::I(iopt(i_nlags), 4));
  print_line(" ...NOTE..VAR ESTIMATES NO MODEL; ONLY THE DATA AND THE LAG LENGTH ARE CHECKED");
}

}  // namespace vk
