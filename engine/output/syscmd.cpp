// SYSCMD: one operating-system command line.
//
// Built-in words (whole first word, any case), done by the engine itself:
//   DATE, TIME           today's date / the time of day
//   DEL name             delete a file (* and ? in the last part: every match)
//   RENAME old new       rename
//   COPY from to         copy
//   DIR [pattern]        directory listing
//   CLEAN                delete the stored settings
//   NOTEPAD [file]       $EDITOR (or xdg-open) without waiting
//   WGNUPLOT [args]      gnuplot without waiting
// Any other line is the user's own shell line: it runs whole through
// /bin/sh -c and what it writes (output and errors) is shown in the engine
// output. A GNUPLOT line gets the gnuplot folder (setting VGNU) in front.
#include "engine/output/syscmd.hpp"

#include <fnmatch.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>

#include "engine/core/records.hpp"
#include "engine/output/macdep.hpp"
#include "engine/output/messages.hpp"
#include "engine/output/outbuf.hpp"
#include "engine/output/utilities.hpp"
#include "engine/output/web_mode.hpp"
#include "engine/runtime/work_folder.hpp"

namespace vk {

namespace fs = std::filesystem;

namespace {

// Width of one shown line of a command's output; longer lines continue on
// the next output line.
constexpr std::size_t shown_width = 127;

std::string trim(std::string_view s) {
  std::size_t b = s.find_first_not_of(' ');
  if (b == std::string_view::npos) return {};
  std::size_t e = s.find_last_not_of(' ');
  return std::string(s.substr(b, e - b + 1));
}

// First blank-delimited word and the rest of the line (leading blanks
// removed from both).
void split_word(std::string_view line, std::string& word, std::string& rest) {
  std::string t = trim(line);
  std::size_t blank = t.find(' ');
  word = t.substr(0, blank);
  rest = blank == std::string::npos ? std::string() : trim(std::string_view(t).substr(blank));
  CASECV(word, static_cast<int>(word.size()));
}

// Lines of a command's output go to the engine output as they come.
struct line_sink {
  outbuf_writer out;
  std::string partial;

  void show(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    do {
      std::string shown(1, ' ');
      shown.append(line.substr(0, shown_width));
      out.add(shown);
      line.remove_prefix(std::min(line.size(), shown_width));
    } while (!line.empty());
  }
  void take(const char* data, std::int32_t n) {
    partial.append(data, static_cast<std::size_t>(n));
    std::size_t start = 0;
    std::size_t nl;
    while ((nl = partial.find('\n', start)) != std::string::npos) {
      show(std::string_view(partial).substr(start, nl - start));
      start = nl + 1;
    }
    partial.erase(0, start);
  }
  void finish() {
    if (!partial.empty()) show(partial);
    partial.clear();
    out.flush();
  }
};

void sink_to_lines(void* context, const char* data, std::int32_t n) {
  static_cast<line_sink*>(context)->take(data, n);
}

void print_now(const char* format) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char text[64];
  std::strftime(text, sizeof text, format, &tm);
  print_line(std::string(" ") + text);
}

bool has_wildcard(std::string_view s) { return s.find_first_of("*?[") != std::string_view::npos; }

void delete_files(const std::string& name) {
  std::error_code ec;
  fs::path p(rt::in_work_folder(name));
  if (!has_wildcard(p.filename().string())) {
    if (!fs::is_directory(p, ec)) fs::remove(p, ec);
    return;
  }
  fs::path dir = p.has_parent_path() ? p.parent_path() : fs::path(".");
  std::string pattern = p.filename().string();
  if (pattern == "*.*") pattern = "*";
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    std::string file = entry.path().filename().string();
    if (entry.is_regular_file(ec) && fnmatch(pattern.c_str(), file.c_str(), 0) == 0)
      fs::remove(entry.path(), ec);
  }
}

// "old new": the first name ends at the first blank, the second is the rest.
bool two_names(const std::string& rest, std::string& first, std::string& second) {
  std::size_t blank = rest.find(' ');
  if (blank == std::string::npos) return false;
  first = rest.substr(0, blank);
  second = trim(std::string_view(rest).substr(blank));
  return !first.empty() && !second.empty();
}

std::vector<std::string> split_blanks(std::string_view s) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    std::size_t j = s.find(' ', i);
    if (j == std::string_view::npos) j = s.size();
    if (j > i) out.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

std::string gnuplot_folder() {
  std::string f(trimmed(text_of(VTECOM.VGNU)));
  if (!f.empty() && f.back() != '/') f += '/';
  return f;
}

// Quotes a text for /bin/sh.
std::string shell_quote(std::string_view s) {
  std::string q = "'";
  for (char c : s) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

}  // namespace

std::int32_t run_shell_captured(std::string_view line) {
  line_sink sink;
  std::int32_t status = run_captured({"/bin/sh", "-c", std::string(line)}, sink_to_lines, &sink);
  sink.finish();
  return status;
}

void SYSCMD(std::string_view line) {
  if (on(OSCOM.OTRACE)) TRACIT("SYSCMD");
  std::string whole = trim(line);
  if (whole.empty()) return;
  if (refused_in_web_request("SHELL COMMANDS", 1)) return;
  if (on(OSCOM.OZUL)) {
    run_shell_captured(whole);
    return;
  }
  std::string word, rest;
  split_word(whole, word, rest);

  if (word == "DATE") return print_now("%a %m/%d/%Y");
  if (word == "TIME") return print_now("%H:%M");
  if (word == "DEL") {
    if (!rest.empty()) delete_files(rest);
    return;
  }
  if (word == "RENAME" || word == "COPY") {
    std::string from, to;
    if (two_names(rest, from, to)) {
      if (word == "RENAME")
        XRENAM(from, to);
      else
        XCOPYF(from, to);
    }
    return;
  }
  if (word == "DIR") {
    outbuf_writer out;
    for (const std::string& l : directory_listing(rest)) out.add(" " + l);
    return;
  }
  if (word == "CLEAN") {
    std::int32_t code = 28;
    std::string text(8, ' ');
    MACDEP(code, text);
    print_line(" REGISTRY CLEANED - RESTART VOSKET");
    code = 14;
    text.assign(10, ' ');
    MACDEP(code, text);
    return;
  }
  if (word == "NOTEPAD") {
    const char* editor = std::getenv("EDITOR");
    std::vector<std::string> argv = (editor != nullptr && editor[0] != '\0')
                                        ? split_blanks(editor)
                                        : std::vector<std::string>{"xdg-open"};
    if (!rest.empty()) argv.push_back(rest);
    XPROC1(argv);
    return;
  }
  if (word == "WGNUPLOT") {
    std::vector<std::string> argv = {gnuplot_folder() + "gnuplot"};
    for (std::string& a : split_blanks(rest)) argv.push_back(std::move(a));
    XPROC1(argv);
    return;
  }
  if (word == "GNUPLOT") {
    std::string folder = gnuplot_folder();
    if (!folder.empty()) whole = shell_quote(folder) + whole;
  }
  run_shell_captured(whole);
}

}  // namespace vk
