#include "image/png_kernels.h"

#include <zlib.h>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#define VARIRID_SSSE3 1  // the filter and the checksum have SSSE3 forms, chosen at run time
#endif

#include <algorithm>
#include <atomic>

#include "core/cpu_level.h"

namespace varirid {

namespace {

std::atomic<int> chosenLevel{-1};  // -1: the widest

PngKernelLevel detectLevel() {
#ifdef VARIRID_SSSE3
    if (cpuLevel() >= CpuLevel::Ssse3) return PngKernelLevel::Ssse3;
#endif
    return PngKernelLevel::Scalar;
}

// Filters pixels [from, width) of a row; `out` is where pixel `from` goes.
void subFilterTail(const Pixel* row, int32_t from, int32_t width, unsigned char* out) {
    // A difference modulo 256 depends on the low bytes alone, so the shifted pixels can be
    // subtracted whole.
    Pixel left = from > 0 ? row[from - 1] : 0;
    for (int32_t x = from; x < width; ++x) {
        const Pixel p = row[x];
        out[0] = static_cast<unsigned char>((p >> 16) - (left >> 16));
        out[1] = static_cast<unsigned char>((p >> 8) - (left >> 8));
        out[2] = static_cast<unsigned char>(p - left);
        out += 3;
        left = p;
    }
}

#ifdef VARIRID_SSSE3
// Four pixels at a time: bytewise differences with the pixels one to the left, then
// red, green and blue of each picked out in file order. Each store writes 16 bytes of
// which the next store overwrites the last 4, so the loop stops while a whole vector
// still fits the row.
__attribute__((target("ssse3"))) void subFilterSsse3(const Pixel* row, int32_t width, unsigned char* out) {
    const __m128i rgbOrder = _mm_setr_epi8(2, 1, 0, 6, 5, 4, 10, 9, 8, 14, 13, 12, -1, -1, -1, -1);
    __m128i before = _mm_setzero_si128();  // the four pixels before, or none
    int32_t x = 0;
    for (; x + 6 <= width; x += 4) {
        const __m128i pixels = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        const __m128i left = _mm_alignr_epi8(pixels, before, 12);
        const __m128i difference = _mm_sub_epi8(pixels, left);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 3 * static_cast<std::size_t>(x)),
                         _mm_shuffle_epi8(difference, rgbOrder));
        before = pixels;
    }
    subFilterTail(row, x, width, out + 3 * static_cast<std::size_t>(x));
}

// Adler-32 over runs of at most kAdlerRun bytes, so that no sum leaves 32 bits before it
// is reduced (zlib's NMAX, a multiple of 16). In a run of n bytes d[0..n-1], a grows by
// the sum of the bytes and b by n times the a before the run plus sum (n - i) d[i]. For
// each 16 bytes the second sum takes 16 times the bytes before them plus their own
// weighted sum (weights 16 down to 1).
constexpr std::size_t kAdlerBase = 65521;
constexpr std::size_t kAdlerRun = 5552;

__attribute__((target("ssse3"))) uint32_t adler32Ssse3(uint32_t adler, const unsigned char* data, std::size_t size) {
    uint64_t a = adler & 0xFFFFu;
    uint64_t b = adler >> 16;
    const __m128i weights = _mm_setr_epi8(16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m128i ones = _mm_set1_epi16(1);
    const __m128i zero = _mm_setzero_si128();
    while (size >= 16) {
        const std::size_t run = std::min(size, kAdlerRun) & ~std::size_t{15};
        __m128i sums = zero;      // bytes, in the two 64-bit halves
        __m128i before = zero;    // for each 16 bytes, the sums of the bytes before them
        __m128i weighted = zero;  // the weighted sums, in four 32-bit lanes
        for (std::size_t i = 0; i < run; i += 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i));
            before = _mm_add_epi32(before, sums);
            sums = _mm_add_epi32(sums, _mm_sad_epu8(bytes, zero));
            weighted = _mm_add_epi32(weighted, _mm_madd_epi16(_mm_maddubs_epi16(bytes, weights), ones));
        }
        alignas(16) uint32_t lanes[3][4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes[0]), sums);
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes[1]), before);
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes[2]), weighted);
        // The byte sums stay under 2^32; the sums of b's parts do too, as b's growth over a
        // run does, so they are taken modulo 2^32.
        const uint32_t runSum = lanes[0][0] + lanes[0][2];
        const uint32_t runB = 16u * (lanes[1][0] + lanes[1][2]) + lanes[2][0] + lanes[2][1] + lanes[2][2] + lanes[2][3];
        b = (b + run * a + runB) % kAdlerBase;
        a = (a + runSum) % kAdlerBase;
        data += run;
        size -= run;
    }
    for (std::size_t i = 0; i < size; ++i) {
        a += data[i];
        b += a;
    }
    return static_cast<uint32_t>(((b % kAdlerBase) << 16) | (a % kAdlerBase));
}
#endif

}  // namespace

PngKernelLevel widestPngKernelLevel() {
    static const PngKernelLevel widest = detectLevel();
    return widest;
}

PngKernelLevel setPngKernelLevel(PngKernelLevel wanted) {
    const PngKernelLevel level = std::min(wanted, widestPngKernelLevel());
    chosenLevel.store(static_cast<int>(level));
    return level;
}

PngKernelLevel pngKernelLevel() {
    const int level = chosenLevel.load();
    return level < 0 ? widestPngKernelLevel() : static_cast<PngKernelLevel>(level);
}

void subFilterRow(const Pixel* row, int32_t width, unsigned char* out) {
    *out++ = 1;
#ifdef VARIRID_SSSE3
    if (pngKernelLevel() == PngKernelLevel::Ssse3) {
        subFilterSsse3(row, width, out);
        return;
    }
#endif
    subFilterTail(row, 0, width, out);
}

uint32_t adler32Of(uint32_t adler, const unsigned char* data, std::size_t size) {
#ifdef VARIRID_SSSE3
    if (pngKernelLevel() == PngKernelLevel::Ssse3) return adler32Ssse3(adler, data, size);
#endif
    // zlib counts in uInt; a block is far below that.
    return static_cast<uint32_t>(::adler32(adler, data, static_cast<uInt>(size)));
}

}  // namespace varirid
