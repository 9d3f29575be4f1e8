// USER, PLS and the user-menu words run the user's R code on the listed data:
// the data and the options go to a private folder, Rscript runs the code
// (through the R bridge, never a shell) in the engine's working folder, its
// printed output becomes engine output, and what it leaves in vk_results
// comes back as variables.
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/commands/user/user.hpp"
#include "engine/core/commands.hpp"
#include "engine/core/real_format.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/data_store.hpp"
#include "engine/estimation/command_outputs.hpp"
#include "engine/estimation/data_matrix.hpp"
#include "engine/estimation/list_ref.hpp"
#include "engine/estimation/report/estimation_words.hpp"
#include "engine/estimation/shared_options.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/private_temp.hpp"
#include "engine/output/stops.hpp"
#include "engine/output/web_mode.hpp"
#include "engine/runtime/work_folder.hpp"
#include "engine/session/options.hpp"
#include "engine/session/variables.hpp"
#include "platform/vosk2r/vosk2r.h"

namespace vk {
namespace {

constexpr option_table<10, 5, 5, 5> user_options{
    {{"MAX", "CONSTANT", "DUMP", "OPT4", "OPT5", "OPT6", "OPT7", "OPT8", "OPT9", "OPT10"}},
    {{"BEG", "END", "IOPT3", "IOPT4", "IOPT5"}},
    {{"XOPT1", "XOPT2", "XOPT3", "XOPT4", "XOPT5"}},
    {{"VOPT1", "VOPT2", "VOPT3", "VOPT4", "VOPT5"}}};
using shared_opt = est::shared_options<user_options>;
constexpr int n_vopt1 = user_options.names.position("VOPT1");

// Codes added to the command number times 1000.
constexpr int err_rhs = 1, err_no_data = 2, err_no_code = 3, err_no_r = 4, err_r_failed = 5,
              err_results = 6, err_folder = 7;

using opt::iopt;
using opt::nopt;
using opt::ropt;
using opt::set_sw;
using opt::sw;

void fail(const std::string& line, int code) { est::fail(line, INPCOM.IKOD * 1000 + code); }

// The name R sees for a list entry: lagged entries and matrix columns get
// their lag or column, so that every column of the data frame is named once.
std::string column_name(const est::list_ref& r) {
  if (r.is_constant()) return "CONSTANT";
  std::string name = r.name8();
  while (!name.empty() && name.back() == ' ') name.pop_back();
  if (r.kind == est::ref_kind::lagged) name += "_LAG" + std::to_string(r.lag);
  if (r.kind == est::ref_kind::column) name.append("_").append(std::to_string(r.column));
  return name;
}

std::string number_text(real x) {
  if (x == XLSCOM.XMISS || !vk::isfinite(x)) return "NA";
  return format_roundtrip(x);
}

std::string trimmed_word(std::string_view w) {
  std::string s(w);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The R code file: <VOPT1>.R when VOPT1 is given, else <command word>.R,
// in the engine's working folder; the name as written first, then in
// lower case.
std::string code_file(const std::string& stem) {
  std::string lower = stem;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (const std::string& s : {stem, lower}) {
    const std::string path = rt::in_work_folder(s + ".R");
    std::error_code ec;
    if (std::filesystem::is_regular_file(path, ec)) return path;
  }
  return {};
}

// R's printed output, collected in pieces and printed a line at a time.
struct r_output {
  std::string pending;
  void flush_lines(bool all) {
    std::size_t nl;
    while ((nl = pending.find('\n')) != std::string::npos) {
      print_line(std::string(" ").append(pending.substr(0, nl)));
      pending.erase(0, nl + 1);
    }
    if (all && !pending.empty()) {
      print_line(" " + pending);
      pending.clear();
    }
  }
};
void take_output(void* context, const char* data, std::int32_t length) {
  auto* out = static_cast<r_output*>(context);
  out->pending.append(data, static_cast<std::size_t>(length));
  out->flush_lines(false);
}

bool valid_name(const std::string& name) {
  if (name.empty() || name.size() > static_cast<std::size_t>(name_len)) return false;
  if (!std::isalpha(static_cast<unsigned char>(name[0]))) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

// results.csv: each line a name and its values. A vector as long as the rows
// sent becomes a series over those observations (missing elsewhere in the
// range); any other length a vector of that length.
void take_results(const std::string& file, const std::vector<int>& obs, std::int64_t mend) {
  std::ifstream in(file);
  if (!in) return;  // the code left no results
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> fields;
    std::stringstream ss(line);
    std::string f;
    while (std::getline(ss, f, ',')) fields.push_back(f);
    if (fields.empty()) continue;
    const std::string name = fields[0];
    if (!valid_name(name)) {
      fail(" ...ERROR..R RESULT NAME " + name.substr(0, 40) + " IS NOT A VALID VARIABLE NAME",
           err_results);
      continue;
    }
    std::vector<real> values;
    bool readable = true;
    for (std::size_t i = 1; i < fields.size(); ++i) {
      real x = 0;
      if (fields[i] == "NA") {
        values.push_back(XLSCOM.XMISS);
      } else if (parse_real(fields[i], x)) {
        values.push_back(x);
      } else {
        readable = false;
      }
    }
    if (!readable || values.empty()) {
      fail(" ...ERROR..R RESULT " + name + " HAS NO NUMERIC VALUES", err_results);
      continue;
    }
    const bool series = values.size() == obs.size();
    const std::int64_t length = series ? mend : static_cast<std::int64_t>(values.size());
    std::int32_t ref = 0;
    NEWVAR(name, 1, series ? vt_data : vt_matrix, length, 1, ref);
    if (ref <= 0) return;  // NEWVAR has reported why
    if (series) {
      for (std::int64_t t = 1; t <= mend; ++t) data_store::set(ref, t, XLSCOM.XMISS);
      for (std::size_t i = 0; i < obs.size(); ++i) data_store::set(ref, obs[i], values[i]);
    } else {
      for (std::size_t i = 0; i < values.size(); ++i)
        data_store::set(ref, static_cast<std::int64_t>(i + 1), values[i]);
    }
  }
}

}  // namespace

void USERC() {
  trace_if("USERC");
  const int cmd = INPCOM.IKOD;
  // R runs programs of its own choosing: not for web clients.
  if (refused_in_web_request("USER COMMAND", cmd * 1000 + web_refusal_code)) return;
  INPCOM.LKOD = cmd;
  opt::begin(user_options);
  set_sw(shared_opt::s_constant, true);
  set_sw(shared_opt::s_dump, on(OSCOM.ODMMP));
  iopt(shared_opt::i_beg) = DATCOM.IBEG;
  iopt(shared_opt::i_end) = DATCOM.IEND;
  ADDCOM.KSTD = ADDCOM.KTRAT = ADDCOM.KWT = 0;
  if (SCNCOM.NOPS > 0) {
    OPTION(user_options);
    if (on(OCOM.ODONT)) return;
  }
  if (est::refuse_missing_name(user_options.names.words.data(), user_options.n_name,
                               INPCOM.IKOD * 1000 + err_rhs, true))
    return;
  // The list in the order of a regression.
  int nf = SCNCOM.NF;
  if (nf > 0) {
    const std::int32_t dep = VLIST(1);
    // The R code decides what a repeated or lagged dependent variable means.
    (void)est::dependent_last(sw(shared_opt::s_constant), nf);
    SCNCOM.NF = nf;
    SCNCOM.ND = dep;
    LODCOM.OFORCE = lg(!sw(shared_opt::s_constant));
  }
  OLSCOM(oc_max) = lg(sw(shared_opt::s_max));
  OLSCOM(oc_dump) = lg(sw(shared_opt::s_dump));
  LODCOM.MBEG = iopt(shared_opt::i_beg);
  if (on(OCOM.ODONT) || on(OSCOM.OSCAN)) return;
  LODCOM.MEND = iopt(shared_opt::i_end);

  std::vector<est::list_ref> cols;
  if (nf > 0 && !est::checked_list(nf, 0, cmd * 1000 + err_no_data, cols)) return;
  const est::sample_rows in_use = est::rows_in_use(cols, LODCOM.MBEG, LODCOM.MEND);
  const std::vector<int>& obs = in_use.obs;
  const std::int64_t n = static_cast<std::int64_t>(obs.size());
  LODCOM.NOB = static_cast<std::int32_t>(n);
  const std::int64_t k = nf;
  ADDCOM.KDATA = ADDCOM.KTEST = ADDCOM.LASADD + 1;
  ADDCOM.NEED = ADDCOM.LASADD + (n + 1) * (k + 1) + 2 * k + 1;
  if (ADDCOM.NEED >= ADDCOM.MAXADD) {
    NOCORE();
    OCOM.ODONT = T_;
    return;
  }

  // The R code.
  const std::string stem =
      !nopt(n_vopt1).empty()
          ? trimmed_word(nopt(n_vopt1))
          : std::string(command_catalogue[static_cast<std::size_t>(cmd - 1)].english);
  const std::string code = code_file(stem);
  if (code.empty()) {
    fail(" ...ERROR..THE R CODE FILE " + stem + ".R IS NOT IN THE WORKING FOLDER", err_no_code);
    return;
  }

  // The exchange files.
  const std::string folder = private_temp_dir().empty() ? std::string() : private_temp_file("r");
  std::error_code ec;
  if (folder.empty() || (!std::filesystem::create_directories(folder, ec) && ec)) {
    fail(" ...ERROR..NO PRIVATE FOLDER FOR THE R DATA", err_folder);
    return;
  }
  std::filesystem::remove(folder + "/results.csv", ec);
  {
    std::ofstream data(folder + "/data.csv", std::ios::trunc);
    for (std::size_t j = 0; j < cols.size(); ++j)
      data << (j ? "," : "") << '"' << column_name(cols[j]) << '"';
    data << '\n';
    if (!cols.empty() && n > 0) {
      est::data_matrix m;
      if (!m.LOADTT(cols, obs, 0)) return;
      m.for_each_block([&](est::data_matrix& b, std::int64_t, std::int64_t rows) {
        for (std::int64_t i = 1; i <= rows; ++i) {
          for (std::int64_t j = 1; j <= b.cols(); ++j)
            data << (j > 1 ? "," : "") << number_text(b.at(i, j));
          data << '\n';
        }
      });
    }
    std::ofstream o(folder + "/options.csv", std::ios::trunc);
    const auto& t = user_options;
    for (int i = 1; i <= t.n_sw; ++i)
      o << t.switches.words[i - 1] << ',' << (sw(i) ? 1 : 0) << '\n';
    for (int i = 1; i <= t.n_int; ++i) o << t.integers.words[i - 1] << ',' << iopt(i) << '\n';
    for (int i = 1; i <= t.n_real; ++i)
      o << t.reals.words[i - 1] << ',' << number_text(ropt(i)) << '\n';
    for (int i = 1; i <= t.n_name; ++i)
      o << t.names.words[i - 1] << ',' << trimmed_word(nopt(i)) << '\n';
    if (!data.flush() || !o.flush()) {
      fail(" ...ERROR..THE R DATA COULD NOT BE WRITTEN", err_folder);
      return;
    }
  }

  r_output out;
  const std::string word =
      std::string(command_catalogue[static_cast<std::size_t>(cmd - 1)].english);
  const std::int32_t status = CallR(folder.c_str(), code.c_str(), rt::work_folder().c_str(),
                                    word.c_str(), &take_output, &out);
  out.flush_lines(true);
  if (status == -1) {
    fail(" ...ERROR..R IS NOT AVAILABLE: THE PROGRAM Rscript COULD NOT BE STARTED", err_no_r);
    return;
  }
  if (status != 0) {
    fail(" ...ERROR..THE R CODE ENDED WITH STATUS " + std::to_string(status), err_r_failed);
    return;
  }
  take_results(folder + "/results.csv", obs, LODCOM.MEND);
}

}  // namespace vk
