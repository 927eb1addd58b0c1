// The scenario parser: blocks, required attributes, directives and line tags.
#include "SCRIPT/CKelParser.h"

#include "CONFIG/CIni.h"
#include "BASE/StringUtil.h"
#include "FILE/CFile.h"
#include "SCRIPT/CTagTable.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace velmora {

namespace {

// Engine messages (UTF-8 here; converted with the rest of the engine's texts).
const char* const kMessageMissingAttributeHead = "[ERROR] タグ ";
const char* const kMessageMissingAttributeMiddle = " の必須パラメータ ";
const char* const kMessageMissingAttributeTail = " が見つかりません。このタグは無視されます。";
const char* const kMessageNoTagRules =
    "[ERROR] スクリプト内にラインタグを見つけましたが、タグ設定ファイルが見つからないため、"
    "無視されます。";
const char* const kMessageNoLineTagRule =
    "[ERROR] スクリプト内にラインタグを見つけましたが、タグ設定ファイルに該当のタグの設定が"
    "見つからないか、不足しているため、無視されます。";
const char* const kMessageBadScpMode = "[ERROR] &scpsupport modeパラメータが不正です。";
const char* const kMessageUnknownDirective = "[ERROR] 未知のプリプロセッサが見つかりました。無視されます。";

const char* const kTagRulesFile = "tag.ini";

// The directives' required attributes; a tag's are in its row of the tag table.
struct DirectiveRequirement {
    const char* name;
    const char* required;
};
const DirectiveRequirement kDirectiveRequirements[] = {{"&linetag", "allow"}, {"&autoinsert", "target"}};

// Bytes that are '\n', '[' or '@', sixteen at a time: each lane of `lanes` counts the matches
// at its position (a comparison gives -1 where it holds) and is emptied into the total before
// it can overflow. GCC and Clang lower these vector types to the machine's own SIMD.
size_t CountBlockEnds(const char* text, size_t size)
{
    using Bytes = unsigned char __attribute__((vector_size(16)));
    constexpr size_t kWidth = sizeof(Bytes);
    size_t count = 0, i = 0;
    while (size - i >= kWidth) {
        size_t end = i + kWidth * std::min<size_t>((size - i) / kWidth, 255);
        Bytes lanes = {};
        for (; i < end; i += kWidth) {
            Bytes bytes;
            std::memcpy(&bytes, text + i, kWidth);
            lanes -= reinterpret_cast<Bytes>((bytes == '\n') | (bytes == '[') | (bytes == '@'));
        }
        for (size_t lane = 0; lane < kWidth; ++lane)
            count += lanes[lane];
    }
    for (; i < size; ++i)
        count += text[i] == '\n' || text[i] == '[' || text[i] == '@';
    return count;
}

// The value of attribute `name`, or null.
const std::string_view* FindAttribute(const AttributeViews& attributes, std::string_view name)
{
    for (const auto& attribute : attributes) {
        if (attribute.first == name)
            return &attribute.second;
    }
    return nullptr;
}

}  // namespace

CKelParser::CKelParser(const CFileFactory& factory) : CKelParser(LoadTagRules(factory)) {}

CKelParser::CKelParser(std::shared_ptr<const CIni> tagRules) : m_tagRules(std::move(tagRules))
{
    AddRawBlockTag("lua");
}

std::shared_ptr<const CIni> CKelParser::LoadTagRules(const CFileFactory& factory)
{
    std::unique_ptr<CFile> file = factory.Create();
    std::string text;
    if (!file || file->Open(kTagRulesFile) || ReadAll(*file, text))
        return nullptr;
    auto ini = std::make_shared<CIni>();
    ini->Parse(text);
    return ini;
}

// Every block but those of inserted texts ends at a line feed, '[' or '@' (or the end of the
// text), so their count bounds the block count; reserving it spares the list its regrowth
// on large scripts.
bool CKelParser::Parse(const char* text)
{
    if (!text)
        return false;
    size_t size = std::strlen(text);
    if (ParseDepth() == 0)
        m_file->Reserve(1 + CountBlockEnds(text, size));
    ParseText(text, size);
    if (ParseDepth() == 0)
        m_file->Shrink();
    return false;
}

void CKelParser::BeginParse(const char* text, size_t size)
{
    m_file->Reserve(1 + CountBlockEnds(text, size));
    CScriptParser::BeginParse(text, size);
}

bool CKelParser::ContinueParse(size_t bytes)
{
    if (!CScriptParser::ContinueParse(bytes))
        return false;
    m_file->Shrink();
    return true;
}

