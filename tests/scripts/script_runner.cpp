// Runs one command-language script through an engine library's console
// entry and compares what the run printed with an expected file.
//
//   script_runner <engine.so> <entry> <script.vka> <expected> [--keep-banner]
//
// The script is copied into a fresh private folder as in/<name>.vka and the
// engine's command line is "in/<name>.vka out.lst" (or the line in a
// <name>.cmd file beside the script, where {script} stands for the copied
// script). Standard input is empty and the user's configuration folder is
// an empty private one. The compared text is the standard output, then the
// output file (when the run made one), then the code word the entry left.
// Masked: the date/time line and the private folder's path. Unless
// --keep-banner is given, the start-up banner (up to the " Welcome to" line)
// is dropped; the banner test keeps it.
//
// With VK_UPDATE_EXPECTED=1 the expected file is (re)written instead.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "platform/voskextern/voskextern.h"

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void replace_all(std::string& s, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (std::size_t p = s.find(from); p != std::string::npos; p = s.find(from, p + to.size()))
    s.replace(p, from.size(), to);
}

std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  std::string l;
  while (std::getline(in, l)) out.push_back(l);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::cerr
        << "usage: script_runner <engine.so> <entry> <script.vka> <expected> [--keep-banner]\n";
    return 2;
  }
  const fs::path engine = fs::absolute(argv[1]);
  const std::string entry_name = argv[2];
  const fs::path script = fs::absolute(argv[3]);
  const fs::path expected = fs::absolute(argv[4]);
  const bool keep_banner = argc > 5 && std::string(argv[5]) == "--keep-banner";

  char tmpl[] = "/tmp/vkscript.XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) {
    std::perror("mkdtemp");
    return 2;
  }
  const fs::path work = tmpl;
  fs::create_directories(work / "in");
  fs::create_directories(work / "cfg");
  const std::string stem = script.stem().string();
  fs::copy_file(script, work / "in" / (stem + ".vka"));
  // Data files beside the script travel with it.
  for (const auto& e : fs::directory_iterator(script.parent_path())) {
    std::string ext = e.path().extension().string();
    if (e.is_regular_file() && (ext == ".dat" || ext == ".txt"))
      fs::copy_file(e.path(), work / "in" / e.path().filename(), fs::copy_options::skip_existing);
  }
  std::string line = "in/" + stem + ".vka out.lst";
  fs::path cmd = script;
  cmd.replace_extension(".cmd");
  if (fs::exists(cmd)) {
    line = slurp(cmd);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    replace_all(line, "{script}", "in/" + stem + ".vka");
  }
  if (::chdir(work.c_str()) != 0) return 2;
  ::setenv("XDG_CONFIG_HOME", (work / "cfg").c_str(), 1);
  ::setenv("HOME", work.c_str(), 1);

  void* lib = ::dlopen(engine.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (lib == nullptr) {
    std::cerr << "dlopen: " << ::dlerror() << "\n";
    return 2;
  }
  using entry_fn = void (*)(std::int32_t*, std::int32_t*, std::int32_t*);
  auto entry = reinterpret_cast<entry_fn>(::dlsym(lib, entry_name.c_str()));
  if (entry == nullptr) {
    std::cerr << "no entry " << entry_name << "\n";
    return 2;
  }
  VoskSetCommandLine(line.c_str());

  // Empty standard input; standard output into a file.
  std::fflush(stdout);
  int saved_out = ::dup(1);
  int saved_in = ::dup(0);
  int null_in = ::open("/dev/null", O_RDONLY);
  int out_fd = ::open((work / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  ::dup2(null_in, 0);
  ::dup2(out_fd, 1);
  std::int32_t code = 167, handle = 0, size = 64;
  entry(&code, &handle, &size);
  std::fflush(stdout);
  ::dup2(saved_out, 1);
  ::dup2(saved_in, 0);
  ::close(out_fd);
  ::close(null_in);

  std::string text = slurp(work / "stdout.txt");
  // Files the run made in its folder (the output file).
  std::vector<fs::path> made;
  for (const auto& e : fs::directory_iterator(work)) {
    std::string n = e.path().filename().string();
    if (e.is_regular_file() && n != "stdout.txt") made.push_back(e.path());
  }
  std::sort(made.begin(), made.end());
  for (const fs::path& p : made) text += "=== " + p.filename().string() + " ===\n" + slurp(p);
  text += "=== code word: " + std::to_string(code) + " ===\n";
  text = std::regex_replace(text, std::regex(R"( DATE:\d\d/\d\d/\d{4} TIME:\d\d:\d\d)"),
                            " DATE:<date> TIME:<time>");
  replace_all(text, work.string(), "<work>");
  if (!keep_banner) {
    std::vector<std::string> ls = lines_of(text);
    std::string kept;
    bool in_banner = false;
    for (const std::string& l : ls) {
      if (l.rfind(" *****", 0) == 0 && !in_banner) in_banner = true;
      if (!in_banner) kept += l + "\n";
      if (in_banner && l.rfind(" Welcome to", 0) == 0) in_banner = false;
    }
    text = kept;
  }
  fs::remove_all(work);

  if (const char* u = std::getenv("VK_UPDATE_EXPECTED"); u != nullptr && std::string(u) == "1") {
    std::ofstream(expected, std::ios::binary) << text;
    return 0;
  }
  std::string want = slurp(expected);
  if (want == text) return 0;
  std::vector<std::string> a = lines_of(text), b = lines_of(want);
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  std::cerr << "output differs from " << expected << " at line " << i + 1 << "\n";
  std::cerr << "expected: " << (i < b.size() ? b[i] : "<end>") << "\n";
  std::cerr << "actual  : " << (i < a.size() ? a[i] : "<end>") << "\n";
  std::cerr << "--- actual output ---\n" << text;
  return 1;
}
