#pragma once

// The instruction sets this processor offers, of those the program has vector code for:
// found once, for every part that chooses its code at run time (the engine's lanes, the
// PNG writer's filter and checksum). Each level includes the ones below it, as it does on
// every processor that has it; a level counts only where the system keeps its registers
// across a thread switch, as __builtin_cpu_supports checks.

namespace varirid {

enum class CpuLevel {
    Base,    // what every build assumes: SSE2 on x86
    Ssse3,
    Avx2,
    Avx512,  // AVX-512 Foundation
};

// The widest level of this processor; a build may have no code for it (the 32-bit one has
// none for AVX-512).
CpuLevel cpuLevel();

}  // namespace varirid
