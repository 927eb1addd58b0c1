// Reading .po files and looking texts up in the catalog made from one.
#include "SCRIPT/CTranslation.h"

#include "CONFIG/CIni.h"
#include "SCRIPT/CScriptFile.h"
#include "SCRIPT/CTagTable.h"

#include <algorithm>
#include <cstring>

namespace velmora {

namespace {

// ASCII text has the same bytes in UTF-8, CP932 and EUC-JP, so a true result lets Keep store a
// string without running the converter.
bool IsAscii(std::string_view text)
{
    for (char c : text) {
        if (static_cast<unsigned char>(c) & 0x80)
            return false;
    }
    return true;
}

// The string of a quoted .po line from its opening quote; escapes undone. A line without a closing
// quote gives what it holds.
void AppendQuoted(std::string_view line, std::string& out)
{
    size_t i = line.find('"');
    if (i == std::string_view::npos)
        return;
    // The index rests on the backslash after a run is copied, the switch steps onto the escaped
    // character and the loop's own increment passes it. For "a\nb" the run "a" goes in, then a
    // line feed, then the run "b", and the closing quote ends the loop.
    for (++i; i < line.size() && line[i] != '"'; ++i) {
        // Runs without escapes go in whole.
        const size_t stop = line.find_first_of("\"\\", i);
        const size_t end = stop == std::string_view::npos ? line.size() : stop;
        out.append(line.data() + i, end - i);
        i = end;
        if (i >= line.size() || line[i] == '"')
            break;
        // A backslash that ends the line has nothing to escape and is kept as itself; reading on
        // would run past the view.
        if (i + 1 >= line.size()) {
            out += '\\';
            continue;
        }
        switch (char e = line[++i]) {
        case 'n': out += '\n'; break;
        case 't': out += '\t'; break;
        case 'r': out += '\r'; break;
        case 'a': out += '\a'; break;
        case 'b': out += '\b'; break;
        case 'f': out += '\f'; break;
        case 'v': out += '\v'; break;
        default: out += e; break;  // \\ \" and anything unknown stand for themselves
        }
    }
}

bool StartsWith(std::string_view text, std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}


}  // namespace

std::vector<PoEntry> ParsePo(std::string_view text)
{
    std::vector<PoEntry> entries;
    // The entry can be moved from because ReadPo clears its strings after each visit and fills
    // them afresh.
    ReadPo(text, [&](PoEntry& entry) { entries.push_back(std::move(entry)); });
    return entries;
}

// Works line by line: a keyword line picks the string that `target` points to, and quoted lines
// below it add to that string. An entry ends at a blank line, at a comment after its keywords, at
// the next msgctxt, at a msgid once it holds a source or translation, or at the end of the text.
void ReadPo(std::string_view text, const std::function<void(PoEntry&)>& visit)
{
    PoEntry entry;
    // The string the next continuation line adds to; null before the first keyword.
    std::string* target = nullptr;
    bool started = false;  // the entry has a keyword: a comment line after it begins a new one
    auto finish = [&] {
        // The header has an empty msgid and is dropped here, as is any block that had keywords but
        // no source text.
        if (started && !entry.source.empty())
            visit(entry);
        // Cleared, not replaced: the strings keep their room for the next entry.
        entry.context.clear();
        entry.source.clear();
        entry.translation.clear();
        // The flags are reset even when no keyword was seen, so a "#, fuzzy" line followed by a
        // blank line marks nothing.
        entry.fuzzy = entry.obsolete = false;
        target = nullptr;
        started = false;
    };
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        // For a last line without a line feed this goes one past the size, which ends the loop.
        pos = end + 1;
        // Removes the carriage return of CRLF files too. Blanks inside a string are not touched,
        // since its closing quote stands after them.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.remove_suffix(1);
        size_t lead = line.find_first_not_of(" \t");
        if (lead == std::string_view::npos) {
            finish();
            continue;
        }
        line.remove_prefix(lead);
        bool obsolete = false;
        if (StartsWith(line, "#~")) {
            obsolete = true;
            // With the marker gone, the rest goes through the same keyword and continuation
            // handling as a live line. The min turns "no character found" into the length of the
            // line, so that remove_prefix stays within it.
            line.remove_prefix(2);
            line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
        } else if (line[0] == '#') {
            // Finishing has to come before the flag is read: finish clears `fuzzy`, and the flag
            // belongs to the entry that follows the comment.
            if (started)
                finish();
            // Flags: "#, fuzzy, c-format".
            if (StartsWith(line, "#,") && line.find("fuzzy") != std::string_view::npos)
                entry.fuzzy = true;
            continue;
        }
        // A quoted line is dropped while `target` is null, which is so before the first keyword
        // and after one whose string is not kept, such as msgid_plural or msgstr[1].
        if (line[0] == '"') {
            if (target)
                AppendQuoted(line, *target);
            continue;
        }
        std::string* next = nullptr;
        if (StartsWith(line, "msgctxt")) {
            if (started)
                finish();
            next = &entry.context;
        } else if (StartsWith(line, "msgid_plural")) {
            // Has to be tested before "msgid", which is a prefix of it; otherwise the plural would
            // be taken for a new source text.
            next = nullptr;  // plural forms: the engine shows the singular
        } else if (StartsWith(line, "msgid")) {
            // A msgid right after its own msgctxt finds both strings empty and stays in the same
            // entry. The translation is tested as well because the header has an empty source but
            // a filled msgstr, and must end here when no blank line follows it.
            if (started && (!entry.source.empty() || !entry.translation.empty()))
                finish();
            next = &entry.source;
        } else if (StartsWith(line, "msgstr[0]") || (StartsWith(line, "msgstr") && line.size() > 6 && line[6] != '[')) {
            // Takes a plain msgstr or the singular form msgstr[0]. For msgstr[1] the character at
            // index 6 is '[', so it falls through and its text is skipped.
            next = &entry.translation;
        }
        target = next;
        started = true;
        entry.obsolete = entry.obsolete || obsolete;
        if (target)
            AppendQuoted(line, *target);
    }
    // The last entry may have no blank line after it.
    finish();
}

