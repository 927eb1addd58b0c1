// The text property record as scripts set it: attributes, tag text, save record.
#include "TEXT/CFontProperty.h"

#include "BASE/StringUtil.h"
#include "FILE/CSerializer.h"

#include <cstdio>

namespace velmora {

namespace {

// Converts one text property record between three forms: script attributes, the font tag text and
// the numbered fields of a save. Constant tables pair attribute names with values or with pointers
// to members, and applyAttributes and toTagText walk the same tables, so a field added to one is
// both parsed and written. Fields with a rule of their own are handled by name outside the tables.
// Scales are percentages in attributes and tag text but 16.16 fixed point in the record, and Save
// and Load pass that raw form through.
struct NamedValue {
    const char* name;
    int32_t value;
};

// The numbers are what the record stores and Save writes. There is no name for 3, so toTagText
// leaves layermode out for such a value.
constexpr NamedValue kLayerModes[] = {{"normal", 0}, {"add", 1}, {"multiply", 2}, {"screen", 4}};
constexpr NamedValue kAligns[] = {{"left", CTextRenderer::ALIGN_LEFT}, {"center", CTextRenderer::ALIGN_CENTER},
                                  {"right", CTextRenderer::ALIGN_RIGHT}, {"equalize", CTextRenderer::ALIGN_EQUALIZE}};
// In the order the tag text lists them.
constexpr NamedValue kStyles[] = {
    {"single", CTextRenderer::STYLE_SINGLE},       {"shadow", CTextRenderer::STYLE_SHADOW},
    {"outline", CTextRenderer::STYLE_OUTLINE},     {"bold", CTextRenderer::STYLE_BOLD},
    {"italic", CTextRenderer::STYLE_ITALIC},       {"underline", CTextRenderer::STYLE_UNDERLINE},
    {"strikeout", CTextRenderer::STYLE_STRIKEOUT}, {"outline_shadow", CTextRenderer::STYLE_SHADOW | CTextRenderer::STYLE_OUTLINE},
};

// Compares whole words exactly, case included. It returns the entry and not its value, because 0
// is a real value ("normal") and must differ from no match.
template <size_t N>
const NamedValue* FindName(const NamedValue (&table)[N], const std::string& name)
{
    for (const NamedValue& entry : table) {
        if (name == entry.name)
            return &entry;
    }
    return nullptr;
}

// The reverse lookup: the first entry with the value wins, and null tells toTagText to omit the
// attribute.
template <size_t N>
const char* FindValue(const NamedValue (&table)[N], int32_t value)
{
    for (const NamedValue& entry : table) {
        if (entry.value == value)
            return entry.name;
    }
    return nullptr;
}

// Each field with its attribute name, for the conversions that share a rule, in the order the
// tag text lists them (the two sizes come right before spacetop).
using IntField = int32_t CTextRenderer::CProperty::*;
using BoolField = bool CTextRenderer::CProperty::*;
using P = CTextRenderer::CProperty;

// The spacetop entry also marks where toTagText puts the two sizes; without it they would vanish
// from the tag text.
constexpr std::pair<const char*, IntField> kIntFields[] = {
    {"left", &P::left}, {"top", &P::top}, {"width", &P::width}, {"height", &P::height},
    {"entirealpha", &P::entirealpha}, {"entireanchorx", &P::entireanchorx}, {"entireanchory", &P::entireanchory},
    {"entirerotate", &P::entirerotate}, {"alpha", &P::alpha}, {"rotate", &P::rotate},
    {"spacetop", &P::spacetop}, {"spacemiddle", &P::spacemiddle}, {"spacebottom", &P::spacebottom},
    {"kerning", &P::kerning}, {"rubykerning", &P::rubykerning},
};
// Kept apart from kIntFields because these go through PercentToFixed on the way in and
// FixedToPercent on the way out.
constexpr std::pair<const char*, IntField> kScaleFields[] = {
    {"entirexscale", &P::entirexscale}, {"entireyscale", &P::entireyscale}, {"xscale", &P::xscale}, {"yscale", &P::yscale},
};
constexpr std::pair<const char*, uint32_t P::*> kColorFields[] = {
    {"color", &P::color}, {"shadowcolor", &P::shadowcolor}, {"outlinecolor", &P::outlinecolor},
};
// fixedlayout is not listed, since toTagText would then write it even when it is off.
constexpr std::pair<const char*, BoolField> kBoolFields[] = {
    {"anchorcenter", &P::anchorcenter}, {"visible", &P::visible}, {"vertical", &P::vertical},
    {"hung", &P::hung}, {"rendered", &P::rendered},
};

}  // namespace

int32_t CFontProperty::PercentToFixed(int32_t percent)
{
    // Whole hundreds and the remainder are scaled separately in 64 bits: 150 gives 65536 + 32768 =
    // 98304. Division truncates toward zero, so -150 gives exactly -98304.
    int64_t fixed = int64_t(percent / 100) * 65536 + int64_t(percent % 100) * 65536 / 100;
    // Keeps the low 32 bits: 3276799 is the largest percentage that fits, and 3276800 wraps to a
    // negative scale.
    return static_cast<int32_t>(static_cast<uint32_t>(fixed));
}

int32_t CFontProperty::FixedToPercent(int32_t fixed)
{
    // Negative scales mirror; they read back as the negated percentage of their size.
    int64_t v = fixed < 0 ? -int64_t(fixed) : fixed;
    // Working on the size alone makes the shift cut toward zero for both signs: -98304 becomes
    // 98304, then 100 + 50, and is returned as -150. The 64-bit negation above also holds for the
    // lowest int32_t.
    int64_t percent = (v >> 16) * 100 + (((v & 0xFFFF) * 100) >> 16);
    return static_cast<int32_t>(fixed < 0 ? -percent : percent);
}

void CFontProperty::applyAttributes(const CScriptBlock::Attributes& attributes)
{
    for (const auto& [name, value] : attributes) {
        // The init-capture is needed because C++17 lambdas cannot capture a structured binding
        // directly.
        auto matches = [&name = name](const char* field) { return name == field; };
        bool done = false;
        for (const auto& [field, member] : kIntFields) {
            if (matches(field)) {
                this->*member = StrToInt(value);
                done = true;
            }
        }
        for (const auto& [field, member] : kScaleFields) {
            if (matches(field)) {
                this->*member = PercentToFixed(StrToInt(value));
                done = true;
            }
        }
        for (const auto& [field, member] : kColorFields) {
            if (matches(field)) {
                this->*member = StrToHex(value);
                done = true;
            }
        }
        for (const auto& [field, member] : kBoolFields) {
            if (matches(field)) {
                this->*member = StrToInt(value) != 0;
                done = true;
            }
        }
        // Names found in a table are finished; the rest try the special cases below, and an
        // unknown name falls through without effect.
        if (done)
            continue;
        if (name == "fixedlayout") {
            fixedlayout = StrToInt(value) != 0;
        } else if (name == "size") {
            // The cast keeps the low 8 bits, so 300 is stored as 44.
            size = static_cast<uint8_t>(StrToInt(value));
        } else if (name == "rubysize") {
            rubysize = static_cast<uint8_t>(StrToInt(value));
        } else if (name == "face") {
            face = value;
        } else if (name == "rubyface") {
            rubyface = value;
        } else if (name == "layermode") {
            // An unknown word leaves the current mode in place; align below does the same.
            if (const NamedValue* mode = FindName(kLayerModes, value))
                layermode = mode->value;
        } else if (name == "align") {
            if (const NamedValue* found = FindName(kAligns, value))
                align = found->value;
        } else if (name == "style") {
            size_t start = 0;
            // The bound includes value.size(), so an empty value or a trailing comma yields one
            // last empty word, which matches no style.
            while (start <= value.size()) {
                size_t comma = value.find(',', start);
                // The end of the value acts as a final comma. For "bold,underline" the words end
                // at 4 and 14, and start becomes 15, past the size, which ends the loop. Adding 1
                // to npos would wrap to 0 and start over.
                if (comma == std::string::npos)
                    comma = value.size();
                // Words are not trimmed, so a space after a comma makes the word unknown, and it
                // is skipped.
                if (const NamedValue* bit = FindName(kStyles, value.substr(start, comma - start)))
                    style |= static_cast<uint32_t>(bit->value);
                start = comma + 1;
            }
        }
    }
}

std::string CFontProperty::toTagText() const
{
    std::string text = "font";
    // Taking long long makes the 8-bit sizes print as numbers, not characters.
    auto number = [&text](const char* name, long long value) {
        text += ',';
        text += name;
        text += ',';
        text += std::to_string(value);
    };
    for (const auto& [field, member] : kIntFields) {
        if (member == &P::spacetop) {
            number("size", size);
            number("rubysize", rubysize);
        }
        number(field, this->*member);
    }
    for (const auto& [field, member] : kScaleFields)
        number(field, FixedToPercent(this->*member));
    for (const auto& [field, member] : kColorFields) {
        // The longest result, "0xFFFFFFFF", needs 11 bytes with its terminator.
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%lX", static_cast<unsigned long>(this->*member));
        text += Format(",%s,%s", field, hex);
    }
    text += ",face," + face;
    text += ",rubyface," + rubyface;
    for (const auto& [field, member] : kBoolFields) {
        text += ',';
        text += field;
        text += this->*member ? ",1" : ",0";
    }
    if (const char* mode = FindValue(kLayerModes, layermode))
        text += Format(",layermode,%s", mode);
    if (const char* name = FindValue(kAligns, align))
        text += Format(",align,%s", name);
    text += ",style,";
    bool first = true;
    for (const NamedValue& bit : kStyles) {
        // The combined entry is only an input shorthand. The bit test would accept it with just
        // one of its two bits set, and so would turn a plain shadow into shadow and outline.
        if (bit.value == (CTextRenderer::STYLE_SHADOW | CTextRenderer::STYLE_OUTLINE) || !(style & static_cast<uint32_t>(bit.value)))
            continue;
        // The comma is escaped because a bare one separates attributes in the tag text; the words
        // have to stay one value.
        if (!first)
            text += "\\,";
        text += bit.name;
        first = false;
    }
    // Only where a game asked for it, so the tag text of every other game stays as it was.
    if (fixedlayout)
        text += ",fixedlayout,1";
    return text;
}

void CFontProperty::Save(CSerializer& s) const
{
    // The number identifies the field, and Load uses the same one, so the two lists must change
    // together. 1 to 35 are each taken once; a new field needs another number.
    s.Write(left, 3);
    s.Write(top, 4);
    s.Write(width, 5);
    s.Write(height, 6);
    s.Write(entirealpha, 10);
    s.Write(entireanchorx, 7);
    s.Write(entireanchory, 8);
    s.Write(anchorcenter, 9);
    s.Write(entirexscale, 11);
    s.Write(entireyscale, 12);
    s.Write(entirerotate, 13);
    s.Write(layermode, 14);
    s.Write(visible, 15);
    s.Write(alpha, 16);
    s.Write(xscale, 17);
    s.Write(yscale, 18);
    s.Write(rotate, 19);
    s.Write(face, 1);
    s.Write(rubyface, 2);
    s.Write(size, 20);
    s.Write(rubysize, 21);
    s.Write(spacetop, 22);
    s.Write(spacemiddle, 23);
    s.Write(spacebottom, 24);
    s.Write(kerning, 33);
    s.Write(rubykerning, 34);
    s.Write(color, 25);
    s.Write(shadowcolor, 26);
    s.Write(outlinecolor, 27);
    s.Write(align, 28);
    s.Write(style, 29);
    s.Write(vertical, 30);
    s.Write(hung, 31);
    s.Write(rendered, 32);
    s.Write(fixedlayout, 35);
}

void CFontProperty::Load(CSerializer& s)
{
    // Nothing is reset beforehand, so a field holds whatever TryRead leaves in it.
    s.TryRead(left, 3);
    s.TryRead(top, 4);
    s.TryRead(width, 5);
    s.TryRead(height, 6);
    s.TryRead(entirealpha, 10);
    s.TryRead(entireanchorx, 7);
    s.TryRead(entireanchory, 8);
    s.TryRead(anchorcenter, 9);
    s.TryRead(entirexscale, 11);
    s.TryRead(entireyscale, 12);
    s.TryRead(entirerotate, 13);
    s.TryRead(layermode, 14);
    s.TryRead(visible, 15);
    s.TryRead(alpha, 16);
    s.TryRead(xscale, 17);
    s.TryRead(yscale, 18);
    s.TryRead(rotate, 19);
    s.TryRead(face, 1);
    s.TryRead(rubyface, 2);
    s.TryRead(size, 20);
    s.TryRead(rubysize, 21);
    s.TryRead(spacetop, 22);
    s.TryRead(spacemiddle, 23);
    s.TryRead(spacebottom, 24);
    s.TryRead(kerning, 33);
    s.TryRead(rubykerning, 34);
    s.TryRead(color, 25);
    s.TryRead(shadowcolor, 26);
    s.TryRead(outlinecolor, 27);
    s.TryRead(align, 28);
    s.TryRead(style, 29);
    s.TryRead(vertical, 30);
    s.TryRead(hung, 31);
    s.TryRead(rendered, 32);
    s.TryRead(fixedlayout, 35);
}

}  // namespace velmora
