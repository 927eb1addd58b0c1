// The built-in functions of `var system=...`: arguments from the block, results into the store.
#include "SCRIPT/VarFunctions.h"

#include "SCRIPT/CMainScript.h"
#include "BASE/StringUtil.h"
#include "FILE/CFile.h"
#include "FILE/Folders.h"
#include "VARIABLES/SystemFunctions.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace velmora {

namespace {

// "present and not 0", the switch rule of the functions' flags.
bool IsOn(const CScriptBlock& block, const char* key)
{
    // The presence test comes first, so an absent flag is off whatever GetAttribute gives for it.
    // The comparison is on text, not on a number: 00 or false counts as on.
    return block.HasAttribute(key) && block.GetAttribute(key) != "0";
}

// Puts a backslash before each comma, so a,b becomes a\,b. The bare commas that ToTagData writes
// between fields then stay distinct from commas inside a key or value. Comma and backslash are
// also the default delimiter and escape of Explode.
void AppendEscaped(std::string& out, const std::string& text)
{
    // Going byte by byte does not cut a character: neither in Shift_JIS nor in UTF-8 can a later
    // byte of a multi-byte character have the value of a comma.
    for (char c : text) {
        if (c == ',')
            out += '\\';
        out += c;
    }
}

}  // namespace

// Flattens a block into one comma-separated text. The head tells the kind: a marker and a comma
// for text, label and error blocks, the bare block.text for the others. Attributes follow as key
// and value in turn: a tag voice whose file is a,b becomes voice,file,a\,b.
std::string ToTagData(const CScriptBlock& block)
{
    std::string out;
    switch (block.type) {
    case CScriptBlock::kText: out = "\\," + block.text; break;
    case CScriptBlock::kLabel: out = "*," + block.text; break;
    case CScriptBlock::kError: out = "`," + block.text; break;
    default: out = block.text; break;
    }
    // Both commas are written even when a value is empty, so the fields after the head still pair
    // up as key and value.
    for (const auto& item : block.attributes) {
        out += ',';
        AppendEscaped(out, item.first);
        out += ',';
        AppendEscaped(out, item.second);
    }
    return out;
}