std::string PoQuote(std::string_view text)
{
    std::string out;
    // True only when text follows the first line feed. "a\n" stays on one line, while "a\nb"
    // becomes an empty string line, then "a\n", then "b".
    bool lines = text.find('\n') != std::string_view::npos && text.find('\n') + 1 < text.size();
    if (lines)
        out += "\"\"\n";
    out += '"';
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n':
            out += "\\n";
            // A line feed at the very end opens no new quoted line, which would only be empty.
            if (lines && i + 1 < text.size())
                out += "\"\n\"";
            break;
        default: out += c; break;
        }
    }
    out += '"';
    return out;
}

void CTranslation::Load(std::string_view text, EncodingKind encoding)
{
    // Runs before anything is kept, because the tables hold views into the pages of the old
    // catalog.
    Clear();
    // About one entry for every 150 bytes of a file: the tables rarely grow while they fill.
    const size_t guess = text.size() / 150 + 16;
    m_texts.reserve(guess);
    m_byId.reserve(guess);
    m_bySource.reserve(guess);
    // One converter for the whole file: opening one costs more than converting a line.
    std::unique_ptr<CEncodingConverter> converter;
    if (encoding != kEncodingUtf8)
        converter = std::make_unique<CEncodingConverter>("UTF-8", encoding == kEncodingEucJp ? "EUC-JP" : "CP932");
    ReadPo(text, [&](PoEntry& entry) {
        if (entry.fuzzy || entry.obsolete || entry.translation.empty())
            return;
        // The maps store an index rather than a pointer, since m_texts may still move its elements
        // when it grows past the guess.
        const auto index = static_cast<uint32_t>(m_texts.size());
        m_texts.push_back(Keep(entry.translation, converter));
        const std::string_view source = Keep(entry.source, converter);
        // Id and source are kept in the game's encoding, the form in which Find is asked. Of two
        // entries with the same id and source, emplace leaves the first in place; the second still
        // has a slot in m_texts and counts in size().
        if (!entry.context.empty())
            m_byId.emplace(IdKey(Keep(entry.context, converter), source), index);
        // Of two entries with one source text, the first stands for the text wherever its id is
        // not known.
        m_bySource.emplace(source, index);
    });
}

