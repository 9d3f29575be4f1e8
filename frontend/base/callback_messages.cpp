/*
 * Answers the engine's requests and routes what it prints, working on the RunState shared with the
 * windows and on a HostSink for everything visible. handle() picks a handler by message number.
 * Input runs from QueueInput through PendingInput to GetLine, one engine line per request. Output
 * runs from PutLine into OutputBuffer, is classified line by line, and FlushOutput then picks its
 * destination by PendingAction and OutputMode. RunMode decides what ends the current work, and
 * WorkEnded brings the state back to idle. Code that shortens OutputBuffer has to keep
 * classified_upto_ in step, by clamping it or through buffer_emptied().
 */
#include "frontend/base/callback_messages.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "frontend/base/line_wrap.hpp"

namespace vk::fe {

namespace {

constexpr const char* kWizardEndMarker = "****EVENT_COMMAND_INPUT_WIZARD_EXECUTE_COMPLETE****";

bool contains(const std::string& s, const char* what) { return s.find(what) != std::string::npos; }

// An empty what would match at every position and loop forever, hence the early return. The search
// resumes at p itself, because the text after the removed piece has moved there.
void remove_all(std::string& s, const std::string& what) {
  if (what.empty()) return;
  for (auto p = s.find(what); p != std::string::npos; p = s.find(what, p)) s.erase(p, what.size());
}

// The search resumes behind the inserted text, so a replacement that contains what is not replaced
// again.
void replace_all(std::string& s, const std::string& what, const std::string& with) {
  if (what.empty()) return;
  for (auto p = s.find(what); p != std::string::npos; p = s.find(what, p + with.size()))
    s.replace(p, what.size(), with);
}

// Strips blanks and NULs only, the two paddings of the engine's fixed buffers; tabs and CR LF
// stay.
std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\0')) s.pop_back();
  return s;
}

std::string upto_nul(const std::string& s) {
  auto p = s.find('\0');
  return p == std::string::npos ? s : s.substr(0, p);
}

// Makes buf exactly size bytes long: longer text is cut, shorter text is filled with pad.
void put_padded(std::string& buf, const std::string& text, std::size_t size, char pad) {
  buf = text.substr(0, size);
  buf.resize(size, pad);
}

// Lower-cases everything first, then raises the first letter and each letter after a blank. "MY
// DATA.DAT" becomes "My Data.dat": the extension follows a dot, not a blank, and stays small. The
// product name is put back into capitals last, since the steps before have turned it into
// "Vosket".
std::string title_case(std::string t) {
  for (auto& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  while (!t.empty() && t.front() == ' ') t.erase(t.begin());
  for (std::size_t i = 0; i < t.size(); ++i)
    if (i == 0 || t[i - 1] == ' ')
      t[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(t[i])));
  replace_all(t, "Vosket", "VOSKET");
  return t;
}

}  // namespace

// The sizes match what the handlers write: 10 is the length of the default stop text "STOP RESET",
// 24 the padded width of a watched name, and 130 the width GetLine and GetMsg pad to.
int engine_buffer_size(int msg) {
  switch (msg) {
    case WM_ENGINE_STOPPOLL:
      return 10;
    case WM_ENGINE_NEXTNAME:
      return 24;
    case WM_ENGINE_PUTDATA:
      return 24;
    default:
      return 130;
  }
}

// on_engine_state runs on every call with Idle or ShuttingDown, even when the state was the same
// before, while on_change runs only for a real change. The new value is stored first, so both
// callbacks already see it.
void RunState::setEngineState(vk::fe::EngineState v) {
  const bool changed = v != EngineState;
  EngineState = v;
  // Before "::" the language looks up only types and namespaces, so EngineState:: means the enum
  // here although the member of the same name hides it elsewhere in this function.
  if ((v == EngineState::Idle || v == EngineState::ShuttingDown) && on_engine_state)
    on_engine_state(v);
  if (changed && on_change) on_change();
}
// Setting the same mode again returns early, which keeps PreviousRunMode at the last different
// mode.
void RunState::setRunMode(vk::fe::RunMode v) {
  if (v == RunMode) return;
  PreviousRunMode = RunMode, RunMode = v;
  if (on_change) on_change();
}
// The input callback runs even when the action stays the same, so a repeated request still wakes a
// waiting engine; on_change needs a real change.
void RunState::setPendingAction(vk::fe::PendingAction v) {
  if (v != PendingAction) {
    PreviousPendingAction = PendingAction, PendingAction = v;
    if (on_change) on_change();
  }
  inputChanged();
}
void RunState::setOutputMode(vk::fe::OutputMode v) {
  // The comma keeps both assignments under the one condition. Unlike the other setters this one
  // calls no callback.
  if (v != OutputMode) PreviousOutputMode = OutputMode, OutputMode = v;
}

// The first match wins, so a line with both ".WARNING." and ".ERROR." counts as a warning. Both
// dots are needed: "...ERROR..." is an error here, "...ERROR" followed by a blank is not.
int line_class(const std::string& line) {
  if (contains(line, ".WARNING.")) return 1;
  if (contains(line, ".ERROR.")) return 2;
  if (contains(line, ".NOTE.")) return 3;
  return 0;
}