// Registers one handler per table row with the script. The handlers keep a pointer to this object,
// so it must stay alive and at the same address for as long as the script can call them. The clock
// starts as the system time; Date and UnixTime both read it through m_clock.
CVarFunctions::CVarFunctions(CMainScript& script, const CFileFactory& files)
    : m_script(script), m_files(files), m_clock([] { return std::time(nullptr); })
{
    // The functions this object serves, with what each stores in `name` and the attributes it
    // reads; get_sound_info belongs to the sound subsystem.
    struct Row {
        const char* system;
        // A pointer to a member function. All handlers share one signature, the result name and
        // the block, which lets a single lambda below serve every row.
        Function function;
        const char* description;
        // An initializer_list does not own its elements. The arrays behind these lists live as
        // long as the static table does, so row.attributes is still readable in the loop below.
        std::initializer_list<TagAttribute> attributes;
    };
    // Attributes that several rows share. They are defined before kFunctions because the rows copy
    // them when the table is initialised.
    static const TagAttribute source{"source", "the text"};
    static const TagAttribute allfont{"allfont", "not 0: the page's fonts first, each as a font tag"};
    // A new function needs a row here and a method with the common signature. The texts are not
    // mere notes: they are handed to the script along with the handler.
    static const Row kFunctions[] = {
        {"var_exist", &CVarFunctions::VarExist, "1 when the variable target exists, else 0",
         {{"target", "the variable's name"}, {"local", "not 0: asks only the innermost macro scope"}}},
        {"array", &CVarFunctions::Array, "An empty array: name.size becomes 0", {}},
        {"random", &CVarFunctions::Random, "A random integer: 0 to 65535, or from min to max",
         {{"min", "the smallest value"}, {"max", "the largest value"}}},
        {"length", &CVarFunctions::Length, "The length of source in bytes", {source}},
        {"find", &CVarFunctions::Find, "The byte position of string in source, -1 when it is not there",
         {{"string", "the text looked for"}, source}},
        {"substr", &CVarFunctions::Substr, "The bytes of source from position, length bytes long",
         {{"position", "the first byte, from 0"}, {"length", "the number of bytes"}, source}},
        {"implode", &CVarFunctions::Implode, "The elements of an array joined into one text",
         {{"source", "the array's name"}, {"delimiter", "what goes between the elements (a comma when absent)"}}},
        {"explode", &CVarFunctions::Explode, "source split into the array name (name.size and name.0, name.1...)",
         {source, {"delimiter", "where to split (a comma when absent)"},
          {"escape", "the character that makes the next one plain text (a backslash when absent)"}}},
        {"convert_encoding", &CVarFunctions::ConvertEncoding, "source converted from one text encoding to another",
         {{"from", "the encoding of source: sjis, euc, jis or utf8"},
          {"to", "the encoding of the result: sjis, euc, jis or utf8"}, source}},
        {"to_utf8", &CVarFunctions::ToUtf8, "source from Shift_JIS to UTF-8", {source}},
        {"to_sjis", &CVarFunctions::ToSjis, "source from UTF-8 to Shift_JIS", {source}},
        {"url_encode", &CVarFunctions::UrlEncode, "source with every byte but letters, digits and -._~ written as %XX",
         {source}},
        {"url_decode", &CVarFunctions::UrlDecode, "source with %XX written as its byte and + as a space", {source}},
        {"base64_encode", &CVarFunctions::Base64Encode, "source in Base64", {source}},
        {"hmac_sha1_base64", &CVarFunctions::HmacSha1Base64, "The HMAC-SHA1 of message under key, in Base64",
         {{"message", "the text signed"}, {"key", "the secret key"}}},
        {"date", &CVarFunctions::Date, "The local time in name.year, .month, .day, .hour, .minute and .second", {}},
        {"unixtime", &CVarFunctions::UnixTime, "Seconds since 1970-01-01 UTC", {}},
        {"os", &CVarFunctions::Os, "The name of the system the game runs on", {}},
        {"screen_width", &CVarFunctions::ScreenWidth, "The game's width in pixels", {}},
        {"screen_height", &CVarFunctions::ScreenHeight, "The game's height in pixels", {}},
        {"fullscreen", &CVarFunctions::Fullscreen, "1 while the window fills the screen, else 0", {}},
        {"get_message_tags", &CVarFunctions::GetMessageTags,
         "The blocks of a message layer's page as an array of tag data, its lines in the language chosen now",
         {{"id", "the message layer"}, allfont}},
        {"get_message_text", &CVarFunctions::GetMessageText,
         "A message layer's page as it reads now, line by line (name.size, name.0...), and its first "
         "voice in name.voice and name.voiceid, as get_backlog_text gives a backlog page",
         {{"id", "the message layer"}}},
        {"get_backlog_size", &CVarFunctions::GetBacklogSize, "The number of pages in the backlog", {}},
        {"get_backlog_tags", &CVarFunctions::GetBacklogTags,
         "The blocks of a backlog page as an array of tag data, its lines in the language chosen now",
         {{"page", "the page, from 0"}, allfont}},
        {"get_backlog_text", &CVarFunctions::GetBacklogText,
         "A backlog page's text line by line (name.size, name.0...) and its first voice: the file in "
         "name.voice and the channel in name.voiceid, both empty when the page has none",
         {{"page", "the page, from 0 (the oldest)"}}},
        {"get_layer_info", &CVarFunctions::GetLayerInfo,
         "Every layer's id, position, size, opacity, scales, rotation, blend mode and visibility",
         {{"style", "map: under name.ID. instead of name.0., name.1..."}}},
        {"file_exist", &CVarFunctions::FileExist, "1 when the file can be opened, else 0",
         {{"file", "the file's name"}, {"save", "not 0: looked for in the save folder"}}},
        {"file_update_time", &CVarFunctions::FileUpdateTime, "When a file of the save folder was last written",
         {{"file", "the file's name"},
          {"format", "yyyy (or yy), MM, dd, hh, mm and ss in a text (yyyy/MM/dd hh:mm:ss when absent)"},
          {"noexist", "the text stored when the file does not exist"}}},
        {"file_crc", &CVarFunctions::FileCrc, "The CRC-32 of a file in hexadecimal, empty when it cannot be opened",
         {{"file", "the file's name"}, {"zerox", "not 0: 0x before the digits"}, {"caps", "not 0: upper-case digits"}}},
        {"get_font", &CVarFunctions::GetFont, "The installed font families as an array",
         {{"monospace", "not 0: fixed-pitch families only"},
          {"vertical", "not 0: the vertical (@) families instead of the others"}}},
    };
    for (const Row& row : kFunctions) {
        // The member pointer is copied into the lambda. A block without name is passed over
        // silently, so the handlers can rely on having one and need not test for it.
        script.SetVarFunction(
            row.system,
            [this, function = row.function](const CScriptBlock& block) {
                // `name` is required: without it nothing is stored.
                if (block.HasAttribute("name"))
                    (this->*function)(block.GetAttribute("name"), block);
            },
            TagInfo{row.description, row.attributes, "SCRIPT"});
    }
}

