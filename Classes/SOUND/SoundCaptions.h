// Captions of sounds: the game's captions file, and which caption a play of a sound shows.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace velmora {

class CFileFactory;

// One line of a captions file: its number (from 1), the sound's name as written, the caption.
struct CaptionLine {
    int32_t line = 0;
    std::string name;
    std::string text;
};
// The lines of a captions file's `text` that caption a sound; `skipped` gets the numbers of the
// lines that hold no tab or no name.
std::vector<CaptionLine> ReadCaptionLines(const std::string& text, std::vector<int32_t>& skipped);

// The captions file beside the game (loose or packed): one sound a line, "NAME<TAB>TEXT", where
// NAME is the sound's file as a script names it (with or without its extension); a line
// starting with '#' and a blank line are skipped. Text is in the game's encoding. Names match
// without regard to ASCII case or the kind of slash.
class CSoundCaptions final {
public:
    static constexpr const char* kFileName = "captions.txt";

    // Replaces the table with the lines of `text`; returns the numbers (from 1) of the lines
    // that hold no tab or no name, which are skipped.
    std::vector<int32_t> Parse(const std::string& text);
    // Reads kFileName through `files` once; later calls do nothing. A game without the file has
    // no captions. Returns the skipped lines as Parse does.
    std::vector<int32_t> LoadOnce(const CFileFactory& files);

    // The line that captions the sound `name`: its own line, else the line of the same name
    // with another or no extension. Null when there is none.
    const CaptionLine* FindLine(const std::string& name) const;
    // Its caption.
    const std::string* Find(const std::string& name) const
    {
        const CaptionLine* line = FindLine(name);
        return line ? &line->text : nullptr;
    }
    bool Empty() const { return m_exact.empty(); }
    // The id a translation gives a line's caption: "captions.txt:NAME", NAME as the line writes
    // it (a line moved keeps it).
    static std::string TextId(const CaptionLine& line) { return std::string(kFileName) + ":" + line.name; }

private:
    std::map<std::string, CaptionLine> m_exact;  // by normalised name
    std::map<std::string, CaptionLine> m_stem;   // by normalised name without its extension
    bool m_loaded = false;
};

}  // namespace velmora
