// STARTUP: the driver of one engine run: machine constants, console
// arguments, stored settings, banner, start file, work storage, the command
// loop and what follows it (PARM/SIZE re-allocation, STOP RESET, SAVE,
// DEFAULT), then the closing of the units.
#include "engine/interp/startup.hpp"

#include <limits>
#include <new>
#include <stdexcept>
#include <string>

#include "engine/core/commands.hpp"
#include "engine/core/constants.hpp"
#include "engine/core/edit_format.hpp"
#include "engine/core/engine_exit.hpp"
#include "engine/core/large_pages.hpp"
#include "engine/core/quiet_nan.hpp"
#include "engine/core/records.hpp"
#include "engine/core/zero_pages.hpp"
#include "engine/interp/interpreter.hpp"
#include "engine/output/callbacks.hpp"
#include "engine/output/macdep.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/private_temp.hpp"
#include "engine/output/utilities.hpp"
#include "engine/output/web_mode.hpp"
#include "engine/runtime/file_search.hpp"
#include "engine/runtime/units.hpp"

namespace vk {

namespace {

void named_message(const std::string& text) {
  std::string t = text;
  t.resize(255, ' ');
  std::int32_t code = 23;
  MACDEP(code, t);
}

void line_request() {
  std::string t(130, ' ');
  std::int32_t code = 14;
  MACDEP(code, t);
}

int os_code(const std::int32_t v[6]) {
  int major = v[1], minor = v[2], build = v[3], platform = v[4];
  if (build >= 22000) return 14;
  if (build >= 10240) return 13;
  if (build >= 9200) return 12;
  if (build >= 7601) return 11;
  if (major == 5) {
    if (minor == 2) return 9;
    if (minor == 0) return 7;
    if (minor == 1) return 6;
    return platform == 2 ? 3 : platform;
  }
  if (major == 6) return minor == 0 ? 8 : platform;
  if (major == 4) return minor == 10 ? 4 : minor == 90 ? 5 : platform;
  return platform;
}

// The start file CONFIG.VKA from a trusted configuration folder.
std::string start_file() {
  for (const std::string& folder : settings_folders()) {
    std::string p = rt::find_file_nocase(folder, "CONFIG.VKA");
    if (!p.empty()) return p;
  }
  return "";
}

// Largest work array accepted, in kilobytes (1 TiB).
constexpr std::int64_t max_par_kb = std::int64_t{1} << 30;

// The work storage of the last run that ended, the array's pages handed
// back to the system. A host that runs the entry again and again takes it
// over instead of allocating and clearing a new block every run.
workspace_t& spare_workspace() {
  static workspace_t spare;
  return spare;
}

}  // namespace

bool allocate_work_storage(std::int64_t reals, std::int64_t limit) {
  try {
    release_work_storage();
    workspace_t& spare = spare_workspace();
    // The kept array reads as zero again; an array of another size is
    // replaced by one sized from empty, so its words are the zero pages of a
    // fresh block and only the words a run writes take memory.
    if (spare.w.size() == static_cast<std::size_t>(reals)) WS.w.swap(spare.w);
    decltype(WS.w)().swap(spare.w);
    if (WS.w.empty()) WS.w.resize(static_cast<std::size_t>(reals));
    advise_large_pages(WS.w.data(), WS.w.size() * sizeof(real));
    WS.kadd.swap(spare.kadd);
    WS.names.swap(spare.names);
    WS.vlist.swap(spare.vlist);
    WS.kadd.assign(static_cast<std::size_t>(limit + limit / 2 + n_reserved_names + 2), 0);
    WS.names.assign(static_cast<std::size_t>((limit + n_reserved_names) * name_len), ' ');
    WS.vlist.assign(static_cast<std::size_t>(2 * limit + 2), 0);
  } catch (const std::bad_alloc&) {
    WS = workspace_t{};
    return false;
  } catch (const std::length_error&) {
    WS = workspace_t{};
    return false;
  }
  ADDCOM.MAXADD = reals;
  return true;
}

namespace {

// A close that fails (buffered lines the system refuses at the end) is
// reported like any failed write. The output file closes last, so that the
// reports of the others reach it; its own report goes to the screen.
void close_units() {
  const int output = IOCOM.L6;
  auto close = [output](int u, rt::close_status status) {
    if (u == output) return;
    rt::close(u, status);
    report_write_failure();
  };
  for (int u : {88, 91, 94, 80, 666}) close(u, rt::close_status::keep);
  for (int u : {92, 93, 98}) close(u, rt::close_status::remove);
  for (int u = 11; u <= 49; ++u) close(u, rt::close_status::keep);
  rt::close_all(output);
  report_write_failure();
  rt::close(output, rt::close_status::keep);
  IOCOM.L6 = 6;
  report_write_failure();
  rt::close(6, rt::close_status::keep);
}

}  // namespace

void STARTUP(std::int32_t& mode, std::int32_t& handle, std::int32_t& precision,
             std::int32_t& word_size) {
  (void)precision;
  // Step 1.
  MACOM.MOS = mode;
  MACOM.IWORD = word_size;
  set_callback_handle(handle);
  set_text(VLCOM.arg(1), "");
  set_text(VTECOM.VEND, window_mode(mode) ? "$END" : "CTRL-Z");
  XLSCOM.XNAN = -vk::fabs(vk::quiet_nan());
  // Step 2.
  if (mode == mode_window_p) {
    std::string t = "GET_WINSTATE=";
    t.resize(130, ' ');
    std::int32_t code = 24;
    MACDEP(code, t);
    if (trimmed(t) == "Multiple") OCOM.OPRO = T_;
  }
  bool banner = true;
  bool input_file = false;
  console_args args;
  stored_settings settings;
  std::string client;

  for (;;) {  // step 3: repeated after STOP RESET
    // Step 4.
    std::int32_t v[6] = {};
    XGETVR(v);
    MACOM.MOSW = os_code(v);
    // Step 5.
    OSCOM.OPAUSE = F_;
    OSCOM.OCOLOR = F_;
    OSCOM.OLC = T_;
    MACOM.MACH = 15;
    MACOM.MTYPE = ints_per_real;
    MACOM.INT2 = 2;
    MACOM.LOG1 = 1;
    MACOM.NBYTES = real_bytes;
    MACOM.MOS = mode;
    MACOM.IRECW = 255;
    MACOM.LIMVAR = 99999999;
    MACOM.IEXLIM = machine().iexlim;
    MACOM.MCMP = 19;
    MACOM.IMAX4 = 2146483647;
    XLSCOM.EXLIM = machine().exlim;
    XLSCOM.SMALL = machine().tiny;
    XLSCOM.EPSNEG = machine().epsneg;
    IOCOM.L99 = mode == mode_console ? 0 : 6;
    MACOM.IMACLD = 20;
    DATCOM.MAXVAR = 10000;
    // Step 6.
    // A web request takes no console arguments: a CGI server may turn the
    // words of a query into the command line.
    if (banner) {
      if (!window_mode(mode)) HTMLF(banner, client);
      if (banner && !web_request_active()) {
        CMDARG(args, mode);
        input_file = args.input_file;
      }
    }
    // Step 7.
    std::string kept_temp(trimmed(text_of(VTECOM.VTEMP)));
    // Step 8.
    set_text(VTECOM.VSYS, "");
    set_text(VTECOM.VPREF, "");
    {
      std::string ver = "11.5 -  NOV 2022";
      ver += v[4] == 2 ? "LINUX   " : "UNKNOWN ";
      set_text(VTECOM.VER, ver);
    }
    std::string sys = engine_module_folder();
    set_text(VTECOM.VSYS, sys.empty() ? "" : sys + "/");
    // Step 9.
    load_settings(settings);
    if (!kept_temp.empty()) set_text(VTECOM.VTEMP, kept_temp);
    // Step 10.
    // A new installation (no stored IPAR at all) starts with the size that
    // "STOP DEFAULT" stores.
    std::int64_t par_kb = !settings.ipar_found ? 20480 : settings.ipar < 0 ? 112400 : settings.ipar;
    if (args.par != 0) par_kb = args.par;
    std::int64_t limit = args.size >= 1 ? args.size : settings.imax >= 1 ? settings.imax : 10000;
    if (par_kb < 0 || par_kb > max_par_kb) {
      print_line(" ...ERROR..PAR MUST BE FROM 0 TO" + ed::I(max_par_kb, 11) + ", 20480 IS USED");
      par_kb = 20480;
    }
    if (limit > 32000) {
      print_line(" ...ERROR..SIZE MUST BE FROM 1 TO  32000, 10000 IS USED");
      limit = 10000;
    }
    std::int64_t reals = par_kb * 1024 / 4 / MACOM.MTYPE;
    // Step 11.
    if (banner) {
      if (window_mode(mode))
        named_message(std::string("SET_VERSION=11.5") + (mode == mode_window ? "W" : "P"));
      outbuf_set(1, " " + std::string(69, '*'));
      outbuf_set(2, std::string("   ") + (quad_build ? "VOSKETQ " : "VOSKET  ") + "- FOR WINDOWS");
      IOCOM.IVL = 2;
      OUTBUF();
    }
    // Step 12.
    if (on(OSCOM.OHTM) && !web_client_folder().empty())
      set_text(VTECOM.VPREF, web_client_folder() + "/");
    // Step 13.
    if (banner) {
      std::string pref(text_of(VTECOM.VPREF));
      std::string proc(text_of(VTECOM.VPROC));
      // A web client is not shown the server's folders.
      if (web_request_active()) {
        pref.clear();
        proc.clear();
      }
      if (!trimmed(pref.substr(0, 50)).empty()) {
        print_line(" *" + std::string(67, ' ') + "*");
        print_line(" *  FILE PATH=" + pref.substr(0, 50) + "     * ");
      }
      if (!trimmed(proc).empty()) {
        print_line(" *" + std::string(67, ' ') + "*");
        print_line(" *  FILE PROCPATH=" + proc.substr(0, 50) + " *");
      }
      print_line(" " + std::string(69, '*'));
    }
    // Step 14.
    bool start_file_used = false;
    if (!input_file && !on(OCOM.OPRO)) {
      std::string cfg = start_file();
      if (!cfg.empty()) {
        rt::open_options o;
        o.status = rt::file_status::old_file;
        int rc = rt::open(80, cfg, o);
        if (rc != rt::io_ok) {
          print_line(" IOS=" + ed::I(rc, 6));
          line_request();
        } else {
          print_line(" ...NOTE..USING INITIAL COMMANDS FROM FILE: " + cfg);
          INPCOM.LINES = -99999;
          IOCOM.L5 = 80;
          IOCOM.IN = 80;
          start_file_used = true;
        }
      }
    }
    for (auto& row : INPCOM.MODOPT)
      for (auto& x : row) x = 0;

    bool again = false;
    for (;;) {  // step 15: allocation, repeated after PARM/SIZE
      if (reals * MACOM.MTYPE < 1) reals = (2500 + MACOM.MTYPE - 1) / MACOM.MTYPE;
      DATCOM.MAXVAR = static_cast<std::int32_t>(limit);
      if (!allocate_work_storage(reals, limit)) {
        print_line(" ...ERROR..ALLOCATABLE ARRAY MEMORY EXHAUSTED");
        line_request();
        if (!window_mode(mode)) throw engine_exit{0, true};
        break;
      }
      // Step 16.
      MACOM.NAR = static_cast<std::int64_t>(MACOM.NBYTES) * reals;
      // Step 17.
      if (INPCOM.IKOD != cmd_parm && INPCOM.IKOD != cmd_size) {
        INPCOM.IBAT = 0;
        bool file_input = input_file || start_file_used;
        if (!on(OSCOM.OHTM)) {
          OSCOM.OBAT = F_;
          OSCOM.OTALK = lg(!file_input);
          OSCOM.OTERM = T_;
          OSCOM.OECHO = lg(!on(OSCOM.OTALK));
          if (input_file) OSCOM.OCOLOR = F_;
          if (settings.icolor == 1) OSCOM.OCOLOR = T_;
          if (settings.icolor >= 2) OSCOM.OCOLOR = F_;
          if (settings.iwide == 1) OSCOM.OWIDE = T_;
          if (settings.iwide >= 2) OSCOM.OWIDE = F_;
        } else if (input_file) {
          OSCOM.OCOLOR = F_;
        }
        OSCOM.OCC = F_;
        if (start_file_used) OSCOM.OTALK = F_;
      }
      // Step 18.
      if (trimmed(text_of(VTECOM.VTEMP)).empty()) {
        const std::string& dir = private_temp_dir();
        if (!dir.empty()) set_text(VTECOM.VTEMP, dir + "/");
      }
      // Step 19.
      for (;;) {
        if (window_mode(mode)) {
          named_message("SET_PAR=" + ed::I(MACOM.NAR / 1024, 8));
          named_message("SET_SIZE=" + ed::I(DATCOM.MAXVAR, 7));
        }
        AAA();
        if (INPCOM.IKOD != cmd_download) break;
        print_line(" DOWNLOAD COMMAND IS NOW REPLACED BY WEB PATCHES");
        // The command is done: an end of input met next ends the run
        // instead of being taken for another DOWNLOAD.
        INPCOM.IKOD = 0;
      }
      // Step 20.
      // (the arrays are replaced on re-allocation and released at the end)
      // Step 21.
      if (on(OSCOM.ODMMP)) {
        print_line(" UNIT 5 IS ASSIGNED TO:" + std::string(text_of(VTICOM.VIN5)).substr(0, 40));
        print_line(" UNIT 6 IS ASSIGNED TO:" + std::string(text_of(VTICOM.VOUT6)).substr(0, 40));
      }
      // Step 22.
      if (INPCOM.IKOD == cmd_stop) {
        CASECV(VLCOM.arg(1).data(), 8, 8);
        std::string w(text_of(VLCOM.arg(1)));
        if (w == "RESET   ") {
          call_reset_routine();
          banner = false;
          again = true;
          break;
        }
        if (w == "SAVE    ") {
          store_settings(false);
          break;
        }
        if (w == "DEFAULT ") {
          store_settings(true);
          break;
        }
      }
      // Step 23.
      if (MACOM.NAR < 0 && on(OCOM.OPAR)) {
        std::int64_t kb = MACOM.NAR + large_offset;
        std::int64_t new_reals = (1024 / MACOM.NBYTES) * kb;
        if (new_reals * MACOM.MTYPE >= 1 && kb <= max_par_kb) {
          reals = new_reals;
          limit = DATCOM.MAXVAR;
          continue;
        }
        MACOM.MCMP = -19;
        print_line(" ...PAR AND SIZE MUST BE SPECIFIED ON THE VOSKET  COMMAND LINE");
        line_request();
        break;
      }
      break;
    }
    if (!again) break;
  }
  // Step 27.
  line_request();
  close_units();
  line_request();
  release_work_storage();
}

void release_work_storage() noexcept {
  workspace_t& spare = spare_workspace();
  if (!WS.w.empty()) {
    zero_words(WS.w.data(), WS.w.data() + WS.w.size());
    spare.w.swap(WS.w);
  }
  spare.kadd.swap(WS.kadd);
  spare.names.swap(WS.names);
  spare.vlist.swap(WS.vlist);
  WS = workspace_t{};
}

}  // namespace vk
