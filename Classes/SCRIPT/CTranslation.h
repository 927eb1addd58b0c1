// A translation catalog read from a gettext .po file, and the ids that tie its entries to lines.
#pragma once

#include "BASE/Encoding.h"
#include "SCRIPT/CScriptBlock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmora {

class CIni;
class CScriptFile;
class CTagTable;

// One entry of a .po file as written: strings in UTF-8 with their escapes undone.
struct PoEntry {
    std::string context;      // msgctxt; empty when the entry has none
    std::string source;       // msgid
    std::string translation;  // msgstr
    bool fuzzy = false;       // "#, fuzzy": a guess msgmerge made, never shown
    bool obsolete = false;    // "#~": kept by msgmerge for a line that is gone
};

// Reads the entries of .po text; the header (empty msgid) is left out. Lines it does not know are
// skipped, so a file any gettext tool wrote reads.
std::vector<PoEntry> ParsePo(std::string_view text);
// The same, handing each entry to `visit` as it is read (the entry is reused for the next one).
void ReadPo(std::string_view text, const std::function<void(PoEntry&)>& visit);
// A string as a .po file writes it: quoted, with \\ \" \n \t escaped; several lines when it has
// line feeds.
std::string PoQuote(std::string_view text);

// The translations the engine shows: entries that are translated, neither fuzzy nor obsolete, with
// their strings in the game's encoding. A text is found by its line id together with its source
// text first (the same words at two places may be translated apart), then by its source text alone,
// so that a line moved elsewhere keeps its translation while its words stay the same. A line whose
// words changed is never shown with the translation of its old words, even before msgmerge has
// marked that entry fuzzy.
class CTranslation final {
public:
    // Replaces the catalog with the usable entries of .po `text`; `encoding` is the game's, into
    // which the strings are converted (a character the encoding lacks becomes '?').
    void Load(std::string_view text, EncodingKind encoding);
    void Clear();
    bool empty() const { return m_texts.empty(); }
    size_t size() const { return m_texts.size(); }

    // The translation of `source` (in the game's encoding) at line id `id` (empty: not known);
    // null when there is none and the source is shown. Valid until the next Load or Clear.
    const std::string_view* Find(std::string_view id, std::string_view source) const;

private:
    // Every string is kept in pages that never move, so that the tables hold views: a catalog
    // of 100,000 entries costs a few large allocations, not hundreds of thousands of small ones.
    static constexpr size_t kPageBytes = size_t(1) << 20;
    std::vector<std::unique_ptr<char[]>> m_pages;
    size_t m_pageUsed = 0;
    size_t m_pageSize = 0;
    std::string_view Keep(std::string_view text);
    // A string of the .po file, converted to the game's encoding when `converter` is set.
    std::string_view Keep(const std::string& utf8, const std::unique_ptr<CEncodingConverter>& converter);

    using IdKey = std::pair<std::string_view, std::string_view>;  // msgctxt, msgid
    struct IdKeyHash {
        size_t operator()(const IdKey& key) const;
    };
    std::vector<std::string_view> m_texts;  // the translations, each once
    std::unordered_map<IdKey, uint32_t, IdKeyHash> m_byId;
    std::unordered_map<std::string_view, uint32_t> m_bySource;
};

// The id of the `ordinal`th text the player reads below `label` (empty: none above) in `file`:
// "file:label:ordinal". Names are in the game's encoding, as the scenario writes them.
std::string TextId(std::string_view file, std::string_view label, uint32_t ordinal);


// A line of text is what a translator translates whole: a run of text blocks and the tags that
// stay inside a line (ruby, font and their closing tags, print), at least one of them text, without
// the font changes that open or close it. Its entry writes the tags as the script does, so that the
// translator keeps them in place.
bool IsInlineTag(std::string_view name);
// The end (past the last block) of the line of text that starts at block i; i when none starts
// there (the block is no part of a line, or the line began above it).
size_t TextLineEnd(const CScriptFile& blocks, size_t i);
// Blocks [begin, end) as script text in `encoding`: text runs with '[', '@' and '\' escaped, tags with their
// attributes (quoted where a value needs it).
std::string ScriptSource(const CScriptFile& blocks, size_t begin, size_t end, EncodingKind encoding);

