// libFuzzer target: every input is a command-language script, run once
// through the binary64 engine's console entry. The engine library is loaded
// once at start from $VK_FUZZ_ENGINE (default: the path built in,
// VK_FUZZ_DEFAULT_ENGINE) and stays loaded; every entry call starts from the
// load-time state of the engine's records, as a second run of the entry
// always does, so one process runs input after input.
//
// Nothing of a run touches a disk: the script is handed over in memory and
// the listing is written to memory (two memory files the engine opens by
// their /proc/self/fd names), and the private folder the engine works in,
// its settings folder and its temporary folder lie on a memory file system
// (in $VK_FUZZ_DIR when set, else /dev/shm when it is there, else $TMPDIR or
// /tmp). The run folder lies two levels below the private folder's top
// (top/d/run), so that a mutated "FILE CD .." or "FILE CD ../.." still
// writes inside it. Lines that would reach the shell ('$' as their first
// character) are turned into comments first, so a mutated script never runs
// a command line. Standard input is empty. After a run the whole private
// tree is emptied again (the settings lock file stays). The process works in
// the private folder only during a run, so libFuzzer's own files (logs,
// artefacts) stay where it was started. With $VK_FUZZ_FIXTURES set, the run
// folder holds "in", a link to that folder of data files (the seeds' own,
// read only), so that a seed's READ(in/name) finds its data.
//
// Runs are kept cheap: the work array and the variable table are smaller
// than a user's defaults (PAR=, $VK_FUZZ_PAR kilobytes, default 256; SIZE=,
// $VK_FUZZ_SIZE variables, default 1000; the engine keeps the array between
// runs of the same size, cleared), and no child program is started: this
// executable's posix_spawn and posix_spawnp, which the engine's calls bind
// to, report every program as missing (graphs, gpg and editors then take
// their failure paths, as on a system without them).
#include <dlfcn.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

using entry_fn = void (*)(std::int32_t*, std::int32_t*, std::int32_t*);
using command_line_fn = void (*)(const char*);

entry_fn entry = nullptr;
command_line_fn set_command_line = nullptr;
fs::path top;          // the private folder's top: cfg, tmp and d/run
fs::path work;         // the folder a run works in, top/d/run
fs::path home_folder;  // the fuzzer's own folder (its logs), kept between runs
fs::path fixtures;     // $VK_FUZZ_FIXTURES: the seeds' data files, read only
int script_fd = -1;    // the memory file holding the current script
int listing_fd = -1;   // the memory file the engine writes its listing to
std::string command_line;
std::string script;  // reused between runs

[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "script_fuzzer: %s\n", what.c_str());
  std::exit(2);
}

void set_script(const std::uint8_t* data, std::size_t size) {
  script.assign(reinterpret_cast<const char*>(data), size);
  bool line_start = true;
  for (char& c : script) {
    if (line_start && c == '$') c = '*';
    line_start = c == '\n' || c == '\r';
  }
  if (::ftruncate(script_fd, 0) != 0) fail("ftruncate");
  std::size_t done = 0;
  while (done < script.size()) {
    ssize_t n =
        ::pwrite(script_fd, script.data() + done, script.size() - done, static_cast<off_t>(done));
    if (n <= 0) fail("pwrite");
    done += static_cast<std::size_t>(n);
  }
}

// The folder the private folders go in: $VK_FUZZ_DIR (run-fuzzer.sh gives
// one it removes at the end, with what a crashed process left), else a
// memory file system.
fs::path memory_folder() {
  const char* given = std::getenv("VK_FUZZ_DIR");
  if (given != nullptr && *given != '\0') return given;
  struct stat st {};
  if (::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && ::access("/dev/shm", W_OK) == 0)
    return "/dev/shm";
  const char* tmp = std::getenv("TMPDIR");
  return tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
}

