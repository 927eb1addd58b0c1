// Font properties as scripts give them: attribute conversion, the tag text, the save record,
// and the installed font families.
#include "FILE/CSerializer.h"
#include "TEXT/CFontProperty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace velmora {
namespace {

using Attributes = CScriptBlock::Attributes;

// Checks how a font property takes its values from script attributes and gives them back as tag
// text, as a save record and as a list of installed families. The conversion table pairs
// attributes with a predicate on the resulting property, and `what` names the rule when it fails.
// The other tests apply attributes the same way, then compare whole tag texts, which makes one
// string stand for nearly all fields.
struct ConversionCase {
    Attributes attributes;
    std::function<bool(const CFontProperty&)> holds;
    const char* what;
};

TEST(FontProperty, AttributesConvertWithTheCLibraryRules)
{
    // Worked values: size 300 keeps 300 - 256 = 44, and -1 becomes 255. Scales are percent * 65536
    // / 100, so 150 gives 98304, 33 gives 21626 (21626.88 cut off) and -50 gives -32768. "yes" has
    // no leading digits and reads as 0, hence a false flag.
    const ConversionCase cases[] = {
        {{{"size", "300"}}, [](const CFontProperty& p) { return p.size == 44; }, "size keeps 8 bits"},
        {{{"size", "-1"}, {"rubysize", "12px"}}, [](const CFontProperty& p) { return p.size == 255 && p.rubysize == 12; },
         "negative size wraps, digits stop at a letter"},
        {{{"color", "ffffff"}, {"shadowcolor", "0xFF0000"}, {"outlinecolor", "#00ff00"}},
         [](const CFontProperty& p) { return p.color == 0xFFFFFF && p.shadowcolor == 0xFF0000 && p.outlinecolor == 0; },
         "hex with or without 0x; # stops at once"},
        {{{"vertical", "yes"}, {"hung", "0"}, {"rendered", "2"}},
         [](const CFontProperty& p) { return !p.vertical && !p.hung && p.rendered; }, "flags are atoi != 0"},
        {{{"xscale", "150"}, {"yscale", "33"}, {"entirexscale", "-50"}},
         [](const CFontProperty& p) { return p.xscale == 98304 && p.yscale == 21626 && p.entirexscale == -32768; },
         "percent to 16.16 with C division"},
        {{{"layermode", "screen"}, {"align", "equalize"}},
         [](const CFontProperty& p) { return p.layermode == 4 && p.align == CTextRenderer::ALIGN_EQUALIZE; }, "names"},
        {{{"layermode", "overlay"}, {"align", "middle"}},
         [](const CFontProperty& p) { return p.layermode == 0 && p.align == CTextRenderer::ALIGN_LEFT; },
         "unknown names change nothing"},
        {{{"style", "bold,,underline,sparkle"}},
         [](const CFontProperty& p) { return p.style == (CTextRenderer::STYLE_BOLD | CTextRenderer::STYLE_UNDERLINE); },
         "style words; unknown ones ignored"},
        {{{"style", "outline_shadow"}},
         [](const CFontProperty& p) { return p.style == (CTextRenderer::STYLE_OUTLINE | CTextRenderer::STYLE_SHADOW); },
         "outline_shadow is both"},
        {{{"face", "IPAexMincho"}, {"left", "-12"}, {"kerning", "3"}, {"stack", "0"}},
         [](const CFontProperty& p) { return p.face == "IPAexMincho" && p.left == -12 && p.kerning == 3; },
         "text and numbers; stack is not a property"},
    };
    for (const ConversionCase& c : cases) {
        // A new property for each case: the rows where unknown names change nothing compare with
        // the defaults.
        CFontProperty property;
        property.applyAttributes(c.attributes);
        EXPECT_TRUE(c.holds(property)) << c.what;
    }
}

// Style differs from the other attributes: applying it again adds to the bits already set instead
// of replacing them.
TEST(FontProperty, StyleWordsOnlyAddBits)
{
    CFontProperty property;
    property.applyAttributes({{"style", "bold"}});
    property.applyAttributes({{"style", "italic"}});
    // Attributes without a style leave the collected bits alone.
    property.applyAttributes({{"size", "30"}});
    EXPECT_EQ(property.style, uint32_t(CTextRenderer::STYLE_BOLD | CTextRenderer::STYLE_ITALIC));
}

TEST(FontProperty, TagTextListsEveryFieldInOrder)
{
    CFontProperty property;
    // Both faces are set so that the expected text does not rest on their defaults. The other
    // values in it are the defaults of a new property.
    property.face = "IPAexGothic";
    property.rubyface = "ruby";
    EXPECT_EQ(property.toTagText(),
              "font,left,0,top,0,width,640,height,480,entirealpha,255,entireanchorx,0,entireanchory,0,"
              "entirerotate,0,alpha,255,rotate,0,size,24,rubysize,8,spacetop,0,spacemiddle,0,spacebottom,0,"
              "kerning,0,rubykerning,0,entirexscale,100,entireyscale,100,xscale,100,yscale,100,"
              "color,0xFFFFFF,shadowcolor,0x0,outlinecolor,0x0,face,IPAexGothic,rubyface,ruby,"
              "anchorcenter,1,visible,1,vertical,0,hung,1,rendered,0,layermode,normal,align,left,style,");

    // Values chosen for what the text does to them: words out of order, a scale that does not
    // divide evenly, a size above 127 and a colour in lower case.
    property.applyAttributes({{"style", "underline,bold"}, {"xscale", "33"}, {"yscale", "150"}, {"size", "200"},
                              {"layermode", "multiply"}, {"align", "center"}, {"color", "abc"}});
    const std::string text = property.toTagText();
    EXPECT_NE(text.find(",size,200,"), std::string::npos);
    // The text is made from the stored 16.16 value, so 33 comes back as 32: 21626 * 100 / 65536 is
    // 32.99, cut off. 150 is stored exactly and survives.
    EXPECT_NE(text.find(",xscale,32,yscale,150,"), std::string::npos) << text;
    // Colours are written in upper-case hex without leading zeros.
    EXPECT_NE(text.find(",color,0xABC,"), std::string::npos);
    EXPECT_NE(text.find(",layermode,multiply,align,center,"), std::string::npos);
    // The words come in a fixed order, not the one given. The comma between them is escaped
    // because a plain comma separates the fields; the 22 characters are the length of this ending.
    EXPECT_EQ(text.substr(text.size() - 22), ",style,bold\\,underline");
    // A fixed layout is listed only where a game set it, after everything else.
    property.applyAttributes({{"fixedlayout", "1"}});
    // The earlier text must be an unchanged prefix, so the extra field cannot disturb the ones
    // before it.
    EXPECT_EQ(property.toTagText(), text + ",fixedlayout,1");
}

TEST(FontProperty, SaveRecordRoundTrips)
{
    CFontProperty property;
    // The numbers and flags differ from the defaults listed in the tag text test, so a field
    // missing from the record would show up as its default.
    property.applyAttributes({{"left", "5"}, {"size", "40"}, {"face", "IPAexMincho"}, {"style", "shadow,italic"},
                              {"vertical", "1"}, {"anchorcenter", "0"}, {"kerning", "-2"}, {"rubykerning", "4"},
                              {"outlinecolor", "123456"}, {"yscale", "250"}, {"fixedlayout", "1"}});
    CSerializer writer;
    writer.Write(property, 1);
    const std::string document = writer.FinishToString();
    CSerializer reader;
    // The two calls report in opposite ways: Attach returns false on success, TryRead returns
    // true.
    ASSERT_FALSE(reader.Attach(document));
    CFontProperty loaded;
    // Read with the same number, 1, that the property was written with.
    ASSERT_TRUE(reader.TryRead(loaded, 1));
    // Compares the fields through their text. 250 percent is exact in 16.16, so rounding plays no
    // part here.
    EXPECT_EQ(loaded.toTagText(), property.toTagText());
    EXPECT_TRUE(loaded.fixedlayout);
}

TEST(FontProperty, InstalledFamiliesIncludeTheJapaneseFontsOnce)
{
    // Separate lists, since each call adds to the list it is given.
    std::vector<std::string> all, japanese;
    CFontProperty::enumerateFontFamilies(all, true, false, false, false, kEncodingUtf8);
    CFontProperty::enumerateFontFamilies(japanese, false, true, false, true, kEncodingUtf8);
    // The engine's own dependencies install the IPAex faces.
    EXPECT_NE(std::find(japanese.begin(), japanese.end(), "IPAexGothic"), japanese.end());
    // Compares only the counts, not whether each Japanese family is also in the full list.
    EXPECT_LE(japanese.size(), all.size());
    // Sorted as a copy: adjacent_find sees only neighbouring duplicates, and `all` has to go into
    // the second call as the first one left it.
    std::vector<std::string> sorted = all;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << "each name once";
    // A second call appends nothing already listed.
    const size_t before = all.size();
    // The list is passed in full, so an unchanged size means that names already present were
    // skipped.
    CFontProperty::enumerateFontFamilies(all, true, false, false, false, kEncodingUtf8);
    EXPECT_EQ(all.size(), before);
}

}  // namespace
}  // namespace velmora
