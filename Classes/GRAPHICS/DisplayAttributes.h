// The standard display attributes of layer tags, read from a tag's attribute map.
#pragma once

#include "GRAPHICS/IDisplayObject.h"
#include "SCRIPT/CScriptBlock.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>

namespace velmora {

struct TagAttribute;

using AttributeMap = CScriptBlock::Attributes;

// Applies, in this order and each only when present: left, top, alpha, anchorx, anchory,
// rotate (decimal, C atoi rules), xscale, yscale (percent), reversex, reversey, visible (on
// unless exactly "0"), clip ("x,y,w,h"), layermode ("normal", "add", "multiply", "screen").
// A clip without exactly four fields and an unknown layer mode change nothing.
void ApplyDisplayAttributes(IDisplayObject& object, const AttributeMap& attributes);
// The same attributes with their meanings, for the rows of the tags that apply them.
std::initializer_list<TagAttribute> DisplayTagAttributes();

// "x,y,w,h" as a rectangle by size. Returns true on failure (not four fields).
bool ParseClip(const std::string& text, CRect& clip);
// A script's layer mode word. Returns true on failure (any other word).
bool ParseLayerMode(const std::string& word, int32_t& mode);
// Switch attributes are on unless their text is exactly "0".
inline bool IsSwitchOn(const std::string& text) { return text != "0"; }

// The setter of the tweenable property `param` ("left", "top", "alpha", "xscale", "yscale",
// "rotate") of `target`; empty for any other name. It holds the target weakly: a tween that
// outlives its layer changes nothing.
std::function<void(int32_t)> MakePropertySetter(const std::shared_ptr<IDisplayObject>& target,
                                                const std::string& param);

}  // namespace velmora
