#include "core/cpu_level.h"

#include <cstdint>

#include <gtest/gtest.h>

#include "core/engine/engine.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <cpuid.h>
#define VARIRID_TEST_CPUID 1
#endif

namespace varirid {
namespace {

#ifdef VARIRID_TEST_CPUID
// The level from the processor's own answers, asked here without the compiler's help:
// CPUID's feature bits, and XGETBV for the registers the system keeps (SSE and the upper
// halves of YMM for AVX2; those and the mask and ZMM registers for AVX-512).
CpuLevel levelFromCpuid() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return CpuLevel::Base;
    const bool ssse3 = (c & (1u << 9)) != 0;
    uint32_t xcr0 = 0;
    if ((c & (1u << 27)) != 0) {  // OSXSAVE: XGETBV can be asked
        uint32_t high = 0;
        __asm__ volatile("xgetbv" : "=a"(xcr0), "=d"(high) : "c"(0));
    }
    const bool ymm = (xcr0 & 0x06u) == 0x06u;
    const bool zmm = ymm && (xcr0 & 0xE0u) == 0xE0u;
    bool avx2 = false;
    bool avx512f = false;
    if (__get_cpuid_max(0, nullptr) >= 7) {
        __cpuid_count(7, 0, a, b, c, d);
        avx2 = ymm && (b & (1u << 5)) != 0;
        avx512f = zmm && (b & (1u << 16)) != 0;
    }
    if (!ssse3) return CpuLevel::Base;
    if (!avx2) return CpuLevel::Ssse3;
    if (!avx512f) return CpuLevel::Avx2;
    return CpuLevel::Avx512;
}

// One detection for the engine and, through the same level, the PNG writer's kernels
// (tests/image/png_kernels_test.cpp): what the processor says, and the engine's widest
// lanes from it, AVX-512 in the 64-bit build alone.
TEST(CpuLevel, IsWhatTheProcessorSaysAndGivesTheEngineItsLanes) {
    const CpuLevel level = cpuLevel();
    EXPECT_EQ(static_cast<int>(level), static_cast<int>(levelFromCpuid()));
    EXPECT_EQ(cpuLevel(), level);
#if defined(__x86_64__)
    const EngineLevel widest = level >= CpuLevel::Avx512 ? EngineLevel::Avx512
                               : level >= CpuLevel::Avx2 ? EngineLevel::Avx2
                                                         : EngineLevel::Sse2;
#else
    const EngineLevel widest = level >= CpuLevel::Avx2 ? EngineLevel::Avx2 : EngineLevel::Sse2;
#endif
    EXPECT_EQ(static_cast<int>(widestEngineLevel()), static_cast<int>(widest));
}
#endif

}  // namespace
}  // namespace varirid
