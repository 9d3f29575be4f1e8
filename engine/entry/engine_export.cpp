// The exported C entry of one engine library. Only this symbol is visible;
// the version script hides everything else, so both engines can live in one
// process without sharing globals.
#include <cstdint>

#include "engine/core/entry.hpp"

extern "C" __attribute__((visibility("default"))) void VK_ENTRY_NAME(std::int32_t* code,
                                                                     std::int32_t* handle,
                                                                     std::int32_t* word_size) {
  vk::engine_entry(code, handle, word_size);
}
