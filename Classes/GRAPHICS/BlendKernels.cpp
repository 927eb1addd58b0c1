// The layer-mode pixel kernels, one specialised loop per mode, alpha kind and opacity case.
#include "GRAPHICS/BlendKernels.h"

#include "GRAPHICS/IDisplayObject.h"

#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace velmora {

namespace {

inline int Min255(int v) { return v > 255 ? 255 : v; }

// One channel. `a` is the opacity, `sa` the source alpha (255 for opaque sources, unused
// then). Full = (a == 255), HasAlpha = the source carries alpha.
template <int Mode, bool HasAlpha, bool Full>
inline int Channel(int d, int s, int a, int sa)
{
    switch (Mode) {
    case LAYERMODE_ADD: {
        int t = Full ? s : (a * s) >> 8;
        if (HasAlpha)
            t = (t * sa) >> 8;
        return Min255(d + t);
    }
    case LAYERMODE_SCREEN: {
        int t = Full ? s : (a * s) >> 8;
        if (HasAlpha)
            t = (t * sa) >> 8;
        return Min255(d + t - ((t * d) >> 8));
    }
    case LAYERMODE_MULTIPLY: {
        if (Full && !HasAlpha)
            return (d * s) >> 8;
        int k = 255 - s;
        if (!Full)
            k = (a * k) >> 8;
        if (HasAlpha)
            k = (k * sa) >> 8;
        return (d * (k ^ 255)) >> 8;
    }
    case LAYERMODE_COLORKEY:
        return Full ? s : d + ((a * (s - d)) >> 8);
    default: {  // normal
        int t = Full ? (s - d) : ((a * (s - d)) >> 8);
        if (HasAlpha)
            t = (t * sa) >> 8;
        return d + t;
    }
    }
}

#if defined(__x86_64__)
// Source bytes are asked for this far ahead of the blend: a frame streams each layer's image
// through once, and without the hint the loop waits on every line it reads.
constexpr int32_t kPrefetchBytes = 8192;

inline void PrefetchSource(const uint8_t* p)
{
    _mm_prefetch(reinterpret_cast<const char*>(p) + kPrefetchBytes, _MM_HINT_T0);
}

// The vector kernels work on 16-bit lanes B, G, R, A of two pixels (SSE2) or four (AVX2), with
// the arithmetic of Channel<Mode, HasAlpha, Full> for every mode but the colour key:
// - a product of two bytes fits an unsigned lane, so (v * w) >> 8 is a multiply and a logical
//   shift;
// - d + ((s - d) * w >> 8), the shift rounding down, equals (d * (256 - w) + s * w) >> 8, whose
//   two unsigned products sum to below 65536;
// - a lane past 255 (add, screen) saturates when the lanes are packed back to bytes: Min255.
// The alpha lanes keep d; so does a whole pixel of source alpha 0 where the equation would not.
inline __m128i Scale(__m128i v, __m128i w) { return _mm_srli_epi16(_mm_mullo_epi16(v, w), 8); }

inline __m128i Mix(__m128i d, __m128i s, __m128i w)
{
    const __m128i dw = _mm_mullo_epi16(d, _mm_sub_epi16(_mm_set1_epi16(256), w));
    const __m128i sum = _mm_add_epi16(dw, _mm_mullo_epi16(s, w));
    return _mm_srli_epi16(sum, 8);
}

template <int Mode, bool HasAlpha, bool Full>
inline __m128i Pixels2(__m128i d, __m128i s, __m128i opacity, __m128i colourLanes)
{
    const __m128i sa =
        _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    switch (Mode) {
    case LAYERMODE_ADD:
    case LAYERMODE_SCREEN: {
        __m128i t = Full ? s : Scale(s, opacity);
        t = HasAlpha ? Scale(t, _mm_and_si128(sa, colourLanes)) : _mm_and_si128(t, colourLanes);
        const __m128i sum = _mm_add_epi16(d, t);
        return Mode == LAYERMODE_ADD ? sum : _mm_sub_epi16(sum, Scale(t, d));
    }
    case LAYERMODE_MULTIPLY: {
        const __m128i c255 = _mm_set1_epi16(255);
        __m128i product;
        if (Full && !HasAlpha) {
            product = Scale(d, s);
        } else {
            __m128i k = _mm_sub_epi16(c255, s);
            if (!Full)
                k = Scale(k, opacity);
            if (HasAlpha)
                k = Scale(k, sa);
            product = Scale(d, _mm_sub_epi16(c255, k));  // k ^ 255
        }
        const __m128i empty = _mm_cmpeq_epi16(sa, _mm_setzero_si128());
        const __m128i change = HasAlpha ? _mm_andnot_si128(empty, colourLanes) : colourLanes;
        return _mm_or_si128(_mm_and_si128(change, product), _mm_andnot_si128(change, d));
    }
    default:  // normal
        if (!HasAlpha)
            return Mix(d, s, _mm_and_si128(Full ? _mm_set1_epi16(256) : opacity, colourLanes));
        if (!Full)
            s = Mix(d, s, opacity);  // the opacity step first, as in the scalar kernel
        return Mix(d, s, _mm_and_si128(sa, colourLanes));
    }
}

// Blends whole groups of four pixels; returns how many pixels it did. A group whose source
// alphas are all 0 is left as it is (sprites are mostly empty around the figure).
template <int Mode, bool HasAlpha, bool Full>
int32_t RowSse2(uint8_t* dst, const uint8_t* src, int32_t count, int a)
{
    const __m128i zero = _mm_setzero_si128();
    const __m128i opacity = _mm_set1_epi16(static_cast<int16_t>(a));
    const __m128i colourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    const __m128i alphaBytes = _mm_set1_epi32(int32_t(0xFF000000u));
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        PrefetchSource(src + i * 4);
        const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * 4));
        if (HasAlpha && _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(s, alphaBytes), zero)) == 0xFFFF)
            continue;
        const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i * 4));
        const __m128i lo = Pixels2<Mode, HasAlpha, Full>(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero),
                                                         opacity, colourLanes);
        const __m128i hi = Pixels2<Mode, HasAlpha, Full>(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero),
                                                         opacity, colourLanes);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 4), _mm_packus_epi16(lo, hi));
    }
    return i;
}

