// The text renderer of a message layer: the class text links extend.
#pragma once

#include "TEXT/CTextRenderer.h"

namespace velmora {

class CLinkableTextRenderer : public CTextRenderer {
public:
    using CTextRenderer::CTextRenderer;

    // Same glyph renderer and sprite factory, as a linkable renderer.
    std::shared_ptr<IDisplayObject> clone(bool withValues) const override;
};

}  // namespace velmora
