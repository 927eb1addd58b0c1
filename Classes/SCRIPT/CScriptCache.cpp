// Loading script files into the cache of parsed files.
#include "SCRIPT/CScriptCache.h"

#include "BASE/StringUtil.h"
#include "FILE/CFile.h"
#include "SCRIPT/CKelParser.h"

namespace velmora {

namespace {

const char* const kScriptExtension = ".iet";
const char* const kMessageLuaError = "%s(%d): [Lua] %s";
const char* const kMessageTooLarge = "%s: the script is too large; blocks after line %d are left out.";
const char* const kLuaTag = "lua";
const char* const kLuaSource = "script";

}  // namespace

CScriptCache::CScriptCache(const CFileFactory& factory, EncodingKind encodingKind)
    : m_factory(factory), m_encodingKind(encodingKind)
{
}

// 1. A cached `name`, or `name` + ".iet", is done.
// 2. Open `name`, else `name` + ".iet"; neither, or a file whose lua blocks are running now
//    (Lua that reaches back into it): failure.
// 3. Read it all and parse it with a fresh parser (tag.ini read anew).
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
    std::string text;
    ReadAll(*file, text);
    file->Close();

    CKelParser parser(m_factory);
    parser.SetEncodingKind(m_encodingKind);
    parser.Parse(text);
    text = std::string();  // the source is not needed any more
    Blocks blocks = parser.TakeFile();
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
    m_labels[name] = std::move(labels);
    m_scripts[name] = std::move(blocks);
    return false;
}

const CScriptCache::Blocks* CScriptCache::FindBlocks(const std::string& name) const
{
    auto found = m_scripts.find(name);
    return found != m_scripts.end() ? &found->second : nullptr;
}

const CScriptCache::Labels* CScriptCache::FindLabels(const std::string& name) const
{
    auto found = m_labels.find(name);
    return found != m_labels.end() ? &found->second : nullptr;
}

int32_t CScriptCache::FindLabel(const std::string& name, const std::string& label) const
{
    const Labels* labels = FindLabels(name);
    if (!labels)
        return -1;
    auto found = labels->find(label);
    return found != labels->end() ? found->second : -1;
}

void CScriptCache::Clear()
{
    m_scripts.clear();
    m_labels.clear();
}

}  // namespace velmora
