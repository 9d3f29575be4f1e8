// Work threshold of the engine's parallel loops.
#pragma once

namespace vk {

// Multiply-adds below which a parallel loop runs on the calling thread:
// starting a thread team costs more than it saves on small problems, and on
// a loaded machine the team's wait for free cores can take seconds.
inline constexpr long long parallel_work = 250000;

}  // namespace vk
