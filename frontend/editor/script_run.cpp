/*
 * Turns editor lines into the text a run sends to the engine and decides which of them can carry a
 * breakpoint. PrepareScript and can_hold_breakpoint both feed lines in order through LineScan,
 * which remembers whether READ data is being passed and what the previous line held, so the answer
 * for a line depends on the lines scanned before it. PrepareScript also edits the caller's
 * breakpoint tags, dropping those of lines that cannot hold one.
 */
#include "frontend/editor/script_run.hpp"

#include <cctype>
#include <cstdio>

#include "frontend/base/line_wrap.hpp"
#include "frontend/editor/vosket_lexer.hpp"

namespace vk::fe {

namespace {

constexpr std::size_t kStartupWrap = 70;
constexpr std::size_t kScriptWrap = 150;

std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The word ends at the first blank or "(", so "READ(2) X" gives "read".
std::string command_word_of(const std::string& trimmed) {
  auto p = trimmed.find_first_of(" (");
  return lower(p == std::string::npos ? trimmed : trimmed.substr(0, p));
}

// Walks lines [0, upto] keeping the READ-data state; returns whether line
// `index` may hold a breakpoint.
struct LineScan {
  bool read_data = false;
  std::string previous;
  bool step(const std::string& raw, bool& is_read_line) {
    const std::string t = trim(raw);
    const char first = t.empty() ? '\0' : t[0];
    const std::string word = command_word_of(t);
    is_read_line = false;
    if (word == "read") {
      read_data = true;
      is_read_line = true;
    } else if (!word.empty()) {
      const std::string& list = command_word_text();
      if (list.find(word + " ") != std::string::npos ||
          list.find(word + "(") != std::string::npos ||
          (word.size() > 8 && is_catalogue_keyword(word.substr(0, 8))))
        read_data = false;
      else if (first == '*')
        read_data = false;
    }
    // A line is refused when the one before it holds an '&' anywhere, since it then counts as its
    // continuation, and when it is data behind a READ. The READ line itself is exempt; a known
    // command word or a comment line ends the data.
    bool can = !(t.empty() || previous.find('&') != std::string::npos ||
                 std::isdigit(static_cast<unsigned char>(first)) || first == '-' || first == '+' ||
                 first == '.' || first == '"' || (read_data && !is_read_line) || first == '*');
    previous = raw;
    return can;
  }
};

}  // namespace

std::string line_tag(int line_number) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "<%.5d>", line_number);
  return buf;
}

std::string WriteStartupCommands(const RunFolders& folders, const std::string& breakpoint_tags,
                                 bool& debug) {
  debug = !breakpoint_tags.empty();
  std::string out = "=DUMP WELCOME\r\n";
  if (debug) out += "=SET DEBUG\r\n";
  out += wrap_with_continuation("=FILE CD " + folders.working, kStartupWrap) + "\r\n";
  out += wrap_with_continuation("=FILE PROCPATH " + folders.procedures, kStartupWrap) + "\r\n";
  out += "=SET ECHO\r\n=SET NOBYVAR\r\n=SET BATCH\r\n";
  out += "=SET NOOUTPUT\r\n";
  out += folders.auto_read;
  // Without a line end here "=SET OUTPUT" would run on from the last loading line.
  if (!folders.auto_read.empty() && folders.auto_read.back() != '\n') out += "\r\n";
  out += "=SET OUTPUT\r\n";
  return out;
}

bool can_hold_breakpoint(const std::vector<std::string>& lines, int index) {
  LineScan scan;
  bool can = false, is_read = false;
  for (int i = 0; i <= index && i < static_cast<int>(lines.size()); ++i)
    can = scan.step(lines[i], is_read);
  return can;
}

PreparedScript PrepareScript(const std::vector<std::string>& lines, int first, int end,
                             bool startup, std::string& breakpoint_tags,
                             const RunFolders& folders) {
  PreparedScript out;
  // out.debug is set only here, so a range run without start-up lines gets no tags even when
  // breakpoint_tags is not empty. It is settled before the loop drops tags and stays true if none
  // is left.
  if (first == 0 || startup) out.text = WriteStartupCommands(folders, breakpoint_tags, out.debug);
  LineScan scan;
  const int count = static_cast<int>(lines.size());
  end = std::min(end, count);
  for (int i = first; i < end; ++i) {
    const std::string& raw = lines[i];
    bool is_read = false;
    const bool can = scan.step(raw, is_read);
    const std::string tag = line_tag(i + 1);
    if (!can) {
      auto p = breakpoint_tags.find(tag);
      if (p != std::string::npos) {
        breakpoint_tags.erase(p, tag.size());
        out.removed_breakpoints.push_back(i + 1);
      }
    }
    const std::string text = wrap_with_continuation(trim(raw), kScriptWrap);
    if (!text.empty() && text[0] != '*' && out.debug)
      out.text += tag + text + "\r\n";
    else
      out.text += text + "\r\n";
  }
  if (end == count) out.text += "\r\n=SET NOOUTPUT\r\n=STOP RESET\r\n=SET OUTPUT\r\n";
  return out;
}

}  // namespace vk::fe
