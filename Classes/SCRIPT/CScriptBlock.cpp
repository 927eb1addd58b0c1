// Serialisation of parsed scenario elements.
#include "SCRIPT/CScriptBlock.h"

#include "FILE/CSerializer.h"

#include <algorithm>

namespace velmora {

void SortAttributeViews(AttributeViews& attributes)
{
    auto less = [](const auto& a, const auto& b) { return a.first < b.first; };
    // A tag has a handful: an insertion sort, which allocates nothing. Both keep equal names in
    // the order written.
    if (attributes.size() <= 16) {
        for (size_t i = 1; i < attributes.size(); ++i) {
            for (size_t j = i; j > 0 && less(attributes[j], attributes[j - 1]); --j)
                std::swap(attributes[j], attributes[j - 1]);
        }
    } else {
        std::stable_sort(attributes.begin(), attributes.end(), less);
    }
    // Of a run of equal names, the last one.
    size_t out = 0;
    for (size_t i = 0; i < attributes.size(); ++i) {
        if (i + 1 < attributes.size() && attributes[i + 1].first == attributes[i].first)
            continue;
        attributes[out++] = attributes[i];
    }
    attributes.resize(out);
}

void CScriptBlock::Save(CSerializer& serializer) const
{
    serializer.Write(type, 1);
    serializer.Write(line, 2);
    serializer.Write(text, 3);
    serializer.Write(attributes, 4);
}

void CScriptBlock::Load(CSerializer& serializer)
{
    serializer.TryRead(type, 1);
    serializer.TryRead(line, 2);
    serializer.TryRead(text, 3);
    serializer.TryRead(attributes, 4);
}

const std::string& CScriptBlock::GetAttribute(const std::string& name, const std::string& def) const
{
    auto found = attributes.find(name);
    return found != attributes.end() ? found->second : def;
}

const std::string& CScriptBlock::Empty()
{
    static const std::string empty;
    return empty;
}

}  // namespace velmora
