// MACDEP: machine, operating-system and front-end services by operation code.
//
//  1 status text (window)       14 line request (window)     25 random real
//  2,4,5,6 no effect            15 stop poll (window)        26 backslashes to slashes
//  3 binary-file conversion     16 SM_PUTINFO_1= (window)    27 create a key
//  7 short path                 17 SM_VOSKETTITLE= (window)  28 delete the stored settings
//  8 directory listing          18 status text (window)      29 user-command lookup
//  9 change directory           19 SM_PUTINFO_2= (window)    30 close and delete by name
// 10 current directory / path   20 read a stored value       31 close and delete by unit
// 11 file access test           21 write a stored value      32 environment variable
// 12 read one input line        23 named message (window)    33 SM_PUTACTIVE= (window)
// 13 print a file               24 named query (window)      34 random 8-digit number
// 35 pass-phrase piece          36 breakpoint check (window) 37 wait for continue (window)
#include "engine/output/macdep.hpp"

#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <system_error>

#include "engine/core/real_format.hpp"
#include "engine/core/records.hpp"
#include "engine/output/callbacks.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/syscmd.hpp"
#include "engine/output/user_stop.hpp"
#include "engine/output/utilities.hpp"
#include "engine/output/web_mode.hpp"
#include "engine/runtime/format_io.hpp"
#include "engine/runtime/work_folder.hpp"
#include "platform/voskextern/voskextern.h"

