// Extracting the texts of a game, writing them as a .po file, and checking translations against them.
#include "check/Translations.h"

#include "check/CChecker.h"

#include "FILE/CFile.h"
#include "SCRIPT/CKelParser.h"
#include "SCRIPT/CScriptCache.h"
#include "SCRIPT/CTagTable.h"
#include "SCRIPT/CTranslation.h"
#include "SOUND/SoundCaptions.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace velmora {

namespace {

std::string Utf8(const std::string& text, EncodingKind encoding)
{
    // Pure ASCII is returned as it is, which spares a conversion for most plain names and ids.
    if (encoding == kEncodingUtf8 ||
        std::all_of(text.begin(), text.end(), [](char c) { return !(static_cast<unsigned char>(c) & 0x80); }))
        return text;
    // An encoding that is neither UTF-8 nor EUC-JP is read as CP932.
    return ConvertEncoding(text, encoding == kEncodingEucJp ? "EUC-JP" : "CP932", "UTF-8");
}

// The value block i writes for `attribute`, as the text "tag:attribute"; none for a value an
// expression gives. These take no ordinal, so the lines keep their ids.
void AddAttributeText(const CScriptFile& blocks, size_t i, const std::string& attribute, EncodingKind encoding,
                      const std::string& file, std::vector<TextEntry>& entries)
{
    // An absent attribute and an empty one both add nothing. The test for empty must stay before
    // value[0], which an empty view does not have.
    bool found = false;
    const std::string_view value = blocks.Attribute(i, attribute, &found);
    if (found && !value.empty() && value[0] != '$')
        entries.push_back({Utf8(AttributeTextId(blocks.Text(i), attribute), encoding), Utf8(std::string(value), encoding),
                           file, blocks.Line(i)});
}

// The values of a macro call's marked attributes, whether or not the game marks any.
void AddMarkedTexts(const MarkedAttributes& marked, const CTagTable& tags, const CScriptFile& blocks, size_t i,
                    EncodingKind encoding, const std::string& file, std::vector<TextEntry>& entries)
{
    const std::string name(blocks.Text(i));
    auto names = marked.find(name);
    // A name the tag table holds is an engine tag and not a macro call, so marks on it are passed
    // over.
    if (names == marked.end() || tags.Contains(name))
        return;
    for (const std::string& attribute : names->second)
        AddAttributeText(blocks, i, attribute, encoding, file, entries);
}

}  // namespace

std::vector<TextEntry> ExtractTexts(const CFileFactory& files, const CTagTable& tags, EncodingKind encoding)
{
    CScriptCache scripts(files, encoding);
    scripts.SetTags(tags);
    const MarkedAttributes marked = ReadMarkedAttributes(CKelParser::LoadTagRules(files).get());
    std::vector<TextEntry> entries;
    for (std::string name : ListScenarioFiles(".", files)) {
        // LoadScript returns true on failure; such a scenario gives no texts and the walk goes on.
        if (scripts.LoadScript(name))
            continue;
        const CScriptFile* blocks = scripts.FindBlocks(name);
        if (!blocks)
            continue;
        std::string label;
        uint32_t ordinal = 0;
        const std::string file = Utf8(name, encoding);
        // Every call uses up one ordinal, so an id depends on how many texts stand before it below
        // the same label: two texts there get 0 and 1, and one put between them makes the second
        // 2. Texts above the first label are numbered under an empty label.
        auto add = [&](const std::string& source, int32_t line) {
            entries.push_back({Utf8(TextId(name, label, ordinal++), encoding), Utf8(source, encoding), file, line});
        };
        for (size_t i = 0; i < blocks->size(); ++i) {
            const int32_t type = blocks->Type(i);
            if (type == CScriptBlock::kLabel) {
                label = std::string(blocks->Text(i));
                ordinal = 0;
                continue;
            }
            // This and the spoken attribute come before the readable test, since a tag with no
            // readable text of its own may still carry them.
            if (type == CScriptBlock::kTag && !marked.empty())
                AddMarkedTexts(marked, tags, *blocks, i, encoding, file, entries);
            if (type == CScriptBlock::kTag && HasSpokenAttribute(blocks->Text(i)))
                AddAttributeText(*blocks, i, kSpokenAttribute, encoding, file, entries);
            if (ReadableCount(*blocks, i) == 0)
                continue;
            const std::vector<std::string_view>* names =
                type == CScriptBlock::kTag ? ReadableAttributes(blocks->Text(i)) : nullptr;
            // Without a list of attributes the text is the script itself, from block i to the end
            // TextLineEnd gives. The loop does not jump to that end, so the later blocks of the
            // span are still put to ReadableCount one by one.
            if (!names) {
                add(ScriptSource(*blocks, i, TextLineEnd(*blocks, i), encoding), blocks->Line(i));
                continue;
            }
            for (std::string_view attribute : *names) {
                // An absent attribute takes no ordinal, but an empty one does: values "a", "" and
                // "b" get 0, 1 and 2, and WritePo then leaves out the empty one.
                bool found = false;
                std::string_view value = blocks->Attribute(i, attribute, &found);
                if (found)
                    add(std::string(value), blocks->Line(i));
            }
        }
    }
    AddSoundCaptionTexts(files, tags, encoding, entries);
    return entries;
}

