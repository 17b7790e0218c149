/*
 * Probes the processor on the first call and keeps the answer for every later one.
 */
#include "core/cpu_level.h"

namespace varirid {

namespace {

CpuLevel detectCpuLevel() {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    __builtin_cpu_init();
    // The first missing set ends the climb: AVX-512 without AVX2 would still give Ssse3.
    if (!__builtin_cpu_supports("ssse3")) return CpuLevel::Base;
    if (!__builtin_cpu_supports("avx2")) return CpuLevel::Ssse3;
    if (!__builtin_cpu_supports("avx512f")) return CpuLevel::Avx2;
    return CpuLevel::Avx512;
#else
    return CpuLevel::Base;
#endif
}

}  // namespace

CpuLevel cpuLevel() {
    static const CpuLevel level = detectCpuLevel();
    return level;
}

}  // namespace varirid
