// Helpers of the script tests: parsing a text into blocks and writing blocks compactly.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "CONFIG/CIni.h"
#include "SCRIPT/CKelParser.h"
#include "SCRIPT/CScriptBlock.h"
#include "SCRIPT/CTagTable.h"

namespace velmora {

// Turns scripts into lists of blocks and builds the expected blocks that tests compare them with.
// ParseScript runs one script through a parser of its own, while Text, Label, Error and Tag each
// make a single block. When a comparison fails, googletest finds PrintTo by argument-dependent
// lookup, so it must stay in the namespace of CScriptBlock; a type outside 0 to 3 prints as "?"
// and never indexes the name table.
inline void PrintTo(const CScriptBlock& block, std::ostream* os)
{
    static const char* const kTypes[] = {"text", "label", "tag", "error"};
    *os << "{" << (block.type >= 0 && block.type < 4 ? kTypes[block.type] : "?") << " line "
        << block.line << " \"" << block.text << "\"";
    for (const auto& [name, value] : block.attributes)
        *os << " " << name << "=\"" << value << "\"";
    *os << "}";
}

namespace test {

// Engine messages the parser reports.
inline const std::string kBadTag = "不正なタグです。";

inline std::shared_ptr<const CIni> MakeRules(const std::string& text)
{
    auto ini = std::make_shared<CIni>();
    ini->Parse(text);
    return ini;
}

// Without `tags` no tag requires an attribute; the directives still do.
inline std::vector<CScriptBlock> ParseScript(const std::string& script, EncodingKind kind = kEncodingShiftJis,
                                             std::shared_ptr<const CIni> rules = nullptr,
                                             const CTagTable* tags = nullptr)
{
    // The encoding and tag table are set before Parse, which needs them while reading. The blocks
    // are returned by value, so they outlive this local parser.
    CKelParser parser(std::move(rules));
    parser.SetEncodingKind(kind);
    parser.SetTags(tags);
    parser.Parse(script);
    return parser.GetBlocks();
}

inline CScriptBlock Text(int line, const std::string& text) { return CScriptBlock(CScriptBlock::kText, line, text); }
inline CScriptBlock Label(int line, const std::string& name) { return CScriptBlock(CScriptBlock::kLabel, line, name); }
inline CScriptBlock Error(int line, const std::string& message) { return CScriptBlock(CScriptBlock::kError, line, message); }
// The tag's name goes in the block's text field, where the other kinds keep their content.
inline CScriptBlock Tag(int line, const std::string& name, CScriptBlock::Attributes attributes = {})
{
    CScriptBlock block(CScriptBlock::kTag, line, name);
    block.attributes = std::move(attributes);
    return block;
}

}  // namespace test
}  // namespace velmora