void CVarFunctions::VarExist(const std::string& name, const CScriptBlock& block)
{
    CKelVariables& store = m_script.GetVariables();
    const std::string& target = block.GetAttribute("target");
    bool exists;
    // With local set and no innermost scope, the answer is 0; the search does not fall back to the
    // rest of the store.
    if (IsOn(block, "local")) {
        CKelVariables* scope = store.InnermostScope();
        exists = scope && scope->Find(target);
    } else {
        exists = store.Find(target) != nullptr;
    }
    // Stored only after the lookup, so when name and target are the same variable the answer still
    // describes the state before this call.
    store.SetInt(name, exists ? 1 : 0);
}

// Only the size is reset. Elements left from an earlier use of the name are not removed here;
// readers such as Implode go by the size and do not reach them.
void CVarFunctions::Array(const std::string& name, const CScriptBlock&)
{
    m_script.GetVariables().SetInt(name + ".size", 0);
}

void CVarFunctions::Random(const std::string& name, const CScriptBlock& block)
{
    // 64-bit arithmetic keeps max - min + 1 from overflowing: from -2147483648 to 2147483647 the
    // divisor is 4294967296, which does not fit in 32 bits.
    int64_t min = StrToInt(block.GetAttribute("min"));
    int64_t max = StrToInt(block.GetAttribute("max"));
    // One number is drawn per call whatever the range, so the attributes do not change how far the
    // random sequence advances.
    int64_t draw = m_script.DrawRandom();
    int64_t value = draw;
    // Both bounds 0 means no range was given, and the draw is stored unchanged. Otherwise the
    // remainder is shifted by min: for 10 to 12 the divisor is 3, and a draw of 7 gives 7 % 3 = 1,
    // then 11.
    if (min != 0 || max != 0) {
        int64_t divisor = max - min + 1;
        // A range of max = min - 1 divides by 0: it gives min.
        value = (divisor != 0 ? draw % divisor : 0) + min;
    }
    m_script.GetVariables().SetInt(name, static_cast<int32_t>(value));
}

void CVarFunctions::Length(const std::string& name, const CScriptBlock& block)
{
    m_script.GetVariables().SetInt(name, static_cast<int32_t>(block.GetAttribute("source").size()));
}

void CVarFunctions::Find(const std::string& name, const CScriptBlock& block)
{
    m_script.GetVariables().SetInt(name, varfn::Find(block.GetAttribute("source"), block.GetAttribute("string")));
}

void CVarFunctions::Substr(const std::string& name, const CScriptBlock& block)
{
    std::optional<std::string> part = varfn::Substr(block.GetAttribute("source"), StrToInt(block.GetAttribute("position")),
                                                    StrToInt(block.GetAttribute("length")));
    // A refused range is logged with the file name and line, and name keeps the value it had. The
    // script goes on, so a later read sees the older text.
    if (!part) {
        m_script.Log(1, kMessageSubstrRange, m_script.FileName(), block.line);
        return;
    }
    m_script.GetVariables().SetString(name, *part);
}