// The same, eight pixels at a time on processors with AVX2. Unpacking, shuffling and packing
// work within each 128-bit half, so the lanes line up exactly as in the SSE2 loop.
__attribute__((target("avx2"))) inline __m256i ScaleAvx2(__m256i v, __m256i w)
{
    return _mm256_srli_epi16(_mm256_mullo_epi16(v, w), 8);
}

__attribute__((target("avx2"))) inline __m256i MixAvx2(__m256i d, __m256i s, __m256i w)
{
    const __m256i dw = _mm256_mullo_epi16(d, _mm256_sub_epi16(_mm256_set1_epi16(256), w));
    const __m256i sum = _mm256_add_epi16(dw, _mm256_mullo_epi16(s, w));
    return _mm256_srli_epi16(sum, 8);
}

template <int Mode, bool HasAlpha, bool Full>
__attribute__((target("avx2"))) inline __m256i Pixels4Avx2(__m256i d, __m256i s, __m256i opacity,
                                                           __m256i colourLanes)
{
    const __m256i sa =
        _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(3, 3, 3, 3));
    switch (Mode) {
    case LAYERMODE_ADD:
    case LAYERMODE_SCREEN: {
        __m256i t = Full ? s : ScaleAvx2(s, opacity);
        t = HasAlpha ? ScaleAvx2(t, _mm256_and_si256(sa, colourLanes)) : _mm256_and_si256(t, colourLanes);
        const __m256i sum = _mm256_add_epi16(d, t);
        return Mode == LAYERMODE_ADD ? sum : _mm256_sub_epi16(sum, ScaleAvx2(t, d));
    }
    case LAYERMODE_MULTIPLY: {
        const __m256i c255 = _mm256_set1_epi16(255);
        __m256i product;
        if (Full && !HasAlpha) {
            product = ScaleAvx2(d, s);
        } else {
            __m256i k = _mm256_sub_epi16(c255, s);
            if (!Full)
                k = ScaleAvx2(k, opacity);
            if (HasAlpha)
                k = ScaleAvx2(k, sa);
            product = ScaleAvx2(d, _mm256_sub_epi16(c255, k));
        }
        const __m256i empty = _mm256_cmpeq_epi16(sa, _mm256_setzero_si256());
        const __m256i change = HasAlpha ? _mm256_andnot_si256(empty, colourLanes) : colourLanes;
        return _mm256_or_si256(_mm256_and_si256(change, product), _mm256_andnot_si256(change, d));
    }
    default:
        if (!HasAlpha)
            return MixAvx2(d, s, _mm256_and_si256(Full ? _mm256_set1_epi16(256) : opacity, colourLanes));
        if (!Full)
            s = MixAvx2(d, s, opacity);
        return MixAvx2(d, s, _mm256_and_si256(sa, colourLanes));
    }
}

