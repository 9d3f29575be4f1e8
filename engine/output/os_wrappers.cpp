// One wrapper per operating-system helper; the rest of the engine calls the
// helpers only through these.
#include <cstring>
#include <random>
#include <string>

#include "engine/core/records.hpp"
#include "engine/output/macdep.hpp"
#include "engine/output/syscmd.hpp"
#include "engine/runtime/work_folder.hpp"
#include "platform/voskextern/voskextern.h"

namespace vk {

namespace {

// Drops trailing blanks and NULs, the padding that fixed-length fields may carry. Leading blanks
// stay, and a field of padding alone gives an empty string.
std::string trim(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
  return std::string(s.substr(0, n));
}

std::int32_t len_of(std::string_view s) { return static_cast<std::int32_t>(s.size()); }

// An address inside the engine library: GetModuleName/GetModulePath report
// the library that holds it.
void engine_anchor() {}

}  // namespace

// A word counts wherever it occurs in the path, even inside a longer name, and in either case:
// "Software\vuser2" selects the current user because its upper-case copy contains VUSER.
std::int32_t registry_root_for(std::string_view key_path) {
  static const char* const user_words[] = {"IMAX", "IPAR", "VPREF", "VTEMP", "VUSER", "VPROC"};
  std::string upper(key_path);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const char* w : user_words)
    if (upper.find(w) != std::string::npos) return VOSK_ROOT_CURRENT_USER;
  return VOSK_ROOT_LOCAL_MACHINE;
}

void XREGQ(std::int32_t& status, std::int32_t root, std::string_view key, char* result,
           int result_len) {
  RegQueryX(&status, root, key.data(), len_of(key), nullptr, result, result_len);
}

// On a return of 0, which pass_phrase_piece takes as success, hkey is the handle to give to
// XREGSV.
std::int32_t XREGCK(std::int32_t root, std::string_view key, std::int32_t& hkey) {
  return RegCreateKeyX(root, key.data(), len_of(key), &hkey);
}

void XREGSV(std::int32_t& status, std::int32_t hkey, std::string_view value) {
  RegSetValueX(&status, hkey, nullptr, value.data(), len_of(value));
}

std::int32_t XREGDK(std::int32_t root, std::string_view key) {
  return RegDeleteKeyX(root, key.data(), len_of(key));
}

void XSHORT(std::string_view path, char* out, int out_len) {
  GetShortPath(path.data(), out, len_of(path), out_len);
}

// The helper takes the length by pointer, so it gets a local copy and whatever it stores there is
// dropped.
void XMODNM(char* buf, int len) {
  std::int32_t n = len;
  GetModuleName(reinterpret_cast<const void*>(&engine_anchor), buf, &n);
}

void XMODPT(char* buf, int len) {
  std::int32_t n = len;
  GetModulePath(reinterpret_cast<const void*>(&engine_anchor), buf, &n);
}

// The whole buffer is viewed by its size, not as a C string, because the path is blank-padded;
// trim then cuts the padding.
std::string engine_module_folder() {
  char buf[4096];
  XMODPT(buf, sizeof buf);
  return trim(std::string_view(buf, sizeof buf));
}

void XCURDR(char* drive, char* out, int out_len) { GetCurrentDirectoryX(drive, out, 1, out_len); }

void XDRIVE(char* buf, int len) { GetCurrentDrive(buf, len); }

void XCMDLN(char* buf, int len) { GetCommandLineX(buf, len); }

// Callers may pass a blank-padded name. The trimmed copy removes the blanks, which would otherwise
// count as part of the name, and also supplies the terminating NUL that a string_view need not
// have.
void XGTENV(std::string_view name, char* out, int out_len) {
  std::string n = trim(name);
  GetEnvironVariable(n.c_str(), out, len_of(n), out_len);
}

void XGETVR(std::int32_t v[6]) { GetVer(v); }