// Reads source.size and then source.0, source.1 and so on from the store. source holds the name of
// an array here, not the text itself as in most of the other functions that take it.
void CVarFunctions::Implode(const std::string& name, const CScriptBlock& block)
{
    if (!block.HasAttribute("source"))
        return;
    CKelVariables& store = m_script.GetVariables();
    const std::string& source = block.GetAttribute("source");
    int32_t size = store.GetInt(source + ".size");
    // The elements are all copied out before the result is stored, so name may be the same as
    // source. A size of 0 or less leaves the list empty.
    std::vector<std::string> items;
    for (int32_t i = 0; i < size; ++i)
        items.push_back(store.GetString(source + "." + std::to_string(i)));
    store.SetString(name, varfn::Implode(items, block.GetAttribute("delimiter", ",")));
}

// The counterpart of Implode: splits a text and stores the pieces as name.0, name.1 and so on.
// With the default delimiter and escape, a,b\,c has two elements, since the second comma is
// escaped, and name.size becomes 2.
void CVarFunctions::Explode(const std::string& name, const CScriptBlock& block)
{
    if (!block.HasAttribute("source"))
        return;
    static const std::string kComma = ",", kBackslash = "\\";
    // The script's encoding matters for the split: in Shift_JIS the second byte of a character can
    // have the value of a backslash and must not be taken for the escape.
    std::vector<std::string> items =
        varfn::Explode(block.GetAttribute("source"), block.GetAttribute("delimiter", kComma),
                       block.GetAttribute("escape", kBackslash), m_script.GetEncodingKind());
    CKelVariables& store = m_script.GetVariables();
    // The size is what marks the end of the array. When the new list is shorter than the one
    // stored before, the older elements beyond it are not erased here.
    store.SetInt(name + ".size", static_cast<int32_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i)
        store.SetString(name + "." + std::to_string(i), items[i]);
}

// Three checks come before the conversion, each with its own message. When one of them fails
// nothing is stored, and name keeps its former value.
void CVarFunctions::ConvertEncoding(const std::string& name, const CScriptBlock& block)
{
    const std::string& fromName = block.GetAttribute("from");
    const std::string& toName = block.GetAttribute("to");
    if (fromName.empty() || toName.empty()) {
        m_script.Log(1, kMessageEncodingMissing, m_script.FileName(), block.line);
        return;
    }
    varfn::TextCode from = varfn::TextCodeFromName(fromName);
    varfn::TextCode to = varfn::TextCodeFromName(toName);
    // The target is judged first, so two unknown names are reported as a bad target. Equal
    // encodings are refused under the same message instead of copying source through.
    if (to == varfn::TextCode::kNone || to == from) {
        m_script.Log(1, kMessageEncodingTo, m_script.FileName(), block.line);
        return;
    }
    if (from == varfn::TextCode::kNone) {
        m_script.Log(1, kMessageEncodingFrom, m_script.FileName(), block.line);
        return;
    }
    m_script.GetVariables().SetString(name, varfn::Convert(block.GetAttribute("source"), from, to));
}

// Uses the same converter as ConvertEncoding, but with both encodings fixed, so none of the name
// checks are needed.
void CVarFunctions::ToUtf8(const std::string& name, const CScriptBlock& block)
{
    m_script.GetVariables().SetString(
        name, varfn::Convert(block.GetAttribute("source"), varfn::TextCode::kSjis, varfn::TextCode::kUtf8));
}

void CVarFunctions::ToSjis(const std::string& name, const CScriptBlock& block)
{
    m_script.GetVariables().SetString(
        name, varfn::Convert(block.GetAttribute("source"), varfn::TextCode::kUtf8, varfn::TextCode::kSjis));
}

void CVarFunctions::UrlEncode(const std::string& name, const CScriptBlock& block)
{
    // The namespace has to be spelled out: inside the class, a plain UrlEncode would find this
    // method and not the free function.
    m_script.GetVariables().SetString(name, velmora::UrlEncode(block.GetAttribute("source")));
}

void CVarFunctions::UrlDecode(const std::string& name, const CScriptBlock& block)
{
    m_script.GetVariables().SetString(name, varfn::UrlDecode(block.GetAttribute("source")));
}

void CVarFunctions::Base64Encode(const std::string& name, const CScriptBlock& block)
{
    m_script.GetVariables().SetString(name, varfn::Base64Encode(block.GetAttribute("source")));
}

