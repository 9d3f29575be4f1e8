// The style sheet of the formatted output: turns each XML piece of the
// output classifier into HTML. libxslt runs with security preferences that
// forbid reading or writing files and any network access, so neither a
// piece nor the style sheet can reach outside the program.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace vk::fe {

class OutputStyleSheet {
 public:
  OutputStyleSheet();
  ~OutputStyleSheet();
  OutputStyleSheet(const OutputStyleSheet&) = delete;
  OutputStyleSheet& operator=(const OutputStyleSheet&) = delete;

  // Loads the style sheet from a file; false (and no style sheet) when it
  // cannot be read or compiled.
  bool Load(const std::string& path);
  // Loads it from text (the program's built-in copy).
  bool LoadFromText(const std::string& xslt);
  bool loaded() const;
  // The HTML of one piece (UTF-8); nothing when the piece is not well-formed
  // XML or the transformation fails.
  std::optional<std::string> Transform(const std::string& piece_utf8) const;

  // The style sheet built into the program.
  static const char* BuiltIn();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The piece's text as UTF-8: engine text is Latin-1 (the glue character
// 0xAC among it).
std::string latin1_to_utf8(const std::string& text);

}  // namespace vk::fe