// Copies the lines to keep into out and skips the echoes together with their CR LF. An echo has
// "|_=" from its second character on, a continuation "| " in the same place. A continuation is
// dropped only directly after a removed line that ended with "&", so similar lines of ordinary
// output stay.
void strip_housekeeping_echoes(std::string& text, bool* carried) {
  std::string out;
  out.reserve(text.size());
  bool continued = carried && *carried;  // the last removed echo ended with "&"
  std::size_t p = 0;
  while (p < text.size()) {
    const auto e = text.find("\r\n", p);
    const std::size_t end = e == std::string::npos ? text.size() : e + 2;
    const std::string line = text.substr(p, (e == std::string::npos ? text.size() : e) - p);
    // p moves to the next line before the tests, so that the continue below cannot loop on the
    // same line; start remembers where this one began.
    const std::size_t start = p;
    p = end;
    const bool echo = line.size() >= 4 && line.compare(1, 3, "|_=") == 0;
    const bool continuation = continued && line.size() >= 3 && line.compare(1, 2, "| ") == 0;
    if (echo || continuation) {
      const auto last = line.find_last_not_of(' ');
      continued = last != std::string::npos && line[last] == '&';
      continue;
    }
    continued = false;
    out.append(text, start, end - start);
  }
  // Handed back so that an echo cut in two by a flush is still recognised when its continuation
  // arrives with the next piece of output.
  if (carried) *carried = continued;
  text.swap(out);
}

// Finds the path inside the message value, then builds the title from the part after the last
// slash or backslash. path_out receives the whole path in its original case, before title_case
// changes the letters.
std::string file_write_title(const std::string& value, std::string* path_out) {
  std::string t = value;
  remove_all(t, "FILEWRITE");
  t = trim(t);
  auto c1 = t.find(':');
  if (c1 != std::string::npos) {
    // With two colons the second is taken as the one behind a drive letter, and the path starts
    // one character before it. In "out: C:\tmp\A.DAT" the colons are at 3 and 6, so the path is
    // cut from 5 on: "C:\tmp\A.DAT". A value with a single colon is kept whole.
    auto c2 = t.find(':', c1 + 2);
    if (c2 != std::string::npos && c2 >= 1) t = t.substr(c2 - 1);
  }
  if (path_out) *path_out = t;
  auto slash = t.find_last_of("\\/");
  std::string name = slash == std::string::npos ? t : t.substr(slash + 1);
  return title_case(name);
}

// Messages that only bring text are cut at the first NUL here, or in the handler for PutMsg.
// Handlers that write an answer get the whole buffer, because they overwrite it in place. An
// unknown message number is answered with 0.
int CVOSKMessages::handle(int msg, std::string& text) {
  switch (msg) {
    case WM_ENGINE_PUTLINE:
      return PutLine(upto_nul(text));
    case WM_ENGINE_GETLINE:
      return GetLine(text);
    case WM_ENGINE_STOPPOLL:
      return GetStopRequest(text);
    case WM_ENGINE_STATUS:
      return PutStatus(text);
    case WM_ENGINE_GETMSG:
      return GetMsg(text);
    case WM_ENGINE_PUTMSG:
      return PutMsg(text);
    case WM_ENGINE_LINETAG:
      return CheckBreakpoint(upto_nul(text));
    case WM_ENGINE_NEXTNAME:
      return GetWatchName(text);
    case WM_ENGINE_PUTDATA:
      return PutVariableData(upto_nul(text));
    default:
      return 0;
  }
}

// The size test comes before the compare because size() - 2 would wrap around for a shorter
// string. Empty input adds no line but still notifies the engine host.
void CVOSKMessages::QueueInput(const std::string& lines) {
  st_.PendingInput += lines;
  if (!lines.empty() && (lines.size() < 2 || lines.compare(lines.size() - 2, 2, "\r\n") != 0))
    st_.PendingInput += "\r\n";
  st_.inputChanged();
}

// Shares only the flush with GetLine: PendingInput and LineBuffer stay as they are, and no work is
// ended.
int CVOSKMessages::ShowGatheredOutput() {
  FlushCompleteLines(true);
  return 0;
}