void CVarFunctions::HmacSha1Base64(const std::string& name, const CScriptBlock& block)
{
    m_script.GetVariables().SetString(
        name, varfn::HmacSha1Base64(block.GetAttribute("message"), block.GetAttribute("key")));
}

void CVarFunctions::Date(const std::string& name, const CScriptBlock&)
{
    // The clock is read once for all six fields. Separate readings could straddle a change of
    // minute or day and store a time that never was.
    varfn::DateFields date = varfn::LocalDate(m_clock());
    CKelVariables& store = m_script.GetVariables();
    store.SetInt(name + ".year", date.year);
    store.SetInt(name + ".month", date.month);
    store.SetInt(name + ".day", date.day);
    store.SetInt(name + ".hour", date.hour);
    store.SetInt(name + ".minute", date.minute);
    store.SetInt(name + ".second", date.second);
}

void CVarFunctions::UnixTime(const std::string& name, const CScriptBlock&)
{
    m_script.GetVariables().SetInt(name, static_cast<int32_t>(m_clock()));
}

// The answer is a fixed text and no system call is made, so a script cannot use it to find out
// which platform it is on.
void CVarFunctions::Os(const std::string& name, const CScriptBlock&)
{
    // Games test it to choose their desktop paths; the desktop answer keeps them on those.
    m_script.GetVariables().SetString(name, "windows");
}

void CVarFunctions::ScreenWidth(const std::string& name, const CScriptBlock&)
{
    // Without a screen object nothing is stored and name keeps its value; ScreenHeight and
    // Fullscreen do the same.
    if (m_screen)
        m_script.GetVariables().SetInt(name, m_screen->GetScreenWidth());
}

void CVarFunctions::ScreenHeight(const std::string& name, const CScriptBlock&)
{
    if (m_screen)
        m_script.GetVariables().SetInt(name, m_screen->GetScreenHeight());
}

void CVarFunctions::Fullscreen(const std::string& name, const CScriptBlock&)
{
    if (m_screen)
        m_script.GetVariables().SetInt(name, m_screen->IsFullscreen() ? 1 : 0);
}

// The common last step of GetMessageTags and GetBacklogTags. Fonts and blocks share one numbering:
// with two fonts and three shown blocks, the fonts are name.0 and name.1, the blocks name.2 to
// name.4, and name.size is 5.
void CVarFunctions::StorePage(const std::string& name, const PageRecord& page, bool allfont)
{
    CKelVariables& store = m_script.GetVariables();
    int32_t count = 0;
    // count is captured by reference, so both loops below continue the same index.
    auto add = [&](const std::string& text) { store.SetString(name + "." + std::to_string(count++), text); };
    if (allfont) {
        for (const std::string& font : page.fonts)
            add(font);
    }
    // Kept lines as they show now, in the language chosen.
    for (const CScriptBlock& block : m_script.ShownBlocks(page.blocks))
        add(ToTagData(block));
    // Written last, because the total is known only once both loops have run; ShownBlocks decides
    // how many blocks there are.
    store.SetInt(name + ".size", count);
}

void CVarFunctions::GetMessageTags(const std::string& name, const CScriptBlock& block)
{
    PageRecord page;
    // GetPage returns true on failure, hence the negation. When there is no message object or the
    // page cannot be had, nothing is stored, not even name.size.
    if (m_messages && !m_messages->GetPage(block.GetAttribute("id"), page))
        StorePage(name, page, IsOn(block, "allfont"));
}

void CVarFunctions::GetBacklogSize(const std::string& name, const CScriptBlock&)
{
    // Unlike the screen functions, this one stores a value even without its source: no backlog
    // counts as 0 pages.
    m_script.GetVariables().SetInt(name, m_backlog ? m_backlog->GetPageCount() : 0);
}

void CVarFunctions::GetBacklogTags(const std::string& name, const CScriptBlock& block)
{
    // Pages count from 0, so with 3 pages 0 to 2 are accepted and 3 is refused. The test for a
    // null backlog must stay ahead of the calls on it. A refused page leaves name and its fields
    // as they were.
    int32_t index = StrToInt(block.GetAttribute("page"));
    PageRecord page;
    // A negative page is refused like one past the end.
    if (index < 0 || !m_backlog || index >= m_backlog->GetPageCount() || m_backlog->GetPage(index, page))
        return;
    StorePage(name, page, IsOn(block, "allfont"));
}