std::string_view CTranslation::Keep(const std::string& utf8, const std::unique_ptr<CEncodingConverter>& converter)
{
    if (!converter || IsAscii(utf8))
        return Keep(utf8);
    // The converted bytes are copied into a page, so the view does not depend on how long the
    // result of Convert lives.
    return Keep(converter->Convert(utf8));
}

// Copies the text to the end of the current page and returns a view of the copy. Growth of m_pages
// moves only the pointers, not the buffers, so earlier views stay valid.
std::string_view CTranslation::Keep(std::string_view text)
{
    if (m_pages.empty() || m_pageUsed + text.size() > m_pageSize) {
        // A text that does not fit starts a new page, and the rest of the old one stays unused. A
        // text longer than kPageBytes gets a page of exactly its own size.
        m_pageSize = std::max<size_t>(kPageBytes, text.size());
        m_pages.push_back(std::make_unique<char[]>(m_pageSize));
        m_pageUsed = 0;
    }
    char* at = m_pages.back().get() + m_pageUsed;
    std::copy(text.begin(), text.end(), at);
    m_pageUsed += text.size();
    return std::string_view(at, text.size());
}

void CTranslation::Clear()
{
    m_texts.clear();
    m_byId.clear();
    m_bySource.clear();
    m_pages.clear();
    // Both go back to zero with the pages, so that the next Keep starts on a page of its own.
    m_pageUsed = m_pageSize = 0;
}

size_t CTranslation::IdKeyHash::operator()(const IdKey& key) const
{
    const std::hash<std::string_view> hash;
    // The factor makes the order of the two parts count, so that swapping id and source usually
    // gives another hash.
    return hash(key.first) * 31 + hash(key.second);
}

const std::string_view* CTranslation::Find(std::string_view id, std::string_view source) const
{
    // The source is part of the key, so a known id with changed words misses here. The search then
    // goes on by source alone, which also serves an empty id.
    if (!id.empty() && !m_byId.empty()) {
        auto found = m_byId.find(IdKey(id, source));
        if (found != m_byId.end())
            return &m_texts[found->second];
    }
    auto found = m_bySource.find(source);
    return found != m_bySource.end() ? &m_texts[found->second] : nullptr;
}

std::string TextId(std::string_view file, std::string_view label, uint32_t ordinal)
{
    std::string id;
    // Twelve bytes cover the two colons and the ten digits of the largest 32-bit ordinal.
    id.reserve(file.size() + label.size() + 12);
    id.append(file).append(1, ':').append(label).append(1, ':').append(std::to_string(ordinal));
    return id;
}


// A tag not named here ends the line of text, so adding a name joins runs that were separate and
// changes the sources and ordinals made from them.
bool IsInlineTag(std::string_view name)
{
    return name == "ruby" || name == "/ruby" || name == "font" || name == "/font" || name == "print";
}

namespace {

bool IsFontTag(std::string_view name) { return name == "font" || name == "/font"; }

bool InLine(const CScriptFile& blocks, size_t i)
{
    const int32_t type = blocks.Type(i);
    return type == CScriptBlock::kText || (type == CScriptBlock::kTag && IsInlineTag(blocks.Text(i)));
}

// `text` with a backslash before each single-byte character of `special`; the bytes of a
// multi-byte character are never escaped (a Shift_JIS trail byte may be '[' or '\\').
void AppendEscaped(std::string_view text, const char* special, EncodingKind encoding, std::string& out)
{
    for (size_t i = 0; i < text.size();) {
        size_t length = CharacterLength(text.data(), i, text.size(), encoding);
        // strchr also finds the terminating zero of `special`, so a zero byte has to be ruled out
        // by hand.
        if (length == 1 && std::strchr(special, text[i]) && text[i] != '\0')
            out += '\\';
        out.append(text.substr(i, length));
        i += length;
    }
}

void AppendValue(std::string_view value, EncodingKind encoding, std::string& out)
{
    // An empty value is not plain and is written as "", so the attribute still has a value after
    // its equals sign.
    bool plain = !value.empty();
    for (size_t i = 0; plain && i < value.size();) {
        size_t length = CharacterLength(value.data(), i, value.size(), encoding);
        // Only single-byte characters can force quotes; a multi-byte character with a trail byte
        // equal to '\' or '[' leaves the value bare.
        plain = length > 1 || !std::strchr(" \t\n\r]\"[\\", value[i]);
        i += length;
    }
    if (plain) {
        out.append(value);
        return;
    }
    out += '"';
    AppendEscaped(value, "\"\\", encoding, out);
    out += '"';
}

}  // namespace

