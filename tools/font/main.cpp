// velmora-font: pre-renders characters of an installed font into an "rft3" font file.
//
// Each glyph is drawn by the engine's own glyph renderer, so a grey file holds exactly the
// coverage and cell the engine would draw from the system font, and the engine adds shadow,
// outline and bands to it as it would to a system glyph. A colour file holds finished 32-bit
// glyphs (colour, shadow and outline baked in) that the engine shows as they are.
#include "BASE/Encoding.h"
#include "BASE/StringUtil.h"
#include "FILE/CFile.h"
#include "GRAPHICS/CGraphicLoaders.h"
#include "GRAPHICS/CSurface.h"
#include "GRAPHICS/PNG/CPng.h"
#include "TEXT/CFontRenderer.h"
#include "TEXT/CRenderedFontFile.h"
#include "TEXT/GlyphCodes.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace velmora;

namespace {

// The option names, defaults and limits told here are kept by ParseArguments, so a change to one
// side needs the same change in the other.
const char kUsage[] =
    "usage:\n"
    "  velmora-font OUT.rft --face NAME --size N (--text TEXT | --chars FILE)...\n"
    "               [--charset utf-8|sjis] [--bold] [--italic]\n"
    "               [--color RRGGBB [--shadow RRGGBB] [--outline RRGGBB]]\n"
    "\n"
    "Renders every character of TEXT and of the UTF-8 files FILE (line breaks ignored) in the\n"
    "installed font NAME at N pixels and writes an \"rft3\" file. The engine reads a font with\n"
    "face F at size N from F_N.rft, so name OUT after the face and size the game asks for.\n"
    "--charset    code ranges of the file: utf-8 for UTF-8 games, sjis (default) for Shift_JIS\n"
    "             games; characters without a code in the charset are skipped\n"
    "--color      writes finished 32-bit glyphs in that colour (with --shadow and --outline in\n"
    "             theirs); without it the file holds 8-bit coverage that the engine colours\n";

// Gives the exit code 2 for a wrong command line, so callers can return its result directly; Error
// does the same with 1 for work that failed.
int Usage(const char* problem)
{
    if (problem)
        std::fprintf(stderr, "velmora-font: %s\n", problem);
    std::fprintf(stderr, "%s", kUsage);
    return 2;
}

int Error(const std::string& message)
{
    std::fprintf(stderr, "velmora-font: %s\n", message.c_str());
    return 1;
}

// The result of ParseArguments. The three colour values have usable defaults, so whether a colour
// was asked for is told by the flags beside them, not by the values.
struct Options {
    std::string output;
    std::string face;
    int size = 0;
    bool utf8 = false;
    bool bold = false;
    bool italic = false;
    bool color = false;
    bool shadow = false;
    bool outline = false;
    uint32_t colorValue = 0xFFFFFF;
    uint32_t shadowValue = 0;
    uint32_t outlineValue = 0;
    std::string text;  // UTF-8
};

// Returns true on failure, as the other bool functions here do. The bytes are appended to what
// `out` already holds, so several --chars files and --text arguments add up in command-line order.
bool ReadTextFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return true;
    out.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return false;
}

bool ParseColor(const char* text, uint32_t& out)
{
    // Takes RRGGBB with or without a leading '#', so "#102030" and "102030" both give 0x102030.
    // The character check comes first, so that a word such as "red" is reported and not turned
    // into some number; the mask keeps the low 24 bits.
    const std::string value = text;
    if (value.empty() || value.find_first_not_of("0123456789abcdefABCDEFx#") != std::string::npos)
        return true;
    out = StrToHex(value[0] == '#' ? value.c_str() + 1 : value.c_str()) & 0xFFFFFF;
    return false;
}

// Returns 0 when parsed, else the exit code.
int ParseArguments(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option that needs a value matches only when a word follows it. A trailing "--face"
        // therefore falls through all branches, is not taken as the output name because of its
        // '-', and ends as an unexpected argument.
        const bool hasValue = i + 1 < argc;
        if (arg == "--face" && hasValue) {
            options.face = argv[++i];
        } else if (arg == "--size" && hasValue) {
            options.size = StrToInt(argv[++i]);
        } else if (arg == "--text" && hasValue) {
            options.text += argv[++i];
        } else if (arg == "--chars" && hasValue) {
            if (ReadTextFile(argv[++i], options.text))
                return Error(std::string("cannot read ") + argv[i]);
        } else if (arg == "--charset" && hasValue) {
            const std::string charset = ToLowerAscii(argv[++i]);
            if (charset == "utf-8" || charset == "utf8")
                options.utf8 = true;
            else if (charset == "sjis" || charset == "shift_jis" || charset == "cp932")
                options.utf8 = false;
            else
                return Usage("--charset is utf-8 or sjis");
        } else if (arg == "--bold") {
            options.bold = true;
        } else if (arg == "--italic") {
            options.italic = true;
        } else if (arg == "--color" && hasValue) {
            options.color = true;
            if (ParseColor(argv[++i], options.colorValue))
                return Usage("bad --color");
        } else if (arg == "--shadow" && hasValue) {
            options.shadow = true;
            if (ParseColor(argv[++i], options.shadowValue))
                return Usage("bad --shadow");
        } else if (arg == "--outline" && hasValue) {
            options.outline = true;
            if (ParseColor(argv[++i], options.outlineValue))
                return Usage("bad --outline");
        } else if (!arg.empty() && arg[0] != '-' && options.output.empty()) {
            options.output = arg;
        } else {
            return Usage(("unexpected argument " + arg).c_str());
        }
    }
    // Checked after the loop so that options may come in any order, for example --shadow before
    // --color.
    if (options.output.empty())
        return Usage("no output file");
    if (options.face.empty())
        return Usage("no --face");
    // The upper limit lets main narrow the size to uint8_t for setFont without changing it.
    if (options.size < 1 || options.size > 255)
        return Usage("--size is 1..255");
    // A grey file leaves shadow and outline to the engine, so baking them in makes sense only for
    // finished colour glyphs.
    if ((options.shadow || options.outline) && !options.color)
        return Usage("--shadow and --outline need --color");
    return 0;
}