namespace vk {

namespace fs = std::filesystem;

namespace {

// Routines of higher layers, installed before every run; wiring, not run
// state.
engine_hook reset_routine = nullptr;
// Stays null until set_binary_conversion_routine installs one; MACDEP operation 3 tests it before
// calling and reports an error instead.
engine_hook binary_conversion_routine = nullptr;
// A zero word is blanked on first use.
struct user_definitions {
  // Indexed by slot minus first_user_slot, so a slot number such as 112 is never used as a direct
  // index; user_command does the conversion.
  user_command_flags commands[last_user_slot - first_user_slot + 1];
  user_menu_entry menus[5];
};
run_record<user_definitions> user_run;
auto& user_commands = user_run.commands;
auto& user_menus = user_run.menus;

// The caller's text: len blank-padded characters.
struct text_field {
  // Not owned: this points into the caller's buffer, and set() and blank() write the result
  // straight back there.
  char* data;
  int len;
  // The view shares the caller's characters, so it changes with every set(). Code that still needs
  // the old text afterwards must copy it into a string first, as op_breakpoint does with its tag
  // and remainder.
  std::string_view view() const { return {data, static_cast<std::size_t>(len)}; }
  std::string trimmed_text() const { return std::string(trimmed(view())); }
  void set(std::string_view value) { set_text(data, static_cast<std::size_t>(len), value); }
  void blank() { set(""); }
};

// Front-end buffer: the text (cut or blank-padded to 130), one extra NUL.
struct front_buffer {
  char data[callback_text_width + 1];
  explicit front_buffer(std::string_view text) {
    set_text(data, callback_text_width, text);
    data[callback_text_width] = '\0';
  }
  // Takes the 130 text characters without the closing NUL; a shorter field cuts them and a longer
  // one is filled up with blanks.
  void copy_back(text_field& t) const { t.set(std::string_view(data, callback_text_width)); }
};

std::string free_format(std::int32_t v) {
  std::string s;
  rt::write_list(s, {rt::item(v)});
  return s;
}

// Blanks the latter backslash of the first doubled backslash.
void undouble_backslash(text_field& t) {
  std::string_view v = t.view();
  std::size_t p = v.find("\\\\");
  if (p != std::string_view::npos) t.data[p + 1] = ' ';
}

// Operations 25 and 34 each build a generator from a new seed, take one number and drop it, so no
// random state is carried from one call to the next.
std::uint32_t fresh_seed() {
  std::random_device device;
  return device();
}

// At most two lines come out: the first holds the head and the first characters of the body, the
// second all the rest, however long. With first = 85, a body of 100 characters is split into 85
// and 15.
void print_wrapped(std::string_view head, std::string_view body, std::size_t first) {
  outbuf_writer out;
  out.add(std::string(head) + std::string(body.substr(0, first)));
  if (body.size() > first) out.add(std::string(" ").append(body.substr(first)));
}

// The word in the field on entry selects the answer: VOSKET gives the module path, any other word
// the work folder, and PWD only changes the printed heading. The word is copied before the path
// overwrites it.
void op_current_directory(text_field& t) {
  std::string word = t.trimmed_text();
  if (word == "VOSKET") {
    char name[4096];
    XMODNM(name, sizeof name);
    std::string full(trimmed(std::string_view(name, sizeof name)));
    t.set(full);
    print_line(" PATH:" + full);
    return;
  }
  std::string current = rt::work_folder();
  // The caller receives the full path here, before the printed copy is shortened for a web client.
  // PLOTGNU and FILEWRITE want just this value, hence the silent return that follows.
  t.set(current);
  if (word == "PLOTGNU" || word == "FILEWRITE") return;
  // A web client sees its own folder's name, not the server's paths.
  if (web_request_active()) current = std::filesystem::path(current).filename().string();
  if (word == "PWD") {
    print_wrapped(" ...NOTE..CURRENT WORKING DIRECTORY IS: ", current, 85);
  } else {
    print_wrapped(" ", current, 75);
  }
}

void op_change_directory(text_field& t) {
  undouble_backslash(t);
  std::string dir = t.trimmed_text();
  // Here 1 means the folder was changed and 0 that it was not, so the error text below belongs to
  // status 0. It is left out when OPUT is off or the field was blank.
  std::int32_t status = rt::change_work_folder(dir) ? 1 : 0;
  std::size_t a = static_cast<std::size_t>(LENTRM(t.view()));
  if (on(OCOM.OPUT) && a > 0 && status == 0) {
    outbuf_writer out;
    out.add(" ...ERROR..DIRECTORY BELOW DOES NOT EXIST:");
    out.add(std::string(" ").append(dir.substr(0, 78)));
    if (a > 78) out.add(std::string(" ").append(dir.substr(78)));
  }
  // The word PWD makes the next call print the directory note and leave the path in the field.
  // This happens after a failed change too, so the caller always gets the folder now in force.
  t.set("PWD");
  op_current_directory(t);
}

// Reads one line from the front end or from unit L55 and returns its extent in code. Both the end
// of input and a front end that does not answer set OEOF and give code 0; log mode gives 0 without
// touching OEOF.
void op_read_line(std::int32_t& code, text_field& t) {
  t.blank();
  if (window_mode()) {
    front_buffer fb("");
    for (;;) {
      // A = 0 asks for a real command line, unlike no_line_wanted in operation 14. Both integers
      // are set again each round because the front end may change them.
      std::int32_t a = 0, b = 0;
      if (SMLINE(callback_handle(), fb.data, a, b) != 0) {
        // No front end answers: nothing more will arrive.
        OCOM.OEOF = T_;
        code = 0;
        return;
      }
      // A blank reply is not handed on; the request is sent again until some text arrives or no
      // handler answers.
      if (!trimmed(std::string_view(fb.data, callback_text_width)).empty()) break;
    }
    std::string_view reply(fb.data, callback_text_width);
    // The carriage return is looked for first and a NUL only when there is none. For LIST followed
    // by a carriage return, p is 4, the field receives LIST and code becomes 5.
    std::size_t p = reply.find('\r');
    if (p == std::string_view::npos) p = reply.find('\0');
    if (p != std::string_view::npos) {
      // The code is the 1-based position of the end mark.
      t.set(reply.substr(0, p));
      code = static_cast<std::int32_t>(p) + 1;
    } else {
      t.set(reply);
      // Without an end mark the code is the length of the caller's field, not the length of the
      // text in it.
      code = t.len;
    }
  } else if (MACOM.MOS == mode_log) {
    code = 0;
  } else {
    std::string record;
    int rc = rt::read_record(IOCOM.L55, record);
    if (rc != rt::io_ok) {
      OCOM.OEOF = T_;
      code = 0;
    } else {
      t.set(record);
      // On this path code is the length without trailing blanks, one less than the window path
      // returns for the same marked line. LIST gives 4 here and 5 there.
      code = LENTRM(t.view());
    }
  }
  if (on(OSCOM.ODMMP)) {
    std::string c = std::to_string(code);
    if (c.size() < 4) c.insert(0, 4 - c.size(), ' ');
    print_line(" LEAVING MACDEP " + c + std::string(t.view().substr(0, 10)));
  }
}

// Code becomes 151 only when a stop is found; otherwise it keeps the value the caller passed in.
void op_stop_poll(std::int32_t& code, text_field& t) {
  // A stop that came while the last command printed is not asked for again.
  std::string first10 = "STOP RESET";
  // A pending stop skips the message altogether, and the preset STOP RESET then takes the same
  // path as a reply from the front end.
  if (!take_pending_stop()) {
    front_buffer fb(t.view());
    std::int32_t a = 0, b = 0;
    // The result is not tested: with no handler the buffer still holds the caller's own text, and
    // that is what gets compared below.
    SMSTOP(callback_handle(), fb.data, a, b);
    fb.copy_back(t);
    first10.assign(fb.data, 10);
  }
  if (on(OSCOM.ODMMP)) print_line("STOP BUTTON:" + first10 + ":END BUTTON");
  if (first10 == "STOP RESET") {
    if (on(OSCOM.ODMMP)) print_line(" STOP BUTTON PRESSED:" + first10);
    t.blank();
    call_reset_routine();
    // All three input units go back to L55, the unit op_read_line reads, so the session continues
    // from there, with talk on and batch off, rather than from a file it was working through.
    IOCOM.L5 = IOCOM.L55;
    IOCOM.IN = IOCOM.L55;
    IOCOM.INDATA = IOCOM.L55;
    OSCOM.OTALK = T_;
    OSCOM.OBAT = F_;
    code = 151;
  }
}

// The field holds a key, a question mark and the value. Without a question mark nothing is written
// and code is 0.
void op_write_value(std::int32_t& code, text_field& t) {
  undouble_backslash(t);
  std::string_view v = t.view();
  std::size_t q = v.find('?');
  if (q == std::string_view::npos) {
    code = 0;
    return;
  }
  std::int32_t root = registry_root_for(v);
  std::int32_t hkey = 0;
  // XREGCK must return 0 before hkey is used. The key name is trimmed, but the value is passed on
  // with the field's trailing blanks.
  if (XREGCK(root, trimmed(v.substr(0, q)), hkey) == 0) {
    std::int32_t status = 0;
    XREGSV(status, hkey, v.substr(q + 1));
  }
  // For A\B?5, q is 3 and code becomes 5, the place of the value. The code tells where the value
  // starts, not whether it was stored.
  code = static_cast<std::int32_t>(q) + 2;  // 1-based position after the '?'
}

void op_delete_settings() {
  static const char* const machine_start[] = {"NAME",    "LOCATION", "SITE",  "IWIDE",   "ISTA",
                                              "WIN2000", "ICOLOR",   "WIN95", "MACHINE", "VSYS"};
  static const char* const fonts[] = {"FONT1", "FONT2", "FONT3", "FONT4", "FONT5",
                                      "SIZE",  "STYLE", "KIND",  "ICOLOR"};
  static const char* const user_start[] = {"IPAR",  "IMAX",  "VPREF", "VTEMP",
                                           "VUSER", "VPROC", "VGNU"};
  const std::string base = "SOFTWARE\\QUOR\\VOSKET110";
  // Keys are removed from the leaves upward, each parent after its children, because a registry
  // key with subkeys cannot be removed by a plain key delete. Results are not looked at, so a key
  // that is absent does not stop the rest.
  for (const char* k : fonts) XREGDK(VOSK_ROOT_LOCAL_MACHINE, base + "\\XFONTS\\" + k);
  XREGDK(VOSK_ROOT_LOCAL_MACHINE, base + "\\XFONTS");
  for (const char* k : machine_start) XREGDK(VOSK_ROOT_LOCAL_MACHINE, base + "\\START\\" + k);
  XREGDK(VOSK_ROOT_LOCAL_MACHINE, base + "\\START");
  XREGDK(VOSK_ROOT_LOCAL_MACHINE, base);
  XREGDK(VOSK_ROOT_LOCAL_MACHINE, "SOFTWARE\\QUOR");
  for (const char* k : user_start) XREGDK(VOSK_ROOT_CURRENT_USER, base + "\\START\\" + k);
  XREGDK(VOSK_ROOT_CURRENT_USER, base + "\\START");
  XREGDK(VOSK_ROOT_CURRENT_USER, base);
  XREGDK(VOSK_ROOT_CURRENT_USER, "SOFTWARE\\QUOR");
}

// Runs of separators yield no empty words: "A,,B" gives A and B.
std::vector<std::string> words_of(std::string_view line) {
  std::vector<std::string> out;
  std::string w;
  for (char c : line) {
    if (c == ' ' || c == ',' || c == '\t') {
      if (!w.empty()) out.push_back(w);
      w.clear();
    } else {
      w += c;
    }
  }
  // The last word has no separator after it and would be lost without this.
  if (!w.empty()) out.push_back(w);
  return out;
}

// Searches the files VOSKET1.SUM to VOSKET4.SUM for the command word and fills the flags of the
// slot its line names. The first match in a file ends that file, and a match in a later file
// replaces the returned slot. Code stays 0 when nothing matches.
void op_user_command(std::int32_t& code, text_field& t) {
  code = 0;
  for (user_menu_entry& m : user_menus) m = user_menu_entry{};
  // The entries were just value-initialised; their names are fixed-width text and must hold
  // blanks.
  for (user_menu_entry& m : user_menus) std::memset(m.name, ' ', sizeof m.name);
  std::string wanted = t.trimmed_text();
  // The wanted word and each file line go through the same conversion, so the comparison does not
  // depend on how either was typed.
  CASECV(wanted, static_cast<int>(wanted.size()));
  const std::string folder = engine_module_folder();
  for (int f = 1; f <= 4; ++f) {
    const std::string name = "VOSKET" + std::to_string(f) + ".SUM";
    std::ifstream in(folder + "/" + name);
    if (!in) continue;
    std::string raw;
    while (std::getline(in, raw)) {
      // Files with carriage return and line feed endings would otherwise leave the carriage return
      // attached to the last word.
      if (!raw.empty() && raw.back() == '\r') raw.pop_back();
      std::string line = raw.substr(0, 80);
      CASECV(line, static_cast<int>(line.size()));
      if (line.empty() || line[0] == '*' || line.compare(0, 7, "FORMAT1") == 0) continue;
      // STOP ends the whole search, not just this file; a match from an earlier file stays in
      // code.
      if (line.compare(0, 4, "STOP") == 0) return;
      // The highest name is tested first, so a line holding both VOSKET4 and VOSKET1 gets slot
      // 115.
      int slot = line.find("VOSKET4") != std::string::npos   ? 115
                 : line.find("VOSKET3") != std::string::npos ? 114
                 : line.find("VOSKET2") != std::string::npos ? 113
                 : line.find("VOSKET1") != std::string::npos ? 112
                                                             : 0;
      if (slot == 0) {
        std::string shown = name;
        shown.resize(11, ' ');
        outbuf_writer out;
        out.add(" ...ERROR..BAD " + shown + " FILE");
        out.add(line);
        continue;
      }
      // The word ends at the first blank and has at most 8 characters; a line without a blank
      // gives npos, which the minimum turns into 8. A line that begins with a blank has an empty
      // word and is skipped.
      std::string word = line.substr(0, std::min(line.find(' '), std::size_t{8}));
      // The file's word need only be the beginning of the wanted one: LIST in the file matches
      // LISTING typed by the user, but LISTING in the file does not match LIST.
      if (word.empty() || wanted.compare(0, word.size(), word) != 0) continue;
      user_command_flags& u = user_command(slot);
      // Cleared first so that flags set for this slot by an earlier lookup do not carry over.
      u = user_command_flags{};
      set_text(u.word, 8, word);
      // Words may come in any order; when two set the same field, such as MENU and TITLE, the
      // later one wins, and unknown words are ignored.
      for (const std::string& w : words_of(line)) {
        if (w == "MENU")
          u.kind = 1;
        else if (w == "TITLE")
          u.kind = 2;
        else if (w == "NEWV")
          u.style = 1;
        else if (w == "SCANIT")
          u.style = 2;
        else if (w == "DIRECT")
          u.style = 3;
        else if (w == "NOFLIP")
          u.vars = 1;
        else if (w == "VARS")
          u.vars = 2;
        else if (w == "ONLYN")
          u.onlyn = 1;
      }
      INPCOM.IKOD = slot;
      code = slot;
      break;  // the next file may replace this match
    }
  }
}

// Removal is done by closing the unit with the remove status, so only a file that is open is
// deleted. Code -1 is the normal result, also for a file that does not exist or is not open; 0
// means the close failed, and another value comes from the inquiry.
void op_delete_by_name(std::int32_t& code, text_field& t) {
  rt::inquiry inq;
  int rc = rt::inquire(t.trimmed_text(), inq);
  if (rc != 0) {
    code = rc;
  } else if (!inq.exists) {
    code = -1;
  } else if (inq.opened) {
    code = rt::close(inq.unit, rt::close_status::remove) == 0 ? -1 : 0;
  } else {
    code = -1;
  }
}

void op_delete_by_unit(std::int32_t& code, text_field& t) {
  std::int32_t unit = 0;
  // The field holds the unit as a number in text form; if it cannot be read, the read status is
  // returned and no unit is touched.
  int rc = rt::read_list(t.view(), {rt::item(unit)});
  if (rc != 0) {
    code = rc;
    return;
  }
  rt::inquiry inq;
  rc = rt::inquire(unit, inq);
  if (rc != 0) {
    code = rc;
  } else if (!inq.opened) {
    code = -1;
  } else {
    code = rt::close(unit, rt::close_status::remove) == 0 ? -1 : 0;
  }
}

// Blocks the engine, sending the tag again and again until the front end answers with a nonzero B.
// Having no handler also ends the wait, since B could then never change.
void wait_for_continue(std::string_view tag) {
  for (;;) {
    // Built anew each round because the front end may have written its reply over the tag.
    front_buffer fb(tag);
    std::int32_t a = 0, b = 0;
    if (SMCONT(callback_handle(), fb.data, a, b) != 0) return;  // no front end
    if (on(OSCOM.ODMMP)) print_line("CHECKCONTINUE:" + std::string(tag) + free_format(b));
    if (b != 0) return;
  }
}

void op_breakpoint(text_field& t) {
  std::string_view v = t.view();
  // A tag takes exactly seven characters, with < first and > seventh, as in <00012>. Text without
  // one is left untouched and no message is sent.
  if (trimmed(v).empty() || t.len < 7 || v[0] != '<' || v[6] != '>') return;
  if (on(OSCOM.ODMMP)) print_line("BREAKPOINTREACHED:" + std::string(v.substr(0, 10)));
  // Both parts are copied before t.set, which overwrites the characters v refers to. The caller
  // gets its command back without the tag, moved to the start of the field.
  std::string tag(v.substr(0, 7));
  std::string rest(v.substr(7));
  t.set(rest);
  char sent[callback_text_width];
  std::memset(sent, ' ', sizeof sent);
  std::memcpy(sent, tag.data(), 7);
  sent[7] = '\0';
  std::int32_t a = 0, b = 0;
  SMBRKP(callback_handle(), sent, a, b);
  // Only B = 1 holds the engine here. With no front end B keeps its 0 and the command goes on at
  // once.
  if (b != 1) return;
  wait_for_continue(tag);
}

// Only operations 14 and 24 bring text back into the caller's field; the others drop whatever the
// front end writes.
void front_end_text(std::int32_t code, text_field& t) {
  std::int32_t a = 0, b = 0;
  const std::int32_t h = callback_handle();
  switch (code) {
    case 1:
    case 18: {
      front_buffer fb(t.view());
      SMSTAT(h, fb.data, a, b);
      break;
    }
    case 14: {
      front_buffer fb(t.view());
      a = no_line_wanted;
      SMLINE(h, fb.data, a, b);
      fb.copy_back(t);
      break;
    }
    case 16:
      SMINF1(h, t.view().substr(0, std::min<std::size_t>(t.view().size(), callback_text_width)), a,
             b);
      break;
    case 17:
      SMTITL(h, trimmed(t.view()), a, b);
      break;
    case 19:
      SMINF2(h, t.view().substr(0, std::min<std::size_t>(t.view().size(), callback_text_width)), a,
             b);
      break;
    case 23: {
      // A named message goes whole, NUL-ended, its length (with the NUL) in A:
      // file paths run past the 130 characters of the other messages. The
      // buffer keeps at least that width for readers of the fixed size.
      std::string whole(trimmed(t.view()));
      whole.push_back('\0');
      // A text of 10 characters gives A = 11 and a buffer of 130, with blanks after the NUL; one
      // of 150 gives A = 151 and a buffer of just that size.
      a = static_cast<std::int32_t>(whole.size());
      if (whole.size() < callback_text_width) whole.resize(callback_text_width, ' ');
      SMPUT(h, whole.data(), a, b);
      break;
    }
    case 24: {
      front_buffer fb(t.view());
      SMGET(h, fb.data, a, b);
      fb.copy_back(t);
      break;
    }
    case 33:
      SMACTV(h, t.view().substr(0, std::min<std::size_t>(t.view().size(), callback_text_width)), a,
             b);
      break;
    default:
      break;
  }
}

std::string stamp(std::time_t when) {
  std::tm tm{};
  localtime_r(&when, &tm);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d  %H:%M", &tm);
  return text;
}

// Text already as wide as the column is returned whole, so a large number widens its line rather
// than losing digits.
std::string right(std::string s, std::size_t w) {
  if (s.size() < w) s.insert(0, w - s.size(), ' ');
  return s;
}

}  // namespace

// Accepts a folder, or a folder followed by a name pattern; blank means the work folder. Errors
// opening the folder go into ec, so a folder that cannot be read ends in File Not Found instead of
// an exception.
std::vector<std::string> directory_listing(std::string_view pattern) {
  std::vector<std::string> lines;
  std::error_code ec;
  std::string given(trimmed(pattern));
  fs::path target(rt::in_work_folder(given.empty() ? "." : given));
  fs::path folder;
  std::string match = "*";
  if (fs::is_directory(target, ec)) {
    folder = target;
  } else {
    folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    match = target.filename().string();
  }
  fs::path shown = fs::weakly_canonical(fs::absolute(folder, ec), ec);
  lines.push_back("Directory of " + shown.string());
  std::vector<fs::path> entries;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    std::string n = e.path().filename().string();
    if (fnmatch(match.c_str(), n.c_str(), 0) == 0) entries.push_back(e.path());
  }
  // The directory iterator gives no particular order, so sorting is what makes the listing
  // repeatable.
  std::sort(entries.begin(), entries.end());
  long long files = 0, dirs = 0, bytes = 0;
  for (const fs::path& p : entries) {
    struct stat st {};
    // Entries that cannot be examined, such as a link whose target is gone, get no line and are
    // not counted.
    if (stat(p.c_str(), &st) != 0) continue;
    std::string size;
    if (S_ISDIR(st.st_mode)) {
      size = right("<DIR>", 14);
      ++dirs;
    } else {
      size = right(std::to_string(static_cast<long long>(st.st_size)), 14);
      ++files;
      bytes += st.st_size;
    }
    lines.push_back(stamp(st.st_mtime) + "  " + size + " " + p.filename().string());
  }
  if (entries.empty()) {
    lines.push_back("File Not Found");
  } else {
    lines.push_back(right(std::to_string(files), 10) + " File(s) " +
                    right(std::to_string(bytes), 14) + " bytes");
    lines.push_back(right(std::to_string(dirs), 10) + " Dir(s)");
  }
  return lines;
}

