// Blank-padded text fields as the engine passes them: a pointer and a length,
// trailing blanks (and NULs) not part of the value.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace voskextern {

inline std::string field(const char* text, int32_t len) {
  if (text == nullptr || len <= 0) return {};
  std::size_t n = static_cast<std::size_t>(len);
  // A NUL ends the text early (callers may pass NUL-terminated texts).
  const void* nul = std::memchr(text, '\0', n);
  if (nul != nullptr) n = static_cast<std::size_t>(static_cast<const char*>(nul) - text);
  while (n > 0 && text[n - 1] == ' ') --n;
  return std::string(text, n);
}

// Writes value into out (len characters), cut or blank-padded.
inline void put_field(char* out, int32_t len, std::string_view value) {
  if (out == nullptr || len <= 0) return;
  std::size_t cap = static_cast<std::size_t>(len);
  std::size_t n = value.size() < cap ? value.size() : cap;
  std::memcpy(out, value.data(), n);
  std::memset(out + n, ' ', cap - n);
}

}  // namespace voskextern
