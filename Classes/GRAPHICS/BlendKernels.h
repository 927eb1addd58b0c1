// Software pixel kernels of the layer modes, used by the software renderer to compose layers.
#pragma once

#include <cstdint>

namespace velmora {

// Blends `count` source pixels into `count` destination pixels, both 4 bytes each in the
// order B, G, R, A. `mode` is a LayerMode (unknown values blend as normal); `srcHasAlpha`
// tells whether the source's fourth byte is an alpha channel (format 2 or a masked image);
// `alpha` is the layer's opacity 0..255, already rounded; `colorKey` (0xRRGGBB) is used by
// the colour-key mode only.
//
// Per channel c of B, G, R, with a the opacity and ">> 8" an arithmetic shift:
//   normal    a = 255: alpha source, S.A != 0: D += ((S - D) * S.A) >> 8; opaque: D = S (4 bytes)
//             a < 255: alpha source: D += (((a * (S - D)) >> 8) * S.A) >> 8
//                      opaque:       D += (a * (S - D)) >> 8
//   add       D = min(255, D + s), s = S * S.A >> 8 (alpha) or S (opaque); with a < 255 the
//             source is first scaled: (a * S) >> 8, then by S.A
//   screen    t as for add; a = 255: D = min(255, D + t - t * D / 256); a < 255 likewise
//   multiply  k = (255 - S) [* a >> 8] [* S.A >> 8]; D = (D * (k ^ 255)) >> 8; opaque and
//             a = 255: D = (D * S) >> 8
//   colour key (alpha ignored): pixels whose RGB equals the key are skipped; others
//             a = 255: D = S; a < 255: D += (a * (S - D)) >> 8
// A source pixel with S.A == 0 leaves the destination untouched in every mode but colour key.
// Destination alpha bytes are only written by the opaque normal copy.
void BlendRow(int32_t mode, uint8_t* dst, const uint8_t* src, int32_t count, bool srcHasAlpha,
              int32_t alpha, uint32_t colorKey = 0);

// One pixel as a 32-bit little-endian word 0xAARRGGBB; returns the new destination.
uint32_t BlendPixel(int32_t mode, uint32_t dst, uint32_t src, bool srcHasAlpha, int32_t alpha,
                    uint32_t colorKey = 0);

}  // namespace velmora
