/*
 * Prepares the request texts for watched variables in the run state and takes the answered texts
 * apart again. A request begins with its name tag; the reader looks for the length and the values
 * behind it, so one text holds both question and answer.
 */
#include "frontend/base/watch_values.hpp"

#include "frontend/base/line_wrap.hpp"

namespace vk::fe {

namespace {

// The text between open and close after from; npos in next when there is no
// complete pair (the scan then ends).
std::string between(const std::string& s, const char* open, const char* close, std::size_t& from) {
  const std::string o(open), c(close);
  auto p = s.find(o, from);
  if (p == std::string::npos) {
    from = std::string::npos;
    return {};
  }
  auto q = s.find(c, p + o.size());
  if (q == std::string::npos) {
    from = std::string::npos;
    return {};
  }
  // Moves from past the closing mark, so repeated calls walk through successive pairs.
  from = q + c.size();
  return s.substr(p + o.size(), q - p - o.size());
}

}  // namespace

// Starts both lists afresh and keeps them in the same order, with $TEMVAR first. Watching "x" and
// a blank gives "<$TEMVAR><x>" and two reply texts.
void QueueVariableRequests(RunState& st, const std::vector<std::string>& watched) {
  st.WatchRequests = "<$TEMVAR>";
  st.WatchReplies = {"<NAME>$TEMVAR</NAME>"};
  st.WatchNamesSent = 0;
  for (const std::string& raw : watched) {
    const std::string name = trim(raw);
    if (name.empty()) continue;
    st.WatchRequests += "<" + name + ">";
    st.WatchReplies.push_back("<NAME>" + name + "</NAME>");
  }
  // Called last, when names, replies and counter agree.
  st.inputChanged();
}

VariableAnswer ReadVariableAnswer(const std::string& request) {
  VariableAnswer a;
  std::size_t at = 0;
  a.name = between(request, "<NAME>", "</NAME>", at);
  if (at == std::string::npos) return a;
  // The search for the length uses its own position, starting behind the name. Without a complete
  // length the answer stays unanswered but keeps its name.
  std::size_t len_at = at;
  const std::string length = between(request, "<LENGTH>", "</LENGTH>", len_at);
  if (len_at == std::string::npos) return a;
  a.answered = true;
  a.length = trim(length);
  a.found = a.length != "missing";
  if (!a.found) a.length.clear();
  for (std::size_t d = len_at; d != std::string::npos;) {
    std::string v = between(request, "<D>", "</D>", d);
    // No further complete pair: without this exit a single-valued variable would gain an empty
    // value.
    if (d == std::string::npos) break;
    v = trim(v);
    // A variable of length 1 keeps an empty or "missing" value, so its one value can still be
    // shown.
    if (!a.single() && (v.empty() || v == "missing")) continue;
    a.values.push_back(v);
  }
  return a;
}

std::string TempValueText(const std::string& value) {
  const std::string v = trim(value);
  return v.find("99999.0") != std::string::npos ? std::string("NULL") : v;
}

}  // namespace vk::fe