// The code points of UTF-8 text, each once, in order of first appearance; line breaks
// dropped.
std::vector<char32_t> Characters(const std::string& text)
{
    std::vector<char32_t> out;
    std::set<char32_t> seen;
    // The loop steps by whole characters: `i` moves on by the length that CharacterLength reports,
    // and that must happen before each `continue`, or the loop would stay on the same character.
    for (size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const size_t length = CharacterLength(text.data(), i, text.size(), kEncodingUtf8);
        // A lead byte from 0xF0 up starts a four-byte sequence, whose code point does not fit a
        // 16-bit glyph code. 0x10000 stands in for all of them, being just large enough to be
        // caught by the range check below.
        char32_t c = lead >= 0xF0 ? 0x10000 : GlyphCode(text.data() + i, length, kEncodingUtf8);
        i += length;
        if (c == '\n' || c == '\r')
            continue;
        if (c > 0xFFFF) {
            std::fprintf(stderr, "velmora-font: skipped a character beyond U+FFFF\n");
            continue;
        }
        // The set answers whether a character is new, while the vector keeps the order; insert
        // reports true only the first time.
        if (seen.insert(c).second)
            out.push_back(c);
    }
    return out;
}

// Every Shift_JIS glyph code of each character (CP932 gives some characters two codes).
std::multimap<char32_t, uint16_t> ShiftJisCodes()
{
    std::multimap<char32_t, uint16_t> codes;
    // Tries every 16-bit code and keeps those with a Unicode character, which gives the reverse of
    // GlyphCodeToUnicode. Codes below 0x100 are single bytes; larger ones carry the lead byte in
    // their high half, so 0x8140 has lead 0x81.
    for (uint32_t code = 1; code <= 0xFFFF; ++code) {
        const unsigned char lead = static_cast<unsigned char>(code >> 8);
        if (code >= 0x100 && !IsMultiByteLead(lead, kEncodingShiftJis))
            continue;
        // From 0x80 up, only 0xA1 to 0xDF (the half-width katakana) are characters of one byte.
        if (code < 0x100 && code >= 0x80 && !(code >= 0xA1 && code <= 0xDF))
            continue;
        const char32_t c = GlyphCodeToUnicode(static_cast<uint16_t>(code), kEncodingShiftJis);
        if (c != 0)
            codes.emplace(c, static_cast<uint16_t>(code));
    }
    return codes;
}

// Writes in little-endian order whatever the host uses: 0x01020304 becomes 04 03 02 01. It
// overwrites in place, so `out` must already reach at least to `at` + 4.
void PutU32(std::string& out, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<char>(value >> (8 * i) & 0xFF);
}

// The glyph image as a PNG: the coverage (the alpha of a white glyph) as 8-bit grey, or the
// finished 32-bit pixels.
bool EncodeGlyph(const CFontRenderer::CClippedSurface& glyph, bool color, std::string& png)
{
    const CRect& rect = glyph.getRect();
    CSurface image;
    if (image.create(rect.getWidth(), rect.getHeight(), color ? ISurface::PIXEL_ARGB32 : ISurface::PIXEL_GRAY8))
        return true;
    // The glyph is a rectangle within a larger page, so each row is found through the rectangle's
    // corner. With left 10 and top 20, the first pixel is read from row 20 at byte 40, and its
    // alpha, the fourth byte, at 43.
    ISurface& page = *glyph.getSurface();
    for (int32_t y = 0; y < rect.getHeight(); ++y) {
        const uint8_t* in = page.getRow(rect.getTop() + y) + 4 * rect.getLeft();
        uint8_t* out = image.getRow(y);
        for (int32_t x = 0; x < rect.getWidth(); ++x) {
            if (color)
                std::memcpy(out + 4 * x, in + 4 * x, 4);
            else
                out[x] = in[4 * x + 3];
        }
    }
    CPng encoder;
    return encoder.save(image, png, 9, {});
}

}  // namespace