void set_reset_routine(engine_hook reset) { reset_routine = reset; }
void call_reset_routine() {
  if (reset_routine != nullptr) reset_routine();
}
void set_binary_conversion_routine(engine_hook bincnv) { binary_conversion_routine = bincnv; }

// The slot must lie between first_user_slot and last_user_slot; the index is not checked.
user_command_flags& user_command(int slot) {
  user_command_flags& u = user_commands[slot - first_user_slot];
  if (u.word[0] == '\0') std::memset(u.word, ' ', sizeof u.word);
  return u;
}

// Menus are counted from 1, so k runs from 1 to 5.
user_menu_entry& user_menu(int k) { return user_menus[k - 1]; }

// Both arguments work in two directions: code selects the operation and may return a status, and
// text carries the input and receives the result. Operations that set neither leave the caller's
// values as they were.
void MACDEP(std::int32_t& code, char* text, int len) {
  text_field t{text, len < 0 ? 0 : len};
  if (on(OSCOM.ODMMP)) {
    print_line(" MACDEP " + free_format(code));
    std::string shown = t.trimmed_text();
    print_line(shown.empty() ? std::string(" V10 EMPTY") : shown);
  }
  // Outside the window modes the front-end operations return with code and text unchanged.
  const bool window = window_mode();
  switch (code) {
    case 2:
    case 4:
    case 5:
    case 6:
      return;
    case 1:
    case 14:
    case 16:
    case 17:
    case 18:
    case 19:
    case 23:
    case 24:
    case 33:
      if (window) front_end_text(code, t);
      return;
    case 15:
      if (window) op_stop_poll(code, t);
      return;
    case 36:
      if (window) op_breakpoint(t);
      return;
    case 37:
      if (window) wait_for_continue(t.view().substr(0, std::min(t.len, 7)));
      return;
    case 3:
      // The converter comes with the files subsystem; without it the caller
      // is told plainly instead of going on as if the file were converted.
      if (binary_conversion_routine != nullptr) {
        binary_conversion_routine();
      } else {
        print_line(" ...ERROR..BINARY FILE CONVERSION IS NOT AVAILABLE IN THIS BUILD");
        OCOM.ODONT = T_;
        // With IKOD = 112 this gives error number 112999.
        set_err(INPCOM.IKOD * 1000 + 999);
      }
      return;
    case 7: {
      std::string path = t.trimmed_text();
      char out[255];
      XSHORT(path, out, sizeof out);
      t.set(std::string_view(out, sizeof out));
      return;
    }
    case 8: {
      outbuf_writer out;
      for (const std::string& line : directory_listing(t.view())) out.add(" " + line);
      return;
    }
    case 9:
      op_change_directory(t);
      return;
    case 10:
      op_current_directory(t);
      return;
    case 11:
      // An accessible file leaves code at 11; otherwise the caller sees -11.
      if (!XACCES(t.trimmed_text())) code = -code;
      return;
    case 12:
      op_read_line(code, t);
      return;
    case 13: {
      std::string file = t.trimmed_text();
      print_line(" ..PRINTING " + file);
      // Printing goes to the default printer through lp, without a shell.
      struct collected {
        outbuf_writer out;
        static void take(void* self, const char* data, std::int32_t n) {
          std::string_view s(data, static_cast<std::size_t>(n));
          while (!s.empty()) {
            std::size_t nl = s.find('\n');
            static_cast<collected*>(self)->out.add(std::string(" ").append(s.substr(0, nl)));
            s.remove_prefix(nl == std::string_view::npos ? s.size() : nl + 1);
          }
        }
      } shown;
      // The -- ends lp's options, so a file name starting with a hyphen is still taken as a file.
      if (run_captured({"lp", "--", file}, collected::take, &shown) < 0)
        shown.out.add(" ...WARNING..THE PRINT PROGRAM lp COULD NOT BE STARTED");
      return;
    }
    case 20: {
      char buf[130];
      std::int32_t status = 0;
      XREGQ(status, registry_root_for(t.view()), trimmed(t.view()), buf, sizeof buf);
      if (status == 0)
        t.set(trimmed(std::string_view(buf, sizeof buf)));
      else
        t.blank();
      code = status;
      return;
    }
    case 21:
      op_write_value(code, t);
      return;
    case 25: {
      std::mt19937 gen(fresh_seed());
      float r = std::uniform_real_distribution<float>(0.0f, 1.0f)(gen);
      // Rounding in the float distribution can produce exactly 1.0, which is outside the intended
      // range.
      if (r >= 1.0f) r = 0.0f;
      t.set(format_real(static_cast<real>(r), 'f', 7, 10));
      return;
    }
    case 26:
      std::replace(t.data, t.data + t.len, '\\', '/');
      return;
    case 27: {
      std::int32_t hkey = 0;
      std::int32_t status = XREGCK(VOSK_ROOT_LOCAL_MACHINE, trimmed(t.view()), hkey);
      std::string line;
      rt::write_list(line, {rt::item("REGCRE"), rt::item(status)});
      print_line(line);
      return;
    }
    case 28:
      op_delete_settings();
      return;
    case 29:
      op_user_command(code, t);
      return;
    case 30:
      op_delete_by_name(code, t);
      return;
    case 31:
      op_delete_by_unit(code, t);
      return;
    case 32: {
      char value[255];
      XGTENV(t.view(), value, sizeof value);
      t.set(std::string_view(value, sizeof value));
      return;
    }
    case 34: {
      std::mt19937_64 gen(fresh_seed());
      double r = std::uniform_real_distribution<double>(0.0, 1.0)(gen);
      // Adding ten million keeps the result at eight digits with a leading 1: r = 0.25 gives
      // 12500000. The limit below covers r rounding up to 1.0.
      long long v = 10000000LL + static_cast<long long>(r * 10000000.0);
      if (v > 19999999LL) v = 19999999LL;
      t.set(std::to_string(v));
      return;
    }
    case 35:
      t.set(pass_phrase_piece());
      return;
    default:
      print_line(" ...ERROR.ILLEGAL IND IN MACDEP");
      code = -1;
      return;
  }
}

}  // namespace vk