const char* CKelParser::MissingAttribute(const std::string& name, const AttributeViews& attributes) const
{
    if (!name.empty() && name[0] == '&') {
        for (const DirectiveRequirement& directive : kDirectiveRequirements) {
            if (name == directive.name && !FindAttribute(attributes, directive.required))
                return directive.required;
        }
        return nullptr;
    }
    const CTagTable::Required* list = m_tags ? m_tags->FindRequired(name) : nullptr;
    if (!list)
        return nullptr;
    for (const char* required : *list) {
        if (!FindAttribute(attributes, required))
            return required;
    }
    return nullptr;
}

void CKelParser::Add(int32_t type, std::string_view text, const AttributeViews& attributes)
{
    if (!m_full)
        m_full = m_file->Add(type, GetLine(), text, attributes);
}

void CKelParser::Insert(const std::string& text, bool& busy)
{
    if (busy || text.empty())
        return;
    // A copy: a directive inside the text may replace the text while it is parsed.
    std::string copy = text;
    busy = true;
    Parse(copy.c_str());
    busy = false;
}

void CKelParser::OnLineHead(const char* position)
{
    Insert(m_lineHeadText, m_inLineHead);
}

void CKelParser::OnLineEnd(const char* position, size_t offset)
{
    Insert(m_lineEndText, m_inLineEnd);
}

void CKelParser::OnBlankLine()
{
    Insert(m_blankLineText, m_inBlankLine);
}

void CKelParser::OnText(const std::string& text)
{
    Add(CScriptBlock::kText, text);
}

void CKelParser::OnLabel(const std::string& name)
{
    Add(CScriptBlock::kLabel, name);
}

void CKelParser::OnError(const std::string& message)
{
    Add(CScriptBlock::kError, message);
}

bool CKelParser::OnTag(const std::string& name, const AttributeViews& attributes)
{
    if (const char* missing = MissingAttribute(name, attributes)) {
        OnError(kMessageMissingAttributeHead + name + kMessageMissingAttributeMiddle + missing +
                kMessageMissingAttributeTail);
        return true;
    }
    if (!name.empty() && name[0] == '&') {
        ApplyDirective(name, attributes);
        return true;
    }
    Add(CScriptBlock::kTag, name, attributes);
    return true;
}

// Parameter i becomes the attribute that tag.ini names under key i of the line tag's
// section; a parameter without a name drops the whole line.
void CKelParser::OnLineTag(const std::string& name, const Parameters& parameters)
{
    std::vector<std::string> names;
    if (!parameters.empty()) {
        if (!m_tagRules) {
            OnError(kMessageNoTagRules);
            return;
        }
        for (size_t i = 0; i < parameters.size(); ++i) {
            names.push_back(m_tagRules->GetString(name, std::to_string(i)));
            if (names.back().empty()) {
                OnError(kMessageNoLineTagRule);
                return;
            }
        }
    }
    AttributeViews attributes;
    for (size_t i = 0; i < names.size(); ++i)
        attributes.emplace_back(names[i], parameters[i]);
    SortAttributeViews(attributes);
    OnTag(name, attributes);
}

// Directives change this parser from here to the end of the file:
//   &linetag allow=N [prefix=C]            line tags on (first byte of C as prefix) or off
//   &autoinsert target=T [command=S]       T: blankline, linehead or lineend text becomes S
//   &scpsupport [mode=init|add|addsp] [char=C] [command=S]
//                                          init (or no attributes) empties both line-end
//                                          lists; add/addsp appends S to C's list or the
//                                          default list
void CKelParser::ApplyDirective(const std::string& name, const AttributeViews& attributes)
{
    auto get = [&attributes](const char* key) { return FindAttribute(attributes, key); };
    if (name == "&linetag") {
        if (StrToInt(std::string(*get("allow"))) != 0) {
            const std::string_view* prefix = get("prefix");
            SetLineTags(true, prefix && !prefix->empty() ? (*prefix)[0] : '\0');
        } else {
            SetLineTags(false);
        }
    } else if (name == "&autoinsert") {
        const std::string_view target = *get("target");
        const std::string_view* command = get("command");
        std::string text = command ? std::string(*command) : std::string();
        if (target == "blankline")
            m_blankLineText = std::move(text);
        else if (target == "linehead")
            m_lineHeadText = std::move(text);
        else if (target == "lineend")
            m_lineEndText = std::move(text);
    } else if (name == "&scpsupport") {
        const std::string_view* mode = get("mode");
        if (attributes.empty() || (mode && *mode == "init")) {
            ClearLineEndInserts();
        } else if (mode && (*mode == "add" || *mode == "addsp")) {
            const std::string_view* command = get("command");
            std::string text = command ? std::string(*command) : std::string();
            if (const std::string_view* character = get("char"))
                AddLineEndInsert(std::string(*character), text);
            else
                AddLineEndInsert(text);
        } else {
            OnError(kMessageBadScpMode);
        }
    } else {
        OnError(kMessageUnknownDirective);
    }
}

}  // namespace velmora
