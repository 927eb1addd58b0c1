// The message layers and installed fonts as `var system=get_message_tags/get_font` report them.
#pragma once

#include "BASE/Encoding.h"
#include "SCRIPT/EngineInfo.h"

namespace velmora {

class CMessageLayers;

class CMessageLayerInfo final : public IMessageInfo {
public:
    CMessageLayerInfo(CMessageLayers& layers, EncodingKind encoding) : m_layers(layers), m_encoding(encoding) {}
    // The layer's page-start font stack as font tags and its page history.
    bool GetPage(const std::string& id, PageRecord& page) const override;
    // Outline fonts with Japanese coverage, vertical variants included (the caller filters).
    std::vector<std::string> GetFontFamilies(bool monospace) const override;

private:
    CMessageLayers& m_layers;
    EncodingKind m_encoding;
};

}  // namespace velmora
