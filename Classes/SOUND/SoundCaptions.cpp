// Captions of sounds: reading the captions file and finding a sound's line.
#include "SOUND/SoundCaptions.h"

#include "BASE/StringUtil.h"
#include "FILE/CFile.h"
#include "FILE/CFileName.h"

namespace velmora {

namespace {

// A name as every spelling of it compares: '/' between folders (a Shift_JIS trail byte that
// looks like a backslash stays), ASCII lower case.
std::string Normalised(const std::string& name) { return ToLowerAscii(CFileName::Normalise(Trim(name), '/')); }

std::string WithoutExtension(const std::string& name) { return CFileName(name, '/').GetPathWithoutExtension(); }

}  // namespace

std::vector<CaptionLine> ReadCaptionLines(const std::string& text, std::vector<int32_t>& skipped)
{
    std::vector<CaptionLine> lines;
    size_t start = 0;
    // A UTF-8 file written by an editor may begin with a byte order mark.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        start = 3;
    int32_t number = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        ++number;
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#')
            continue;
        const size_t tab = line.find('\t');
        const std::string name = tab == std::string::npos ? std::string() : Trim(line.substr(0, tab));
        if (name.empty()) {
            skipped.push_back(number);
            continue;
        }
        lines.push_back({number, name, Trim(line.substr(tab + 1))});
    }
    return lines;
}

std::vector<int32_t> CSoundCaptions::Parse(const std::string& text)
{
    m_exact.clear();
    m_stem.clear();
    std::vector<int32_t> skipped;
    for (const CaptionLine& line : ReadCaptionLines(text, skipped)) {
        const std::string name = Normalised(line.name);
        m_exact[name] = line;
        // The first line of a stem wins: "door.ogg" and "door.wav" each keep their own line,
        // and a script's "door" finds the first.
        m_stem.emplace(WithoutExtension(name), line);
    }
    return skipped;
}

std::vector<int32_t> CSoundCaptions::LoadOnce(const CFileFactory& files)
{
    if (m_loaded)
        return {};
    m_loaded = true;
    std::unique_ptr<CFile> file = files.Create();
    std::string text;
    if (file->Open(kFileName) || ReadAll(*file, text))
        return {};
    return Parse(text);
}

const CaptionLine* CSoundCaptions::FindLine(const std::string& name) const
{
    if (m_exact.empty())
        return nullptr;
    const std::string key = Normalised(name);
    auto exact = m_exact.find(key);
    if (exact != m_exact.end())
        return &exact->second;
    auto stem = m_stem.find(WithoutExtension(key));
    return stem != m_stem.end() ? &stem->second : nullptr;
}

}  // namespace velmora