size_t TextLineEnd(const CScriptFile& blocks, size_t i)
{
    // Font changes at either end of a line run as they are: only those inside it are the
    // translator's to keep.
    auto edge = [&](size_t j) { return blocks.Type(j) == CScriptBlock::kTag && IsFontTag(blocks.Text(j)); };
    // A font tag at the start is no part of the line, which begins at the first block after it
    // that is not a font change.
    if (i >= blocks.size() || !InLine(blocks, i) || edge(i))
        return i;
    // Anything but font changes above in the same run means that the line began earlier. With
    // font, text, font, text, /font as blocks 0 to 4, block 1 gives 4, and blocks 0 and 3 give
    // themselves.
    for (size_t j = i; j-- > 0 && InLine(blocks, j);) {
        if (!edge(j))
            return i;
    }
    bool text = false;
    size_t end = i;
    for (size_t j = i; j < blocks.size() && InLine(blocks, j); ++j) {
        text = text || blocks.Type(j) == CScriptBlock::kText;
        // Moves only past blocks that are no font change, so a closing run of them is left out
        // while one between two texts is taken in.
        if (!edge(j))
            end = j + 1;
    }
    // A run of inline tags without any text is no line.
    return text ? end : i;
}

std::string ScriptSource(const CScriptFile& blocks, size_t begin, size_t end, EncodingKind encoding)
{
    std::string out;
    for (size_t i = begin; i < end; ++i) {
        if (blocks.Type(i) == CScriptBlock::kText) {
            // A blank after a tag would be skipped as space between elements: the script
            // escapes it.
            const std::string_view text = blocks.Text(i);
            if (!text.empty() && (text[0] == ' ' || text[0] == '\t'))
                out += '\\';
            // At the start of a line a backslash only makes what follows text: an escaped
            // character there takes one more.
            if (out.empty() && !text.empty() && std::strchr("[@\\", text[0]) && text[0] != '\0')
                out += '\\';
            // Inside a line "a[b" becomes "a\[b". At its start "[b" has had one backslash already
            // and becomes "\\[b".
            AppendEscaped(text, "[@\\", encoding, out);
            continue;
        }
        if (blocks.Type(i) != CScriptBlock::kTag)
            continue;
        const CScriptBlock block = blocks.Block(i);
        out += '[';
        out += block.text;
        for (const auto& [name, value] : block.attributes) {
            out += ' ';
            out += name;
            out += '=';
            AppendValue(value, encoding, out);
        }
        out += ']';
    }
    return out;
}

// The lists are static, so the pointers stay valid. Adding a name raises ReadableCount for tags
// that have the attribute, which moves the ordinals of the texts after them up to the next label.
const std::vector<std::string_view>* ReadableAttributes(std::string_view name)
{
    static const std::vector<std::string_view> kDialog = {"title", "message"};
    static const std::vector<std::string_view> kData = {"data"};
    if (name == "dialog")
        return &kDialog;
    if (name == "caption")
        return &kData;
    return nullptr;
}

MarkedAttributes ReadMarkedAttributes(const CIni* rules)
{
    MarkedAttributes marked;
    if (!rules)
        return marked;
    for (const auto& [section, keys] : rules->Sections()) {
        auto found = keys.find(kMarkedTextKey);
        if (found == keys.end())
            continue;
        std::vector<std::string> names;
        const std::string& list = found->second;
        for (size_t start = 0; start < list.size();) {
            // Neighbouring separators give an empty piece, which is skipped. "who, title" yields
            // "who" from 0 to 3, nothing at 4, then "title" from 5 to 10.
            const size_t end = std::min(list.find_first_of(" \t,", start), list.size());
            if (end > start)
                names.push_back(list.substr(start, end - start));
            start = end + 1;
        }
        // A list of separators alone leaves the section out of the map, so each entry in it has at
        // least one name.
        if (!names.empty())
            marked.emplace(section, std::move(names));
    }
    return marked;
}

