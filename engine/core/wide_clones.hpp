// Binary64 kernels compiled twice, for processors with 256-bit vectors and
// fused multiply-add and for the baseline, the one to run chosen when the
// program starts. A kernel so marked gives the same bits either way only
// when its vectorised loops update elements independently or add in the
// written order, and its file is compiled without contraction of multiplies
// and adds (engine/CMakeLists.txt lists those files).
#pragma once

#if !VK_QUAD && defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define VK_WIDE_CLONES __attribute__((target_clones("arch=x86-64-v3", "default")))
#else
#define VK_WIDE_CLONES
#endif