// Shows the gathered output first, then ends work whose queue has run dry, then moves at most one
// line from PendingInput through LineBuffer into buf. With nothing to hand over buf is left
// unchanged; the result is 1 either way.
int CVOSKMessages::GetLine(std::string& buf) {
  FlushCompleteLines(true);
  // An engine that asks for more after the whole queue was handed over has
  // run it all. An immediate command and a step wizard's run normally end at
  // the engine's prompt or the marker's echo, but the engine does not always
  // prompt (after a generation ran a script file, or for a blank line): the
  // request ends them then.
  if (st_.PendingInput.empty() && st_.LineBuffer.empty() && st_.EngineState == EngineState::Busy) {
    if (st_.RunMode == RunMode::Immediate)
      WorkEnded(Completion::None, true);
    else if (st_.PendingAction == PendingAction::Wizard && st_.RunMode == RunMode::WizardScript)
      WorkEnded(Completion::Row, false);
  }
  if (!st_.PendingInput.empty()) {
    auto p = st_.PendingInput.find("\r\n");
    std::string line = p == std::string::npos ? st_.PendingInput : st_.PendingInput.substr(0, p);
    std::size_t consumed = p == std::string::npos ? st_.PendingInput.size() : p + 2;
    // A line of 125 characters plus CR LF and two blanks makes 129, which leaves one of the 130
    // bytes for a closing NUL.
    if (line.size() > kEngineLine) {
      // Too long for one engine line: hand over a piece that ends at a blank
      // outside quotes, marked "&"; the rest stays queued.
      auto pieces = split_long_line(line, kEngineLine);
      line = pieces.front();
      // Only the piece itself is taken off the queue, without a CR LF, so the rest of the line
      // stands at the front for the next request.
      consumed = line.size();
      st_.LineBuffer = line + "&\r\n  ";
    } else {
      st_.LineBuffer = line + "\r\n  ";
    }
    st_.PendingInput.erase(0, consumed);
  }
  if (!st_.LineBuffer.empty()) {
    sink_.trace("CVOSKMessages::GetLine() called by VOSKETX.DLL returned " + st_.LineBuffer +
                ".\n");
    put_padded(buf, st_.LineBuffer, 130, '\0');
    st_.LineBuffer.clear();
  }
  return 1;
}

// A StopBuffer that is not empty is the sign of a pending stop. The callback wakes an engine that
// is waiting, so that it gets to poll.
void CVOSKMessages::RequestStop() {
  st_.StopBuffer = st_.StopText.substr(0, 129);
  st_.inputChanged();
}

// Answers 0 while no stop is pending. Otherwise the stop text goes out once, blank-padded to the
// length of StopText, and StopBuffer is cleared so that the next poll finds nothing.
int CVOSKMessages::GetStopRequest(std::string& buf) {
  if (st_.StopBuffer.empty()) return 0;
  const std::size_t n = st_.StopText.size();
  std::string reply = st_.StopBuffer.substr(0, n);
  reply.resize(n, ' ');
  // Both lengths are limited to the buffer's own size, so the text is overwritten in place and the
  // buffer neither grows nor shrinks.
  buf.replace(0, std::min(n, buf.size()), reply.substr(0, std::min(n, buf.size())));
  st_.StopBuffer.clear();
  return 1;
}

// Returns 1 when the run is to be held at this line. Without a running view or breakpoints it
// leaves early, and CurrentLineTag keeps its old value. The tag is searched for as plain text in
// the list of tags, so its brackets matter: "<1>" is not found in "<12>".
int CVOSKMessages::CheckBreakpoint(const std::string& tag) {
  if (!sink_.hasRunningView()) return 0;
  const std::string tags = sink_.breakpointTags();
  if (tags.empty()) return 0;
  st_.CurrentLineTag = tag;
  st_.WatchNamesSent = 0;
  if (tags.find(tag) == std::string::npos) return 0;
  // Output printed before the held line is shown first, so the windows are up to date when the
  // break is announced.
  FlushCompleteLines(true);
  st_.BreakTag = tag;
  sink_.breakpointReached();
  return 1;
}

