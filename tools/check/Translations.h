// The texts a game's player reads, as a gettext template, and how far each translation covers them.
#pragma once

#include "BASE/Encoding.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

class CFileFactory;
class CTagTable;

// One text of the scenarios, in UTF-8: its line id (msgctxt), its source as the script writes
// it (msgid) and where it stands.
struct TextEntry {
    std::string id;
    std::string source;
    std::string file;
    int32_t line = 0;
};

// Every text of every scenario of the game in the current folder (as the checker finds them),
// file by file, in the order the player meets them in each, parsed as the engine parses them;
// then the captions of sounds.
std::vector<TextEntry> ExtractTexts(const CFileFactory& files, const CTagTable& tags, EncodingKind encoding);
// Adds the captions of sounds: each sound tag's caption in the scenarios, under ids of their own
// kind ("cc:file:label:n"), then each line of the captions file ("captions.txt:NAME").
void AddSoundCaptionTexts(const CFileFactory& files, const CTagTable& tags, EncodingKind encoding,
                          std::vector<TextEntry>& entries);
// The entries as a .po file with every msgstr empty, for `language` (empty: a template, .pot).
std::string WritePo(const std::vector<TextEntry>& entries, const std::string& language);

// For each tl/*.po of the game folder: how many of its entries belong to no text any more and how
// many texts it does not translate (fuzzy counts as not translated), as lines
// "tl/LANG.po: …"; with `verbose` each of them follows on a line of its own. None for a
// translation that is complete and current.
std::vector<std::string> CheckTranslations(const std::vector<TextEntry>& entries, bool verbose);

}  // namespace velmora