// Collects the distinct characters, has the renderer draw each glyph code they have in the chosen
// charset, and stores every glyph as a PNG under its slot. The file is put together in memory and
// written at the very end, so a bad option or a missing font leaves an existing output file
// untouched.
int main(int argc, char** argv)
{
    Options options;
    if (int code = ParseArguments(argc, argv, options))
        return code;
    const std::vector<char32_t> characters = Characters(options.text);
    if (characters.empty())
        return Usage("no characters (--text or --chars)");

    CFileFactory files;
    auto surfaces = std::make_shared<CSurfaceFactory>();
    auto loaders = std::make_shared<CGraphicLoaders>(files);
    CFontRenderer renderer(surfaces, loaders, files);
    // The face name comes from the command line in UTF-8; glyph codes follow the charset.
    renderer.setEncoding(kEncodingUtf8);
    if (renderer.setFont(false, options.face, static_cast<uint8_t>(options.size), options.bold, options.italic,
                         false, false))
        return Error("no font for face " + options.face);
    const EncodingKind kind = options.utf8 ? kEncodingUtf8 : kEncodingShiftJis;
    renderer.setEncoding(kind);
    // Both are false without --color, as ParseArguments makes sure, so a grey glyph is drawn
    // without either effect.
    renderer.setShadow(options.shadow);
    renderer.setOutline(options.outline);

    const int32_t layout = options.utf8 ? CRenderedFontFile::kLayoutRft3Utf8 : CRenderedFontFile::kLayoutRft3ShiftJis;
    std::map<uint32_t, std::string> entries;  // slot -> entry bytes
    std::ostringstream header;
    header << "[FONT]\r\nCHARSET=" << (options.utf8 ? "UTF-8" : "Shift_JIS") << "\r\n"
           << "COLOR_32=" << (options.color ? 1 : 0) << "\r\n"
           << "STRIKEOUT_SIZE=" << renderer.getStrikeoutSize() << "\r\n"
           << "STRIKEOUT_POSITION=" << renderer.getStrikeoutTop() << "\r\n"
           << "UNDERSCORE_SIZE=" << renderer.getUnderlineSize() << "\r\n"
           << "UNDERSCORE_POSITION=" << renderer.getUnderlineTop() << "\r\n";
    // Slot 0 belongs to this text header, which is why the glyph loop passes over any code whose
    // slot is 0. The line metrics come from the renderer and so need the font set above.
    entries[0] = header.str();

    const std::multimap<char32_t, uint16_t> shiftJis = options.utf8 ? std::multimap<char32_t, uint16_t>() : ShiftJisCodes();
    int written = 0;
    for (char32_t c : characters) {
        // UTF-8 gives one code for each character. Shift_JIS may give several, and each gets its
        // own entry, or none, in which case the character is reported as skipped below.
        std::vector<uint16_t> codes;
        if (options.utf8) {
            codes.push_back(static_cast<uint16_t>(c));
        } else {
            auto range = shiftJis.equal_range(c);
            for (auto it = range.first; it != range.second; ++it)
                codes.push_back(it->second);
        }
        bool any = false;
        for (uint16_t code : codes) {
            uint32_t slot = 0;
            if (CRenderedFontFile::SlotOf(layout, code, slot) || slot == 0)
                continue;
            // Without --color the colour is still the default white, and EncodeGlyph then takes
            // only the alpha as coverage.
            const auto glyph = renderer.getGlyph(code, options.colorValue, options.shadowValue, options.outlineValue);
            std::string png;
            if (glyph.isEmpty() || EncodeGlyph(glyph, options.color, png))
                continue;
            entries[slot] = std::move(png);
            any = true;
        }
        // Counts characters, not codes: one with two codes counts once, and one drawn code is
        // enough. A skipped character is only reported and does not change the exit code.
        if (any)
            ++written;
        else
            std::fprintf(stderr, "velmora-font: no slot or no glyph for U+%04X\n", static_cast<unsigned>(c));
    }

    const uint32_t slots = CRenderedFontFile::SlotCount(layout);
    std::string out = "rft3";
    // The four magic bytes are followed by a table of eight bytes for each slot, an offset and a
    // size. Slot 2, for example, has its offset at byte 20 and its size at 24. Slots without an
    // entry keep the zeros filled in here.
    out.resize(4 + size_t(8) * slots, '\0');
    for (const auto& [slot, bytes] : entries) {
        // The offset counts from the start of the file and is the current end of `out`, so it must
        // be stored before the bytes are appended. The map yields slots in ascending order, and
        // the entries follow one another in that order.
        PutU32(out, 4 + size_t(8) * slot, static_cast<uint32_t>(out.size()));
        PutU32(out, 8 + size_t(8) * slot, static_cast<uint32_t>(bytes.size()));
        out += bytes;
    }
    std::ofstream file(options.output, std::ios::binary | std::ios::trunc);
    // The flush brings out errors that buffering would otherwise hide until the file is closed. A
    // file that could not be opened fails in the write and ends in the same message.
    if (!file.write(out.data(), static_cast<std::streamsize>(out.size())) || !file.flush())
        return Error("cannot write " + options.output);
    std::printf("%s: %d characters, %zu bytes\n", options.output.c_str(), written, out.size());
    return 0;
}
