// The text property record as scripts set it: read from tag attributes, written back as the
// tag text that recreates it, and saved with the game.
#pragma once

#include "BASE/Encoding.h"
#include "FILE/ISerializable.h"
#include "SCRIPT/CScriptBlock.h"
#include "TEXT/CTextRenderer.h"

#include <string>
#include <vector>

namespace velmora {

class CFontProperty : public CTextRenderer::CProperty, public ISerializable {
public:
    CFontProperty() = default;
    explicit CFontProperty(const CTextRenderer::CProperty& property) : CTextRenderer::CProperty(property) {}

    // Stores every property attribute present in `attributes`; absent ones leave their fields
    // alone, other names are ignored. `style` words add bits and never remove one.
    void applyAttributes(const CScriptBlock::Attributes& attributes);
    // "font,left,0,top,0,...,style,bold\,underline": the font tag that would recreate this.
    std::string toTagText() const;

    void Save(CSerializer& serializer) const override;
    void Load(CSerializer& serializer) override;

    // Appends the installed font families the system reports, each once, in its order. Faces
    // are skipped by the filters that are on: vertical variants (names beginning with "@"),
    // fonts that are not outline (TrueType/OpenType) fonts, proportional fonts, and fonts
    // without Japanese coverage. Names come in the text encoding `encodingKind` (CP932 unless
    // it is the UTF-8 kind).
    static void enumerateFontFamilies(std::vector<std::string>& names, bool excludeVertical, bool trueTypeOnly,
                                      bool fixedPitchOnly, bool shiftJisOnly, EncodingKind encodingKind);

    // A percentage to 16.16 and back, with C integer arithmetic (33 % is 21626, read as 32).
    static int32_t PercentToFixed(int32_t percent);
    static int32_t FixedToPercent(int32_t fixed);
};

}  // namespace velmora
