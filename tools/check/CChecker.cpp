// The game checker: parses every reachable scenario and reports what play would drop or miss.
#include "check/CChecker.h"

#include "BASE/StringUtil.h"
#include "FILE/ArchivePath.h"
#include "FILE/CFile.h"
#include "FILE/MediaFormats.h"
#include "FILE/PackArchives.h"
#include "SCRIPT/CKelParser.h"
#include "SCRIPT/CTagTable.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <utility>

namespace velmora {

namespace {

// The files a row's flags name: the word in a finding and the extensions the engine tries
// after the name as written (in its decoders' order; loose files match them in any letter
// case), and what the content must be: the engine decodes the first candidate that holds it.
// A scenario is a jump's target, judged with its label.
enum class Content { kAny, kImage, kSound };
struct FileKind {
    TagFlags flag;
    const char* kind;
    const char* extensions;  // space-separated
    Content content;
};
const FileKind kFileKinds[] = {
    {kImageFile, "image", "png jpg jpeg webp avif", Content::kImage},
    {kSoundFile, "sound", "ogg wav opus", Content::kSound},
    {kMovieFile, "movie", "", Content::kAny},
};

bool Readable(Content content, CFile& file)
{
    switch (content) {
    case Content::kImage: return IsImageFormat(SniffMediaFile(file));
    case Content::kSound: return IsSoundFormat(SniffMediaFile(file));
    case Content::kAny: break;
    }
    return true;
}

const char* FormatsOf(Content content)
{
    return content == Content::kImage ? "PNG, JPEG, WebP or AVIF" : "Ogg Vorbis, WAVE or Ogg Opus";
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

bool IsExpression(const std::string& value)
{
    return !value.empty() && value[0] == '$';
}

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
    : m_files(files), m_tags(tags), m_bootFile(std::move(bootFile)), m_scripts(files, encoding)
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
    while (!m_queue.empty()) {
        std::string name = m_queue.front();
        m_queue.pop_front();
        if (m_checked.insert(name).second)
            CheckFile(name);
    }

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
    if (m_scripts.LoadScript(cached)) {
        m_missing.insert(name);
        return std::string();
    }
    return cached;
}

void CChecker::Report(const std::string& file, int32_t line, const std::string& message)
{
    m_findings.push_back({file, line, message});
}

bool CChecker::IsMacro(const std::string& name)
{
    for (const std::string& file : m_macroFiles) {
        std::string cached = Load(file);
        if (!cached.empty() && m_scripts.FindLabel(cached, name) >= 0)
            return true;
    }
    return false;
}

void CChecker::CheckFile(const std::string& name)
{
    const CScriptCache::Blocks* blocks = m_scripts.FindBlocks(name);
    if (!blocks)
        return;
    // Macro files added by a literal macroadd count for every file, wherever they are added.
    for (const CScriptBlock& block : *blocks) {
        if (block.type == CScriptBlock::kTag && block.text == "macroadd") {
            const std::string& file = block.GetAttribute("file");
            if (!IsExpression(file) && !file.empty() &&
                std::find(m_macroFiles.begin(), m_macroFiles.end(), file) == m_macroFiles.end())
                m_macroFiles.push_back(file);
        }
    }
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
                if (Readable(animation ? Content::kAny : kind.content, *candidate)) {
                    readable = true;
                    break;
                }
            }
            const std::string what = "[" + block.text + "] " + (animation ? "animation" : kind.kind) + " ";
            if (found.empty())
                Report(file, block.line, what + Utf8(value) + " not found");
            else if (!readable)
                Report(file, block.line,
                       what + Utf8(found) + " is none of the formats the engine reads (" + FormatsOf(kind.content) + ")");
        }
    }
}

void CChecker::CheckValues(const std::string& file, const CScriptBlock& block)
{
    const TagInfo& info = m_tags.Info(block.text);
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
    std::set<std::string> names;
    std::error_code error;
    namespace fs = std::filesystem;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        // A subfolder with a system.ini of its own is another game.
        if (it.depth() >= 0 && it->is_directory(error) && fs::exists(it->path() / "system.ini", error)) {
            it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file(error) || it->path().extension() != ".iet")
            continue;
        names.insert(it->path().lexically_relative(root).generic_string());
    }
    // Opening a name that is not a loose file loads the main archive's index.
    std::unique_ptr<CFile> probe = files.Create();
    if (probe)
        probe->Open("velmora-check: no such file");
    if (const PackIndex* index = FindPackArchive(GetPackArchivePath())) {
        for (const auto& entry : *index) {
            const std::string& name = entry.first;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".iet") == 0)
                names.insert(ReplaceAll(name, "\\", "/"));
        }
    }
    return std::vector<std::string>(names.begin(), names.end());
}

}  // namespace velmora