// Removes what a run left in dir, except the names given.
void empty_folder(const fs::path& dir, const char* keep1, const char* keep2 = nullptr,
                  const char* keep3 = nullptr) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name == keep1 || (keep2 != nullptr && name == keep2) || (keep3 != nullptr && name == keep3))
      continue;
    std::error_code rm;
    fs::remove_all(it->path(), rm);
  }
}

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
  void* lib = ::dlopen(lib_path, RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) fail(std::string("dlopen: ") + ::dlerror());
  entry = reinterpret_cast<entry_fn>(::dlsym(lib, "VOSKETX"));
  set_command_line = reinterpret_cast<command_line_fn>(::dlsym(lib, "VoskSetCommandLine"));
  if (entry == nullptr || set_command_line == nullptr) fail("entry points not found");

  std::string tmpl = (memory_folder() / "vk_fuzz_XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) fail("mkdtemp in " + tmpl);
  top = tmpl;
  work = top / "d" / "run";
  std::error_code ec;
  fs::create_directories(top / "cfg", ec);
  if (!ec) fs::create_directories(top / "tmp", ec);
  if (!ec) fs::create_directories(work, ec);
  if (ec) fail("cannot make the private folders in " + top.string());
  ::setenv("XDG_CONFIG_HOME", (top / "cfg").c_str(), 1);
  ::setenv("HOME", work.c_str(), 1);
  ::setenv("TMPDIR", (top / "tmp").c_str(), 1);
  home_folder = fs::current_path();
  if (const char* f = std::getenv("VK_FUZZ_FIXTURES"); f != nullptr && *f != '\0')
    fixtures = fs::absolute(f);

  script_fd = ::memfd_create("vk_fuzz_script", MFD_CLOEXEC);
  listing_fd = ::memfd_create("vk_fuzz_listing", MFD_CLOEXEC);
  if (script_fd < 0 || listing_fd < 0) fail("memfd_create");
  auto setting = [](const char* name, const char* preset) {
    const char* v = std::getenv(name);
    return std::string(v != nullptr && *v != '\0' ? v : preset);
  };
  // "-" before the listing's name: the engine opens the existing file
  // without asking whether to overwrite it.
  command_line = "/proc/self/fd/" + std::to_string(script_fd) + " -/proc/self/fd/" +
                 std::to_string(listing_fd) + " PAR=" + setting("VK_FUZZ_PAR", "256") +
                 " SIZE=" + setting("VK_FUZZ_SIZE", "1000");

  int null_in = ::open("/dev/null", O_RDONLY);
  int null_out = ::open("/dev/null", O_WRONLY);
  ::dup2(null_in, 0);
  ::dup2(null_out, 1);
  ::close(null_in);
  ::close(null_out);
  std::atexit([] {
    std::error_code rm;
    fs::remove_all(top, rm);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  set_script(data, size);
  if (::ftruncate(listing_fd, 0) != 0) fail("ftruncate");
  if (::chdir(work.c_str()) != 0) fail("chdir");
  // The seeds read their data files as in/<name>, as the test runner lays
  // them out: a link to the read-only folder of them, removed with the
  // run's other files.
  if (!fixtures.empty()) {
    std::error_code ec;
    fs::create_directory_symlink(fixtures, work / "in", ec);
  }
  set_command_line(command_line.c_str());
  std::int32_t code = 167, handle = 0, word_size = 64;
  entry(&code, &handle, &word_size);
  std::fflush(stdout);
  // The next run starts from an empty tree: no file, no stored setting,
  // nothing a "FILE CD .." left a level or two up.
  empty_folder(top, "cfg", "tmp", "d");
  empty_folder(top / "d", "run");
  empty_folder(work, "");
  empty_folder(top / "tmp", "");
  empty_folder(top / "cfg", "vosket");
  empty_folder(top / "cfg" / "vosket", ".lock");
  // A run may remove or replace a folder of the tree itself.
  std::error_code ec;
  if (!fs::is_directory(work, ec) || !fs::is_directory(top / "tmp", ec) ||
      !fs::is_directory(top / "cfg", ec)) {
    for (const fs::path& p : {top / "cfg", top / "tmp", top / "d"})
      if (!fs::is_directory(p, ec)) fs::remove_all(p, ec);
    fs::create_directories(top / "cfg", ec);
    fs::create_directories(top / "tmp", ec);
    fs::create_directories(work, ec);
  }
  if (::chdir(home_folder.c_str()) != 0) fail("chdir");
  return 0;
}
