// Temporary entry until the start-up driver lands: answers the probe and
// prints the banner.
#include "engine/core/entry.hpp"

#include <cstdio>

namespace vk {

void engine_entry(std::int32_t* code, std::int32_t* handle, std::int32_t* word_size) {
  if (*code == -1) {
    *handle = 9557;
    return;
  }
  std::printf(" *********************************************************************\n");
  std::printf("   %s- FOR WINDOWS\n", VK_QUAD ? "VOSKETQ " : "VOSKET  ");
  std::fflush(stdout);
  *code /= 10;
}

}  // namespace vk
