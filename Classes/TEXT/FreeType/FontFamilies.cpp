// The installed font families, as fontconfig lists them.
#include "SCRIPT/CScriptLog.h"
#include "TEXT/CFontProperty.h"
#include "TEXT/FreeType/Fontconfig.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstring>

namespace velmora {

namespace {

// Outline fonts FreeType draws at any size: what a TrueType-only listing wants.
bool IsOutlineFormat(FcPattern* font)
{
    FcChar8* format = nullptr;
    if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch || !format)
        return false;
    // The match is exact, so "Type 1", also an outline format, is turned away along with bitmap
    // formats such as "PCF".
    const char* text = reinterpret_cast<const char*>(format);
    return std::strcmp(text, "TrueType") == 0 || std::strcmp(text, "CFF") == 0;
}

bool IsFixedPitch(FcPattern* font)
{
    // A font that states no spacing counts as proportional. FC_MONO is 100, so character-cell
    // fonts (110) pass and dual-width ones (90) do not.
    int spacing = FC_PROPORTIONAL;
    return FcPatternGetInteger(font, FC_SPACING, 0, &spacing) == FcResultMatch && spacing >= FC_MONO;
}

bool CoversJapanese(FcPattern* font)
{
    FcLangSet* languages = nullptr;
    if (FcPatternGetLangSet(font, FC_LANG, 0, &languages) != FcResultMatch || !languages)
        return false;
    return FcLangSetHasLang(languages, reinterpret_cast<const FcChar8*>("ja")) == FcLangEqual;
}

}  // namespace

// Families are appended: `names` is not cleared, and entries already in it also suppress
// duplicates.
void CFontProperty::enumerateFontFamilies(std::vector<std::string>& names, bool excludeVertical, bool trueTypeOnly,
                                          bool fixedPitchOnly, bool shiftJisOnly, EncodingKind encodingKind)
{
    if (!EnsureFontconfig())
        return;
    FcPattern* pattern = FcPatternCreate();
    // Listed patterns carry only the properties named here, so a filter that reads another one
    // needs it added, or its lookup finds nothing.
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, FC_SPACING, FC_LANG, nullptr);
    // The empty pattern puts no condition on the fonts; all filtering happens in the loop.
    FcFontSet* fonts = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        FcChar8* family = nullptr;
        // A font may carry several names for its family (one per language): the first is the
        // one fontconfig matches by default.
        if (FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch || !family)
            continue;
        std::string name = reinterpret_cast<const char*>(family);
        if (excludeVertical && !name.empty() && name[0] == '@')
            continue;
        if ((trueTypeOnly && !IsOutlineFormat(font)) || (fixedPitchOnly && !IsFixedPitch(font)) ||
            (shiftJisOnly && !CoversJapanese(font)))
            continue;
        // Conversion precedes the duplicate check, so names are compared in the encoding the
        // caller receives. Kind 2 keeps fontconfig's UTF-8.
        if (encodingKind != 2)
            name = ConvertEncoding(name, "UTF-8", "CP932");
        // Regular, bold and other styles are separate fonts sharing one family name, which is kept
        // once, at its first position.
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(std::move(name));
    }
    // This also frees the patterns and the strings `family` pointed into; `names` holds its own
    // copies.
    if (fonts)
        FcFontSetDestroy(fonts);
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
}

}  // namespace velmora
