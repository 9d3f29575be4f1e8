/*
 * Takes an existing command apart so that the wizard pages can be filled from it.
 * SplitCommandBlocks sorts a text of several blocks by their first word, and the other functions
 * work on a single command, most of them through VariablePart, which cuts out the text between the
 * command word and the "/". Everything is plain text search without state, and a command that
 * lacks the expected marks gives empty results.
 */
#include "frontend/wizards/command_edit.hpp"

#include "frontend/base/line_wrap.hpp"

namespace vk::fe::wiz {

namespace {

std::vector<std::string> split_bars(std::string_view s) {
  std::vector<std::string> out;
  std::size_t p = 0;
  // The loop also runs for p equal to the size, which is harmless because empty names are skipped:
  // "|a||b|" gives "a" and "b", an empty text gives no names.
  while (p <= s.size()) {
    std::size_t e = s.find('|', p);
    if (e == std::string_view::npos) e = s.size();
    if (e > p) out.emplace_back(s.substr(p, e - p));
    p = e + 1;
  }
  return out;
}

// The search goes on behind the inserted text, so a replacement is not scanned again. what must
// not be empty, or the search would never end.
std::string replace_all(std::string s, std::string_view what, std::string_view with) {
  for (auto p = s.find(what); p != std::string::npos; p = s.find(what, p + with.size()))
    s.replace(p, what.size(), with);
  return s;
}

// Gives an empty text when there is no slash, whereas before_first_slash then gives the whole
// block.
std::string after_first_slash(std::string_view block) {
  const auto p = block.find('/');
  return p == std::string_view::npos ? std::string() : std::string(block.substr(p + 1));
}

std::string before_first_slash(std::string_view block) {
  return std::string(block.substr(0, block.find('/')));
}

}  // namespace

std::vector<std::string> bar_list_names(std::string_view list) { return split_bars(list); }

CommandBlocks SplitCommandBlocks(std::string_view text) {
  CommandBlocks b;
  bool fixed = false;
  std::size_t p = 0;
  while (p < text.size()) {
    std::size_t e = text.find('@', p);
    if (e == std::string_view::npos) e = text.size();
    const std::string block(text.substr(p, e - p));
    p = e + 1;
    // "@@" holds two separators, so an empty block lies between them.
    if (block.empty()) continue;
    const std::string word = block.substr(0, block.find('|'));
    // The equations after a system line are blocks of their own, so the command is taken as the
    // text from its start up to "@@restrict", or to the end without one. fixed then keeps those
    // equation blocks from replacing it in the last branch.
    if (word == "system") {
      const auto r = text.find("@@restrict");
      b.m_strProcedureCommand = std::string(text.substr(0, r));
      fixed = true;
    }
    if (word == "sample") {
      b.m_strSampleBlock = block;
    } else if (word == "file") {
      b.m_strFileBlocks += block + "|";
    } else if (word == "restrict") {
      b.m_strRestrictBlocks += block + "\r\n";
    } else if (word == "diagnos") {
      b.m_strDiagnosBlock = before_first_slash(block);
      b.m_strDiagnosOptions = after_first_slash(block);
    } else if (word == "test") {
      b.m_strTestBlock = block + "|";
    } else if (word == "eq") {
      b.m_strEqBlock += block + "|";  // every equation of the group
    } else if (word == "coef") {
      b.m_strCoefBlock = block + "|";
    } else if (word == "confid") {
      b.m_strConfidBlock = before_first_slash(block);
      b.m_strConfidOptions = after_first_slash(block);
    } else if (word == "fc") {
      // Only the options are kept; the variables in front of the slash are dropped.
      b.m_strForecastOptions = after_first_slash(block);
    } else if (!word.empty() && word != "end" && !fixed) {
      // A later block with an unlisted word replaces an earlier one, so the last one becomes the
      // procedure command.
      b.m_strProcedureCommand = block;
    }
  }
  return b;
}

std::string GetCommandWord(std::string_view text) {
  const auto pos = text.find_first_of("(|");
  if (pos == std::string_view::npos || pos == 0) return {};
  std::string w;
  for (char c : text.substr(0, pos))
    if (c != '=' && c != '?') w += c;
  return w;
}

// "ols|y|x|/ dn|log" gives "|dn|log|". A slash with only blanks after it gives "||", which differs
// from the empty text for no options.
std::string EditOptions(std::string_view command, std::string_view title) {
  const auto slash = command.find('/');
  if (slash != std::string_view::npos) {
    std::string rest(command.substr(slash + 1));
    const auto b = rest.find_first_not_of(" \t\r\n");
    return "|" + (b == std::string::npos ? std::string() : rest.substr(b)) + "|";
  }
  if (title == "Systems of Equations") {
    // The position found in the lowered copy is used on the original, so lower_ascii must keep the
    // length. The word "ols" itself stays in the result.
    const auto o = lower_ascii(std::string(command)).find("ols|");
    if (o != std::string::npos) return "|" + std::string(command.substr(o)) + "|";
  }
  return {};
}

std::string VariablePart(std::string_view command) {
  // Starting at index 2 passes over a bar at the very front. "ols|y|x1|/dn" gives "y|x1|".
  const auto start = command.find('|', 2);
  if (start == std::string_view::npos) return {};
  auto end = command.find('/');
  if (end == std::string_view::npos) end = command.size();
  if (end <= start + 1) return {};
  return std::string(command.substr(start + 1, end - start - 1));
}

VariablesFromCommand FillVariablesFromCommand(std::string_view title, std::string_view command) {
  VariablesFromCommand v;
  std::string part = VariablePart(command);
  if (part.empty()) return v;
  const auto open = part.find("|(");
  if (open != std::string::npos) {
    // These titles cut the bracketed list off here; FillSystemFromCommand returns it instead.
    if (title == "Heteroskedastic Models" || title == "Instrumental Variables Estimation" ||
        title == "Two Stage Least Squares") {
      part = part.substr(0, open + 1);
    } else {
      // Other titles keep the bracketed names among the independent ones as well. "y|x1|(x2|x3)|"
      // gives parenthesised "x2|x3", dependent "y" and independent x1, x2, x3. Without a ")" the
      // rest of the part counts as bracketed.
      const auto close = part.find(')', open);
      v.parenthesised =
          part.substr(open + 2, close == std::string::npos ? std::string::npos : close - open - 2);
      part = replace_all(replace_all(part, "|(", "|"), ")|", "|");
      while (!part.empty() && (part.back() == ' ' || part.back() == ')')) part.pop_back();
      if (part.empty() || part.back() != '|') part += '|';
    }
  }
  const auto bar = part.find('|');
  v.dependent = part.substr(0, bar);
  if (bar != std::string::npos) v.independent = split_bars(std::string_view(part).substr(bar + 1));
  return v;
}

std::vector<std::string> FillSelectVariablesFromCommand(std::string_view command) {
  return split_bars(VariablePart(command));
}

WritePrintFromCommand FillWritePrintVarsFromCommand(std::string_view command) {
  WritePrintFromCommand w;
  const auto open = command.find('(');
  const auto close = command.find(')');
  // The brackets hold the file name, taken from the first "(" to the first ")". Without such a
  // pair the command is read as a plain list.
  if (open != std::string_view::npos && close != std::string_view::npos && close > open) {
    w.file_name = std::string(command.substr(open + 1, close - open - 1));
    // The file's path may hold slashes: the option part begins after it.
    const std::string_view rest = command.substr(close + 1);
    w.names = split_bars(rest.substr(0, rest.find('/')));
    return w;
  }
  w.names = split_bars(VariablePart(command));
  return w;
}

std::string FillSystemFromCommand(std::string_view title, std::string_view command) {
  const auto start = command.find('|', 2);
  if (start == std::string_view::npos) return {};
  auto end = command.find('/');
  // The "ols|" mark is looked for only when there is no slash, the same order as in EditOptions,
  // so the two cut the command at the same place.
  if (end == std::string_view::npos && title == "Systems of Equations")
    end = lower_ascii(std::string(command)).find("ols|");
  if (end == std::string_view::npos) end = command.size();
  if (end <= start + 1) return {};
  std::string part(command.substr(start + 1, end - start - 1));
  // A systems command cut at its first equation keeps no block marks.
  while (!part.empty() && part.back() == '@') part.pop_back();
  if (part.empty()) return {};
  // "2sls|y|x1|(z1|z2)|/dn" gives "|(z1|z2)|". Without a bracket the whole part is returned behind
  // a bar.
  const auto open = part.find("|(");
  return "|" + (open == std::string::npos ? part : part.substr(open + 1));
}

std::string FillOptionsFromCommand(std::string_view command) {
  const std::string part = VariablePart(command);
  const auto paren = part.find('(');
  if (part.empty() || paren == std::string::npos) return {};
  const auto bar = part.find('|');
  if (bar == std::string::npos || bar >= paren) return {};
  // For the part "y|x1|x2|(x3|x4)|" this takes "x1|x2|", and the loop below drops the last bar. A
  // bracket right after the dependent variable gives an empty text.
  std::string mid = part.substr(bar + 1, paren - bar - 1);
  while (!mid.empty() && mid.back() == '|') mid.pop_back();
  return mid;
}

}  // namespace vk::fe::wiz
