// Reading the optional fields of a keyed document while noting the first one cut short.
#pragma once

#include "FILE/CSerializer.h"

#include <cstdint>
#include <string>

namespace velmora {

// A field the document's table lacks leaves its value as it is; a field whose value is cut
// short is remembered (the first of them), so a record reads everything it can and then says
// what went wrong.
class CFieldReader final {
public:
    explicit CFieldReader(CSerializer& document) : m_document(document) {}

    template <typename T>
    void operator()(T& value, uint32_t id)
    {
        if (m_document.HasField(id) && !m_document.TryRead(value, id))
            MarkCut(id);
    }
    // Counts `id` as cut short unless an earlier field was.
    void MarkCut(uint32_t id)
    {
        if (m_cut == 0)
            m_cut = id;
    }
    // True when a field was cut short; `why` names it.
    bool Failed(std::string& why) const
    {
        if (m_cut == 0)
            return false;
        why = "field " + std::to_string(m_cut) + " is cut short";
        return true;
    }

private:
    CSerializer& m_document;
    uint32_t m_cut = 0;
};

}  // namespace velmora