// What a history screen or a save slot prints: the text blocks (a ruby's base included, its
// reading left out) split into lines at each rt, without the empty lines the page ends with;
// and the page's first voice.
void CVarFunctions::StoreText(const std::string& name, const PageRecord& page)
{
    // Starting with one line gives lines.back() something to refer to at the first text block. It
    // also means that a page without text is stored as size 1 with an empty name.0, not as size 0.
    std::vector<std::string> lines(1);
    std::string voice, voiceId;
    // A separate flag, not a test for an empty voice: the first voice tag settles the matter even
    // when its file is empty, and later ones are ignored.
    bool voiced = false;
    for (const CScriptBlock& item : m_script.ShownBlocks(page.blocks)) {
        if (item.type == CScriptBlock::kText) {
            lines.back() += item.text;
        } else if (item.type == CScriptBlock::kTag && item.text == "rt") {
            // Each rt opens a line, even straight after another. The blocks A, rt, rt, B, rt give
            // A, an empty line, B and an empty line; only the last is dropped below, which leaves
            // a size of 3.
            lines.emplace_back();
        } else if (item.type == CScriptBlock::kTag && item.text == "voice" && !voiced) {
            voiced = true;
            voice = item.GetAttribute("file");
            voiceId = item.GetAttribute("id");
        }
    }
    // Only empty lines at the end go; those between texts stay, and the first line is always kept.
    while (lines.size() > 1 && lines.back().empty())
        lines.pop_back();
    CKelVariables& store = m_script.GetVariables();
    for (size_t i = 0; i < lines.size(); ++i)
        store.SetString(name + "." + std::to_string(i), lines[i]);
    store.SetInt(name + ".size", static_cast<int32_t>(lines.size()));
    // Both voice fields are written even for a page without a voice, so values from a page read
    // earlier into the same name do not linger.
    store.SetString(name + ".voice", voice);
    store.SetString(name + ".voiceid", voiceId);
}

void CVarFunctions::GetBacklogText(const std::string& name, const CScriptBlock& block)
{
    // The same refusals as in GetBacklogTags; only the form in which the page is stored differs.
    int32_t index = StrToInt(block.GetAttribute("page"));
    PageRecord page;
    if (index < 0 || !m_backlog || index >= m_backlog->GetPageCount() || m_backlog->GetPage(index, page))
        return;
    StoreText(name, page);
}

// Stores the same fields as GetBacklogText through StoreText, so a script can print a current page
// and a past one with the same code.
void CVarFunctions::GetMessageText(const std::string& name, const CScriptBlock& block)
{
    PageRecord page;
    if (m_messages && !m_messages->GetPage(block.GetAttribute("id"), page))
        StoreText(name, page);
}

void CVarFunctions::GetLayerInfo(const std::string& name, const CScriptBlock& block)
{
    if (!m_layers)
        return;
    // A copy of the list, so the references taken in the loop do not depend on the layer object's
    // own storage.
    std::vector<LayerInfo> layers = m_layers->GetLayers();
    bool map = block.GetAttribute("style") == "map";
    CKelVariables& store = m_script.GetVariables();
    // Written in both styles. Under map it still counts the layers, but the entries are reached by
    // id and not by counting up to it.
    store.SetInt(name + ".size", static_cast<int32_t>(layers.size()));
    for (size_t i = 0; i < layers.size(); ++i) {
        const LayerInfo& layer = layers[i];
        // For a second layer with the id bg, left is stored as name.1.left, or as name.bg.left
        // under map. If two layers had the same id, map would keep the values of the later one.
        std::string base = name + "." + (map ? layer.id : std::to_string(i)) + ".";
        store.SetString(base + "id", layer.id);
        store.SetInt(base + "left", layer.left);
        store.SetInt(base + "top", layer.top);
        store.SetInt(base + "width", layer.width);
        store.SetInt(base + "height", layer.height);
        store.SetInt(base + "alpha", layer.alpha);
        store.SetInt(base + "xscale", layer.xscale);
        store.SetInt(base + "yscale", layer.yscale);
        store.SetInt(base + "rotate", layer.rotate);
        store.SetInt(base + "layermode", layer.layermode);
        store.SetInt(base + "visible", layer.visible ? 1 : 0);
    }
}

