// Encoding kind selection from configuration names.
#include "BASE/Encoding.h"

#include "BASE/StringUtil.h"

namespace velmora {

EncodingKind EncodingKindFromCharset(const std::string& charset)
{
    if (EqualsIgnoreCase(charset, "utf-8"))
        return kEncodingUtf8;
    return kEncodingShiftJis;
}

}  // namespace velmora