// Takes elements 1 and 2 of the six that GetVer fills; element 0 is not the major number here.
void XVERNO(std::int32_t& major, std::int32_t& minor) {
  std::int32_t v[6] = {};
  GetVer(v);
  major = v[1];
  minor = v[2];
}

// The path is resolved by rt::in_work_folder first, as in XCOPYF and XRENAM, so a check and a
// later copy agree on the file. Only a first element of exactly 1 counts as access.
bool XACCES(std::string_view path) {
  std::int32_t info[4] = {0, 0, 0, 0};
  std::string full = rt::in_work_folder(path);
  GetFileAccess(info, full.data(), len_of(full));
  return info[0] == 1;
}

namespace {

// Builds the null-terminated pointer list for CreateProcessInX. The pointers borrow the strings'
// own storage, so args must stay alive and unchanged while the list is in use.
std::vector<const char*> argv_of(const std::vector<std::string>& args) {
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

// Differs from XPROC2 only in the third argument of the helper. Both pass no sink and name the
// work folder.
std::int32_t XPROC1(const std::vector<std::string>& args) {
  std::int32_t status = 0;
  std::vector<const char*> argv = argv_of(args);
  CreateProcessInX(argv.data(), &status, 1, nullptr, nullptr, rt::work_folder().c_str());
  return status;
}

std::int32_t XPROC2(const std::vector<std::string>& args) {
  std::int32_t status = 0;
  std::vector<const char*> argv = argv_of(args);
  CreateProcessInX(argv.data(), &status, 2, nullptr, nullptr, rt::work_folder().c_str());
  return status;
}

// Makes the same call as XPROC2 but forwards a sink and its context, which lets the receiver reach
// its own state without globals.
std::int32_t run_captured(const std::vector<std::string>& args,
                          void (*sink)(void*, const char*, std::int32_t), void* context) {
  std::int32_t status = 0;
  std::vector<const char*> argv = argv_of(args);
  CreateProcessInX(argv.data(), &status, 2, sink, context, rt::work_folder().c_str());
  return status;
}

std::int32_t XCOPYF(std::string_view from, std::string_view to) {
  std::int32_t status = 0;
  std::string f = rt::in_work_folder(from), t = rt::in_work_folder(to);
  CopyFileX(f.data(), len_of(f), t.data(), len_of(t), &status);
  return status;
}

std::int32_t XRENAM(std::string_view from, std::string_view to) {
  std::int32_t status = 0;
  std::string f = rt::in_work_folder(from), t = rt::in_work_folder(to);
  RenameFileX(f.data(), len_of(f), t.data(), len_of(t), &status);
  return status;
}

// The pass-phrase piece is a setting of the current user's key store. A
// store without one gets a random piece once, kept from then on, so files
// encrypted by one run can be read by the next.
std::string pass_phrase_piece() {
  static const std::string key = "SOFTWARE\\QUOR\\VOSKET110\\START\\VGPG";
  char buf[130];
  std::int32_t status = 0;
  XREGQ(status, VOSK_ROOT_CURRENT_USER, key, buf, sizeof buf);
  // The buffer starts uninitialised, so it is read only when the query reports 0. A failed query
  // and a blank value both end as an empty piece and lead to a new one being made.
  std::string piece = status == 0 ? trim(std::string_view(buf, sizeof buf)) : std::string();
  if (!piece.empty()) return piece.substr(0, 16);
  // Leaves out I, O, l, o, 0 and 1, which are easily mistaken for one another.
  static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
  std::random_device device;
  // The bounds are inclusive and sizeof counts the closing NUL: 56 characters make a size of 57,
  // so the highest index is 55 and the NUL is never picked.
  std::uniform_int_distribution<int> pick(0, static_cast<int>(sizeof alphabet) - 2);
  for (int i = 0; i < 16; ++i) piece += alphabet[pick(device)];
  std::int32_t hkey = 0;
  if (XREGCK(VOSK_ROOT_CURRENT_USER, key, hkey) == 0) XREGSV(status, hkey, piece);
  return piece;
}

}  // namespace vk
