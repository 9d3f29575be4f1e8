/*
 * Reads a file in blocks of maximum_ bytes and hands out its non-empty lines one at a time. Open
 * resets the state through Close, and ReadString wraps ReadLine, which does the work. The block,
 * index_ and line_count_ live on between calls, so each call resumes where the last one stopped.
 */
#include "frontend/base/line_reader.hpp"

#include <cerrno>
#include <cstring>

namespace vk::fe {

// A size of 0 is raised to 1 so that fread has room to read. block_ is sized from maximum_, which
// must therefore stay declared before it.
CSAStringFile::CSAStringFile(std::uint32_t maximum)
    : maximum_(maximum == 0 ? 1 : maximum), block_(maximum_) {}

CSAStringFile::~CSAStringFile() { Close(); }

bool CSAStringFile::Open(const std::string& path, std::string* error) {
  Close();
  file_ = std::fopen(path.c_str(), "rb");
  if (!file_) {
    if (error) *error = std::strerror(errno);
    return false;
  }
  std::fseek(file_, 0, SEEK_END);
  file_size_ = std::ftell(file_);
  std::fseek(file_, 0, SEEK_SET);
  return true;
}

void CSAStringFile::Close() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  line_count_ = 0;
  block_position_ = 0;
  index_ = 0;
  block_length_ = 0;
}

int CSAStringFile::ReadString(std::string& text) {
  std::vector<char> buffer(maximum_ + 1, '\0');
  const int n = ReadLine(buffer.data(), maximum_);
  // At the end of the file the caller's text keeps its former content, so the return value has to
  // be tested.
  if (n != 0) text.assign(buffer.data());
  return n;
}

int CSAStringFile::ReadLine(char* buffer, std::uint32_t capacity) {
  if (!buffer || capacity == 0) return 0;
  buffer[0] = '\0';
  if (!file_) return 0;
  std::uint32_t stored = 0;
  bool last_block = false;
  for (;;) {
    // A count of 0 means that nothing has been read since Open, which forces the first block in.
    if (line_count_ == 0 || index_ >= block_length_) {
      block_position_ = std::ftell(file_);
      block_length_ = static_cast<std::uint32_t>(std::fread(block_.data(), 1, maximum_, file_));
      index_ = 0;
      if (block_length_ == 0) break;
      if (block_length_ < maximum_) last_block = true;
    }
    while (index_ < block_length_) {
      const char c = block_[index_];
      // One byte is kept for the terminator. index_ is not advanced, so the character that did not
      // fit starts the next piece.
      if (stored + 1 == capacity) {
        // Too long: this piece is a line of its own; the rest follows.
        char text[160];
        std::snprintf(text, sizeof text,
                      "m_pBuffer overflow in line %u (line length over %d chars)",
                      static_cast<unsigned>(line_count_ + 1), static_cast<int>(maximum_));
        message_ = text;
        if (on_overflow) on_overflow(message_);
        ++line_count_;
        buffer[stored] = '\0';
        return line_count_;
      }
      if (c == '\r' || c == '\n') {
        if (index_ + 1 < block_length_ &&
            (block_[index_ + 1] == '\r' || block_[index_ + 1] == '\n')) {
          ++index_;
          if (stored == 0) ++line_count_;  // an empty line
        }
        if (stored > 0) {
          buffer[stored] = '\0';
          ++line_count_;
          return line_count_;
        }
      } else {
        buffer[stored++] = c;
      }
      ++index_;
    }
    if (last_block) break;
  }
  // The last line may lack a line end.
  if (stored > 0) {
    buffer[stored] = '\0';
    return ++line_count_;
  }
  line_count_ = 0;
  return 0;
}

}  // namespace vk::fe
