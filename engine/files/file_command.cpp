// AFILE and AFILO: the engine's file units and the FILE command's services.
//
// File names are taken whole and keep their case: a name that begins with
// "/" is absolute, any other name gets the data path (FILE PATH) in front.
// A backslash in a name is read as the folder separator. Where a file to be
// read is not found under its exact name, a case-insensitive match in the
// same folder is used; files written or deleted are named exactly.
#include "engine/files/file_command.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/dataio/remote_fetch.hpp"
#include "engine/output/macdep.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/web_mode.hpp"
#include "engine/runtime/file_search.hpp"
#include "engine/runtime/work_folder.hpp"
#include "engine/session/lexical.hpp"
#include "engine/session/record_reader.hpp"

namespace vk {

// Wiring, not run state: installed before every run.
void (*rsa_demo_routine)(std::int32_t& code) = nullptr;

namespace {

constexpr int max_name = 255;
constexpr int delete_unit = 77;
// FILE CLOSE / ALL looks at the units up to this number (FILE n takes any
// number, but the engine's own units and user files stay far below it).
constexpr int max_user_unit = 99999;

// The unit the output went to before FILE OUTPUT took it, and whether it
// was then redirected; FILE CLOSE of the output file puts both back.
struct output_save_state {
  std::int32_t saved_l6 = 0;
  logical saved_o6 = F_;
  bool output_saved = false;
};
run_record<output_save_state> output_save;
std::int32_t& saved_l6 = output_save.saved_l6;
logical& saved_o6 = output_save.saved_o6;
bool& output_saved = output_save.output_saved;
const bool afflag_reset = reset_with_records(AFFLAG);

// Keyboard files that each name the next one from their own lines, in the
// order they were named (device and inode): run state. A file met again in
// the chain would start the same lines again, for ever.
struct keyboard_chain_state {
  std::vector<std::pair<dev_t, ino_t>> files;
};
run_record<keyboard_chain_state> keyboard_chain;

std::string field_text(const char* data, std::size_t n) {
  return std::string(trimmed(std::string_view(data, n)));
}

template <std::size_t N>
void store_path(char (&field)[N], std::string value, bool add_separator) {
  if (add_separator && !value.empty() && value.back() != '/') value += '/';
  set_text(field, N, value);
}

std::string strip(std::string_view s) {
  std::size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return "";
  std::size_t e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

// The exact name when that file exists, else a case-insensitive match in
// the same folder, else the name itself.
std::string existing_name(const std::string& name) {
  if (name.empty()) return name;
  rt::inquiry q;
  if (rt::inquire(name, q) == rt::io_ok && q.exists) return name;
  std::size_t slash = name.rfind('/');
  std::string folder =
      slash == std::string::npos ? "." : (slash == 0 ? "/" : name.substr(0, slash));
  std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  if (base.empty()) return name;
  std::string found = rt::find_file_nocase(folder, base);
  if (found.empty()) return name;
  // Keep the caller's spelling of the folder part.
  return slash == std::string::npos
             ? found.substr(2)
             : name.substr(0, slash + 1) + found.substr(found.rfind('/') + 1);
}

void print_with_lout(const std::vector<std::string>& lines) {
  std::int32_t lout = IOCOM.LOUT;
  IOCOM.LOUT = 0;
  print_lines(lines);
  IOCOM.LOUT = lout;
}

std::string pad_name(const std::string& name, std::size_t from, std::size_t n) {
  return from < name.size() ? name.substr(from, n) : std::string();
}

void inquire_error(int unit, int status, const std::string& name) {
  print_line(" ...ERROR..INQUIRE ERROR ON UNIT" + ed::I(unit, 3) + " ERROR=" + ed::I(status, 6) +
             " FILE=" + pad_name(name, 0, 72));
}

void close_error(int unit, int status) {
  print_line(" ...ERROR..CLOSE ERROR ON UNIT" + ed::I(unit, 3) + " ERROR=" + ed::I(status, 6));
}

void open_error(int unit, int status, const std::string& name) {
  print_line(" ...ERROR..OPEN ERROR ON UNIT" + ed::I(unit, 3) + " ERROR=" + ed::I(status, 6) +
             " FILE=" + pad_name(name, 0, 72));
}

bool input_unit(int unit) {
  return unit == IOCOM.L1 || unit == IOCOM.L4 || unit == IOCOM.L5 || unit == IOCOM.L55 ||
         unit == IOCOM.L80;
}

// The output file is unit 6, whatever unit the run's own output uses.
bool output_unit(int unit) { return unit == 6 || unit == IOCOM.L66; }

void assigned_note(int unit, const std::string& name, bool now) {
  std::vector<std::string> lines;
  if (now) {
    lines.push_back(" ...NOTE..UNIT" + ed::I(unit, 3) +
                    " IS NOW ASSIGNED TO: " + pad_name(name, 0, 50));
    if (name.size() > 50) lines.push_back(" " + name.substr(50));
  } else {
    lines.push_back(" ...NOTE..UNIT" + ed::I(unit, 4) +
                    " IS CURRENTLY ASSIGNED TO: " + pad_name(name, 0, 72));
  }
  print_with_lout(lines);
}

// Name preparation: the data path in front of a relative name, backslashes
// read as folder separators.
std::string prepare_name(std::int32_t code, std::string name) {
  if (code != code_helpdemo && code != code_temp && code != code_path && !name.empty()) {
    bool absolute = name[0] == '/' || name[0] == '\\';
    std::string pref = field_text(VTECOM.VPREF, sizeof VTECOM.VPREF);
    if (!absolute && !pref.empty()) name = pref + name;
  }
  for (char& c : name)
    if (c == '\\') c = '/';
  return name;
}

void inquire_report(const std::string& name, const rt::inquiry& q, int status) {
  int unit = q.exists && q.opened ? q.unit : -1;
  print_lines({" FILE = " + pad_name(name, 0, 64),
               " UNIT =" + ed::I(unit, 3) + " IOSTATUS=" + ed::I(status, 5) +
                   " EXIST=" + (q.exists ? "T" : "F") + " OPEN=" + (q.opened ? "T" : "F")});
}

// LIST / TYPE: every line of the file, cut to 127 characters, after a blank.
void list_file(const std::string& name) {
  IOCOM.L1 = IOCOM.L1 < 0 ? -IOCOM.L1 : IOCOM.L1;
  rt::open_options o;
  o.status = rt::file_status::old_file;
  int rc = rt::open(IOCOM.L1, name, o);
  if (rc != rt::io_ok) {
    open_error(IOCOM.L1, rc, name);
  } else {
    outbuf_writer out;
    std::string record;
    while (rt::read_record(IOCOM.L1, record) == rt::io_ok) out.add(" " + record.substr(0, 127));
  }
  rt::close(IOCOM.L1, rt::close_status::keep);
  IOCOM.L1 = -IOCOM.L1;
}

void output_closed() {
  IOCOM.L6 = output_saved ? saved_l6 : (IOCOM.L99 != 0 ? IOCOM.L99 : 6);
  if (output_saved) OCOM.O6 = saved_o6;
  if (window_mode(MACOM.MOS)) OCOM.O6 = F_;
  output_saved = false;
  OSCOM.OBAT = F_;
  INPCOM.IBAT = 0;
}

// REWIND, BACKSPAC, CLOSE, LIST/TYPE, PRINT on a named file.
void named_file_service(std::int32_t code, const std::string& given) {
  if (code == code_print) {
    int console = IOCOM.L99 != 0 ? IOCOM.L99 : 6;
    rt::write_record(console, " TURN ON YOUR PRINTER, IMMEDIATELY");
    rt::flush(console);
  }
  const std::string name = existing_name(given);
  rt::inquiry q;
  int rc = rt::inquire(name, q);
  if (rc != rt::io_ok) {
    inquire_error(0, rc, name);
    return;
  }
  if (code == code_rewind || code == code_backspace) {
    if (q.opened) code == code_rewind ? rt::rewind(q.unit) : rt::backspace(q.unit);
    return;
  }
  if (!q.exists) return;
  bool was_screen = false;
  if (q.opened) {
    rc = rt::close(q.unit, rt::close_status::keep);
    if (rc != rt::io_ok) {
      close_error(q.unit, rc);
      return;
    }
    if (q.unit == IOCOM.L86) {
      OSCOM.OSCR = F_;
      was_screen = true;
    }
    if (q.unit == MACOM.INLOG) MACOM.INLOG = 0;
    if (q.unit == IOCOM.KEYIN) IOCOM.KEYIN = 0;
    // The note goes to the output the run returns to.
    if (q.unit == 6) output_closed();
    if (code == code_close && on(OCOM.OPUT))
      print_line(" UNIT" + ed::I(q.unit, 3) + " IS RELEASED");
  }
  if (code == code_list) {
    list_file(name);
  } else if (code == code_print) {
    std::int32_t status = 0;
    AFILO(0, name, rt::file_status::old_file, rt::file_form::formatted, afilo_print, status);
    if (was_screen) {
      OSCOM.OSCR = T_;
      rt::open_options o;
      o.position = rt::file_position::append;
      rt::open(IOCOM.L86, name, o);
    }
  }
}

// FILE CLOSE / ALL: every unit the user has connected to a file is closed
// (the output file, the screen copy, units opened by FILE n); the command
// input, the keyboard file and the run's own units stay open.
bool close_all_words(const std::string& name) {
  std::string w;
  for (char c : name)
    if (c != ' ') w.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  return w == "/ALL";
}

bool run_unit(int u) {
  if (u == 5) return true;
  // Unit 6 is the run's own unless FILE OUTPUT connected it to a file.
  if (u == 6) return !(output_saved && IOCOM.L6 == 6);
  // The screen-copy unit is the run's log file in the log-file mode.
  if (u == IOCOM.L86) return MACOM.MOS == mode_log;
  const std::int32_t own[] = {
      IOCOM.IN,    IOCOM.INDATA,       IOCOM.L5,           IOCOM.L55,          IOCOM.L99,
      IOCOM.L6,    IOCOM.L66,          IOCOM.L80,          IOCOM.L81,          IOCOM.L82,
      IOCOM.L83,   IOCOM.L84,          IOCOM.L85,          IOCOM.L87,          IOCOM.L88,
      IOCOM.L89,   IOCOM.L1,           IOCOM.L4,           IOCOM.LOUT,         MACOM.INLOG,
      IOCOM.KEYIN, std::abs(IOCOM.L2), std::abs(IOCOM.L3), std::abs(IOCOM.L8), std::abs(IOCOM.L10)};
  for (std::int32_t k : own)
    if (k != 0 && u == k) return true;
  return false;
}

void close_user_units() {
  for (int u = 1; u <= max_user_unit; ++u) {
    if (!rt::is_open(u) || run_unit(u)) continue;
    int rc = rt::close(u, rt::close_status::keep);
    if (rc != rt::io_ok) {
      close_error(u, rc);
      continue;
    }
    if (u == IOCOM.L86) OSCOM.OSCR = F_;
    if (u == 6) output_closed();
    if (on(OCOM.OPUT)) print_line(" UNIT" + ed::I(u, 3) + " IS RELEASED");
  }
}

// DELETE: the file is removed (a missing file is created and removed, so
// nothing is reported). COMM.GNU also removes the numbered gnuplot files.
void delete_file(const std::string& name) {
  rt::open_options o;
  o.status = rt::file_status::unknown;
  int rc = rt::open(delete_unit, name, o);
  if (rc != rt::io_ok) {
    open_error(delete_unit, rc, name);
    return;
  }
  rt::close(delete_unit, rt::close_status::remove);
  if (name != "COMM.GNU" && name != "comm.gnu") return;
  for (char first : {'C', 'D'}) {
    for (int k = 0; k <= 999; ++k) {
      char numbered[16];
      std::snprintf(numbered, sizeof numbered, "%c%03d.GNU", first, k);
      rt::open_options old;
      old.status = rt::file_status::old_file;
      int s = rt::open(delete_unit, numbered, old);
      print_line(std::string(" ") + numbered + ed::I(s, 6));
      if (s != rt::io_ok) break;
      rt::close(delete_unit, rt::close_status::remove);
    }
  }
}

// FTP / FTPB: the remote file goes to the data path under its own name.
void remote_file(const std::string& url, bool binary) {
  // A web client never makes the server fetch from the network.
  if (refused_in_web_request("REMOTE FILES", INPCOM.IKOD * 1000 + web_refusal_code)) return;
  if (url.find("://") != std::string::npos && !is_remote_name(url)) {
    report_error(" ...ERROR..NOT A REMOTE FILE ADDRESS: " + url, cmd_file * 1000 + 44);
    return;
  }
  remote_name parts = parse_remote_name(url);
  if (!parts.error_line.empty()) {
    report_error(parts.error_line, cmd_file * 1000 + 44);
    return;
  }
  std::string base = parts.file;
  std::size_t q = base.find_first_of("?#");
  if (q != std::string::npos) base.resize(q);
  if (base.empty()) base = "download.dat";
  std::string dest = field_text(VTECOM.VPREF, sizeof VTECOM.VPREF) + base;
  rt::inquiry old;
  if (rt::inquire(dest, old) == rt::io_ok && old.exists) {
    if (old.opened) rt::close(old.unit);
    std::remove(rt::in_work_folder(dest).c_str());
  }
  fetch_result r = fetch_remote(url, rt::in_work_folder(dest), binary);
  if (!r.ok) {
    report_error(" ...ERROR..REMOTE FILE NOT FETCHED: " + r.message, cmd_file * 1000 + 45);
    return;
  }
  if (on(OCOM.OPUT)) print_line(" ...NOTE..FILE " + remote_address(parts) + " COPIED TO: " + dest);
}

void dump_block(int unit, const std::string& name) {
  rt::inquiry by_unit;
  rt::inquire(unit, by_unit);
  rt::inquiry by_name;
  rt::inquire(name, by_name);
  print_lines({ed::I(unit, 5) + pad_name(by_unit.name, 0, 72), "     " + pad_name(name, 0, 72),
               ed::L(by_name.exists, 3) + ed::L(by_name.opened, 3) +
                   ed::L(!by_name.name.empty(), 3) + ed::I(by_name.unit, 5)});
}

// Whether the keyboard file name may take over: false when a line of the
// keyboard file names a file already in the chain of keyboard files that
// named each other. A FILE KEYBOARD from anywhere else starts a new chain.
bool keyboard_chain_allows(const std::string& name) {
  auto& chain = keyboard_chain.files;
  if (IOCOM.KEYIN == 0 || !last_record_from_keyboard()) chain.clear();
  struct stat st {};
  rt::inquiry serving;
  if (IOCOM.KEYIN != 0 && rt::inquire(IOCOM.KEYIN, serving) == rt::io_ok &&
      ::stat(serving.name.c_str(), &st) == 0)
    chain.emplace_back(st.st_dev, st.st_ino);
  if (::stat(rt::in_work_folder(existing_name(name)).c_str(), &st) != 0) return true;
  return std::find(chain.begin(), chain.end(), std::pair{st.st_dev, st.st_ino}) == chain.end();
}

// The keyboard unit reads the answers from a file that exists; a file still
// to be made becomes the input log instead.
bool keyboard_answers(const std::string& name) {
  rt::inquiry q;
  return rt::inquire(existing_name(name), q) == rt::io_ok && q.exists;
}

void ordinary_open(std::int32_t& unit, const std::string& given) {
  const bool keyboard = unit == IOCOM.L85;
  const bool read_only = input_unit(unit) || unit == IOCOM.L82 ||
                         (keyboard && keyboard_answers(given)) || INPCOM.IKOD == cmd_read ||
                         AFFLAG.read_only;
  // Only a file that is read is looked for without its case: a file written
  // or deleted is the one named exactly.
  const std::string name = read_only || unit == 0 ? existing_name(given) : given;
  rt::file_status status = rt::file_status::old_file;
  if (on(OSCOM.ODMMP)) dump_block(unit, name);

  if (!name.empty()) {
    // The unit: already connected to this very file?
    if (!(unit == 6 && window_mode(MACOM.MOS)) && unit > 0) {
      rt::inquiry by_unit;
      int rc = rt::inquire(unit, by_unit);
      if (rc != rt::io_ok) {
        inquire_error(unit, rc, name);
        return;
      }
      rt::inquiry same;
      if (by_unit.opened && rt::inquire(name, same) == rt::io_ok && same.opened &&
          same.unit == unit) {
        // An input file already open but no longer read (a run that was
        // stopped) is read again from its start.
        if (!input_unit(unit) || IOCOM.IN == unit) return;
        rt::close(unit, rt::close_status::keep);
      }
    }
    rt::inquiry q;
    int rc = rt::inquire(name, q);
    if (rc != rt::io_ok) {
      inquire_error(unit, rc, name);
      return;
    }
    if (INPCOM.IKOD == cmd_inquire) {
      inquire_report(name, q, rc);
      return;
    }
    struct stat st {};
    // A new output file replaces an old one; a device (/dev/null) is only
    // written, never removed.
    const bool regular = ::stat(rt::in_work_folder(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
    if (output_unit(unit) && unit == 6 && q.exists && regular) {
      if (q.opened) rt::close(q.unit, rt::close_status::keep);
      if (std::remove(rt::in_work_folder(name).c_str()) != 0) {
        close_error(unit, rt::err_system);
        return;
      }
      q.opened = false;
      status = rt::file_status::new_file;
    } else if (q.opened && on(OCOM.OPUT)) {
      assigned_note(q.unit, name, false);
    }
    if (!q.exists) {
      if (unit == 0) return;
      std::vector<std::string> warn{" ...WARNING..FILE DOES NOT EXIST:" + pad_name(name, 0, 68),
                                    " " + pad_name(name, 68, 72), ""};
      if (input_unit(unit) || INPCOM.IKOD == cmd_read || unit == IOCOM.L82) {
        print_with_lout(warn);
        set_err(3001);
        return;
      }
      if (on(OCOM.OPUT)) print_with_lout(warn);
      status = rt::file_status::new_file;
    }
    if (unit == 0) return;
    if (q.opened) {
      rc = rt::close(unit, rt::close_status::keep);
      if (rc != rt::io_ok) {
        close_error(unit, rc);
        return;
      }
    }
  }
  if (unit <= 0) return;

  const rt::file_form form = AFFLAG.binary ? rt::file_form::unformatted : rt::file_form::formatted;
  int kind = afilo_ordinary;
  if (read_only) {
    kind = afilo_read;
    status = rt::file_status::old_file;
  } else if (AFFLAG.append) {
    kind = afilo_append;
  }
  // The access check asks whether an existing file may be used now; a file
  // still to be made has nothing to check.
  if (MACOM.MOS == mode_file_win && !name.empty() && status == rt::file_status::old_file) {
    std::string t = name;
    std::int32_t op = 11;
    MACDEP(op, t);
    if (op < 0) {
      print_line(" ..FILE IN USE:" + pad_name(name, 0, 64));
      set_err(3001);
      return;
    }
  }
  std::int32_t iostat = 0;
  if (AFILO(unit, name, status, form, kind, iostat) != 0) {
    open_error(unit, iostat, name);
    return;
  }

  // After the open.
  if (!on(OSCOM.OHTM) && (output_unit(unit) || unit == IOCOM.L86) &&
      (name.find(".HTM") != std::string::npos || name.find(".htm") != std::string::npos)) {
    OCOM.OHTML = T_;
    rt::write_record(unit, " <HTML> <PRE>  ");
  }
  if (unit == IOCOM.L5 || unit == IOCOM.L55 || unit == IOCOM.L80) {
    if (MACOM.MOS != mode_file_win) OSCOM.OTALK = F_;
    OSCOM.OBAT = lg(!on(OSCOM.OTALK));
    OSCOM.OECHO = T_;
    OCOM.O5 = T_;
    IOCOM.IN = IOCOM.INDATA = IOCOM.L5 = unit;
  }
  if (output_unit(unit) && !on(OSCOM.OSCR)) {
    if (!output_saved) {
      saved_l6 = IOCOM.L6;
      saved_o6 = OCOM.O6;
      output_saved = true;
    }
    IOCOM.L6 = unit;
    OSCOM.OBAT = T_;
    OSCOM.OECHO = T_;
    OCOM.O6 = T_;
    INPCOM.IBAT = 1;
  }
  OSCOM.OTERM = lg(!on(OSCOM.OBAT));
  if (unit != IOCOM.L1 && unit != IOCOM.L6 && !on(OCOM.ODEMO) && on(OCOM.OPUT))
    assigned_note(unit, name.empty() ? std::string("CON") : name, true);
}

// Scratch units: opened in the scratch folder (FILE TEMP) or as a nameless
// file deleted when it is closed.
void scratch_open(std::int32_t& unit, const std::string& name) {
  unit = -unit;
  const bool formatted =
      unit == std::abs(IOCOM.L8) || (unit == std::abs(IOCOM.L10) && on(OSCOM.OSCR));
  const rt::file_form form = formatted ? rt::file_form::formatted : rt::file_form::unformatted;
  std::string temp = field_text(VTECOM.VTEMP, sizeof VTECOM.VTEMP);
  std::int32_t iostat = 0;
  if (temp.empty()) {
    if (AFILO(unit, "", rt::file_status::scratch, form, afilo_scratch, iostat) != 0)
      open_error(unit, iostat, name);
    return;
  }
  std::string path = !name.empty() && name[0] == '/' ? name : temp + name;
  if (AFILO(unit, path, rt::file_status::unknown, form, afilo_ordinary, iostat) != 0)
    open_error(unit, iostat, path);
}

}  // namespace

int AFILO(int unit, std::string_view name_in, rt::file_status status, rt::file_form form, int kind,
          std::int32_t& iostat) {
  std::string name(name_in.substr(0, 256));
  std::size_t dbl = name.find("//");
  if (dbl != std::string::npos) name.erase(dbl, 1);
  rt::open_options o;
  o.status = status;
  o.form = form;
  o.position = kind == afilo_append ? rt::file_position::append : rt::file_position::asis;
  if (kind == afilo_append) kind = afilo_ordinary;
  const bool console = kind <= afilo_read && trimmed(name).empty();
  if (on(OSCOM.ODMMP)) {
    print_line(" AFILO" + ed::I(kind, 3) + ed::I(unit, 5) + " " +
               (console ? std::string("CON") : name) +
               (form == rt::file_form::formatted ? " FORMATTED" : " UNFORMATTED") + " LIST");
  }
  iostat = 0;
  if (kind == afilo_print) {
    std::int32_t op = 13;
    std::string t = name;
    MACDEP(op, t);
    return 0;
  }
  if (console) {
    iostat =
        kind == afilo_read ? rt::attach_fd(unit, 0, "r", form) : rt::attach_fd(unit, 1, "w", form);
  } else if (kind == afilo_scratch) {
    o.status = rt::file_status::scratch;
    iostat = rt::open(unit, "", o);
  } else {
    iostat = rt::open(unit, name, o);
  }
  if (iostat == rt::io_ok) return 0;
  static const char* const status_words[] = {"OLD", "NEW", "UNKNOWN", "SCRATCH"};
  print_lines({" ...ERROR..FILE OPEN PROBLEM:" + ed::I(iostat, 6),
               std::string(" VCAR:LIST VF:") +
                   (form == rt::file_form::formatted ? "FORMATTED" : "UNFORMATTED") +
                   " VPOS:" + (o.position == rt::file_position::append ? "APPEND" : "ASIS") +
                   " VACC:SEQUENTIAL",
               std::string(" VSTA:") + status_words[static_cast<int>(o.status)] + " IBLOCK:" +
                   ed::I(on(OSCOM.OFLUSH) ? 1 : 8192, 6) + " IOS:" + ed::I(iostat, 6)});
  return 1;
}

void inquire_command() {
  int from = SCNCOM.ISTART < 1 ? 1 : SCNCOM.ISTART;
  int last = std::min(INPCOM.LENGTH, from + 127);
  std::string name;
  for (int c = from; c <= last; ++c) name.push_back(VCOM.col(c));
  std::int32_t unit = code_inquire;
  AFILE(unit, name);
}

void AFILE(std::int32_t& unit, std::string_view name_in) {
  trace_if("AFILE");
  const std::int32_t code = unit;
  std::string name = strip(name_in.substr(0, std::min<std::size_t>(name_in.size(), max_name)));
  const bool proc_word = INPCOM.IKOD == cmd_file && code == IOCOM.L82;
  if (code == code_close && close_all_words(name)) {
    close_user_units();
    trace_if(".AFILE");
    return;
  }
  if (on(OSCOM.ODMMP)) print_line(" AFILE:" + ed::I(code, 6) + " " + name);

  if ((code == code_dir || code == code_cd || code == code_pwd || code == code_delete) &&
      refused_in_web_request("FILE DIRECTORY AND DELETE OPERATIONS",
                             INPCOM.IKOD * 1000 + web_refusal_code)) {
    trace_if(".AFILE");
    return;
  }
  switch (code) {
    case code_dir:
    case code_cd:
    case code_pwd: {
      std::int32_t op = code == code_dir ? 8 : code == code_cd ? 9 : 10;
      std::string t = code == code_pwd ? std::string("PWD") : name;
      t.resize(max_name, ' ');
      MACDEP(op, t);
      trace_if(".AFILE");
      return;
    }
    case code_ftp:
    case code_ftpb:
      remote_file(name, code == code_ftpb);
      trace_if(".AFILE");
      return;
    default:
      break;
  }
  // A closed scratch unit holds a negative number; FILE with a negative
  // number closes a unit and never opens one.
  if (code != 0 && INPCOM.IKOD != cmd_file &&
      (code == IOCOM.L2 || code == IOCOM.L3 || code == IOCOM.L8 || code == IOCOM.L10) && code < 0) {
    scratch_open(unit, name);
    trace_if(".AFILE");
    return;
  }
  if (!proc_word) name = prepare_name(code, name);
  if (on(OSCOM.ODMMP)) print_line(" FILENAME:" + name);

  switch (code) {
    case code_helpdemo:
      store_path(VTECOM.VSYS, name, true);
      break;
    case code_temp:
      store_path(VTECOM.VTEMP, name, false);
      break;
    case code_path:
      store_path(VTECOM.VPREF, name, false);
      break;
    case code_procpath:
      store_path(VTECOM.VPROC, name, true);
      break;
    case code_plotpath:
      store_path(VTECOM.VGNU, name, true);
      break;
    case code_ftppath:
      store_path(VTECOM.VFTPATH, name, true);
      break;
    case code_download:
      break;
    case code_rewind:
    case code_backspace:
    case code_close:
    case code_list:
    case code_print:
      named_file_service(code, name);
      break;
    case code_delete:
      delete_file(name);
      break;
    default:
      if (code >= code_demo_first && code <= code_demo_last) {
        std::int32_t demo = code;
        if (rsa_demo_routine != nullptr) rsa_demo_routine(demo);
        break;
      }
      if (code < 0) {
        int rc = rt::close(-code, rt::close_status::keep);
        if (rc != rt::io_ok) {
          close_error(-code, rc);
          break;
        }
        if (-code == 6) output_closed();
        if (-code == MACOM.INLOG) MACOM.INLOG = 0;
        if (-code == IOCOM.KEYIN) IOCOM.KEYIN = 0;
        // A scratch unit closed here is opened again on its next use.
        for (std::int32_t* s : {&IOCOM.L2, &IOCOM.L3, &IOCOM.L8, &IOCOM.L10})
          if (*s == -code) *s = code;
        if (on(OCOM.OPUT)) print_line(" UNIT" + ed::I(-code, 3) + " IS RELEASED");
        break;
      }
      // KEYBOARD: a file that exists is opened read only on the keyboard
      // unit and answers in place of the terminal: the record reader takes
      // the typed lines from it until it ends. A file that does not exist
      // yet is made and becomes the input log: every record the reader
      // takes is copied to it. The file being read is never written.
      if (code == code_keyboard) {
        unit = IOCOM.L85;
        // Named again while it serves: it goes on as it was.
        rt::inquiry same;
        if (rt::inquire(existing_name(name), same) == rt::io_ok && same.opened &&
            same.unit == IOCOM.L85 && (IOCOM.KEYIN != 0 || MACOM.INLOG != 0))
          break;
        if (!keyboard_chain_allows(name)) {
          // The terminal answers again.
          rt::close(IOCOM.L85);
          IOCOM.KEYIN = 0;
          report_error(" ...ERROR..KEYBOARD FILES NAME EACH OTHER: " + name, cmd_file * 1000 + 46);
          break;
        }
        const bool answers = keyboard_answers(name);
        IOCOM.KEYIN = 0;
        MACOM.INLOG = 0;
        ordinary_open(unit, name);
        if (rt::is_open(IOCOM.L85)) (answers ? IOCOM.KEYIN : MACOM.INLOG) = IOCOM.L85;
        break;
      }
      ordinary_open(unit, name);
      // In the windowed modes the output goes back to the front end when no
      // output file could be assigned.
      if (code == 6 && window_mode(MACOM.MOS) && !output_saved) OCOM.O6 = F_;
      break;
  }
  trace_if(".AFILE");
}

}  // namespace vk