template <int Mode, bool HasAlpha, bool Full>
__attribute__((target("avx2"))) int32_t RowAvx2(uint8_t* dst, const uint8_t* src, int32_t count, int a)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i opacity = _mm256_set1_epi16(static_cast<int16_t>(a));
    const __m256i colourLanes = _mm256_set_epi16(0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1, 0, -1, -1, -1);
    const __m256i alphaBytes = _mm256_set1_epi32(int32_t(0xFF000000u));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        PrefetchSource(src + i * 4);
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * 4));
        if (HasAlpha && _mm256_testz_si256(s, alphaBytes))
            continue;
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i * 4));
        const __m256i lo = Pixels4Avx2<Mode, HasAlpha, Full>(_mm256_unpacklo_epi8(d, zero),
                                                             _mm256_unpacklo_epi8(s, zero), opacity, colourLanes);
        const __m256i hi = Pixels4Avx2<Mode, HasAlpha, Full>(_mm256_unpackhi_epi8(d, zero),
                                                             _mm256_unpackhi_epi8(s, zero), opacity, colourLanes);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i * 4), _mm256_packus_epi16(lo, hi));
    }
    return i;
}

// Normal mode, a source with alpha, full opacity (sprites, soft overlays, text: the commonest
// blend), sixteen pixels at a time on processors with AVX-512BW. d + ((s - d) * sa >> 8) is
// computed as ((d << 8) + (s - d) * sa) >> 8: its true value lies in [0, 65280], so 16-bit lanes
// that wrap give it exactly, with one product instead of two. The weights come from one byte
// shuffle: each pixel's alpha into its three colour lanes, 0 into its alpha lane (which keeps d).
__attribute__((target("avx512bw"))) int32_t RowNormalAlphaAvx512(uint8_t* dst, const uint8_t* src, int32_t count)
{
    const __m512i zero = _mm512_setzero_si512();
    // Per 128-bit lane, bytes 3, -128, 3, -128, 3, -128, -128, -128, 7, … (and 11, 15 for the
    // high half), written as the four 32-bit words they make (0x80 selects a zero).
    const __m512i low = _mm512_set4_epi32(int32_t(0x80808007u), int32_t(0x80078007u), int32_t(0x80808003u),
                                          int32_t(0x80038003u));
    const __m512i high = _mm512_set4_epi32(int32_t(0x8080800Fu), int32_t(0x800F800Fu), int32_t(0x8080800Bu),
                                           int32_t(0x800B800Bu));
    const __m512i alphaBytes = _mm512_set1_epi32(int32_t(0xFF000000u));
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        PrefetchSource(src + i * 4);  // one cache line an iteration
        const __m512i s = _mm512_loadu_si512(src + i * 4);
        if (_mm512_test_epi32_mask(s, alphaBytes) == 0)
            continue;  // all empty: the target stays
        const __m512i d = _mm512_loadu_si512(dst + i * 4);
        const __m512i dl = _mm512_unpacklo_epi8(d, zero), dh = _mm512_unpackhi_epi8(d, zero);
        const __m512i sl = _mm512_unpacklo_epi8(s, zero), sh = _mm512_unpackhi_epi8(s, zero);
        const __m512i wl = _mm512_shuffle_epi8(s, low), wh = _mm512_shuffle_epi8(s, high);
        const __m512i rl = _mm512_srli_epi16(
            _mm512_add_epi16(_mm512_slli_epi16(dl, 8), _mm512_mullo_epi16(_mm512_sub_epi16(sl, dl), wl)), 8);
        const __m512i rh = _mm512_srli_epi16(
            _mm512_add_epi16(_mm512_slli_epi16(dh, 8), _mm512_mullo_epi16(_mm512_sub_epi16(sh, dh), wh)), 8);
        _mm512_storeu_si512(dst + i * 4, _mm512_packus_epi16(rl, rh));
    }
    return i;
}