// Hands out one name per call from WatchRequests, then a single blank name as the end sign. With
// "<x1><y>" the calls give "X1", "Y" and 24 blanks, and namesDone() follows the blanks. The result
// is 0 only while a running view is held at a breakpoint, otherwise 1.
int CVOSKMessages::GetWatchName(std::string& buf) {
  int result =
      (sink_.hasRunningView() && st_.PendingAction == PendingAction::HeldAtBreakpoint) ? 0 : 1;
  auto lt = st_.WatchRequests.find('<');
  if (lt != std::string::npos) {
    st_.WatchNamesSent = 1;
    auto gt = st_.WatchRequests.find('>', lt);
    if (gt != std::string::npos) {
      std::string name = st_.WatchRequests.substr(lt + 1, gt - lt - 1);
      // Kept in its original case, because PutVariableData searches for the name in this form;
      // only the reply to the engine is in capitals.
      st_.CurrentWatchName = name;
      std::string upper = name;
      for (auto& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      std::string reply;
      put_padded(reply, upper, 24, ' ');
      buf.replace(0, std::min<std::size_t>(24, buf.size()),
                  reply.substr(0, std::min<std::size_t>(24, buf.size())));
      // Removes every copy of the name, so a variable requested twice is asked for once.
      remove_all(st_.WatchRequests, "<" + name + ">");
    }
  } else if (st_.WatchNamesSent == 1) {
    st_.WatchNamesSent = 0;
    buf.replace(0, std::min<std::size_t>(24, buf.size()),
                std::string(std::min<std::size_t>(24, buf.size()), ' '));
    sink_.namesDone();
  }
  return result;
}

// Relies on GetWatchName having set CurrentWatchName. The first value to arrive is stored as the
// length, the later ones as data: 2, 5, 7 for x1 give
// "<NAME>x1</NAME><LENGTH>2</LENGTH><D>5</D><D>7</D>". Each entry with that name gets them.
int CVOSKMessages::PutVariableData(const std::string& data) {
  const std::string d = trim(data);
  const std::string key = "<NAME>" + st_.CurrentWatchName + "</NAME>";
  for (auto& entry : st_.WatchReplies) {
    if (entry.find(key) == std::string::npos) continue;
    if (entry.find("<LENGTH>") == std::string::npos)
      entry += "<LENGTH>" + d + "</LENGTH>";
    else
      entry += "<D>" + d + "</D>";
  }
  return 1;
}

// Reads the question from buf and writes the answer over it. Leading "=" signs and whatever
// follows the name are ignored. An unknown name or a failed lookup is answered with blanks, and
// the result is still 1.
int CVOSKMessages::GetMsg(std::string& buf) {
  std::string text = trim(buf.substr(0, 130));
  while (!text.empty() && text.front() == '=') text.erase(text.begin());
  auto eq = text.find('=');
  std::string name = eq == std::string::npos ? text : text.substr(0, eq);
  std::string answer;
  if (name == "GET_WINSTATE") {
    answer = st_.PendingAction == PendingAction::ConsoleOpen ? "Single" : "Multiple";
  } else if (name == "GET_HOSTNAME" || name == "GET_IP") {
    char host[256] = {};
    // The array starts zeroed and its last byte is not offered to gethostname, so the name is
    // terminated even if it was cut.
    if (gethostname(host, sizeof host - 1) == 0) {
      if (name == "GET_HOSTNAME") {
        answer = host;
      } else {
        addrinfo hints{};
        // Limits the result to IPv4, which the cast to sockaddr_in below depends on. Only the
        // first address found is used.
        hints.ai_family = AF_INET;
        addrinfo* res = nullptr;
        if (getaddrinfo(host, nullptr, &hints, &res) == 0 && res) {
          char ip[INET_ADDRSTRLEN] = {};
          auto* sin = reinterpret_cast<sockaddr_in*>(res->ai_addr);
          if (inet_ntop(AF_INET, &sin->sin_addr, ip, sizeof ip)) answer = ip;
          freeaddrinfo(res);
        }
      }
    }
  }
  put_padded(buf, answer, 130, ' ');
  sink_.trace("CVOSKMessages::GetMsg() called by VOSKETX.DLL with MESSAGENAME=" + name +
              " and returned MESSAGE=" + answer + "\n");
  return 1;
}

// More than a test: on a match it also takes the prompt and the stop note out of OutputBuffer,
// while " ...COMPLETED" stays. The gathered output is shown at once only if no further input is
// queued.
bool CVOSKMessages::IsCommandEnd(const std::string& line) {
  if (!contains(line, "TYPE COMMAND") && !contains(line, " ...COMPLETED") &&
      !contains(line, " ...NOTE..STOPPED"))
    return false;
  remove_all(st_.OutputBuffer, "TYPE COMMAND");
  remove_all(st_.OutputBuffer, " ...NOTE..STOPPED");
  // The removal may have made the buffer shorter than the classified part; the offset must not
  // point past its end.
  classified_upto_ = std::min(classified_upto_, st_.OutputBuffer.size());
  if (st_.PendingInput.empty()) FlushCompleteLines(true);
  return true;
}

// Continues at classified_upto_ and stops at the last CR LF. The class of the line at offset 0 is
// kept apart in first_line_class_, because FlushCompleteLines passes that one on, while the result
// is the class of the last new line, or 0 if there was none.
int CVOSKMessages::classify_new_lines(bool list_entries) {
  int last = 0;
  std::size_t p;
  while ((p = st_.OutputBuffer.find("\r\n", classified_upto_)) != std::string::npos) {
    std::string line = st_.OutputBuffer.substr(classified_upto_, p - classified_upto_);
    last = ClassifyMessage(line, list_entries);
    if (classified_upto_ == 0) first_line_class_ = last;
    classified_upto_ = p + 2;
  }
  return last;
}

// To be called wherever OutputBuffer is cleared: an old offset would make the start of the next
// output pass as already classified.
void CVOSKMessages::buffer_emptied() {
  classified_upto_ = 0;
  first_line_class_ = 0;
}

// Does nothing until at least one line is complete. What is then passed on is the whole buffer,
// labelled with the class of its first line.
void CVOSKMessages::FlushCompleteLines(bool list_entries) {
  if (st_.OutputBuffer.empty()) return;
  if (st_.OutputBuffer.find("\r\n") == std::string::npos) return;
  // Every complete line is classified once (not only the first), so the
  // completion line counts all warnings and errors.
  classify_new_lines(list_entries);
  FlushOutput(first_line_class_, true);
}

// Routes by PendingAction: a console gets the text as it is, a grid or an immediate command shows
// nothing, and the rest is cleaned of prompts and echoes first. The buffer is emptied on each of
// these routes, shown or not.
void CVOSKMessages::FlushOutput(int cls, bool format_now) {
  if (st_.OutputBuffer.empty()) return;
  // A route no work sets: the front end starts again from idle.
  if (static_cast<int>(st_.PendingAction) > static_cast<int>(PendingAction::Immediate)) {
    PanicReset();
    return;
  }
  std::string text = st_.OutputBuffer;
  switch (st_.PendingAction) {
    case PendingAction::ConsoleOpen:
      sink_.appendOutput(PendingAction::ConsoleOpen, st_.OutputMode, text, cls, format_now);
      break;
    case PendingAction::Grid:
    case PendingAction::Immediate:
      break;
    default:
      remove_all(text, "TYPE COMMAND\r\n");
      remove_all(text, " ...NOTE..STOPPED\r\n");
      // The wizard's end marker is the front end's own line, never shown.
      remove_all(text, std::string(" |_") + kWizardEndMarker + "\r\n");
      // Runs for hidden output too, so echo_continued_ stays right for the next piece.
      strip_housekeeping_echoes(text, &echo_continued_);
      if (st_.OutputMode != OutputMode::Hidden && !text.empty())
        sink_.appendOutput(st_.PendingAction, st_.OutputMode, text, cls, format_now);
      break;
  }
  st_.OutputBuffer.clear();
  st_.OutputLineCount = 0;
  buffer_emptied();
}

// Returns the class in any case, but touches the Messages list only for a warning, error or note
// of busy script, query or wizard work. With list_entries false the pane is still brought up, but
// no row is added and nothing is counted.
int CVOSKMessages::ClassifyMessage(const std::string& line, bool list_entries) {
  const int cls = line_class(line);
  if (st_.EngineState == EngineState::Busy &&
      (st_.PendingAction == PendingAction::Normal ||
       st_.PendingAction == PendingAction::AnalyticsQuery ||
       st_.PendingAction == PendingAction::Wizard) &&
      cls != 0) {
    if (list_entries) AddMessageToList(line, cls);
    sink_.showMessagesPane();
  }
  return cls;
}

// Errors 1 to 299 are listed. The 300th empties the queue and the output, asks for a stop and is
// listed as the abort message. From then on no message gets a row and the result is 0, though the
// counters still rise; an error count above 500 leads to PanicReset().
int CVOSKMessages::AddMessageToList(const std::string& line, int cls) {
  if (cls == 1) ++st_.WarningCount;
  if (cls == 2) ++st_.ErrorCount;
  std::string message = line;
  if (st_.ErrorCount == 300 && cls == 2) {
    st_.PendingInput.clear();
    st_.OutputBuffer.clear();
    st_.OutputLineCount = 0;
    buffer_emptied();
    RequestStop();
    message = "...Maximum Error Count Exceeded - Aborting ";
  } else if (st_.ErrorCount >= 300) {
    if (st_.ErrorCount > 500) PanicReset();
    return 0;
  }
  // A tag such as "<12>" becomes 12. An empty tag, or one that does not start with a number, gives
  // 0 and is shown as a blank.
  std::string tag = st_.CurrentLineTag;
  remove_all(tag, "<");
  remove_all(tag, ">");
  st_.LastLineNumber = tag.empty() ? 0 : std::atoi(tag.c_str());
  std::string number = st_.LastLineNumber == 0 ? " " : std::to_string(st_.LastLineNumber);
  sink_.addMessageRow(cls, number, message);
  sink_.showDebugPanes();
  return 1;
}

void CVOSKMessages::WriteCompletionLine() {
  if (st_.EngineState == EngineState::NotReady) return;
  sink_.addMessageRow(-1, "", "");
  if (st_.StoppedByUser) {
    // Cleared as the stop is told, so the next completion does not report it again.
    st_.StoppedByUser = false;
    sink_.addMessageRow(-1, st_.StoppedAtLine > 0 ? std::to_string(st_.StoppedAtLine) : "",
                        st_.StoppedAtLine > 0
                            ? " Stopped by the user at line " + std::to_string(st_.StoppedAtLine)
                            : " Stopped by the user");
  }
  sink_.addMessageRow(-1, "",
                      " Completed - (" + std::to_string(st_.ErrorCount) + ") error(s), (" +
                          std::to_string(st_.WarningCount) + ") warning(s)");
}

void CVOSKMessages::EnsureCompletionLine() {
  if (st_.EngineState == EngineState::NotReady) return;
  if (sink_.messagesContain("Completed")) return;
  WriteCompletionLine();
}

void CVOSKMessages::WorkEnded(Completion row, bool drop_output, bool clear_pending) {
  if (drop_output) {
    st_.OutputBuffer.clear();
    st_.OutputLineCount = 0;
    buffer_emptied();
  }
  // This also destroys the callbacks, so a caller that still needs one has to move it out first,
  // as the end of a generation does.
  st_.Target = {};  // the window that started the work is owed nothing more
  st_.setRunMode(RunMode::None);
  if (clear_pending) st_.setPendingAction(PendingAction::Normal);
  // Comes before the completion row: both functions that write one return at once while the engine
  // counts as not ready.
  st_.setEngineState(EngineState::Idle);
  st_.inputChanged();
  if (row == Completion::None) return;
  if (row == Completion::Row)
    WriteCompletionLine();
  else
    EnsureCompletionLine();
  sink_.showDebugPanes();
}

// Lists only the known banner lines and discards the rest. The welcome line ends the start-up:
// with the engine idle and StartupMode at 0 or 3 to 5, PutLine sends no more lines here.
void CVOSKMessages::OnStartBanner(const std::string& line) {
  // The engine's banner lines (its binary128 build names itself VOSKETQ).
  static const char* const banner[] = {"VOSKET - FOR WINDOWS", "VOSKET  - FOR WINDOWS",
                                       "VOSKETQ - FOR WINDOWS", "Hello/Bonjour",
                                       "Welcome to VOSKET"};
  for (const char* b : banner)
    if (contains(line, b)) {
      sink_.addMessageRow(-1, "", line);
      break;
    }
  st_.OutputBuffer.clear();
  st_.OutputLineCount = 0;
  buffer_emptied();
  if (contains(line, "Welcome to VOSKET")) {
    st_.setEngineState(EngineState::Idle);
    // Opening a workspace and the demonstrations keep their mode.
    if (st_.StartupMode < 3 || st_.StartupMode > 5) st_.StartupMode = 0;
    sink_.signalEngineReady();
  }
}

// Gathers the line in OutputBuffer first and then acts by the run mode, so a mode that shows
// nothing has to take it out again. The result is 0 for a hidden run, an immediate command and a
// generation, otherwise 1.
int CVOSKMessages::PutLine(const std::string& raw) {
  std::string line = rtrim(raw);
  // A copy, because WorkEnded changes st_.RunMode while this line is still being handled.
  const RunMode mode = st_.RunMode;
  if (mode != RunMode::EngineRestart) {
    if ((mode == RunMode::AnalyticsQuery || mode == RunMode::WizardScript) &&
        contains(line, "CURRENT WORKING DIRECTORY IS"))
      return 1;
    if (mode == RunMode::Stepping || mode == RunMode::TalkMode || mode == RunMode::WizardScript) {
      if (contains(line, "TYPE COMMAND")) {
        // Between steps the engine's prompt makes the front end idle again
        // (the step sequence itself goes on: RunMode stays 3).
        if (mode == RunMode::Stepping && st_.PendingInput.empty() && st_.LineBuffer.empty() &&
            st_.EngineState == EngineState::Busy) {
          FlushCompleteLines(true);
          st_.setEngineState(EngineState::Idle);  // between steps: the sequence goes on
        }
        return 1;
      }
      if (line.empty()) line = " ";
    }
    st_.OutputBuffer += line;
    st_.OutputBuffer += "\r\n";
    ++st_.OutputLineCount;
  }
  // The start banner; a workspace or a demonstration may open before it ends.
  if (st_.StartupMode == 1 ||
      (st_.StartupMode >= 2 && st_.StartupMode <= 5 && st_.EngineState == EngineState::NotReady)) {
    OnStartBanner(line);
    return 1;
  }
  switch (mode) {
    case RunMode::EngineRestart:
      if (contains(line, "Welcome to VOSKET")) {
        FlushCompleteLines(true);
        WorkEnded(Completion::RowUnlessListed, true);
        sink_.signalEngineReady();
      }
      break;
    case RunMode::Run: {
      if (st_.StoppedByUser) {
        // The user stopped the run: what the engine still prints before it
        // takes the stop (the rest of a long command) is not shown, so the
        // run ends as soon as the engine gets there.
        if (IsCommandEnd(line)) {
          WorkEnded(Completion::Row, false, true);
        } else {
          // Takes back exactly what was appended above, the line and its CR LF.
          st_.OutputBuffer.erase(st_.OutputBuffer.size() - line.size() - 2);
          --st_.OutputLineCount;
          classified_upto_ = std::min(classified_upto_, st_.OutputBuffer.size());
        }
        break;
      }
      // Classify this line first so it counts once, whatever the routing below flushes.
      const int cls = classify_new_lines(true);
      // Has to come before the flush below, since it removes the prompt from the buffer. If it has
      // already shown the output, the buffer is empty and FlushOutput returns at once.
      if (IsCommandEnd(line)) WorkEnded(Completion::Row, false, true);
      if (st_.OutputMode == OutputMode::Formatted) {
        FlushOutput(cls, false);
      } else if (st_.OutputMode == OutputMode::Text) {
        // Plain text is passed on once two lines have gathered; a single last line goes out with
        // the flush at the command's end or at the next line request.
        if (st_.OutputLineCount > 1) {
          FlushOutput(0, false);
          st_.OutputLineCount = 0;
        }
      } else {
        return 0;
      }
      break;
    }
    // Prompts were already dropped above, so here it is the completed or stopped note that makes
    // the engine idle. Only stepReachedEnd() ends the work and writes the completion row.
    case RunMode::Stepping: {
      const int cls = classify_new_lines(true);
      FlushOutput(cls, true);
      if (sink_.stepReachedEnd()) {
        sink_.beep();
        WorkEnded(Completion::Row, false);
      } else if (IsCommandEnd(line)) {
        st_.setEngineState(EngineState::Idle);  // between steps: the sequence goes on
      }
      break;
    }
    // Classifies the line directly instead of through classify_new_lines; the flush right after
    // empties the buffer, so it is not counted a second time.
    case RunMode::TalkMode: {
      const int cls = line_class(line);
      ClassifyMessage(line, true);
      FlushOutput(cls, true);
      break;
    }
    case RunMode::ConsoleSession:
      FlushCompleteLines(false);
      break;
    case RunMode::Immediate:
      if (IsCommandEnd(line)) {
        WorkEnded(Completion::None, true);
      } else {
        // The answer goes line by line to the window that asked, and the output buffer is emptied
        // each time so that none of it reaches an output window.
        if (!line.empty() && st_.PendingAction == PendingAction::Immediate && st_.Target.answer)
          st_.Target.answer(line + "\r\n");
        st_.OutputBuffer.clear();
        st_.OutputLineCount = 0;
        buffer_emptied();
      }
      return 0;
    case RunMode::GridLoad: {
      // The load's output is not shown: its first error is kept and told
      // when the load ends, or the grid would seem loaded when it is not.
      if (load_error_.empty() && contains(line, "...ERROR")) load_error_ = trim(line);
      auto p = line.find("EVENT_COMMAND_INPUT_LOAD_DATA");
      // The marker ends the load only with something in front of it, as in an echoed input line;
      // at the very start of a line it is ignored.
      if (p != std::string::npos && p > 0) {
        WorkEnded(Completion::None, true);
        if (!load_error_.empty()) {
          std::string text = "The data were not loaded into the engine:\r\n\r\n" + load_error_;
          if (contains(load_error_, "MEMORY"))
            text +=
                "\r\n\r\nThe engine's operating memory is too small for this data set. "
                "Raise \"Maximum operating memory (PAR)\" under View > Options... > "
                "Performance (the engine now has PAR " +
                std::to_string(st_.EnginePar) + "), press Set, and load the data again.";
          load_error_.clear();
          sink_.messageBox(kIconExclamation, text);
        }
      }
      break;
    }
    case RunMode::GenerateVariable: {
      // The prompt of the work before may still be on its way when the
      // generation starts: a prompt before any line of the generation's own
      // ends nothing.
      if (st_.GenerateOutput.empty() && st_.GenerateSyntaxError != 1 &&
          contains(line, "TYPE COMMAND"))
        return 0;
      st_.GenerateOutput += line + "\r\n";
      if (contains(line, "...ERROR") && st_.GenerateSyntaxError != 1) {
        sink_.messageBox(
            kIconExclamation,
            "Syntax Error in equation.\r\n\r\nPlease check the new variable does not already "
            "exist, all variables have unique names and that no invalid data exists. Please note "
            "that new variables cannot be generated this way if the dataset contains variables "
            "containing character data (use the Script Editor instead).");
        // The gathered text is emptied, but GenerateSyntaxError is now 1, so the test at the top
        // lets the next prompt through to end the generation. The flag also limits the message to
        // one per generation.
        st_.GenerateOutput.clear();
        st_.GenerateSyntaxError = 1;
      }
      st_.OutputBuffer.clear();
      st_.OutputLineCount = 0;
      buffer_emptied();
      if (contains(line, "TYPE COMMAND") || contains(line, " ...COMPLETED") ||
          contains(line, " ...NOTE..STOPPED")) {
        const bool syntax_error = st_.GenerateSyntaxError == 1;
        st_.GenerateSyntaxError = 0;
        // Moved out because WorkEnded clears Target. It is called last, when the engine is already
        // idle, so it finds the work finished.
        auto ended = std::move(st_.Target.ended);
        // The engine still holds the script file open.
        if (!st_.GenerateScriptPath.empty())
          st_.LineBuffer = ("=?file close " + st_.GenerateScriptPath + "   ").substr(0, 129);
        WorkEnded(Completion::None, true);
        if (ended) ended(syntax_error);
      }
      return 0;
    }
    case RunMode::WizardScript: {
      auto p = line.find("EVENT_COMMAND_INPUT_WIZARD_EXECUTE_COMPLETE");
      const bool ended = p != std::string::npos && p > 0;
      if (ended) {
        replace_all(st_.OutputBuffer, " |_****EVENT_COMMAND_INPUT_WIZARD_EXECUTE_COMPLETE****",
                    "\r\n");
        replace_all(st_.OutputBuffer, " |_ ****EVENT_COMMAND_INPUT_WIZARD_EXECUTE_COMPLETE****",
                    "\r\n");
        // The replacements shortened the buffer. The flush that follows is needed because
        // WorkEnded is told below to drop whatever is still gathered.
        classified_upto_ = std::min(classified_upto_, st_.OutputBuffer.size());
        FlushCompleteLines(true);
      }
      if (st_.OutputMode != OutputMode::Hidden) {
        // Called before the flush, to give the sink the chance to provide the window that
        // appendOutput writes to.
        sink_.wizardOutputNeeded(st_.OutputMode);
        const int cls = classify_new_lines(true);
        FlushOutput(cls, false);
      }
      if (ended) WorkEnded(Completion::Row, true);
      break;
    }
    default:
      break;
  }
  return 1;
}

// Blanks and NULs have to go first, so that the character removed next is the terminator and not
// padding.
int CVOSKMessages::PutStatus(const std::string& buf) {
  std::string s = rtrim(buf.substr(0, 130));
  if (!s.empty()) s.pop_back();  // the engine's terminator character
  st_.StatusText = s;
  sink_.setEngineStatus(s);
  FlushCompleteLines(false);
  return 1;
}

// Splits at the first "=" after any leading ones: "==MSG_INFO=a=b" gives the name MSG_INFO and the
// value "a=b". During shutdown the message is ignored but still answered with 1.
int CVOSKMessages::PutMsg(const std::string& buf) {
  if (st_.EngineState == EngineState::ShuttingDown) return 1;
  std::string text = trim(upto_nul(buf));
  while (!text.empty() && text.front() == '=') text.erase(text.begin());
  auto eq = text.find('=');
  std::string name = trim(eq == std::string::npos ? text : text.substr(0, eq));
  std::string value = eq == std::string::npos ? std::string() : trim(text.substr(eq + 1));
  sink_.trace("CVOSKMessages::PutMsg() called by VOSKETX.DLL with MESSAGENAME=" + name +
              " and MESSAGE=" + value + ".\n");
  DispatchMsg(name, value);
  return 1;
}

// Names must match exactly, capitals included; an unknown name has no effect. The messages that
// end the application show their box first.
void CVOSKMessages::DispatchMsg(const std::string& name, const std::string& value) {
  if (name == "MSG_INFO") {
    sink_.messageBox(kIconInformation, value);
  } else if (name == "FLUSH_BUFFER") {
    if (st_.OutputLineCount != 0) FlushCompleteLines(true);
  } else if (name == "MSG_EXCLAIM") {
    sink_.messageBox(kIconExclamation, value);
  } else if (name == "MSG_STOP") {
    sink_.messageBox(kIconStop, value);
  } else if (name == "MSG_INFOKILL") {
    sink_.messageBox(kIconInformation, value);
    sink_.endApplication();
  } else if (name == "MSG_STOPKILL") {
    sink_.messageBox(kIconStop, value);
    sink_.endApplication();
  } else if (name == "VOSK_KILL") {
    sink_.endApplication();
  } else if (name == "RESET") {
    // The fresh engine starts in the background with RunMode 1; its welcome
    // line makes the front end idle again, so its banner is never shown.
    st_.CurrentLineTag.clear();
    st_.StartupMode = 0;
    sink_.restartEngine();
  } else if (name == "EXIT") {
    sink_.restartEngine();
  } else if (name == "MSG_GOHTTPEXT") {
    sink_.openExternal(value);
  } else if (name == "FILE_WRITE") {
    // Files written during a variable generation are not announced to the windows.
    if (st_.RunMode != RunMode::GenerateVariable) {
      std::string path;
      std::string title = file_write_title(value, &path);
      sink_.fileWritten(path, title);
    }
  } else if (name == "FILE_PLOT") {
    std::string v = rtrim(value);
    if (v.empty() || st_.HideGraph == 1) return;
    std::string low = v;
    // The lower-case copy serves only the comparisons; the path keeps its case. "Plot1.GNU extra"
    // matches at 5 and is cut after 9 characters to "Plot1.GNU".
    for (auto& c : low) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (low.rfind("fort.", 0) == 0) return;
    auto g = low.find(".gnu");
    if (g != std::string::npos) v = v.substr(0, g + 4);
    sink_.filePlotted(v);
  } else if (name == "SM_PUTINFO_1") {
    sink_.trace("WARNING: DEPRECATED MESSAGE RECEIVED: " + value);
  } else if (name == "SET_PAR") {
    st_.EnginePar = std::atoi(value.c_str());
  } else if (name == "SET_SIZE") {
    st_.EngineSize = std::atoi(value.c_str());
  } else if (name == "SM_PUTACTIVE") {
    PutActive(value);
  }
}

// Builds the list over several messages: "...CLEAR", then "X1", then "Y" give "|X1|Y|", and
// "...END" marks it as answered and shows the wizard. The bars on both sides keep X1 from being
// found inside X10. Names are cut to 15 characters.
void CVOSKMessages::PutActive(const std::string& value) {
  sink_.trace("CVOSKMessages::PutActive() called by VOSKETX.DLL.\n");
  if (contains(value, "...CLEAR")) {
    st_.setRunMode(RunMode::AnalyticsQuery);
    st_.ActiveVariables.assign(1, '|');
  } else if (contains(value, "...END")) {
    st_.setRunMode(RunMode::AnalyticsAnswered);
    sink_.showWizard();
  } else if (!value.empty() && st_.ActiveVariables.find("|" + value + "|") == std::string::npos) {
    st_.setRunMode(RunMode::AnalyticsQuery);
    st_.ActiveVariables += trim(value.substr(0, 15)) + "|";
  }
}

// Drops queue and output, then ends the work without a completion row and with nothing pending.
// The restart comes last, so it begins from a cleared state.
void CVOSKMessages::PanicReset() {
  sink_.trace("CVOSKMessages::PanicReset() \r\n");
  RequestStop();
  st_.OutputLineCount = 0;
  st_.PendingInput.clear();
  st_.OutputBuffer.clear();
  buffer_emptied();
  WorkEnded(Completion::None, true, true);
  sink_.restartEngine();
}

}  // namespace vk::fe
