// VECTOR_CLONES marks a hot loop that the compiler builds twice, for AVX2 and for the baseline,
// the loader picking one per machine; targets without that mechanism build the loop once, and so
// does clang (the fuzz build), which cannot clone function templates.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__has_attribute)
#if __has_attribute(target_clones)
#define VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif
#endif
#ifndef VECTOR_CLONES
#define VECTOR_CLONES
#endif