// Existence is tested by opening, so a file that is there but cannot be opened counts as 0. The
// two branches look in different places: save goes to the save folder's path, the other through
// the file factory, as FileCrc does.
void CVarFunctions::FileExist(const std::string& name, const CScriptBlock& block)
{
    const std::string& file = block.GetAttribute("file");
    bool exists = false;
    if (IsOn(block, "save")) {
        FileHandle handle(OpenForReading(SaveFolderPath(file)));
        exists = handle != nullptr;
    } else if (!file.empty()) {
        std::unique_ptr<CFile> opened = m_files.Create();
        // Open returns true on failure, so the result is negated. An empty file name does not get
        // this far and stays at 0.
        exists = !opened->Open(file);
    }
    m_script.GetVariables().SetInt(name, exists ? 1 : 0);
}

void CVarFunctions::FileUpdateTime(const std::string& name, const CScriptBlock& block)
{
    std::string path = ResolveExistingPath(SaveFolderPath(block.GetAttribute("file")));
    // Stays unset when the path resolves to nothing; that is what selects the noexist text below.
    std::optional<std::time_t> time;
    if (!path.empty())
        time = varfn::FileWriteTime(path);
    CKelVariables& store = m_script.GetVariables();
    if (!time) {
        store.SetString(name, block.GetAttribute("noexist"));
        return;
    }
    static const std::string kDefaultFormat = "yyyy/MM/dd hh:mm:ss";
    store.SetString(name, varfn::FormatDate(block.GetAttribute("format", kDefaultFormat), varfn::LocalDate(*time)));
}

void CVarFunctions::FileCrc(const std::string& name, const CScriptBlock& block)
{
    std::unique_ptr<CFile> file = m_files.Create();
    CKelVariables& store = m_script.GetVariables();
    // The empty name is tested first, so Open is not called with it. Failure stores an empty text,
    // which replaces any checksum left from an earlier call.
    if (block.GetAttribute("file").empty() || file->Open(block.GetAttribute("file"))) {
        store.SetString(name, "");
        return;
    }
    constexpr uint32_t kChunk = 1048576;
    // One mebibyte is large for a stack, so the buffer is on the heap.
    std::vector<unsigned char> buffer(kChunk);
    uint32_t crc = 0;
    // Each pass carries the checksum on from the last, so the file need not fit in memory. With
    // full reads, 2621440 bytes are taken as 1048576, 1048576 and 524288, and then a read of 0
    // ends the loop. Passing n and not kChunk keeps stale bytes of the buffer out of a short read.
    for (uint32_t n; (n = file->Read(buffer.data(), kChunk)) > 0;)
        crc = varfn::Crc32(crc, buffer.data(), n);
    store.SetString(name, varfn::FormatCrc(crc, IsOn(block, "zerox"), IsOn(block, "caps")));
}

void CVarFunctions::GetFont(const std::string& name, const CScriptBlock& block)
{
    if (!m_messages)
        return;
    // The two filters are applied in different places: the monospace choice is passed to
    // GetFontFamilies, while the vertical one is made here from the first character of the name.
    bool vertical = IsOn(block, "vertical");
    std::vector<std::string> names;
    for (std::string& family : m_messages->GetFontFamilies(IsOn(block, "monospace"))) {
        // Comparing the two booleans serves both settings: @Gothic is kept only with vertical on,
        // Gothic only with it off. The empty test guards the look at the first character.
        if ((!family.empty() && family[0] == '@') == vertical)
            names.push_back(std::move(family));
    }
    CKelVariables& store = m_script.GetVariables();
    // Counts the families kept, not those installed. When none match, the size is 0 and no
    // elements are written.
    store.SetInt(name + ".size", static_cast<int32_t>(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        store.SetString(name + "." + std::to_string(i), names[i]);
}

}  // namespace velmora