void AddSoundCaptionTexts(const CFileFactory& files, const CTagTable& tags, EncodingKind encoding,
                          std::vector<TextEntry>& entries)
{
    // This pass has its own label and ordinal, and the ordinal counts sound captions only, so
    // adding a line of dialogue does not renumber them.
    CScriptCache scripts(files, encoding);
    scripts.SetTags(tags);
    for (std::string name : ListScenarioFiles(".", files)) {
        const CScriptFile* blocks = scripts.LoadScript(name) ? nullptr : scripts.FindBlocks(name);
        if (!blocks)
            continue;
        std::string label;
        uint32_t ordinal = 0;
        for (size_t i = 0; i < blocks->size(); ++i) {
            std::string_view caption;
            if (blocks->Type(i) == CScriptBlock::kLabel) {
                label = std::string(blocks->Text(i));
                ordinal = 0;
            } else if (SoundCaptionOf(tags, *blocks, i, caption)) {
                // The number is taken before the caption is judged, so one that yields no entry
                // still holds its place: after a "$" caption, the next below that label gets 1.
                const std::string id = SoundCaptionId(name, label, ordinal++);
                // An expression's value is made as the game runs: nothing to translate here.
                if (!caption.empty() && caption[0] != '$')
                    entries.push_back({Utf8(id, encoding), Utf8(std::string(caption), encoding), Utf8(name, encoding),
                                       blocks->Line(i)});
            }
        }
    }
    // A game without a readable captions file keeps the entries added from the scenarios above.
    std::unique_ptr<CFile> file = files.Create();
    std::string text;
    if (!file || file->Open(CSoundCaptions::kFileName) || ReadAll(*file, text))
        return;
    std::vector<int32_t> skipped;
    for (const CaptionLine& line : ReadCaptionLines(text, skipped))
        entries.push_back({Utf8(CSoundCaptions::TextId(line), encoding), Utf8(line.text, encoding),
                           CSoundCaptions::kFileName, line.line});
}

