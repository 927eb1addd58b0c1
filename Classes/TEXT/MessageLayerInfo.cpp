// The message layers and installed fonts as `var system=get_message_tags/get_font` report them.
#include "TEXT/MessageLayerInfo.h"

#include "TEXT/CMessageLayers.h"

namespace velmora {

bool CMessageLayerInfo::GetPage(const std::string& id, PageRecord& page) const
{
    // Returns true when no layer has this id, leaving `page` untouched.
    CMessageLayers::MessageLayer* layer = m_layers.FindLayer(id);
    if (!layer)
        return true;
    // Fonts are appended while the blocks are replaced, so the caller should pass a page whose
    // font list is empty.
    for (const CFontProperty& font : layer->pageStartFonts)
        page.fonts.push_back(font.toTagText());
    page.blocks = layer->history;
    return false;
}

std::vector<std::string> CMessageLayerInfo::GetFontFamilies(bool monospace) const
{
    std::vector<std::string> names;
    CFontProperty::enumerateFontFamilies(names, false, true, monospace, true, m_encoding);
    return names;
}

}  // namespace velmora
