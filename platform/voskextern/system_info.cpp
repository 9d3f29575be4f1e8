// Module names, operating-system version and sleeping.
#include <dlfcn.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/voskextern/text_fields.hpp"
#include "platform/voskextern/voskextern.h"

using voskextern::put_field;

namespace {

std::string self_exe() {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

// Full name of the file holding address. For the main program dladdr gives
// argv[0], which may be relative or bare, so the program's own link is used.
std::string module_file(const void* address) {
  if (address == nullptr) return self_exe();
  Dl_info info{};
  if (dladdr(address, &info) == 0 || info.dli_fname == nullptr) return std::string();
  // glibc names the main program by argv[0] (program_invocation_name).
  bool is_main =
      std::strcmp(info.dli_fname, program_invocation_name) == 0 || info.dli_fname[0] == '\0';
  if (is_main || std::strchr(info.dli_fname, '/') == nullptr) return self_exe();
  std::error_code ec;
  std::filesystem::path p = std::filesystem::canonical(info.dli_fname, ec);
  return ec ? std::string(info.dli_fname) : p.string();
}

int32_t put_result(char* buf, int32_t* len, const std::string& value) {
  if (len == nullptr) return 0;
  put_field(buf, *len, value);
  int32_t n = static_cast<int32_t>(value.size());
  *len = n < *len ? n : *len;
  return *len;
}

// Leading decimal number of s from pos; pos moves past it and one separator.
int32_t next_number(const std::string& s, std::size_t& pos) {
  int32_t v = 0;
  bool any = false;
  while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
    if (v < 100000000) v = v * 10 + (s[pos] - '0');
    ++pos;
    any = true;
  }
  if (any && pos < s.size() && s[pos] == '.')
    ++pos;
  else if (any)
    pos = s.size();  // "6.1.0-13-amd64": stop after the third number
  return v;
}

}  // namespace

extern "C" void GetModuleName(const void* address, char* buf, int32_t* len) {
  put_result(buf, len, module_file(address));
}

extern "C" void GetModulePath(const void* address, char* buf, int32_t* len) {
  std::string file = module_file(address);
  std::string folder = std::filesystem::path(file).parent_path().string();
  put_result(buf, len, folder);
}

extern "C" void GetVer(int32_t v[6]) {
  if (v == nullptr) return;
  struct utsname u {};
  std::string release = uname(&u) == 0 ? std::string(u.release) : std::string();
  std::size_t pos = 0;
  v[0] = 6;
  v[1] = next_number(release, pos);
  v[2] = next_number(release, pos);
  v[3] = next_number(release, pos);
  v[4] = VOSK_PLATFORM_LINUX;
  v[5] = 0;
}

extern "C" void SleepX(int32_t ms) {
  if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
