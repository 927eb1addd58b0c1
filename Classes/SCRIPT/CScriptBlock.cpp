// Serialisation of parsed scenario elements.
#include "SCRIPT/CScriptBlock.h"

#include "FILE/CSerializer.h"

namespace velmora {

void CScriptBlock::Save(CSerializer& serializer) const
{
    serializer.Write(type, 1);
    serializer.Write(line, 2);
    serializer.Write(text, 3);
    serializer.Write(attributes, 4);
}

void CScriptBlock::Load(CSerializer& serializer)
{
    serializer.Read(type, 1);
    serializer.Read(line, 2);
    serializer.Read(text, 3);
    serializer.Read(attributes, 4);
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
