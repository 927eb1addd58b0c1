// One parsed scenario element: a text run, a label, a tag or a parse error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "BASE/CAttributeMap.h"
#include "FILE/ISerializable.h"

namespace velmora {

// A tag's attributes as the parser hands them over: views into its buffers, sorted by name,
// each name once.
using AttributeViews = std::vector<std::pair<std::string_view, std::string_view>>;

// Sorts attributes in the order they were written by name; of a repeated name the value written
// last stays.
void SortAttributeViews(AttributeViews& attributes);

// A plain record copied by value into the interpreter's queues and histories. Save files
// store it as a nested document: 1 type, 2 line, 3 text, 4 attributes.
class CScriptBlock final : public ISerializable {
public:
    using Attributes = CAttributeMap;

    enum Type : int32_t {
        kText = 0,   // text: the run to print
        kLabel = 1,  // text: the label name without '*'
        kTag = 2,    // text: the tag name
        kError = 3,  // text: the message
    };

    CScriptBlock() = default;
    CScriptBlock(int32_t type, int32_t line, std::string text)
        : type(type), line(line), text(std::move(text))
    {
    }

    void Save(CSerializer& serializer) const override;
    void Load(CSerializer& serializer) override;

    bool HasAttribute(const std::string& name) const { return attributes.count(name) != 0; }
    // The attribute's value, or `def` when the block lacks it.
    const std::string& GetAttribute(const std::string& name, const std::string& def = Empty()) const;

    bool operator==(const CScriptBlock& other) const
    {
        return type == other.type && line == other.line && text == other.text &&
               attributes == other.attributes;
    }
    bool operator!=(const CScriptBlock& other) const { return !(*this == other); }

    int32_t type = kTag;
    // The parser's line counter when the block was made (1-based); 0 for blocks the
    // interpreter makes itself.
    int32_t line = 0;
    std::string text;
    Attributes attributes;

private:
    static const std::string& Empty();
};

}  // namespace velmora