// The same eight pixels at a time with AVX2.
__attribute__((target("avx2"))) int32_t RowNormalAlphaAvx2(uint8_t* dst, const uint8_t* src, int32_t count)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(3, -128, 3, -128, 3, -128, -128, -128, 7, -128, 7, -128, 7, -128, -128, -128));
    const __m256i high = _mm256_broadcastsi128_si256(
        _mm_setr_epi8(11, -128, 11, -128, 11, -128, -128, -128, 15, -128, 15, -128, 15, -128, -128, -128));
    const __m256i alphaBytes = _mm256_set1_epi32(int32_t(0xFF000000u));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        if ((i & 15) == 0)
            PrefetchSource(src + i * 4);  // once a cache line
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i * 4));
        if (_mm256_testz_si256(s, alphaBytes))
            continue;
        const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i * 4));
        const __m256i dl = _mm256_unpacklo_epi8(d, zero), dh = _mm256_unpackhi_epi8(d, zero);
        const __m256i sl = _mm256_unpacklo_epi8(s, zero), sh = _mm256_unpackhi_epi8(s, zero);
        const __m256i wl = _mm256_shuffle_epi8(s, low), wh = _mm256_shuffle_epi8(s, high);
        const __m256i rl = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_slli_epi16(dl, 8), _mm256_mullo_epi16(_mm256_sub_epi16(sl, dl), wl)), 8);
        const __m256i rh = _mm256_srli_epi16(
            _mm256_add_epi16(_mm256_slli_epi16(dh, 8), _mm256_mullo_epi16(_mm256_sub_epi16(sh, dh), wh)), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i * 4), _mm256_packus_epi16(rl, rh));
    }
    return i;
}

bool CpuHasAvx2()
{
    __builtin_cpu_init();  // may run before the library's own start-up code
    return __builtin_cpu_supports("avx2");
}
const bool g_hasAvx2 = CpuHasAvx2();

bool CpuHasAvx512()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512bw");
}
const bool g_hasAvx512 = CpuHasAvx512();
#endif

