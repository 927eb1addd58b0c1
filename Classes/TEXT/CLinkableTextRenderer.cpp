// The text renderer of a message layer.
#include "TEXT/CLinkableTextRenderer.h"

namespace velmora {

std::shared_ptr<IDisplayObject> CLinkableTextRenderer::clone(bool withValues) const
{
    auto copy = std::make_shared<CLinkableTextRenderer>(getGlyphRenderer(), getSpriteFactory());
    if (withValues) {
        static_cast<CDisplayObject&>(*copy) = *this;
        copy->setProperty(getProperty());
        copy->setEncoding(getEncoding());  // resets the prohibition sets: copy them after
        copy->setProhibit(getHeadProhibit(), getFootProhibit());
    }
    return copy;
}

}  // namespace velmora
