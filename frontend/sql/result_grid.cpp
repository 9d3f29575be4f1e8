/*
 * Packs each data row into one string, a length and then the bytes for each cell, and finds a cell
 * again by walking those lengths from the row's start. set_row writes this form and cell reads it,
 * with row built on cell, so writer and reader must change together. set_row_count has to make the
 * room first, as set_row drops a row outside it.
 */
#include "frontend/sql/result_grid.hpp"

namespace vk::sql {
namespace {

// Seven bits a byte, lowest first, the high bit saying that more follow: 300 becomes 0xAC 0x02.
void put_length(std::string& out, std::size_t n) {
  while (n >= 0x80) {
    out += static_cast<char>((n & 0x7F) | 0x80);
    n >>= 7;
  }
  out += static_cast<char>(n);
}

std::size_t get_length(std::string_view s, std::size_t& i) {
  std::size_t n = 0;
  int shift = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i++]);
    n |= static_cast<std::size_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) break;
    shift += 7;
  }
  return n;
}

}  // namespace

ResultGrid::ResultGrid() = default;

void ResultGrid::append_column(std::string heading) { headings_.push_back(std::move(heading)); }

void ResultGrid::set_row_count(int n) { rows_.resize(n > 1 ? n - 1 : 0); }

void ResultGrid::set_row(int r, const std::vector<std::string>& cells) {
  if (r < 1 || r > static_cast<int>(rows_.size())) return;
  std::string packed;
  for (const auto& c : cells) {
    put_length(packed, c.size());
    packed += c;
  }
  rows_[r - 1] = std::move(packed);
}

std::string ResultGrid::cell(int r, int c) const {
  if (r == 0)
    return c == 0                                    ? std::string()
           : c <= static_cast<int>(headings_.size()) ? headings_[c - 1]
                                                     : std::string();
  if (r < 0 || r > static_cast<int>(rows_.size())) return {};
  if (c == 0) return std::to_string(r);
  const std::string& s = rows_[r - 1];
  std::size_t i = 0;
  for (int k = 1; i < s.size(); ++k) {
    const std::size_t n = get_length(s, i);
    if (k == c) return s.substr(i, n);
    i += n;
  }
  return {};
}

std::vector<std::string> ResultGrid::row(int r) const {
  std::vector<std::string> out;
  for (int c = 1; c < cols(); ++c) out.push_back(cell(r, c));
  return out;
}

std::size_t ResultGrid::bytes() const {
  std::size_t n = rows_.capacity() * sizeof(std::string);
  // Texts of up to 15 bytes are taken to lie inside the string object, already counted above.
  for (const auto& s : rows_)
    if (s.size() > 15) n += s.capacity() + 1;
  return n;
}

}  // namespace vk::sql