template <int Mode, bool HasAlpha, bool Full>
void Loop(uint8_t* dst, const uint8_t* src, int32_t count, int a, uint32_t key)
{
#if defined(__x86_64__)
    if (Mode != LAYERMODE_COLORKEY) {
        int32_t done = 0;
        if (Mode == LAYERMODE_NORMAL && HasAlpha && Full && g_hasAvx512)
            done = RowNormalAlphaAvx512(dst, src, count);
        else if (Mode == LAYERMODE_NORMAL && HasAlpha && Full && g_hasAvx2)
            done = RowNormalAlphaAvx2(dst, src, count);
        done += g_hasAvx2 ? RowAvx2<Mode, HasAlpha, Full>(dst + done * 4, src + done * 4, count - done, a) : 0;
        done += RowSse2<Mode, HasAlpha, Full>(dst + done * 4, src + done * 4, count - done, a);
        dst += done * 4;
        src += done * 4;
        count -= done;
    }
#endif
    for (int32_t i = 0; i < count; ++i, dst += 4, src += 4) {
        if (Mode == LAYERMODE_COLORKEY) {
            const uint32_t rgb = uint32_t(src[0]) | (uint32_t(src[1]) << 8) | (uint32_t(src[2]) << 16);
            if (rgb == key)
                continue;
        } else if (HasAlpha && src[3] == 0) {
            continue;
        }
        const int sa = src[3];
        dst[0] = static_cast<uint8_t>(Channel<Mode, HasAlpha, Full>(dst[0], src[0], a, sa));
        dst[1] = static_cast<uint8_t>(Channel<Mode, HasAlpha, Full>(dst[1], src[1], a, sa));
        dst[2] = static_cast<uint8_t>(Channel<Mode, HasAlpha, Full>(dst[2], src[2], a, sa));
    }
}

template <int Mode>
void Dispatch(uint8_t* dst, const uint8_t* src, int32_t count, bool hasAlpha, int a, uint32_t key)
{
    // The colour key ignores the source alpha, so one pair of loops serves both sources.
    if (Mode == LAYERMODE_COLORKEY || !hasAlpha) {
        if (a >= 255)
            Loop<Mode, false, true>(dst, src, count, a, key);
        else
            Loop<Mode, false, false>(dst, src, count, a, key);
    } else {
        if (a >= 255)
            Loop<Mode, true, true>(dst, src, count, a, key);
        else
            Loop<Mode, true, false>(dst, src, count, a, key);
    }
}

}  // namespace

void BlendRow(int32_t mode, uint8_t* dst, const uint8_t* src, int32_t count, bool srcHasAlpha,
              int32_t alpha, uint32_t colorKey)
{
    if (count <= 0)
        return;
    const int a = alpha < 0 ? 0 : alpha;
    colorKey &= 0xFFFFFF;
    switch (mode) {
    case LAYERMODE_ADD:
        Dispatch<LAYERMODE_ADD>(dst, src, count, srcHasAlpha, a, colorKey);
        break;
    case LAYERMODE_MULTIPLY:
        Dispatch<LAYERMODE_MULTIPLY>(dst, src, count, srcHasAlpha, a, colorKey);
        break;
    case LAYERMODE_COLORKEY:
        Dispatch<LAYERMODE_COLORKEY>(dst, src, count, srcHasAlpha, a, colorKey);
        break;
    case LAYERMODE_SCREEN:
        Dispatch<LAYERMODE_SCREEN>(dst, src, count, srcHasAlpha, a, colorKey);
        break;
    default:
        // The opaque, fully visible normal case is a plain copy of whole pixels.
        if (!srcHasAlpha && a >= 255)
            std::memcpy(dst, src, static_cast<size_t>(count) * 4);
        else
            Dispatch<LAYERMODE_NORMAL>(dst, src, count, srcHasAlpha, a, colorKey);
        break;
    }
}

uint32_t BlendPixel(int32_t mode, uint32_t dst, uint32_t src, bool srcHasAlpha, int32_t alpha,
                    uint32_t colorKey)
{
    uint8_t d[4] = {uint8_t(dst), uint8_t(dst >> 8), uint8_t(dst >> 16), uint8_t(dst >> 24)};
    const uint8_t s[4] = {uint8_t(src), uint8_t(src >> 8), uint8_t(src >> 16), uint8_t(src >> 24)};
    BlendRow(mode, d, s, 1, srcHasAlpha, alpha, colorKey);
    return uint32_t(d[0]) | (uint32_t(d[1]) << 8) | (uint32_t(d[2]) << 16) | (uint32_t(d[3]) << 24);
}

}  // namespace velmora
