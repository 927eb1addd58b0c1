// The scene's transition state and the rule-image mask kernel.
#pragma once

#include "GRAPHICS/ISurface.h"

#include <cstdint>
#include <memory>

namespace velmora {

// What a running transition is, as the scene keeps it; the scene renderer owns the capture,
// mask and transition layer that show it. Idle while `active` is false. `serial` counts
// transitions begun and ended, so a completion that belongs to an earlier one can tell.
struct CTransition {
    bool active = false;
    // The back generation must be drawn into the capture again: the first frame of a
    // transition, and after every commit.
    bool captureNeeded = true;
    std::shared_ptr<ISurface> rule;  // 8-bit, game size; empty for a cross-fade
    int32_t threshold = 0;           // rule levels at or below it (less the soft edge) show
    int32_t vague = 0;               // half width of the soft edge, in rule levels
    int32_t alpha = 255;             // the capture's opacity (the cross-fade drives it)
    uint32_t serial = 0;

    // A new transition; returns its serial.
    uint32_t Begin(std::shared_ptr<ISurface> ruleImage, int32_t vagueWidth);
    // Back to idle (a commit); the serial moves on, so earlier completions find it changed.
    void End();
};

// The mask of a rule wipe at threshold `pos` with soft edge `vague`: each rule level m gives
// 255 at or below pos - vague, 0 at or above pos + vague, and floor((pos + vague - m) x
// 256 / (2 x vague)) between. One 256-entry table, then one pass over the rule. The value
// goes into the byte of an 8-bit mask or the alpha byte of a 32-bit one; `mask` must have the
// rule's size.
void BuildRuleTable(int32_t pos, int32_t vague, uint8_t table[256]);
void FillRuleMask(ISurface& rule, ISurface& mask, int32_t pos, int32_t vague);

}  // namespace velmora
