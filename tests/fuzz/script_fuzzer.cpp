// libFuzzer target: every input is a command-language script, written to a
// private folder and run once through the binary64 engine's console entry.
// The engine library is loaded at start from $VK_FUZZ_ENGINE (default: the
// path built in, VK_FUZZ_DEFAULT_ENGINE). Lines that would reach the shell
// ('$' as their first character) are turned into comments first, so a
// mutated script never runs a command line. Standard input is empty and
// standard output goes to /dev/null; the folder is emptied after every run.
// The process works in the private folder only during a run, so libFuzzer's
// own files (logs, artefacts) stay where it was started.
//
// Runs are kept cheap: the work array is smaller than a user's default
// (PAR=, $VK_FUZZ_PAR kilobytes, default 1024), and no child program is
// started: this executable's posix_spawn and posix_spawnp, which the
// engine's calls bind to, report every program as missing (graphs, gpg and
// editors then take their failure paths, as on a system without them).
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

using entry_fn = void (*)(std::int32_t*, std::int32_t*, std::int32_t*);
using command_line_fn = void (*)(const char*);

entry_fn entry = nullptr;
command_line_fn set_command_line = nullptr;
fs::path work;
fs::path home_folder;  // the fuzzer's own folder (its logs), kept between runs

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "script_fuzzer: %s\n", what.c_str());
  std::exit(2);
}

std::string without_shell_lines(const std::uint8_t* data, std::size_t size) {
  std::string s(reinterpret_cast<const char*>(data), size);
  bool line_start = true;
  for (char& c : s) {
    if (line_start && c == '$') c = '*';
    line_start = c == '\n' || c == '\r';
  }
  return s;
}

std::string command_line = "in.vka out.lst PAR=1024";

}  // namespace

// Every program the engine would start is missing.
extern "C" __attribute__((visibility("default"))) int posix_spawn(pid_t*, const char*,
                                                                  const posix_spawn_file_actions_t*,
                                                                  const posix_spawnattr_t*,
                                                                  char* const[], char* const[]) {
  return ENOENT;
}
extern "C" __attribute__((visibility("default"))) int posix_spawnp(
    pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*, char* const[],
    char* const[]) {
  return ENOENT;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  const char* lib_path = std::getenv("VK_FUZZ_ENGINE");
#ifdef VK_FUZZ_DEFAULT_ENGINE
  if (lib_path == nullptr) lib_path = VK_FUZZ_DEFAULT_ENGINE;
#endif
  if (lib_path == nullptr) fail("set VK_FUZZ_ENGINE to the path of libvosketdp.so");
  if (const char* par = std::getenv("VK_FUZZ_PAR"); par != nullptr && *par != '\0')
    command_line = std::string("in.vka out.lst PAR=") + par;
  void* lib = ::dlopen(lib_path, RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) fail(std::string("dlopen: ") + ::dlerror());
  entry = reinterpret_cast<entry_fn>(::dlsym(lib, "VOSKETX"));
  set_command_line = reinterpret_cast<command_line_fn>(::dlsym(lib, "VoskSetCommandLine"));
  if (entry == nullptr || set_command_line == nullptr) fail("entry points not found");

  char tmpl[] = "/tmp/vk_fuzz_XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) fail("mkdtemp");
  work = tmpl;
  fs::create_directories(work / "cfg");
  ::setenv("XDG_CONFIG_HOME", (work / "cfg").c_str(), 1);
  ::setenv("HOME", work.c_str(), 1);
  home_folder = fs::current_path();
  int null_in = ::open("/dev/null", O_RDONLY);
  int null_out = ::open("/dev/null", O_WRONLY);
  ::dup2(null_in, 0);
  ::dup2(null_out, 1);
  ::close(null_in);
  ::close(null_out);
  std::atexit([] {
    std::error_code ec;
    fs::remove_all(work, ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::error_code ec;
  fs::current_path(work, ec);
  {
    std::ofstream script(work / "in.vka", std::ios::binary | std::ios::trunc);
    script << without_shell_lines(data, size);
  }
  set_command_line(command_line.c_str());
  std::int32_t code = 167, handle = 0, word_size = 64;
  entry(&code, &handle, &word_size);
  std::fflush(stdout);
  // The next run starts from an empty folder (only the settings folder).
  for (const auto& e : fs::directory_iterator(work, ec))
    if (e.path().filename() != "cfg") fs::remove_all(e.path(), ec);
  fs::remove_all(work / "cfg", ec);
  fs::create_directories(work / "cfg", ec);
  fs::current_path(home_folder, ec);
  return 0;
}
