// The game checker: parses every reachable scenario and reports what play would drop or miss.
#include "check/CChecker.h"

#include "BASE/StringUtil.h"
#include "FILE/ArchivePath.h"
#include "FILE/CFile.h"
#include "FILE/CFileName.h"
#include "FILE/MediaFormats.h"
#include "FILE/PackArchives.h"
#include "SCRIPT/CKelParser.h"
#include "SCRIPT/CTagTable.h"
#include "SCRIPT/CTranslation.h"
#include "SOUND/SoundCaptions.h"
#include "TEXT/IGlyphRasterizer.h"
#include "VARIABLES/CKelVariables.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <filesystem>
#include <memory>
#include <utility>

namespace velmora {

namespace {

// The files a row's flags name: the word in a finding and the extensions the engine tries
// after the name as written (in its decoders' order; loose files match them in any letter
// case), and what the content must be: the engine decodes the first candidate that holds it.
// A scenario is a jump's target, judged with its label.
enum class Content { kImage, kSound, kMovie, kAnimation };
struct FileKind {
    TagFlags flag;
    const char* kind;
    const char* extensions;  // space-separated
    Content content;
};
const FileKind kFileKinds[] = {
    {kImageFile, "image", "png jpg jpeg webp avif", Content::kImage},
    {kSoundFile, "sound", "ogg wav opus", Content::kSound},
    {kMovieFile, "movie", "", Content::kMovie},
};

// Movies go to FFmpeg, which reads every common container: they are judged by the
// containers' signatures (Matroska and WebM, MP4 and QuickTime, AVI, Ogg, FLV, MPEG program
// and elementary streams, ASF, MPEG transport).
bool IsMovieHead(const unsigned char* head, size_t size)
{
    auto at = [&](size_t offset, std::string_view magic) {
        return offset + magic.size() <= size && std::memcmp(head + offset, magic.data(), magic.size()) == 0;
    };
    using namespace std::string_view_literals;
    return at(0, "\x1A\x45\xDF\xA3") || at(4, "ftyp") || at(4, "moov") || at(4, "mdat") ||
           (at(0, "RIFF") && at(8, "AVI ")) || at(0, "OggS") || at(0, "FLV") || at(0, "\0\0\x01\xBA"sv) ||
           at(0, "\0\0\x01\xB3"sv) || at(0, "\x30\x26\xB2\x75") || (size > 0 && head[0] == 0x47);
}

bool Readable(Content content, CFile& file)
{
    switch (content) {
    case Content::kImage: return IsImageFormat(SniffMediaFile(file));
    case Content::kSound: return IsSoundFormat(SniffMediaFile(file));
    case Content::kMovie:
    case Content::kAnimation: break;
    }
    unsigned char head[16] = {};
    const uint32_t size = file.Read(head, sizeof head);
    file.Seek(0, 0);
    return content == Content::kAnimation ? size >= 3 && std::memcmp(head, "MJA", 3) == 0 : IsMovieHead(head, size);
}

const char* FormatsOf(Content content)
{
    switch (content) {
    case Content::kImage: return "PNG, JPEG, WebP or AVIF";
    case Content::kSound: return "Ogg Vorbis, WAVE or Ogg Opus";
    case Content::kMovie: return "a movie container FFmpeg reads";
    case Content::kAnimation: return "MJA";
    }
    return "";
}

// A block whose row marks one of its attributes kAnimation plays an animation (.mja) on a
// layer, not a movie.
bool Animation(const TagInfo& info, const CScriptBlock& block)
{
    for (const TagAttribute& attribute : info.attributes) {
        if ((attribute.flags & kAnimation) && block.HasAttribute(attribute.name))
            return true;
    }
    return false;
}

// An expression gets its value during play, so the checks of names, files and numbers pass over
// it. An empty value is not an expression.
bool IsExpression(const std::string& value)
{
    return !value.empty() && value[0] == '$';
}

// Macro calls inside macro bodies are followed this deep (a macro may call itself).
constexpr int kMaxMacroDepth = 8;

bool IsIdentifierStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsIdentifierChar(char c)
{
    return IsIdentifierStart(c) || (c >= '0' && c <= '9') || c == '.';
}

// The names an expression reads (not those of the functions it calls), skipping quoted text;
// a multi-byte character inside an identifier ends it, which at worst leaves a name unjudged.
std::vector<std::string> NamesRead(const std::string& expression)
{
    std::vector<std::string> names;
    for (size_t i = 0; i < expression.size();) {
        char c = expression[i];
        if (c == '\'' || c == '"') {
            size_t close = expression.find(c, i + 1);
            i = close == std::string::npos ? expression.size() : close + 1;
        } else if (IsIdentifierStart(c)) {
            size_t end = i;
            while (end < expression.size() && IsIdentifierChar(expression[end]))
                ++end;
            size_t next = expression.find_first_not_of(" \t", end);
            if (next == std::string::npos || expression[next] != '(')
                names.push_back(expression.substr(i, end - i));
            i = end;
        } else if (c >= '0' && c <= '9') {
            while (i < expression.size() && IsIdentifierChar(expression[i]))
                ++i;
        } else {
            ++i;
        }
    }
    return names;
}

const char* CharsetName(EncodingKind kind)
{
    switch (kind) {
    case kEncodingEucJp: return "EUC-JP";
    case kEncodingUtf8: return "UTF-8";
    default: return "Shift_JIS";
    }
}

// Takes an optional sign, then digits with at most one point, and wants at least one digit: "-1.5"
// and ".5" pass, while "", "-", "1.2.3" and "1e3" fail.
bool IsNumber(const std::string& value)
{
    std::string text = Trim(value);
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        ++i;
    bool digits = false, point = false;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9')
            digits = true;
        else if (text[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    return digits;
}

}  // namespace

CChecker::CChecker(const CFileFactory& files, const CTagTable& tags, EncodingKind encoding, std::string bootFile)
    : m_files(files), m_tags(tags), m_encoding(encoding), m_bootFile(std::move(bootFile)), m_scripts(files, encoding)
{
    m_log.SetEncodingKind(encoding);
    m_scripts.SetTags(tags);
    m_macroFiles.push_back("macro.iet");
    for (const std::string& name : tags.Names()) {
        if (const char* closer = tags.Info(name).closedBy)
            m_openers.emplace(closer, name);
    }
}

std::vector<std::string> CChecker::Run()
{
    m_findings.clear();
    std::string boot = Load(m_bootFile);
    if (boot.empty())
        Report(m_bootFile, 0, "the boot script cannot be opened");
    else
        m_queue.push_back(boot);
    for (const std::string& name : m_macroFiles) {
        if (!Load(name).empty())
            m_queue.push_back(name);
    }
    for (const std::string& name : ListScenarioFiles(".", m_files))
        m_queue.push_back(name);
    // A macro file added in the boot script or a macro file (the setup macro adding the game's
    // widgets) is known before the first call of its macros is checked.
    for (const std::string& name : m_queue) {
        if (const CScriptCache::Blocks* blocks = m_scripts.FindBlocks(name))
            AddMacroFiles(*blocks);
    }
    while (!m_queue.empty()) {
        std::string name = m_queue.front();
        m_queue.pop_front();
        if (m_checked.insert(name).second)
            CheckFile(name);
    }
    CheckCaptions();
    CheckTextMarks();

    std::stable_sort(m_findings.begin(), m_findings.end(), [](const Finding& a, const Finding& b) {
        return a.file != b.file ? a.file < b.file : a.line < b.line;
    });
    std::vector<std::string> lines;
    for (const Finding& finding : m_findings)
        lines.push_back(Utf8(finding.file) + "(" + std::to_string(finding.line) + "): " + finding.message);
    return lines;
}

std::string CChecker::Load(const std::string& name)
{
    // A missing name is looked for once: every open tries the folder and the archives.
    std::string cached = name;
    if (name.empty() || m_missing.count(name))
        return std::string();
    // A true result means failure. The call works on a copy, so m_missing records the name as the
    // script wrote it, while a success returns the name the cache uses, which FindLabel needs.
    if (m_scripts.LoadScript(cached)) {
        m_missing.insert(name);
        return std::string();
    }
    return cached;
}

void CChecker::Report(const std::string& file, int32_t line, const std::string& message)
{
    if (m_callSites.empty()) {
        m_findings.push_back({file, line, message});
        return;
    }
    std::string via;
    for (auto site = m_callSites.rbegin(); site != m_callSites.rend(); ++site)
        via += site->via;
    m_findings.push_back({m_callSites.front().file, m_callSites.front().line, message + via});
}

bool CChecker::IsMacro(const std::string& name)
{
    for (const std::string& file : m_macroFiles) {
        std::string cached = Load(file);
        // A macro is a label in one of the macro files, so a label index of 0 or more settles it,
        // and a file that does not load is passed over.
        if (!cached.empty() && m_scripts.FindLabel(cached, name) >= 0)
            return true;
    }
    return false;
}

// Macro files added by a literal macroadd count for every file, wherever they are added.
void CChecker::AddMacroFiles(const CScriptCache::Blocks& blocks)
{
    for (const CScriptBlock& block : blocks) {
        if (block.type == CScriptBlock::kTag && block.text == "macroadd") {
            const std::string& file = block.GetAttribute("file");
            if (!IsExpression(file) && !file.empty() &&
                std::find(m_macroFiles.begin(), m_macroFiles.end(), file) == m_macroFiles.end())
                m_macroFiles.push_back(file);
        }
    }
}

void CChecker::CheckFile(const std::string& name)
{
    const CScriptCache::Blocks* blocks = m_scripts.FindBlocks(name);
    if (!blocks || CheckDecoding(name))
        return;
    AddMacroFiles(*blocks);
    for (const CScriptBlock& block : *blocks) {
        if (block.type == CScriptBlock::kError)
            Report(name, block.line, block.text);  // the engine's own message, in UTF-8
        else if (block.type == CScriptBlock::kTag)
            CheckTag(name, block);
    }
    CheckLabels(name, *blocks);
    CheckNesting(name, *blocks);
    CheckLayerPaths(name, *blocks);
}

void CChecker::CheckTag(const std::string& file, const CScriptBlock& block)
{
    const std::string& name = block.text;
    if (name.empty() || name[0] == '&')
        return;
    if (!m_tags.Contains(name)) {
        if (!IsMacro(name))
            Report(file, block.line, "[" + Utf8(name) + "] is neither a tag nor a macro (the engine logs: 未知のタグ、または未定義のマクロです。)");
        else
            CheckMacroCall(file, block, 0);
        return;
    }
    for (const std::string& attribute : m_tags.UnknownAttributes(block))
        Report(file, block.line, "[" + name + "] has no attribute " + Utf8(attribute));
    CheckTarget(file, block);
    CheckResources(file, block);
    CheckValues(file, block);
}

// A tag whose row says its `file` is a scenario names a place even without a label; any other
// names one with a label. A block with `handler` carries the handler tag's attributes instead.
void CChecker::CheckTarget(const std::string& file, const CScriptBlock& block)
{
    const TagAttribute* listed = CTagTable::Listed(m_tags.Info(block.text), "file");
    const bool jumpTag = listed && (listed->flags & kScenarioFile) && !block.HasAttribute("handler");
    if (!jumpTag && !block.HasAttribute("label"))
        return;
    std::string target = block.GetAttribute("file");
    const std::string& label = block.GetAttribute("label");
    if (IsExpression(target) || IsExpression(label))
        return;
    std::string cached = target.empty() ? file : Load(target);
    if (cached.empty()) {
        Report(file, block.line, "[" + block.text + "] scenario file " + Utf8(target) + " not found");
        return;
    }
    if (m_queued.insert(cached).second)
        m_queue.push_back(cached);
    if (!label.empty() && m_scripts.FindLabel(cached, label) < 0)
        Report(file, block.line, "[" + block.text + "] label *" + Utf8(label) + " not found in " + Utf8(cached));
}

void CChecker::CheckResources(const std::string& file, const CScriptBlock& block)
{
    const TagInfo& info = m_tags.Info(block.text);
    for (const auto& [key, value] : block.attributes) {
        const TagAttribute* listed = CTagTable::Listed(info, key);
        if (!listed || value.empty() || IsExpression(value))
            continue;
        for (const FileKind& kind : kFileKinds) {
            if (!(listed->flags & kind.flag))
                continue;
            const bool animation = (listed->flags & kMovieFile) && Animation(info, block);
            std::vector<std::string> candidates{value};
            for (const std::string& extension : CTagTable::SplitWords(animation ? "mja" : kind.extensions))
                candidates.push_back(value + "." + extension);
            // The first file that opens, and whether any holds what the engine reads: a file the
            // engine would find and then fail to decode is reported, not passed.
            std::string found;
            bool readable = false;
            for (const std::string& name : candidates) {
                std::unique_ptr<CFile> candidate = m_files.Create();
                if (!candidate || candidate->Open(name))
                    continue;
                if (found.empty())
                    found = name;
                if (Readable(animation ? Content::kAnimation : kind.content, *candidate)) {
                    readable = true;
                    break;
                }
            }
            const std::string what = "[" + block.text + "] " + (animation ? "animation" : kind.kind) + " ";
            if (found.empty())
                Report(file, block.line, what + Utf8(value) + " not found");
            else if (!readable)
                Report(file, block.line,
                       what + Utf8(found) + " is none of the formats the engine reads (" +
                           FormatsOf(animation ? Content::kAnimation : kind.content) + ")");
        }
    }
}

void CChecker::CheckValues(const std::string& file, const CScriptBlock& block)
{
    const TagInfo& info = m_tags.Info(block.text);
    // A face no installed font has is drawn in another; the faces of a Japanese Windows desktop
    // are replaced on purpose.
    for (const char* key : {"face", "rubyface"}) {
        const std::string& value = block.GetAttribute(key);
        if (value.empty() || IsExpression(value) || !CTagTable::Listed(info, key))
            continue;
        const std::string face = Utf8(value);
        if (IsWindowsJapaneseFace(face) || IsFaceInstalled(face))
            continue;
        GlyphFontFace used;
        const bool none = ResolveGlyphFontFace(face, false, false, used);
        Report(file, block.line,
               "[" + block.text + "] " + key + " " + face + " is not an installed font: fontconfig finds none, and the "
               "text is drawn in " + (none ? std::string("no face at all") : used.family));
    }
    for (const auto& [key, value] : block.attributes) {
        const TagAttribute* listed = CTagTable::Listed(info, key);
        if (listed && (listed->flags & kNumber) && !IsExpression(value) && !IsNumber(value))
            Report(file, block.line, "[" + block.text + "] " + key + "=" + Utf8(value) + " is not a number");
    }
    // Attributes whose row names the words they may be.
    for (const auto& [key, value] : block.attributes) {
        const TagAttribute* listed = CTagTable::Listed(info, key);
        if (!listed || !listed->values || IsExpression(value))
            continue;
        const std::vector<std::string> words = CTagTable::SplitWords(listed->values);
        if (std::find(words.begin(), words.end(), value) == words.end())
            Report(file, block.line, "[" + block.text + "] unknown " + key + " " + Utf8(value));
    }
}

void CChecker::CheckCaptions()
{
    std::unique_ptr<CFile> file = m_files.Create();
    std::string text;
    if (!file || file->Open(CSoundCaptions::kFileName) || ReadAll(*file, text))
        return;
    std::vector<int32_t> skipped;
    for (const CaptionLine& line : ReadCaptionLines(text, skipped)) {
        // A play finds the line by the name as written or by its stem: the line is of use when
        // any sound of either name opens.
        const CFileName path(line.name, '/');
        const std::string& name = path.GetPath();
        std::vector<std::string> candidates{name};
        const FileKind& sounds = *std::find_if(std::begin(kFileKinds), std::end(kFileKinds),
                                               [](const FileKind& kind) { return kind.flag == kSoundFile; });
        for (const std::string& extension : CTagTable::SplitWords(sounds.extensions)) {
            candidates.push_back(name + "." + extension);
            candidates.push_back(path.GetPathWithoutExtension() + "." + extension);
        }
        const bool found = std::any_of(candidates.begin(), candidates.end(), [this](const std::string& candidate) {
            std::unique_ptr<CFile> sound = m_files.Create();
            return sound && !sound->Open(candidate);
        });
        if (!found)
            Report(CSoundCaptions::kFileName, line.line, "sound " + Utf8(line.name) + " not found");
    }
    for (int32_t number : skipped)
        Report(CSoundCaptions::kFileName, number, "a line needs the sound's name, a tab and its caption");
}

void CChecker::CheckTextMarks()
{
    std::set<std::string> names;  // in order, for a report that reads the same each time
    for (const auto& entry : ReadMarkedAttributes(CKelParser::LoadTagRules(m_files).get()))
        names.insert(entry.first);
    for (const std::string& name : names) {
        // The engine's own tags have their texts by their rows; a mark there is never read.
        if (m_tags.Contains(name))
            Report("tag.ini", 0, "[" + Utf8(name) + "] is a tag of the engine: text= marks the attributes of macros only");
        else if (!IsMacro(name))
            Report("tag.ini", 0, "text= marks the attributes of [" + Utf8(name) + "], which is no macro of the game");
    }
}

bool CChecker::CheckDecoding(const std::string& name)
{
    std::unique_ptr<CFile> file = m_files.Create();
    std::string text;
    if (!file || file->Open(name) || ReadAll(*file, text))
        return false;
    const size_t bad = FirstUndecodableByte(text, m_encoding);
    if (bad == std::string::npos)
        return false;
    const int32_t line = 1 + static_cast<int32_t>(std::count(text.begin(), text.begin() + bad, '\n'));
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X", static_cast<unsigned char>(text[bad]));
    Report(name, line,
           std::string("byte ") + byte + " does not decode as " + CharsetName(m_encoding) +
               ", the CHARSET of system.ini: is the file saved in another encoding? (nothing else in it is judged)");
    return true;
}

bool CChecker::PassArguments(const std::string& value, const CScriptBlock& call, std::string& out) const
{
    // One dollar sign: the rest is an expression. More dereference a variable's value, which
    // only play knows.
    if (value.size() < 2 || value[0] != '$' || value[1] == '$')
        return false;
    const std::string expression = value.substr(1);
    for (const std::string& name : NamesRead(expression)) {
        auto argument = call.attributes.find(name);
        if (argument == call.attributes.end() || IsExpression(argument->second))
            return false;
    }
    CKelVariables variables(m_encoding);
    variables.PushScope();
    CKelVariables* scope = variables.InnermostScope();
    for (const auto& [key, argument] : call.attributes)
        scope->SetString(key, argument);
    out = variables.Dereference(expression);
    return true;
}

void CChecker::CheckMacroCall(const std::string& file, const CScriptBlock& call, int depth)
{
    if (depth >= kMaxMacroDepth)
        return;
    for (const std::string& macroFile : m_macroFiles) {
        const std::string cached = Load(macroFile);
        const int32_t start = cached.empty() ? -1 : m_scripts.FindLabel(cached, call.text);
        if (start < 0)
            continue;
        if (m_callSites.empty())
            m_callSites.push_back({file, call.line, ""});
        const size_t outer = m_callSites.size();
        const CScriptCache::Blocks& blocks = *m_scripts.FindBlocks(cached);
        for (size_t i = static_cast<size_t>(start) + 1; i < blocks.size(); ++i) {
            if (blocks.Type(i) != CScriptBlock::kTag)
                continue;
            const CScriptBlock block = blocks.Block(i);
            if (block.text == "return")
                break;
            CScriptBlock passed(CScriptBlock::kTag, block.line, block.text);
            for (const auto& [key, value] : block.attributes) {
                std::string literal;
                if (PassArguments(value, call, literal))
                    passed.attributes[key] = literal;
            }
            if (passed.attributes.empty())
                continue;
            // A file and a label name one place: the one written in the body goes with the one
            // passed.
            for (const char* key : {"file", "label"}) {
                if (!passed.HasAttribute(key) && block.HasAttribute(key))
                    passed.attributes[key] = block.GetAttribute(key);
            }
            m_callSites.push_back({cached, block.line,
                                   " (through [" + Utf8(call.text) + "] at " + Utf8(cached) + " line " +
                                       std::to_string(block.line) + ")"});
            if (m_tags.Contains(block.text)) {
                CheckTarget(cached, passed);
                CheckResources(cached, passed);
                CheckValues(cached, passed);
            } else if (IsMacro(block.text)) {
                CheckMacroCall(cached, passed, depth + 1);
            }
            m_callSites.resize(outer);
        }
        if (outer == 1)
            m_callSites.clear();
        return;
    }
}

void CChecker::CheckLabels(const std::string& file, const CScriptCache::Blocks& blocks)
{
    std::map<std::string, int32_t> first;
    for (const CScriptBlock& block : blocks) {
        if (block.type != CScriptBlock::kLabel)
            continue;
        const int32_t line = block.line;
        auto [at, added] = first.emplace(block.text, line);
        if (!added)
            Report(file, line,
                   "label *" + Utf8(block.text) + " defined again (first at line " + std::to_string(at->second) + ")");
    }
}

// Opening tags whose rows name the tag that must close them in the same file.
void CChecker::CheckNesting(const std::string& file, const CScriptCache::Blocks& blocks)
{
    std::vector<std::pair<std::string, int32_t>> open;  // the opening tags, innermost last
    auto closerOf = [this](const std::string& tag) { return std::string(m_tags.Info(tag).closedBy); };
    for (const CScriptBlock& block : blocks) {
        if (block.type != CScriptBlock::kTag)
            continue;
        if (m_tags.Info(block.text).closedBy) {
            open.emplace_back(block.text, block.line);
            continue;
        }
        auto opener = m_openers.find(block.text);
        if (opener == m_openers.end())
            continue;
        if (!open.empty() && open.back().first == opener->second) {
            open.pop_back();
            continue;
        }
        std::string message = "[" + block.text + "] without its [" + opener->second + "]";
        if (!open.empty())
            message += " (inside the [" + open.back().first + "] of line " + std::to_string(open.back().second) + ")";
        Report(file, block.line, message);
    }
    for (const auto& [tag, line] : open)
        Report(file, line, "[" + tag + "] without its [" + closerOf(tag) + "]");
}

// A layer that shows a picture has no children: a tag that places a layer under one makes
// nothing. Followed with literal paths through a run of blocks whose layers this file alone
// decides; the run ends where they could be other than it says: at a label (reached from
// elsewhere), a macro, a tag of the interpreter (jumps, calls, conditions, stop), of Lua, of
// saves or of the system (reset), and a tag that makes or deletes at a path not written out.
void CChecker::CheckLayerPaths(const std::string& file, const CScriptCache::Blocks& blocks)
{
    std::map<std::string, int32_t> pictures;  // path -> the line of the tag that put it there
    auto forget = [&pictures](const std::string& path) {
        for (auto it = pictures.lower_bound(path); it != pictures.end() && it->first.compare(0, path.size(), path) == 0;)
            it = it->first.size() == path.size() || it->first[path.size()] == '.' ? pictures.erase(it) : std::next(it);
    };
    for (const CScriptBlock& block : blocks) {
        if (block.type == CScriptBlock::kLabel)
            pictures.clear();
        if (block.type != CScriptBlock::kTag || block.text.empty() || block.text[0] == '&')
            continue;
        if (!m_tags.Contains(block.text)) {
            pictures.clear();
            continue;
        }
        const TagInfo& info = m_tags.Info(block.text);
        for (const char* flow : {"SCRIPT", "LUA", "SAVE", "APPLICATION"}) {
            if (info.subsystem && std::strcmp(info.subsystem, flow) == 0)
                pictures.clear();
        }
        const TagAttribute* id = CTagTable::Listed(info, "id");
        if (!id || !block.HasAttribute("id"))
            continue;
        bool deletes = (id->flags & kDeletesLayer) != 0;
        for (const auto& [key, value] : block.attributes) {
            const TagAttribute* listed = CTagTable::Listed(info, key);
            deletes = deletes || (listed && listed != id && (listed->flags & kDeletesLayer) && value != "0");
        }
        const bool picture = (id->flags & kPictureLayer) != 0;
        const std::string& path = block.GetAttribute("id");
        if (!deletes && !picture)
            continue;
        if (IsExpression(path)) {
            pictures.clear();
            continue;
        }
        if (deletes) {
            forget(path);
            continue;
        }
        bool blocked = false;
        for (size_t dot = path.find('.'); dot != std::string::npos && !blocked; dot = path.find('.', dot + 1)) {
            auto head = pictures.find(path.substr(0, dot));
            if (head == pictures.end())
                continue;
            blocked = true;
            Report(file, block.line,
                   "[" + block.text + "] id=" + Utf8(path) + " is under " + Utf8(head->first) +
                       ", which shows a picture (line " + std::to_string(head->second) +
                       "): it has no children, so nothing is made (the engine logs: レイヤー " + Utf8(head->first) +
                       " は画像のレイヤーなので、その下にレイヤーは置けません。)");
        }
        if (!blocked) {
            forget(path);  // what stood there goes, its subtree with it
            pictures[path] = block.line;
        }
    }
}

std::vector<std::string> ListScenarioFiles(const std::string& root, const CFileFactory& files)
{
    // The set sorts the names and merges a scenario found both loose and in the archive.
    std::set<std::string> names;
    std::error_code error;
    namespace fs = std::filesystem;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        // A subfolder with a system.ini of its own is another game.
        if (it.depth() >= 0 && it->is_directory(error) && fs::exists(it->path() / "system.ini", error)) {
            // Makes the next increment step over this folder instead of entering it.
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file(error) || it->path().extension() != ".iet")
            continue;
        // Relative to the root with '/' between folders, the same form the archive names are given
        // below, so that equal files compare equal.
        names.insert(it->path().lexically_relative(root).generic_string());
    }
    // Opening a name that is not a loose file loads the main archive's index.
    std::unique_ptr<CFile> probe = files.Create();
    if (probe)
        probe->Open("velmora-check: no such file");
    if (const PackIndex* index = FindPackArchive(GetPackArchivePath())) {
        for (const auto& entry : *index) {
            const std::string& name = entry.first;
            // The size test keeps the start position from going below zero and leaves out a bare
            // ".iet".
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".iet") == 0)
                names.insert(ReplaceAll(name, "\\", "/"));
        }
    }
    return std::vector<std::string>(names.begin(), names.end());
}

}  // namespace velmora
