// Face-name lookup through fontconfig, with Japanese fallbacks for the Windows faces games name.
#include "TEXT/FreeType/Fontconfig.h"
#include "TEXT/IGlyphRasterizer.h"

#include <fontconfig/fontconfig.h>

#include <map>
#include <optional>
#include <tuple>

namespace velmora {

namespace {

// Games name the fonts of a Japanese Windows desktop ("ＭＳ ゴシック", "ＭＳ 明朝",
// "MeiryoKe_Gothic", ...). When such a face is not installed, the installed Japanese face
// of the same kind serves: fontconfig tries these families after the requested one, in this
// order, and lang=ja steers its own fallback to a face that covers Japanese.
const char* const kSerifFallbacks[] = {"IPAexMincho", "IPAMincho", "Noto Serif CJK JP", "serif"};
const char* const kSansFallbacks[] = {"IPAexGothic", "IPAGothic", "Noto Sans CJK JP", "sans-serif"};

bool NamesMincho(const std::string& face)
{
    if (face.find("\xE6\x98\x8E\xE6\x9C\x9D") != std::string::npos)  // 明朝
        return true;
    std::string lower = face;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower.find("mincho") != std::string::npos;
}

// fontconfig's configuration, loaded on the first lookup and released when the process ends
// (FcFini), so that leak checkers see nothing of it.
class CFontconfigSession {
public:
    CFontconfigSession() : m_ready(FcInit() == FcTrue) {}
    ~CFontconfigSession()
    {
        if (m_ready)
            FcFini();
    }
    CFontconfigSession(const CFontconfigSession&) = delete;
    CFontconfigSession& operator=(const CFontconfigSession&) = delete;
    bool ready() const { return m_ready; }

private:
    bool m_ready;
};

// The families tried for a face name, after the name itself: Japanese faces of its kind.
void AddFallbackFamilies(FcPattern* pattern, const std::string& face)
{
    if (NamesMincho(face)) {
        for (const char* family : kSerifFallbacks)
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    } else {
        for (const char* family : kSansFallbacks)
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    }
}

// The file, face and made-up styles of a matched (render-prepared) font; true without a file.
bool Fill(FcPattern* match, bool bold, bool italic, GlyphFontFace& out)
{
    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch || !file)
        return true;
    out.file = reinterpret_cast<const char*>(file);
    int index = 0;
    out.index = FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch ? index : 0;
    FcChar8* family = nullptr;
    out.family = FcPatternGetString(match, FC_FAMILY, 0, &family) == FcResultMatch && family
                     ? reinterpret_cast<const char*>(family)
                     : std::string();
    // fontconfig's synthetic-style rules report a made-up bold or oblique by setting
    // embolden or a shear matrix on the match (and the requested weight and slant).
    int weight = FC_WEIGHT_REGULAR;
    FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
    int slant = FC_SLANT_ROMAN;
    FcPatternGetInteger(match, FC_SLANT, 0, &slant);
    FcBool embolden = FcFalse;
    FcPatternGetBool(match, FC_EMBOLDEN, 0, &embolden);
    FcMatrix* matrix = nullptr;
    const bool sheared =
        FcPatternGetMatrix(match, FC_MATRIX, 0, &matrix) == FcResultMatch && matrix && matrix->xy != 0;
    out.syntheticBold = bold && (embolden || weight < FC_WEIGHT_DEMIBOLD);
    out.syntheticItalic = italic && (sheared || slant == FC_SLANT_ROMAN);
    return false;
}

// What every lookup asks besides its families: Japanese coverage, the weight and slant, an
// outline font; then fontconfig's own substitutions and defaults.
void AddStyleAndSubstitute(FcPattern* pattern, bool bold, bool italic)
{
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("ja"));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
}

bool Match(const std::string& face, bool bold, bool italic, GlyphFontFace& out)
{
    if (!EnsureFontconfig())
        return true;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern)
        return true;
    if (!face.empty())
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
    AddFallbackFamilies(pattern, face);
    AddStyleAndSubstitute(pattern, bold, italic);

    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return true;

    const bool failed = Fill(match, bold, italic, out);
    FcPatternDestroy(match);
    return failed;
}

