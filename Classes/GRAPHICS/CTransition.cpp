// The scene's transition state and the rule-image mask kernel.
#include "GRAPHICS/CTransition.h"

#include <algorithm>
#include <cmath>

namespace velmora {

// Tracks a transition's state and turns a rule image into a mask. Begin and End each raise serial,
// so the number Begin returned stops matching once that transition ends or another starts.
// FillRuleMask gets a 256-entry table from BuildRuleTable and looks up each rule pixel in it.
uint32_t CTransition::Begin(std::shared_ptr<ISurface> ruleImage, int32_t vagueWidth)
{
    active = true;
    rule = std::move(ruleImage);
    vague = vagueWidth;
    threshold = -vagueWidth;
    // Tests the member, since ruleImage has been moved from.
    alpha = rule ? 255 : 0;
    return ++serial;
}

void CTransition::End()
{
    active = false;
    captureNeeded = true;
    rule.reset();
    alpha = 255;
    ++serial;
}

// With pos 100 and vague 20 the edge runs from 80 to 120 at scale 6.4: value 80 gives 255, 100
// gives 128 and 120 gives 0.
void BuildRuleTable(int32_t pos, int32_t vague, uint8_t table[256])
{
    const int32_t lo = pos - vague, hi = pos + vague;
    const float scale = vague != 0 ? 256.0f / (2.0f * static_cast<float>(vague)) : 0.0f;
    for (int32_t m = 0; m < 256; ++m) {
        if (m <= lo) {
            table[m] = 255;
        } else if (m >= hi) {
            table[m] = 0;
        } else {
            // Inside the edge (only with vague > 0); the top step would reach 256.
            const float value = std::floor(static_cast<float>(hi - m) * scale);
            table[m] = static_cast<uint8_t>(std::clamp(static_cast<int32_t>(value), 0, 255));
        }
    }
}

void FillRuleMask(ISurface& rule, ISurface& mask, int32_t pos, int32_t vague)
{
    uint8_t table[256];
    BuildRuleTable(pos, vague, table);
    const int32_t width = std::min(rule.getWidth(), mask.getWidth());
    const int32_t height = std::min(rule.getHeight(), mask.getHeight());
    const int32_t step = mask.getBytesPerPixel();
    // In a four-byte mask only the fourth byte is written; the other three keep their values.
    const int32_t offset = step == 4 ? 3 : 0;
    rule.lock();
    mask.lock();
    for (int32_t y = 0; y < height; ++y) {
        // Read as one byte per pixel, so the rule has to be an 8-bit surface.
        const uint8_t* in = rule.getRow(y);
        uint8_t* out = mask.getRow(y);
        if (!in || !out)
            break;
        if (step == 1) {
            for (int32_t x = 0; x < width; ++x)
                out[x] = table[in[x]];
        } else {
            for (int32_t x = 0; x < width; ++x)
                out[x * 4 + offset] = table[in[x]];
        }
    }
    mask.unlock();
    rule.unlock();
}

}  // namespace velmora
