// Runs one command-language script through an engine library's console
// entry and compares what the run printed with an expected file.
//
//   script_runner <engine.so> <entry> <script.vka> <expected> --prec=dp|qp [--keep-banner]
//                 [--twice]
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
// --twice runs the script a second time through the same loaded library, in
// a fresh copy of the folder, and fails unless both runs print the same: no
// run state may survive into the next run.
//
// The expected file <name>.out is shared by both precisions: a line that
// starts with "@dp|" is expected in the binary64 run only, one that starts
// with "@qp|" in the binary128 run only (the tag is not part of the text);
// other lines are expected in both. A file named <name>.dp.out or
// <name>.qp.out belongs to one precision and is taken literally.
//
// An expected file "-" prints the run's text instead of comparing it. With
// VK_ACTUAL_DIR set, the run's text is also written to
// $VK_ACTUAL_DIR/<group>/<name>.<prec>.out (used by scripts/update-expected.py).
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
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

// The length of the clock reading at p, 0 when there is none: the run's
// date and time (" DATE:dd/mm/yyyy TIME:hh:mm") or the elapsed time on the
// iteration statistics of the minimisers (" TIME =", blanks, digits and
// points, " SEC.").
std::size_t clock_reading_at(const std::string& s, std::size_t p, const char*& mask) {
  auto digit = [&](std::size_t q) { return q < s.size() && s[q] >= '0' && s[q] <= '9'; };
  auto word = [&](std::size_t q, const char* w) { return s.compare(q, std::strlen(w), w) == 0; };
  if (word(p, " DATE:")) {
    // dd/dd/dddd TIME:dd:dd
    const char* shape = "00/00/0000 TIME:00:00";
    std::size_t q = p + 6;
    for (const char* c = shape; *c != 0; ++c, ++q) {
      if (*c == '0' ? !digit(q) : !(q < s.size() && s[q] == *c)) return 0;
    }
    mask = " DATE:<date> TIME:<time>";
    return q - p;
  }
  if (word(p, " TIME =")) {
    std::size_t q = p + 7, from = q;
    while (q < s.size() && s[q] == ' ') ++q;
    if (q == from) return 0;
    from = q;
    while (q < s.size() && (digit(q) || s[q] == '.')) ++q;
    if (q == from || !word(q, " SEC.")) return 0;
    mask = " TIME = <t> SEC.";
    return q + 5 - p;
  }
  return 0;
}

// The text with its clock readings masked, so that runs compare.
std::string masked_clock_readings(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t p = 0; p < s.size();) {
    const char* mask = nullptr;
    const std::size_t n = s[p] == ' ' ? clock_reading_at(s, p, mask) : 0;
    if (n > 0) {
      out += mask;
      p += n;
    } else {
      out += s[p++];
    }
  }
  return out;
}

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The text one precision expects from a shared expected file, and for each
// of its lines the line of the file it came from (1-based).
struct expected_text {
  std::string text;
  std::vector<std::size_t> file_line;
};

expected_text expand(const std::string& file, const std::string& prec) {
  const std::string own = "@" + prec + "|";
  const std::string other = prec == "dp" ? "@qp|" : "@dp|";
  expected_text e;
  std::size_t n = 0;
  for (std::size_t p = 0; p < file.size();) {
    std::size_t end = file.find('\n', p);
    end = end == std::string::npos ? file.size() : end + 1;
    std::string line = file.substr(p, end - p);
    p = end;
    ++n;
    if (line.rfind(other, 0) == 0) continue;
    if (line.rfind(own, 0) == 0) line.erase(0, own.size());
    e.text += line;
    e.file_line.push_back(n);
  }
  return e;
}

}  // namespace