std::string WritePo(const std::vector<TextEntry>& entries, const std::string& language)
{
    std::ostringstream out;
    // In a .po file the entry with the empty msgid is the header, from which gettext tools take
    // the language and the charset.
    out << "# The texts of the game's scenarios, written by velmora-translate extract.\n"
           "# msgctxt is the line's id: file:label:n, the n-th text below the label (macro:attribute\n"
           "# for a value passed to an attribute that tag.ini marks as text, tag:alt for what\n"
           "# self-voicing says for a layer, a link or a slider).\n"
           "msgid \"\"\n"
           "msgstr \"\"\n"
           "\"Project-Id-Version: game\\n\"\n"
           "\"Language: " << language << "\\n\"\n"
           "\"MIME-Version: 1.0\\n\"\n"
           "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
           "\"Content-Transfer-Encoding: 8bit\\n\"\n";
    // An id repeats where a file repeats a label, or a marked attribute has the same value at
    // several calls: the same words there are one entry, with every place it stands.
    std::map<std::pair<std::string, std::string>, size_t> first;
    // The pointers lead into `entries`, which stays unchanged here. The map keeps indexes into
    // this vector instead of pointers, because the vector moves its elements as it grows.
    std::vector<std::pair<const TextEntry*, std::string>> written;
    for (const TextEntry& entry : entries) {
        if (entry.source.empty())
            continue;
        const std::string place = entry.file + ':' + std::to_string(entry.line);
        // The size before the append is the index the new element will have. The same id and words
        // at a.iet:12 and a.iet:40 become one entry with the places "a.iet:12 a.iet:40"; the same
        // id with other words becomes a second entry.
        auto [at, added] = first.emplace(std::make_pair(entry.id, entry.source), written.size());
        if (added)
            written.emplace_back(&entry, place);
        else
            written[at->second].second += ' ' + place;
    }
    for (const auto& [entry, places] : written) {
        out << "\n#: " << places << '\n'
            << "msgctxt " << PoQuote(entry->id) << '\n'
            << "msgid " << PoQuote(entry->source) << '\n'
            << "msgstr \"\"\n";
    }
    return out.str();
}

std::vector<std::string> CheckTranslations(const std::vector<TextEntry>& entries, bool verbose)
{
    std::vector<std::string> lines;
    std::set<std::string> ids;
    for (const TextEntry& entry : entries)
        ids.insert(entry.id);
    namespace fs = std::filesystem;
    std::error_code error;
    std::vector<fs::path> files;
    // A game without a tl folder sets the error at once, so the loop never runs and the result is
    // empty.
    for (fs::directory_iterator it("tl", error), end; !error && it != end; it.increment(error)) {
        if (it->path().extension() == ".po" && it->is_regular_file(error))
            files.push_back(it->path());
    }
    // Directory order is not fixed; sorting keeps the report the same from run to run.
    std::sort(files.begin(), files.end());
    for (const fs::path& path : files) {
        std::ifstream in(path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        const std::string name = "tl/" + path.filename().string();
        std::vector<std::string> gone;
        std::set<std::pair<std::string, std::string>> translated;
        std::set<std::string> translatedSources;
        for (const PoEntry& po : ParsePo(text.str())) {
            if (po.obsolete)
                continue;
            // This stands before the fuzzy test, so a fuzzy entry whose id has vanished is still
            // reported as gone. A text that was reworded under the same id is not gone, but it
            // counts as missing unless its new words are translated somewhere in the file.
            if (!po.context.empty() && !ids.count(po.context))
                gone.push_back(po.context);
            if (!po.fuzzy && !po.translation.empty()) {
                translated.emplace(po.context, po.source);
                translatedSources.insert(po.source);
            }
        }
        // A text shows translated when its id and words match an entry, or its words alone do.
        std::vector<const TextEntry*> missing;
        // Repeats of an id with the same words count once, as WritePo writes them once.
        std::set<std::pair<std::string, std::string>> seen;
        for (const TextEntry& entry : entries) {
            if (!seen.emplace(entry.id, entry.source).second)
                continue;
            if (!translated.count({entry.id, entry.source}) && !translatedSources.count(entry.source))
                missing.push_back(&entry);
        }
        if (gone.empty() && missing.empty())
            continue;
        lines.push_back(name + ": " + std::to_string(gone.size()) + " entries for texts that are gone, " +
                        std::to_string(missing.size()) + " texts not translated" +
                        (verbose ? "" : " (-v lists them)"));
        if (!verbose)
            continue;
        for (const std::string& id : gone)
            lines.push_back(name + ": gone: " + id);
        for (const TextEntry* entry : missing)
            lines.push_back(entry->file + "(" + std::to_string(entry->line) + "): not translated in " + name + ": " +
                            entry->source);
    }
    return lines;
}

}  // namespace velmora
