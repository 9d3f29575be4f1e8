// CSAStringFile: reads a text file line by line through a block buffer whose
// size is also the longest line it accepts. Carriage return, line feed and
// their pairs end lines; empty lines are skipped; a line too long for the
// buffer comes back in pieces, with a warning for each.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace vk::fe {

class CSAStringFile {
 public:
  explicit CSAStringFile(std::uint32_t maximum = 2048);
  virtual ~CSAStringFile();
  CSAStringFile(const CSAStringFile&) = delete;
  CSAStringFile& operator=(const CSAStringFile&) = delete;

  bool Open(const std::string& path, std::string* error = nullptr);
  // The next non-empty line; returns the number of lines counted so far, 0 at the end.
  int ReadString(std::string& text);
  // As ReadString into a buffer of capacity bytes (the line is zero-terminated).
  int ReadLine(char* buffer, std::uint32_t capacity);
  void Close();

  const std::string& message() const { return message_; }
  // Shows the overflow warning (title "Warning !"); the windows set it.
  std::function<void(const std::string&)> on_overflow;

 private:
  std::uint32_t maximum_;
  std::string message_;
  std::FILE* file_ = nullptr;
  std::int64_t file_size_ = 0;
  std::uint32_t block_length_ = 0;
  int line_count_ = 0;
  std::int64_t block_position_ = 0;
  std::uint32_t index_ = 0;
  std::vector<char> block_;
};

}  // namespace vk::fe
