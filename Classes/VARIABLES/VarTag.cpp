// The assignment tag `var`: its plain form, which stores a string.
#include "VARIABLES/VarTag.h"

#include "VARIABLES/CKelVariables.h"

namespace velmora {

bool ApplyVarTag(CKelVariables& store, const CAttributeMap& attributes)
{
    auto name = attributes.find("name");
    auto data = attributes.find("data");
    if (name == attributes.end() || data == attributes.end())
        return true;
    store.SetString(name->second, data->second);
    return false;
}

}  // namespace velmora
