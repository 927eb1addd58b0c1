// The font and message tags: fontdefault, fontinit, font, /font, chgmsg, /chgmsg, rt, rp,
// ruby, /ruby, prohibit, glyph.
#include "BASE/Encoding.h"
#include "BASE/StringUtil.h"
#include "SCRIPT/CMainScript.h"
#include "TEXT/CMessageLayers.h"

namespace velmora {

namespace {

// Carries out the font, message layer, page, ruby and glyph tags of a script by changing the
// current message layer and its renderer. RegisterTags binds tag names to member functions, and
// each handler takes the parsed block plus, in most cases, a replay flag. Font tags keep the
// renderer's font and the layer's font stack in step, while chgmsg and /chgmsg work a separate
// stack of layer names. Handlers whose effect belongs to the page pass their block to Record, so
// that the page can be run again later; NewPage then empties that history. A ruby group is
// gathered between its two tags and placed as one unit at the end tag, which may queue the whole
// group again for a new page.
const char* const kMessageFontUnpaired = "%s(%d): [%s] 対になるfontタグが見つかりません。";
// The arguments are the file name, the line, the tag's text and then the layer name. The Log calls
// must pass them in this order, since the format string fixes their types.
const char* const kMessageLayerChanged = "%s(%d): [%s] メッセージレイヤが %s に変更されました。";
const char* const kMessageChgmsgUnpaired =
    "%s(%d): [%s] 対になるchgmsgタグが見つかりません。現在のメッセージレイヤは %s です。";
const char* const kMessageRubyNested = "%s(%d): [%s] rubyタグは二重にできません。";
const char* const kMessageRubyUnpaired = "%s(%d): [%s] 対になるrubyタグが見つかりません。";

// `text` cut into its characters by the encoding's lead bytes.
ProhibitSet CharacterSet(const std::string& text, EncodingKind kind)
{
    // The loop steps by whole characters, so a multi-byte character is one entry: two characters
    // of three bytes each are cut at 0 and 3, and the loop ends at 6. An empty text gives an empty
    // set.
    ProhibitSet set;
    for (size_t pos = 0; pos < text.size();) {
        size_t length = CharacterLength(text.c_str(), pos, text.size(), kind);
        set.insert(text.substr(pos, length));
        pos += length;
    }
    return set;
}

}  // namespace

// The properties CFontProperty::applyAttributes reads; an absent one keeps its value.
constexpr std::initializer_list<TagAttribute> kFontProperties = {
    {"left", "x of the page's text origin in the message layer; read whenever the page is laid out, so a later "
             "font or /font with another left moves the text already on the page too (a label placed elsewhere "
             "takes a message layer of its own, chgmsg)", kNumber},
    {"top", "y of the page's text origin, read like left: a font or /font that changes it moves the page's text",
     kNumber},
    {"width", "the length of a line in pixels", kNumber},
    {"height", "the height the lines may fill in pixels", kNumber},
    {"entireanchorx", "x of the pivot of the whole text, from the origin", kNumber},
    {"entireanchory", "y of the pivot of the whole text", kNumber},
    {"anchorcenter", "not 0: the pivot is the centre of the text as laid out"},
    {"entirealpha", "opacity of each new block of text, 0 to 255", kNumber},
    {"entirexscale", "horizontal scale of each new block in percent", kNumber},
    {"entireyscale", "vertical scale of each new block in percent", kNumber},
    {"entirerotate", "rotation of each new block in degrees", kNumber},
    {"alpha", "opacity of each new character, 0 to 255", kNumber},
    {"xscale", "horizontal scale of each new character in percent", kNumber},
    {"yscale", "vertical scale of each new character in percent", kNumber},
    {"rotate", "rotation of each new character in degrees", kNumber},
    {"layermode", "how the characters blend", 0, "normal add multiply screen"},
    {"visible", "kept with the font; the layout does not read it"},
    {"face", "the font family of the text"},
    {"rubyface", "the font family of ruby readings"},
    {"size", "the text's size in pixels (0 to 255)", kNumber},
    {"rubysize", "the size of ruby readings in pixels (0 to 255)", kNumber},
    {"spacetop", "pixels above the ruby row; with spacemiddle and spacebottom it sets the line spacing (a line is "
                 "rubysize + spacetop + spacemiddle + size + spacebottom high)", kNumber},
    {"spacemiddle", "pixels between the ruby row and the text", kNumber},
    {"spacebottom", "pixels below the text: room between one line and the next", kNumber},
    {"kerning", "pixels added after each character", kNumber},
    {"rubykerning", "pixels added after each ruby character", kNumber},
    {"color", "the text's colour, RRGGBB in hexadecimal"},
    {"shadowcolor", "the shadow's colour"},
    {"outlinecolor", "the outline's colour"},
    {"align", "where the lines sit", 0, "left center right equalize"},
    {"style", "comma-separated styles added: single, shadow, outline, outline_shadow, bold, italic, underline, "
              "strikeout"},
    {"vertical", "not 0: vertical writing"},
    {"hung", "not 0: punctuation may hang past the end of a line"},
    {"rendered", "not 0: glyphs come from a pre-rendered font file"},
    {"fixedlayout", "not 0: the text lines up with pictures and widgets (a menu screen): the player's text size "
                    "(s.pref.text.scale) leaves it at these sizes and the player's font grows its letters only into "
                    "the line's spacing, so its rows stay where they are; high contrast still applies"},
};

// Binds each tag to its handler on this object, together with its help text, attributes and flags,
// then adds the scene tags to the same table.
void CMessageLayers::RegisterTags(CTagTable& table)
{
    // For the font, line, ruby and prohibit tags, kHistoryPage goes together with a Record call in
    // the handler; fontdefault, chgmsg, /chgmsg, rp and glyph have neither. Keep the flag and the
    // call in step when a tag is added or changed. linkenable and linkreset are two names for one
    // handler.
    static const TagMethod<CMessageLayers> kTags[] = {
        {"fontdefault", &CMessageLayers::FontDefault, "Sets the font every message layer starts with", {},
         kSafeFromSave,
         kFontProperties},
        {"fontinit", &CMessageLayers::FontInit, "Returns the current message layer's font to the default", {},
         kHistoryPage | kSafeFromSave},
        {"font", &CMessageLayers::Font, "Changes the font of the text that follows (stacked unless stack=0)",
         {{"stack", "0: replaces the font in force, so /font does not return to it; pushed otherwise"}},
         kHistoryPage | kSafeFromSave,
         kFontProperties},
        {"/font", &CMessageLayers::FontEnd,
         "Returns to the font before the last font tag, with its left and top (the page's text moves with them)", {},
         kHistoryPage | kSafeFromSave},
        {"chgmsg", &CMessageLayers::ChangeLayer, "Sends the text that follows to another message layer",
         {{"id", "the message layer's name (a random number without it); made when first named"},
          {"stack", "0: /chgmsg does not return to the layer before; remembered otherwise"}}, kSafeFromSave},
        {"/chgmsg", &CMessageLayers::ChangeLayerEnd, "Returns to the message layer before the last chgmsg", {},
         kSafeFromSave},
        {"rt", &CMessageLayers::NewLine, "Starts a new line of text", {}, kHistoryPage | kSafeFromSave},
        {"rp", &CMessageLayers::NewPage,
         "Clears the message layer and starts a new page (backlog=0: the page stays out of the backlog)",
         {{"backlog", "0: the page does not go to the backlog; 1: it does, whatever writebacklog said"}},
         kSafeFromSave},
        {"ruby", &CMessageLayers::Ruby, "Sets reading text over the text up to /ruby",
         {{"text", "the reading", kRequired}}, kHistoryPage | kSafeFromSave, {}, "/ruby"},
        {"/ruby", &CMessageLayers::RubyEnd, "Ends the text a ruby reading belongs to", {},
         kHistoryPage | kSafeFromSave},
        {"prohibit", &CMessageLayers::Prohibit, "Sets the characters a line may not start (head) or end (foot) with",
         {{"head", "the characters no line may begin with"}, {"foot", "the characters no line may end with"}},
         kHistoryPage | kSafeFromSave},
        {"glyph", &CMessageLayers::Glyph, "Sets the click-wait glyph of lines and pages and where it is shown",
         {{"layer", "path of the layer shown at a click wait in a line (none without it)"},
          {"left", "with homing: x of the line glyph from the end of the text", kNumber},
          {"top", "with homing: y of the line glyph", kNumber},
          {"rplayer", "path of the layer shown at a wait before a new page (the line glyph's settings without it)"},
          {"rpleft", "with homing and rplayer: x of the page glyph", kNumber},
          {"rptop", "with homing and rplayer: y of the page glyph", kNumber},
          {"homing", "not 0: the glyph follows the end of the text; 0: it stays where its layer is"}}, kSafeFromSave},
        {"link", &CMessageLayers::Link, "Begins a link: the text up to /link runs the tag's handler when clicked",
         {{"file", "scenario file the link's handler jumps to or calls (this file when only label is given)",
           kScenarioFile},
          {"label", "label of the handler"},
          {"call", "not 0: calls the label, and return comes back to the link's wait"},
          {"handler", "a tag run when the link is clicked, with the link's other attributes as its own", kHandlerTag},
          {"alt", "what self-voicing says when the link takes the keyboard or pad focus (the link's own text "
                  "without it)"}},
         kHistoryPage | kSafeFromSave, {}, "/link"},
        {"/link", &CMessageLayers::LinkEnd, "Ends the link", {}, kHistoryPage | kSafeFromSave},
        {"linkenable", &CMessageLayers::LinkEnable, "Lets the links of the current message layer react again", {},
         kSafeFromSave},
        {"linkreset", &CMessageLayers::LinkEnable, "Lets the links of the current message layer react again", {},
         kSafeFromSave},
        {"linkdisable", &CMessageLayers::LinkDisable, "Stops the links of the current message layer reacting", {},
         kSafeFromSave},
    };
    table.Register(*this, kTags, "TEXT");
    RegisterSceneTags(table);
}

// Changes are laid over the present default, so two fontdefault tags add up: one that sets size
// and a later one that sets color leave both in force. The current layer's font and stack are not
// touched here; fontinit brings the new default to them.
bool CMessageLayers::FontDefault(const CScriptBlock& block, bool)
{
    m_defaultFont.applyAttributes(block.attributes);
    return false;
}

bool CMessageLayers::FontInit(const CScriptBlock& block, bool replay)
{
    Current().setProperty(m_defaultFont);
    // The stack shrinks to this single entry, so fonts pushed earlier are forgotten and a /font
    // straight after it counts as unpaired.
    m_current->fonts.assign(1, m_defaultFont);
    Record(block, replay);
    return false;
}

// Lays the tag's attributes over the font in force and gives the result to both the renderer and
// the font stack. With the stack A, B, a plain font tag gives A, B, C and /font returns to B; with
// stack=0 it gives A, C and /font returns to A.
bool CMessageLayers::Font(const CScriptBlock& block, bool replay)
{
    // From the renderer's font, which a `stack`="0" font may have changed under the top.
    CFontProperty font(Current().getProperty());
    font.applyAttributes(block.attributes);
    Current().setProperty(font);
    FontStack& stack = m_current->fonts;
    // An empty stack is pushed to even with stack=0, because back() needs an entry to replace.
    if (stack.empty() || !block.HasAttribute("stack") || block.GetAttribute("stack") != "0")
        stack.push_back(font);
    else
        stack.back() = font;
    Record(block, replay);
    return false;
}

bool CMessageLayers::FontEnd(const CScriptBlock& block, bool replay)
{
    FontStack& stack = m_current->fonts;
    // The bottom entry is never popped, so the layer keeps a font to return to. An unpaired /font
    // is logged and leaves no record in the page's history.
    if (stack.size() <= 1) {
        m_script.Log(3, kMessageFontUnpaired, m_script.FileName(), block.line, block.text.c_str());
        return false;
    }
    stack.pop_back();
    Current().setProperty(stack.back());
    Record(block, replay);
    return false;
}

// Remembers the layer being left, selects the other one and makes sure that it has a font stack.
// The replay flag is ignored and nothing is recorded, since the change of layer is not part of a
// page's content.
bool CMessageLayers::ChangeLayer(const CScriptBlock& block, bool)
{
    std::string id = block.HasAttribute("id") ? block.GetAttribute("id") : std::to_string(m_script.DrawRandom());
    // The name is pushed before the selection, while m_currentName is still the layer being left.
    // From layer a, chgmsg to b and then to c with stack=0 leaves only a on the stack, so a single
    // /chgmsg goes from c straight back to a.
    if (block.GetAttribute("stack") != "0")
        m_previousNames.push_back(m_currentName);
    selectMessageLayer(id);
    EnsureFontStack();
    SetCurrentVariable();
    m_script.Log(3, kMessageLayerChanged, m_script.FileName(), block.line, block.text.c_str(), m_currentName.c_str());
    HideGlyph();
    return false;
}

// Pops one remembered name and selects that layer. With nothing remembered, it logs the current
// layer's name and changes nothing.
bool CMessageLayers::ChangeLayerEnd(const CScriptBlock& block, bool)
{
    if (m_previousNames.empty()) {
        m_script.Log(3, kMessageChgmsgUnpaired, m_script.FileName(), block.line, block.text.c_str(),
                     m_currentName.c_str());
        return false;
    }
    // The name is moved out before pop_back destroys the entry it came from.
    std::string name = std::move(m_previousNames.back());
    m_previousNames.pop_back();
    selectMessageLayer(name);
    SetCurrentVariable();
    m_script.Log(3, kMessageLayerChanged, m_script.FileName(), block.line, block.text.c_str(), m_currentName.c_str());
    HideGlyph();
    return false;
}

bool CMessageLayers::NewLine(const CScriptBlock& block, bool replay)
{
    Current().newLine();
    Record(block, replay);
    return false;
}

bool CMessageLayers::NewPage(const CScriptBlock& block, bool replay)
{
    // While the script is skipping, the page is cleared without the layer's out animations.
    if (m_script.IsSkipping())
        Current().clearPage();
    else
        Current().clearPage(m_current->animations.out);
    // A replay only clears the picture. The steps below would cut speech, report the page's end
    // and wipe the history, which belong to a page turn in the running game.
    if (replay)
        return false;
    m_script.GetSpeech().Cut();
    ReleaseRecords(nullptr);
    // The callback gets the layer with its history still filled, so it has to run before the clear
    // below.
    if (m_pageEnd)
        m_pageEnd(block, *m_current);
    m_current->history.clear();
    m_current->spoken = 0;
    // The fonts in force now are those the new page begins with. A page's history holds only the
    // changes made after this point, so running it again needs this copy as its start.
    m_current->pageStartFonts = m_current->fonts;
    return false;
}

bool CMessageLayers::Ruby(const CScriptBlock& block, bool replay)
{
    // A nested ruby leaves the open group and its reading as they are. For ruby, ruby, /ruby,
    // /ruby, the first end tag closes the outer group and the second is logged as unpaired.
    if (m_rubyCollecting) {
        m_script.Log(1, kMessageRubyNested, m_script.FileName(), block.line, block.text.c_str());
    } else {
        m_rubyCollecting = true;
        m_rubyBase.clear();
        m_rubyText = block.GetAttribute("text");
    }
    Record(block, replay);
    return false;
}

// Places the collected base text and its reading as one group. If the renderer refuses it, the
// group is taken out of this page's history, and then either dropped with a log entry or queued
// again behind a page change, depending on the reason for the refusal.
bool CMessageLayers::RubyEnd(const CScriptBlock& block, bool replay)
{
    if (!m_rubyCollecting) {
        m_script.Log(1, kMessageRubyUnpaired, m_script.FileName(), block.line, block.text.c_str());
        return false;
    }
    // A negative result means that the group was not placed. The reading joins the link text only
    // on success, so a group that is run again on a new page does not add its reading twice.
    if (Current().addGroup(m_rubyBase.c_str(), m_rubyText.c_str()) >= 0) {
        m_rubyCollecting = false;
        if (m_linkCollecting)
            m_linkText += m_rubyText;  // a link reads as a page does: the reading for its text
        Record(block, replay);
        return false;
    }
    // The group leaves this page: its record goes, so that each page's history holds exactly
    // what the page shows.
    m_rubyCollecting = false;
    // Collecting has to stop here in every refused case: the ruby tag queued below would otherwise
    // be taken for a nested one.
    m_heldCut = m_heldCut || m_holding;
    if (!replay) {
        PageHistory& history = Records();
        // Searches backwards for the latest ruby record and erases from there to the end, which
        // also takes the records made inside the group. The test comes before the decrement, so an
        // unsigned index is safe at 0 and an empty history skips the loop.
        for (size_t i = history.size(); i-- > 0;) {
            if (history[i].type == CScriptBlock::kTag && history[i].text == "ruby") {
                history.erase(history.begin() + static_cast<std::ptrdiff_t>(i), history.end());
                break;
            }
        }
    }
    const PrintResult refused = Refused();
    // A layer too low for the line would refuse the group on a new page as well, so it is logged
    // and dropped; queuing it again would repeat without end.
    if (refused.stop == PrintResult::kLayerTooLow) {
        m_script.Log(2, CMainScript::kMessageTextLayerTooLow, m_script.FileName(), block.line, refused.layerHeight,
                     refused.lineHeight, m_rubyBase.c_str());
        return false;
    }
    if (refused.stop == PrintResult::kWiderThanLine) {
        // A new page would not hold the group either.
        m_script.Log(2, CMainScript::kMessageTextNoRoom, m_script.FileName(), block.line, m_rubyBase.c_str());
        return false;
    }
    m_script.Log(2, CMainScript::kMessageTextOverflow, m_script.FileName(), block.line, m_rubyBase.c_str());
    // Set only when the group is moved to a new page, not when it is dropped.
    m_script.GetVariables().SetInt("s.overflowed", 1);
    // The whole group runs again on the new page.
    CScriptBlock ruby(CScriptBlock::kTag, block.line, "ruby");
    ruby.attributes["text"] = m_rubyText;
    auto& pending = m_script.GetCaret().pending;
    // Each block goes to the front, so they are added last to first and run as @, rp, ruby, the
    // base text, /ruby, ahead of whatever was already pending.
    pending.emplace_front(block);
    pending.emplace_front(CScriptBlock::kText, block.line, m_rubyBase);
    pending.emplace_front(std::move(ruby));
    pending.emplace_front(CScriptBlock::kTag, block.line, "rp");
    pending.emplace_front(CScriptBlock::kTag, block.line, "@");
    return false;
}

bool CMessageLayers::Prohibit(const CScriptBlock& block, bool replay)
{
    // The sets are cut with the renderer's own encoding, so that their entries are split the way
    // its characters are. Both sets are handed over together.
    const EncodingKind kind = Current().getEncoding();
    Current().setProhibit(CharacterSet(block.GetAttribute("head"), kind), CharacterSet(block.GetAttribute("foot"), kind));
    Record(block, replay);
    return false;
}

// Sets the line glyph first and then the page glyph, which either has its own layer or copies the
// line's settings. The layers named are hidden at once, and a path that finds no layer is passed
// over.
bool CMessageLayers::Glyph(const CScriptBlock& block, bool)
{
    CGlyphInfo& info = m_current->glyph;
    auto hide = [this](const std::string& path) {
        if (CKelLayer::Ptr node = FindTreeLayer(path))
            node->setVisible(false);
    };
    // Each coordinate present replaces its part of the offset.
    auto readOffset = [&block](CPoint& offset, const char* x, const char* y) {
        // With an offset of 10, 4 and only the x attribute given as 20, the result is 20, 4.
        if (block.HasAttribute(x))
            offset.setX(StrToInt(block.GetAttribute(x)));
        if (block.HasAttribute(y))
            offset.setY(StrToInt(block.GetAttribute(y)));
    };
    // Without a layer attribute the line glyph is switched off, but the name stored earlier stays
    // in lineLayerName.
    info.lineUsesLayer = block.HasAttribute("layer");
    if (info.lineUsesLayer) {
        info.lineLayerName = block.GetAttribute("layer");
        hide(info.lineLayerName);
    }
    readOffset(info.lineOffset, "left", "top");
    if (block.HasAttribute("rplayer")) {
        info.pageUsesLayer = true;
        info.pageLayerName = block.GetAttribute("rplayer");
        hide(info.pageLayerName);
        readOffset(info.pageOffset, "rpleft", "rptop");
    } else {
        // This copy relies on the line's settings being complete by now. With layer, left=10 and
        // top=4 but no rplayer, the page glyph uses the same layer at 10, 4; without layer too,
        // both glyphs are off.
        info.pageUsesLayer = info.lineUsesLayer;
        info.pageLayerName = info.lineLayerName;
        info.pageOffset = info.lineOffset;
    }
    // Without the attribute, the earlier homing choice stays in force.
    if (block.HasAttribute("homing"))
        info.homing = block.GetAttribute("homing") != "0";
    return false;
}

}  // namespace velmora
