// The engine's one entry, shared by both builds. The shared libraries export
// it as VOSKETX (binary64) and VOSKETQX (binary128).
#pragma once

#include <cstdint>

namespace vk {

// code: call code in, run mode (or failure value) out; handle: callback
// window handle (the probe code -1 writes 9557 into it); word_size: the
// caller's word size in bits (32 selects the 32-bit settings file).
void engine_entry(std::int32_t* code, std::int32_t* handle, std::int32_t* word_size);

}  // namespace vk