// fontconfig's order of the installed faces for the fallback families, trimmed to those that
// add characters: the first that has `character` serves it.
bool MatchCharacter(char32_t character, const std::string& face, bool bold, bool italic, GlyphFontFace& out)
{
    if (!EnsureFontconfig())
        return true;
    FcPattern* pattern = FcPatternCreate();
    FcCharSet* wanted = FcCharSetCreate();
    if (!pattern || !wanted || !FcCharSetAddChar(wanted, character)) {
        if (wanted)
            FcCharSetDestroy(wanted);
        if (pattern)
            FcPatternDestroy(pattern);
        return true;
    }
    AddFallbackFamilies(pattern, face);
    FcPatternAddCharSet(pattern, FC_CHARSET, wanted);
    FcCharSetDestroy(wanted);
    AddStyleAndSubstitute(pattern, bold, italic);

    FcResult result = FcResultNoMatch;
    FcFontSet* fonts = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
    bool failed = true;
    for (int i = 0; failed && fonts && i < fonts->nfont; ++i) {
        FcCharSet* has = nullptr;
        FcBool scalable = FcFalse;
        if (FcPatternGetCharSet(fonts->fonts[i], FC_CHARSET, 0, &has) != FcResultMatch || !has ||
            !FcCharSetHasChar(has, character))
            continue;
        if (FcPatternGetBool(fonts->fonts[i], FC_SCALABLE, 0, &scalable) == FcResultMatch && !scalable)
            continue;
        if (FcPattern* prepared = FcFontRenderPrepare(nullptr, pattern, fonts->fonts[i])) {
            failed = Fill(prepared, bold, italic, out);
            FcPatternDestroy(prepared);
        }
    }
    if (fonts)
        FcFontSetDestroy(fonts);
    FcPatternDestroy(pattern);
    return failed;
}

}  // namespace

bool EnsureFontconfig()
{
    static CFontconfigSession session;
    return session.ready();
}

bool ResolveGlyphFontFace(const std::string& face, bool bold, bool italic, GlyphFontFace& out)
{
    // A match costs a walk over every installed font; faces change far more often than the
    // set of installed fonts, which stays fixed for the life of the process.
    static std::map<std::tuple<std::string, bool, bool>, GlyphFontFace> resolved;
    const auto key = std::make_tuple(face, bold, italic);
    auto found = resolved.find(key);
    if (found == resolved.end()) {
        GlyphFontFace match;
        if (Match(face, bold, italic, match))
            return true;
        found = resolved.emplace(key, std::move(match)).first;
    }
    out = found->second;
    return false;
}

bool IsFaceInstalled(const std::string& face)
{
    if (face.empty() || !EnsureFontconfig())
        return false;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
    bool installed = false;
    if (pattern && objects) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(face.c_str()));
        if (FcFontSet* fonts = FcFontList(nullptr, pattern, objects)) {
            installed = fonts->nfont > 0;
            FcFontSetDestroy(fonts);
        }
    }
    if (objects)
        FcObjectSetDestroy(objects);
    if (pattern)
        FcPatternDestroy(pattern);
    return installed;
}

bool IsWindowsJapaneseFace(const std::string& face)
{
    std::string lower = face;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower.rfind("\xEF\xBC\xAD\xEF\xBC\xB3", 0) == 0 ||  // ＭＳ (full width)
           lower.rfind("ms ", 0) == 0 || lower.rfind("ms-", 0) == 0 || lower.find("meiryo") != std::string::npos ||
           lower.find("yu gothic") != std::string::npos || lower.find("yu mincho") != std::string::npos;
}

bool ResolveFallbackGlyphFace(char32_t character, const std::string& face, bool bold, bool italic,
                              GlyphFontFace& out)
{
    // A character no face has is remembered too: text repeats its characters.
    static std::map<std::tuple<char32_t, bool, bool, bool>, std::optional<GlyphFontFace>> resolved;
    const auto key = std::make_tuple(character, bold, italic, NamesMincho(face));
    auto found = resolved.find(key);
    if (found == resolved.end()) {
        GlyphFontFace match;
        std::optional<GlyphFontFace> entry;
        if (!MatchCharacter(character, face, bold, italic, match))
            entry = std::move(match);
        found = resolved.emplace(key, std::move(entry)).first;
    }
    if (!found->second)
        return true;
    out = *found->second;
    return false;
}

}  // namespace velmora
