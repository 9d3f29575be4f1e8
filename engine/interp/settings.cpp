// The engine's stored settings: the settings file (one unformatted record
// of 536 bytes) and the START values of the key store; "STOP SAVE" and
// "STOP DEFAULT" write the values back.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/core/edit_format.hpp"
#include "engine/core/records.hpp"
#include "engine/interp/interpreter.hpp"
#include "engine/interp/startup.hpp"
#include "engine/output/macdep.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/stops.hpp"
#include "engine/runtime/file_search.hpp"

namespace vk {

namespace {

const char* const start_key = "SOFTWARE\\Quor\\VOSKET110\\START";

std::int32_t le32(const unsigned char* p) {
  return static_cast<std::int32_t>(
      static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
      (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}

// Reads value name of the START key; blank when absent.
std::string query(const char* name, int width) {
  std::string t = std::string(start_key) + "\\" + name;
  t.resize(static_cast<std::size_t>(width), ' ');
  std::int32_t code = 20;
  MACDEP(code, t);
  if (code != 0) return std::string(static_cast<std::size_t>(width), ' ');
  t.resize(static_cast<std::size_t>(width), ' ');
  return t;
}

bool read_int(const std::string& text, std::int32_t& v) {
  std::string t(trimmed(text));
  std::size_t b = t.find_first_not_of(' ');
  if (b == std::string::npos) return false;
  t = t.substr(b);
  char* end = nullptr;
  long long x = std::strtoll(t.c_str(), &end, 10);
  if (end == t.c_str() || *end != '\0' || x < -2147483647LL || x > 2147483647LL) return false;
  v = static_cast<std::int32_t>(x);
  return true;
}

void apply_switch(std::int32_t v, logical& sw) {
  if (v == 1) sw = T_;
  if (v >= 2) sw = F_;
}

void write_value(const char* name, std::string value, std::size_t keep) {
  std::string text = std::string(start_key) + "\\" + name + "?";
  text += std::string(trimmed(value)).substr(0, keep);
  text.resize(128, ' ');
  std::int32_t code = 21;
  MACDEP(code, text);
}

}  // namespace

bool trusted_folder(const std::string& folder) {
  struct stat st {};
  if (folder.empty() || folder == "/") return false;
  if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  return (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::vector<std::string> settings_folders() {
  std::vector<std::string> out;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  std::string user;
  if (xdg != nullptr && xdg[0] == '/') {
    user = std::string(xdg) + "/vosket";
  } else if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') {
    user = std::string(home) + "/.config/vosket";
  }
  if (trusted_folder(user)) out.push_back(user);
  std::string module = engine_module_folder();
  if (trusted_folder(module)) out.push_back(module);
  return out;
}

void load_settings(stored_settings& s) {
  s = stored_settings{};
  const char* file_name = MACOM.IWORD == 32 ? "VOSKETWX32.INI" : "VOSKETWX.INI";
  std::string override_sys;
  for (const std::string& folder : settings_folders()) {
    std::string path = rt::find_file_nocase(folder, file_name);
    if (path.empty()) continue;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) continue;
    unsigned char rec[4 + 536 + 4];
    std::size_t got = std::fread(rec, 1, sizeof rec, f);
    std::fclose(f);
    if (got != sizeof rec || le32(rec) != 536) {
      print_line("ERROR 195");
      XXIT(195);
    }
    const unsigned char* r = rec + 4;
    s.icolor = le32(r + 184);
    s.iwide = le32(r + 188);
    s.imax = le32(r + 192);
    s.ista = le32(r + 196);
    s.ipar = le32(r + 204);
    s.ipar_found = true;
    set_text(VTECOM.VPREF, std::string_view(reinterpret_cast<const char*>(r + 208), 64));
    override_sys.assign(reinterpret_cast<const char*>(r + 272), 64);
    set_text(VTECOM.VTEMP, std::string_view(reinterpret_cast<const char*>(r + 336), 128));
    set_text(VTECOM.VUSER, std::string_view(reinterpret_cast<const char*>(r + 464), 8));
    set_text(VTECOM.VPROC, std::string_view(reinterpret_cast<const char*>(r + 472), 64));
    break;
  }
  std::int32_t v = 0;
  if (read_int(query("ICOLOR", 80), v)) s.icolor = v;
  if (read_int(query("IWIDE", 80), v)) s.iwide = v;
  if (read_int(query("IMAX", 80), v)) s.imax = v;
  if (read_int(query("ISTA", 80), v)) s.ista = v;
  if (read_int(query("IPAR", 80), v)) {
    s.ipar = v;
    s.ipar_found = true;
  }
  set_text(VTECOM.VPREF, query("VPREF", 255));
  query("VSYS", 255);
  query("VTEMP", 255);
  set_text(VTECOM.VUSER, query("VUSER", 255).substr(0, 8));
  set_text(VTECOM.VPROC, query("VPROC", 255));
  set_text(VTECOM.VGNU, query("VGNU", 255));
  if (!trimmed(override_sys).empty()) set_text(VTECOM.VSYS, override_sys);
  apply_switch(s.icolor, OSCOM.OCOLOR);
  apply_switch(s.iwide, OSCOM.OWIDE);
  apply_switch(s.ista, OSCOM.OSTA);
}

void store_settings(bool defaults) {
  std::int64_t ipar = MACOM.NAR / 1024;
  std::int64_t imax = DATCOM.MAXVAR;
  if (defaults) {
    set_text(VTECOM.VPREF, "");
    set_text(VTECOM.VSYS, "");
    set_text(VTECOM.VTEMP, "");
    set_text(VTECOM.VUSER, "");
    ipar = 20480;
    imax = 0;
  }
  if (on(OSCOM.ODMMP)) print_line(" IPAR IS " + ed::I(ipar, 12));
  std::string proc(text_of(VTECOM.VPROC));
  std::size_t dbl = proc.find("\\\\");
  if (dbl != std::string::npos) proc[dbl + 1] = ' ';
  write_value("IPAR", ed::I(ipar, 12), 92);
  write_value("IMAX", ed::I(imax, 12), 92);
  write_value("VPREF", std::string(text_of(VTECOM.VPREF)), 92);
  write_value("VSYS", std::string(text_of(VTECOM.VSYS)), 93);
  write_value("VTEMP", std::string(text_of(VTECOM.VTEMP)), 92);
  write_value("VUSER", std::string(text_of(VTECOM.VUSER)), 92);
  write_value("VPROC", proc, 92);
  write_value("VGNU", std::string(text_of(VTECOM.VGNU)), 93);
}

}  // namespace vk
