#pragma once

/** KORVALIN_VECTOR_CLONES before a function that is one hot vector loop: on x86-64 Linux with GCC or
    clang the function is compiled twice, for AVX2 and for the baseline instruction set, and the loader
    picks the one the processor can run. Both clones perform the same operations in the same order
    (neither contracts multiplies and adds into one rounding), so their results are bit-identical; AVX2
    only does twice as many at a time.

    The selection runs while the program loads, before ThreadSanitizer's runtime has started, so a
    ThreadSanitizer build keeps the baseline code only. Clang cannot clone templates: cloned functions
    are plain functions. */
#if defined (__has_feature)
 #if __has_feature (thread_sanitizer)
  #define KORVALIN_THREAD_SANITIZER 1
 #endif
#endif

#if defined (__SANITIZE_THREAD__)
 #define KORVALIN_THREAD_SANITIZER 1
#endif

#if (defined (__GNUC__) || defined (__clang__)) && defined (__x86_64__) && defined (__linux__) \
    && ! defined (KORVALIN_THREAD_SANITIZER)
 #define KORVALIN_VECTOR_CLONES __attribute__ ((target_clones ("avx2", "default")))
#else
 #define KORVALIN_VECTOR_CLONES
#endif
