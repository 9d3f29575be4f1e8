// HELP: prints a topic of the help text. The help file "VKAHELP" ("VKAJELP"
// under SET JAPANESE) is looked for, without regard to the case of its
// name, in the help folder beside the engine library and in the library's
// own folder. Lines: "+" and an 8-character topic name start a topic, "?"
// ends its text; text lines print columns 2 to 79.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "engine/core/records.hpp"
#include "engine/interp/interpreter.hpp"
#include "engine/interp/loops.hpp"
#include "engine/output/macdep.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/session/lexical.hpp"

namespace vk {

namespace fs = std::filesystem;

namespace {

std::string upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The file in dir whose name equals name without regard to case.
std::string find_in(const fs::path& dir, const std::string& name) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return {};
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    if (!e.is_regular_file(ec)) continue;
    if (upper(e.path().filename().string()) == name) return e.path().string();
  }
  return {};
}

std::vector<fs::path> help_folders() {
  std::string sys(trimmed(text_of(VTECOM.VSYS)));
  std::vector<fs::path> dirs;
  if (!sys.empty()) {
    dirs.push_back(fs::path(sys) / "help");
    dirs.push_back(fs::path(sys));
  }
  return dirs;
}

std::string help_file() {
  const std::string name = on(OSCOM.OJAP) ? "VKAJELP" : "VKAHELP";
  for (const auto& d : help_folders()) {
    std::string f = find_in(d, name);
    if (!f.empty()) return f;
  }
  return {};
}

}  // namespace

void HELP() {
  trace_if("HELP");
  std::string topic = SCNCOM.NOPS > 0 ? upper(std::string(text_of(VLCOM.arg(1)))) : " ;";
  topic.resize(8, ' ');
  if (window_mode(MACOM.MOS) && topic == "INTRO   ") {
    std::string page;
    for (const auto& d : help_folders()) {
      std::string f = find_in(d, "INTRO.HTM");
      if (!f.empty()) {
        page = "file://" + f;
        break;
      }
    }
    std::string t = "MSG_GOHTTPEXT=" + page;
    t.resize(255, ' ');
    std::int32_t code = 23;
    MACDEP(code, t);
    return;
  }
  const std::string file = help_file();
  std::ifstream in(file.empty() ? std::string() : file);
  if (file.empty() || !in) {
    report_error(" ...ERROR..THE HELP FILE VKAHELP WAS NOT FOUND", 18 * 1000 + 1);
    return;
  }
  const bool no_topic = topic == " ;      ";
  std::string line;
  bool found = false;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (no_topic) {
      found = true;
      break;
    }
    std::string head = line.size() > 1 ? line.substr(1, 8) : "";
    head.resize(8, ' ');
    if (!line.empty() && line[0] == '+' && head == topic) {
      found = true;
      break;
    }
  }
  if (!found) return;
  std::vector<std::string> lines;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] == '?') break;
    lines.push_back(std::string(" ").append(line.size() > 1 ? line.substr(1, 78) : std::string()));
  }
  print_lines(lines);
}

}  // namespace vk
