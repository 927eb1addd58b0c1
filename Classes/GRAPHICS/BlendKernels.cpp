// The layer-mode pixel kernels, one specialised loop per mode, alpha kind and opacity case.
#include "GRAPHICS/BlendKernels.h"

#include "GRAPHICS/IDisplayObject.h"

#include <cstring>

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

template <int Mode, bool HasAlpha, bool Full>
void Loop(uint8_t* dst, const uint8_t* src, int32_t count, int a, uint32_t key)
{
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
