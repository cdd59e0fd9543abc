// SPDX-License-Identifier: GPL-2.0-or-later

#pragma once

// Marks a function whose loops run on vectors. On x86-64 Linux, GCC builds it twice, for the SSE2
// every such processor has and for AVX2, whose vectors hold twice as many values, and the loader
// picks the one the processor runs. AVX2 brings no fused multiply-add (and the files that use this
// contract none), so the two round alike. Clang, and so the WebAssembly build and the fuzzers,
// build the one function.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
#define QUADRINO_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define QUADRINO_VECTOR_CLONES
#endif
