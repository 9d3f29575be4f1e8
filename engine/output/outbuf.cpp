// Provisional delivery to standard output until the run-mode routing lands.
#include "engine/output/outbuf.hpp"

#include <cstdio>
#include <cstring>

namespace vk {

namespace {
char buffer[outbuf_lines][outbuf_width];
bool initialised = false;
int pending = 1;

void init() {
  if (!initialised) {
    std::memset(buffer, ' ', sizeof buffer);
    initialised = true;
  }
}
}  // namespace

char* outbuf_line(int i) {
  init();
  return buffer[i - 1];
}

void outbuf_set(int i, std::string_view text) {
  char* line = outbuf_line(i);
  std::size_t n = text.size() < outbuf_width ? text.size() : outbuf_width;
  std::memcpy(line, text.data(), n);
  std::memset(line + n, ' ', outbuf_width - n);
}

void OUTBUF() {
  init();
  for (int i = 0; i < pending; ++i) {
    int len = outbuf_width;
    while (len > 0 && buffer[i][len - 1] == ' ') --len;
    std::fwrite(buffer[i], 1, static_cast<std::size_t>(len > 0 ? len : 1), stdout);
    std::fputc('\n', stdout);
    std::memset(buffer[i], ' ', outbuf_width);
  }
  pending = 1;
}

void print_line(std::string_view text) {
  outbuf_set(1, text);
  OUTBUF();
}

}  // namespace vk
