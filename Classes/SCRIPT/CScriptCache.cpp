// Loading script files into the cache of parsed files.
#include "SCRIPT/CScriptCache.h"

#include "BASE/StringUtil.h"
#include "FILE/CFile.h"
#include "SCRIPT/CKelParser.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace velmora {

namespace {

const char* const kScriptExtension = ".iet";
const char* const kMessageLuaError = "%s(%d): [Lua] %s";
const char* const kMessageTooLarge = "%s: the script is too large; blocks after line %d are left out.";
const char* const kLuaTag = "lua";
const char* const kLuaSource = "script";

// A file at least this large is parsed in pieces of about kPieceBytes when it loads and when a
// block beyond what is parsed is asked for; the engine's pieces between frames are its own.
constexpr size_t kPiecesFrom = 256u << 10;
constexpr size_t kPieceBytes = 64u << 10;

}  // namespace

struct CScriptCache::CPieces {
    LargeBuffer text;
    CKelParser parser;

    CPieces(const CFileFactory& factory, LargeBuffer source) : text(std::move(source)), parser(factory) {}
};

CScriptCache::CScriptCache(const CFileFactory& factory, EncodingKind encodingKind)
    : m_factory(factory), m_encodingKind(encodingKind)
{
}

CScriptCache::~CScriptCache() = default;

// 1. A cached `name`, or `name` + ".iet", is done.
// 2. Open `name`, else `name` + ".iet"; neither, or a file whose lua blocks are running now
//    (Lua that reaches back into it): failure.
// 3. Read it all and parse it with a fresh parser (tag.ini read anew): a large file without Lua
//    in pieces (see the class comment), any other at once.
// 4. Index the labels (a later label of the same name wins). Each `lua` tag's source runs
//    now, once, through the Lua runner; afterwards the block keeps an empty "script" and
//    stays in the list. Without a runner the blocks keep their source.
// 5. Cache the blocks under the name that opened.
bool CScriptCache::LoadScript(std::string& name)
{
    if (m_scripts.count(name))
        return false;
    std::string withExtension = name + kScriptExtension;
    if (m_scripts.count(withExtension)) {
        name = withExtension;
        return false;
    }

    if (m_loading.count(name) || m_loading.count(withExtension))
        return true;
    std::unique_ptr<CFile> file = m_factory.Create();
    if (!file)
        return true;
    if (file->Open(name)) {
        if (file->Open(withExtension))
            return true;
        name = withExtension;
    }
    LargeBuffer text;
    size_t size = 0;
    ReadAll(*file, text, size);
    file->Close();
    size = std::strlen(text.get());  // the text ends at its first NUL

    if (size >= kPiecesFrom && std::string_view(text.get(), size).find(kLuaTag) == std::string_view::npos) {
        auto pieces = std::make_unique<CPieces>(m_factory, std::move(text));
        CKelParser& parser = pieces->parser;
        parser.SetEncodingKind(m_encodingKind);
        parser.SetTags(m_tags);
        parser.SetOutput(m_scripts[name]);  // where the blocks stay: they are read while parsing
        parser.BeginParse(pieces->text.get(), size);
        m_pieces[name] = std::move(pieces);
        ParseFurther(name, 0);
        return false;
    }
    CKelParser parser(m_factory);
    parser.SetEncodingKind(m_encodingKind);
    parser.SetTags(m_tags);
    parser.Parse(text.get());
    text.reset();  // the source is not needed any more
    CScriptFile blocks = parser.TakeFile();
    // Lua that reaches back into this file while its blocks run finds it missing.
    Labels labels = Index(name, parser, blocks);
    m_labels[name] = std::move(labels);
    m_scripts[name] = std::move(blocks);
    return false;
}

CScriptCache::Labels CScriptCache::Index(const std::string& name, const CKelParser& parser, CScriptFile& blocks)
{
    if (parser.IsFull() && m_logger)
        m_logger(1, Format(kMessageTooLarge, name.c_str(), blocks.empty() ? 0 : blocks.Line(blocks.size() - 1)));
    Labels labels;
    m_loading.insert(name);
    for (size_t i = 0; i < blocks.size(); ++i) {
        const int32_t type = blocks.Type(i);
        if (type == CScriptBlock::kLabel) {
            labels[std::string(blocks.Text(i))] = static_cast<int32_t>(i);
        } else if (type == CScriptBlock::kTag && blocks.Text(i) == kLuaTag) {
            if (!m_luaRunner)
                continue;  // no Lua host: the block keeps its source and stays inert
            CScriptBlock block = blocks.Block(i);
            std::string error;
            if (m_luaRunner(name, block, error) && m_logger)
                m_logger(1, Format(kMessageLuaError, name.c_str(), block.line, error.c_str()));
            block.attributes[kLuaSource].clear();
            blocks.Replace(i, block);
        }
    }
    m_loading.erase(name);
    return labels;
}

void CScriptCache::ParseFurther(const std::string& name, size_t index)
{
    auto found = m_pieces.find(name);
    if (found == m_pieces.end())
        return;
    CScriptFile& blocks = m_scripts[name];
    CKelParser& parser = found->second->parser;
    bool done = false;
    while (!done && (index == SIZE_MAX || blocks.size() <= index))
        done = parser.ContinueParse(kPieceBytes);
    if (!done)
        return;
    Labels labels = Index(name, parser, blocks);
    m_pieces.erase(found);
    m_labels[name] = std::move(labels);
}

bool CScriptCache::ContinueParsing(size_t bytes)
{
    if (m_pieces.empty())
        return false;
    auto first = m_pieces.begin();
    const std::string name = first->first;
    if (first->second->parser.ContinueParse(bytes))
        ParseFurther(name);  // done: indexed and dropped from the pieces
    return !m_pieces.empty();
}

const CScriptCache::Blocks* CScriptCache::FindBlocks(const std::string& name)
{
    return FindBlocksUpTo(name, SIZE_MAX);
}

const CScriptCache::Blocks* CScriptCache::FindBlocksUpTo(const std::string& name, size_t index)
{
    ParseFurther(name, index);
    auto found = m_scripts.find(name);
    return found != m_scripts.end() ? &found->second : nullptr;
}

const CScriptCache::Labels* CScriptCache::FindLabels(const std::string& name)
{
    ParseFurther(name);
    auto found = m_labels.find(name);
    return found != m_labels.end() ? &found->second : nullptr;
}

int32_t CScriptCache::FindLabel(const std::string& name, const std::string& label)
{
    const Labels* labels = FindLabels(name);
    if (!labels)
        return -1;
    auto found = labels->find(label);
    return found != labels->end() ? found->second : -1;
}

void CScriptCache::Forget(const std::string& name)
{
    m_pieces.erase(name);
    m_scripts.erase(name);
    m_labels.erase(name);
}

void CScriptCache::Clear()
{
    m_pieces.clear();
    m_scripts.clear();
    m_labels.clear();
}

}  // namespace velmora
