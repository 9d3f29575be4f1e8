/*
 * Cuts long command text into pieces and joins them with continuation marks, beside small trimming
 * and letter-case helpers. wrap_with_continuation gets its pieces from split_long_line, which
 * carries the quote state from one piece to the next.
 */
#include "frontend/base/line_wrap.hpp"

#include <cctype>

namespace vk::fe {

std::vector<std::string> split_long_line(std::string_view text, std::size_t width) {
  std::vector<std::string> pieces;
  // A width of 0 means no cutting; the loop below could never shorten the text.
  if (width == 0) return {std::string(text)};
  bool in_quotes = false;  // quote state at the start of the remaining text
  while (text.size() > width) {
    std::size_t cut = 0;  // length of the piece
    bool q = in_quotes;
    for (std::size_t i = 0; i < width; ++i) {
      if (text[i] == '"') q = !q;
      // The last suitable blank wins. With width 6, a "b c" d is cut after the first blank, since
      // the next one is inside quotes, and then after the closing quote's blank.
      if (!q && text[i] == ' ' && i > 0) cut = i + 1;
    }
    if (cut == 0) cut = width;
    // The scan above ran to the full width, perhaps past the cut, so the quote state is counted
    // again over the piece alone.
    for (std::size_t i = 0; i < cut; ++i)
      if (text[i] == '"') in_quotes = !in_quotes;
    pieces.emplace_back(text.substr(0, cut));
    text.remove_prefix(cut);
  }
  pieces.emplace_back(text);
  return pieces;
}

std::string wrap_with_continuation(std::string_view text, std::size_t width) {
  auto pieces = split_long_line(text, width);
  std::string out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    out += pieces[i];
    // The "&" comes on top of width, so a line can hold width + 1 characters before its CR LF.
    if (i + 1 < pieces.size()) out += "&\r\n";
  }
  return out;
}

std::string trim(std::string_view s) {
  auto ws = [](char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
  };
  while (!s.empty() && ws(s.front())) s.remove_prefix(1);
  while (!s.empty() && ws(s.back())) s.remove_suffix(1);
  return std::string(s);
}

std::string upper_ascii(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string lower_ascii(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace vk::fe