std::string AttributeTextId(std::string_view macro, std::string_view attribute)
{
    std::string id;
    id.reserve(macro.size() + attribute.size() + 1);
    // All values of one attribute share this id, for example "say:who"; the catalog tells them
    // apart by the source text in its key.
    id.append(macro).append(1, ':').append(attribute);
    return id;
}

bool HasSpokenAttribute(std::string_view name)
{
    return name == "lyc" || name == "link" || name == "slider";
}

uint32_t ReadableCount(const CScriptFile& blocks, size_t i)
{
    const int32_t type = blocks.Type(i);
    // Blocks inside a line but past its start count 0, so a line counts once however many blocks
    // it has.
    if (type == CScriptBlock::kText || (type == CScriptBlock::kTag && IsInlineTag(blocks.Text(i))))
        return TextLineEnd(blocks, i) != i ? 1 : 0;
    if (type != CScriptBlock::kTag)
        return 0;
    const std::vector<std::string_view>* names = ReadableAttributes(blocks.Text(i));
    if (!names)
        return 0;
    uint32_t count = 0;
    for (std::string_view name : *names) {
        bool found = false;
        blocks.Attribute(i, name, &found);
        // Presence alone counts, whatever the value is.
        count += found ? 1 : 0;
    }
    return count;
}

bool SoundCaptionOf(const CTagTable& tags, const CScriptFile& blocks, size_t i, std::string_view& value)
{
    if (blocks.Type(i) != CScriptBlock::kTag)
        return false;
    bool found = false;
    // `value` is written before the checks below, so it means a caption only when the result is
    // true.
    value = blocks.Attribute(i, kSoundCaptionAttribute, &found);
    if (!found)
        return false;
    // Only a tag that shows captions: a macro's own attribute of that name is no caption.
    const TagAttribute* listed = CTagTable::Listed(tags.Info(std::string(blocks.Text(i))), kSoundCaptionAttribute);
    return listed && std::strcmp(listed->name, kSoundCaptionAttribute) == 0;
}

std::string SoundCaptionId(std::string_view file, std::string_view label, uint32_t ordinal)
{
    return std::string(kSoundCaptionAttribute) + ":" + TextId(file, label, ordinal);
}

std::string SoundCaptionIdAt(const CTagTable& tags, std::string_view file, const CScriptFile& blocks, size_t i)
{
    uint32_t ordinal = 0;
    std::string_view value;
    // Starts above block i, so its own caption is not counted and the first one below a label has
    // ordinal 0. Without a label above, the id has an empty label part, as in "cc:file::0".
    for (size_t j = i; j-- > 0;) {
        if (blocks.Type(j) == CScriptBlock::kLabel)
            return SoundCaptionId(file, blocks.Text(j), ordinal);
        ordinal += SoundCaptionOf(tags, blocks, j, value) ? 1 : 0;
    }
    return SoundCaptionId(file, "", ordinal);
}

TextPlace CTextLocator::Locate(const std::string& file, const CScriptFile& blocks, uint32_t index)
{
    // The last result helps only in the same file and block list and for a block further down; the
    // same or an earlier index is counted afresh.
    const bool memo = m_known && m_blocks == &blocks && m_file == file && m_index < index;
    TextPlace place;
    uint32_t count = 0;
    uint32_t j = index;
    for (;;) {
        if (j == 0) {
            place.ordinal = count;
            break;
        }
        --j;
        // A label above restarts the count, even when it is the block located last.
        if (blocks.Type(j) == CScriptBlock::kLabel) {
            place.label = std::string(blocks.Text(j));
            place.ordinal = count;
            break;
        }
        if (memo && j == m_index) {
            place.label = m_place.label;
            // The remembered ordinal counts the texts above the last block, so that block's own
            // texts are added, then those found since. With ordinal 2 there, one text starting at
            // it and one after it, the result is 4.
            place.ordinal = m_place.ordinal + ReadableCount(blocks, j) + count;
            break;
        }
        count += ReadableCount(blocks, j);
    }
    m_file = file;
    m_blocks = &blocks;
    m_index = index;
    m_place = place;
    m_known = true;
    return place;
}

}  // namespace velmora