// Script text of one line (a translation, or the source a kept line holds) as the blocks it shows:
// text runs and the tags that stay inside a line, each with line number `line`. Any other tag is
// left out and handed to `dropped` (when set), so that such text only ever changes what is read.
std::vector<CScriptBlock> ParseLineText(std::string_view text, EncodingKind encoding, int32_t line,
                                        const std::function<void(const CScriptBlock&)>& dropped = nullptr);

// A line of text as a page record and the backlog keep it: one text block whose attributes hold
// the line's id and its source (script text in the game's encoding), and, under each `$`
// expression its tags had, the value it had when the line was read. Its text is the words as they
// were shown, for whatever reads the record without showing it again. Shown again, the line is
// looked up in the language chosen then, so that a save or a backlog page reads in either.
constexpr const char* kKeptLineId = "textid";
constexpr const char* kKeptLineSource = "source";
// Present on a kept line of a backlog that keeps no fonts: it shows without its font changes.
constexpr const char* kKeptLineWithoutFonts = "withoutfonts";
bool IsKeptLine(const CScriptBlock& block);
// Present on a kept line that is a marked macro attribute's value printed on its own: its source
// is the value itself, plain text that is never parsed.
constexpr const char* kKeptLinePlain = "plain";

// The attributes of tag `name` whose values the player reads (a dialog's title and message, the
// window caption); null for a tag without any.
const std::vector<std::string_view>* ReadableAttributes(std::string_view name);
// A game marks the attributes of its own macros whose values the player reads, in the macro's
// section of tag.ini: `text=who` (several names separated by blanks or commas). Each distinct
// value of a marked attribute is one text with id "macro:attribute", the same at every call, so
// that the ids of the lines around the calls stay as they were. Only macros (tags without a row)
// are marked. A value written as an expression is not extracted; played, what it resolves to is
// looked up by its words.
using MarkedAttributes = std::unordered_map<std::string, std::vector<std::string>>;
constexpr const char* kMarkedTextKey = "text";
MarkedAttributes ReadMarkedAttributes(const CIni* rules);
std::string AttributeTextId(std::string_view macro, std::string_view attribute);
// The engine's tags whose `alt` self-voicing says (a layer made a button, a link, a slider).
// Each distinct value written in the script is one text with id "tag:alt", beside the lines like
// a marked attribute, so that an alt added or removed changes no line's id.
constexpr const char* kSpokenAttribute = "alt";
bool HasSpokenAttribute(std::string_view name);

// How many texts the player reads that start at block i: one for the start of a line of text, one
// for each readable attribute a tag has (in ReadableAttributes order), none for other blocks.
uint32_t ReadableCount(const CScriptFile& blocks, size_t i);

// Captions of sounds (a sound tag's `cc` attribute) are texts of a kind of their own: their ids,
// "cc:file:label:n" for the n-th caption below the label, count captions alone, so that a
// caption added or taken away moves no line's id and a line no caption's.
constexpr const char* kSoundCaptionAttribute = "cc";
// Whether block i is a tag whose row lists a caption and that has one; `value` gets it as written
// (it may be empty or an expression).
bool SoundCaptionOf(const CTagTable& tags, const CScriptFile& blocks, size_t i, std::string_view& value);
std::string SoundCaptionId(std::string_view file, std::string_view label, uint32_t ordinal);
// The id of block i's caption (SoundCaptionOf true for it), read back to the label above.
std::string SoundCaptionIdAt(const CTagTable& tags, std::string_view file, const CScriptFile& blocks, size_t i);

// Where a block's texts stand among the readable texts of its file: the nearest label above and
// the ordinal of the block's first text below it. Texts are counted, not blocks, so that tags added
// between lines leave every id as it was.
struct TextPlace {
    std::string label;
    uint32_t ordinal = 0;
};
// Locating reads the blocks above back to the label, or to the block it located last in the same
// file: a scenario read front to back costs one step a block.
class CTextLocator final {
public:
    TextPlace Locate(const std::string& file, const CScriptFile& blocks, uint32_t index);

private:
    std::string m_file;
    const CScriptFile* m_blocks = nullptr;
    uint32_t m_index = 0;
    TextPlace m_place;
    bool m_known = false;
};

}  // namespace velmora