int main(int argc, char** argv) {
  bool keep_banner = false, twice = false;
  std::string prec;
  for (int i = 5; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--keep-banner")
      keep_banner = true;
    else if (a == "--twice")
      twice = true;
    else if (a == "--prec=dp" || a == "--prec=qp")
      prec = a.substr(7);
    else
      prec = "?";
  }
  if (argc < 5 || (prec != "dp" && prec != "qp")) {
    std::cerr << "usage: script_runner <engine.so> <entry> <script.vka> <expected|-> "
                 "--prec=dp|qp [--keep-banner] [--twice]\n";
    return 2;
  }
  if (std::getenv("VK_UPDATE_EXPECTED") != nullptr) {
    std::cerr << "VK_UPDATE_EXPECTED is no longer read: expected files are shared by both "
                 "precisions; run scripts/update-expected.py\n";
    return 2;
  }
  const fs::path engine = fs::absolute(argv[1]);
  const std::string entry_name = argv[2];
  const fs::path script = fs::absolute(argv[3]);
  const bool print_only = std::string(argv[4]) == "-";
  const fs::path expected = print_only ? fs::path() : fs::absolute(argv[4]);
  fs::path actual_dir;
  if (const char* dir = std::getenv("VK_ACTUAL_DIR"); dir != nullptr && *dir != '\0')
    actual_dir = fs::absolute(dir) / script.parent_path().filename();

  char tmpl[] = "/tmp/vkscript.XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) {
    std::perror("mkdtemp");
    return 2;
  }
  const fs::path work = tmpl;
  const std::string stem = script.stem().string();
  // The private folder as the run finds it: the script and its data files.
  auto prepare = [&] {
    fs::current_path("/");
    fs::remove_all(work);
    fs::create_directories(work / "in");
    fs::create_directories(work / "cfg");
    fs::copy_file(script, work / "in" / (stem + ".vka"));
    // Data files and R code beside the script travel with it.
    for (const auto& e : fs::directory_iterator(script.parent_path())) {
      std::string ext = e.path().extension().string();
      if (e.is_regular_file() && (ext == ".dat" || ext == ".txt" || ext == ".R"))
        fs::copy_file(e.path(), work / "in" / e.path().filename(), fs::copy_options::skip_existing);
    }
    fs::current_path(work);
  };
  prepare();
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
  // One run of the entry; returns the compared text.
  auto run_once = [&] {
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
    text = masked_clock_readings(text);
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
    return text;
  };
  std::string text = run_once();
  if (twice) {
    prepare();
    const std::string again = run_once();
    if (again != text) {
      std::vector<std::string> a = lines_of(text), b = lines_of(again);
      std::size_t i = 0;
      while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
      std::cerr << "the second run through the same library differs at line " << i + 1
                << "\nfirst : " << (i < a.size() ? a[i] : "<end>")
                << "\nsecond: " << (i < b.size() ? b[i] : "<end>") << "\n";
      fs::current_path("/");
      fs::remove_all(work);
      return 1;
    }
  }
  fs::current_path("/");
  fs::remove_all(work);

  if (!actual_dir.empty()) {
    fs::create_directories(actual_dir);
    std::ofstream(actual_dir / (stem + "." + prec + ".out"), std::ios::binary) << text;
  }
  if (print_only) {
    std::cout << text;
    return 0;
  }
  if (!fs::exists(expected)) {
    std::cerr << "no expected file " << expected.string()
              << " (write it with scripts/update-expected.py)\n--- actual output ---\n"
              << text;
    return 1;
  }
  // A per-precision file is taken as it is; a shared one is read for this precision.
  const std::string file = slurp(expected);
  const std::string name = expected.filename().string();
  expected_text want;
  if (ends_with(name, ".dp.out") || ends_with(name, ".qp.out")) {
    want.text = file;
    for (std::size_t k = 1; k <= lines_of(file).size(); ++k) want.file_line.push_back(k);
  } else {
    want = expand(file, prec);
  }
  if (want.text == text) return 0;
  std::vector<std::string> a = lines_of(text), b = lines_of(want.text);
  std::size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  std::cerr << "output differs from " << expected.string() << " (" << prec << ") at line " << i + 1;
  if (i < want.file_line.size()) std::cerr << " (line " << want.file_line[i] << " of the file)";
  std::cerr << "\nexpected: " << (i < b.size() ? b[i] : "<end>") << "\n";
  std::cerr << "actual  : " << (i < a.size() ? a[i] : "<end>") << "\n";
  std::cerr << "--- actual output ---\n" << text;
  return 1;
}
