// The standard display attributes of layer tags, read from a tag's attribute map.
#include "GRAPHICS/DisplayAttributes.h"

#include "BASE/StringUtil.h"
#include "SCRIPT/CTagTable.h"

#include <vector>

namespace velmora {

namespace {

// Turns the text attributes of a tag into calls on a display object, and supplies tweens with
// setters for some of the same properties. ApplyDisplayAttributes looks up each name through Find,
// converts the text and calls the matching setter; absent names leave the object as it was. The
// two parsers return true on failure and write their output only on success, which lets the caller
// skip a bad value. The attribute table describes the names for tags but does not drive the
// lookup, so a new attribute has to be added in both places.
const std::string* Find(const AttributeMap& attributes, const char* name)
{
    auto found = attributes.find(name);
    return found != attributes.end() ? &found->second : nullptr;
}

}  // namespace

bool ParseClip(const std::string& text, CRect& clip)
{
    std::vector<int32_t> fields;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        // After the last comma `comma` is npos, and substr cuts the oversized count to what
        // remains. "10,20,300,40" gives the fields 10, 20, 300 and 40.
        fields.push_back(StrToInt(text.substr(start, comma - start)));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // Empty text counts as one field and a trailing comma adds a fifth, so both are rejected.
    if (fields.size() != 4)
        return true;
    clip = CRect(fields[0], fields[1], fields[2], fields[3], true);
    return false;
}

bool ParseLayerMode(const std::string& word, int32_t& mode)
{
    static const struct {
        const char* word;
        int32_t mode;
    } kModes[] = {{"normal", LAYERMODE_NORMAL}, {"add", LAYERMODE_ADD},
                  {"screen", LAYERMODE_SCREEN}, {"multiply", LAYERMODE_MULTIPLY}};
    for (const auto& entry : kModes) {
        // The comparison is exact, case included: "Add" matches nothing and `mode` keeps its
        // value.
        if (word == entry.word) {
            mode = entry.mode;
            return false;
        }
    }
    return true;
}

void ApplyDisplayAttributes(IDisplayObject& object, const AttributeMap& attributes)
{
    if (attributes.empty())
        return;
    if (const std::string* v = Find(attributes, "left"))
        object.setLeft(StrToInt(*v));
    if (const std::string* v = Find(attributes, "top"))
        object.setTop(StrToInt(*v));
    if (const std::string* v = Find(attributes, "alpha"))
        object.setAlpha(StrToInt(*v));
    if (const std::string* v = Find(attributes, "anchorx"))
        object.setAnchorX(StrToInt(*v));
    if (const std::string* v = Find(attributes, "anchory"))
        object.setAnchorY(StrToInt(*v));
    if (const std::string* v = Find(attributes, "rotate"))
        object.setRotate(StrToInt(*v));
    // Scripts give scale in percent, while the object takes its own scale units.
    if (const std::string* v = Find(attributes, "xscale"))
        object.setXScale(PercentToScale(StrToInt(*v)));
    if (const std::string* v = Find(attributes, "yscale"))
        object.setYScale(PercentToScale(StrToInt(*v)));
    if (const std::string* v = Find(attributes, "reversex"))
        object.setReverseX(IsSwitchOn(*v));
    if (const std::string* v = Find(attributes, "reversey"))
        object.setReverseY(IsSwitchOn(*v));
    if (const std::string* v = Find(attributes, "visible"))
        object.setVisible(IsSwitchOn(*v));
    CRect clip;
    // The parse runs only when the attribute exists, and setClip only when the parse succeeded, so
    // the default rectangle never reaches the object.
    if (const std::string* v = Find(attributes, "clip"); v && !ParseClip(*v, clip))
        object.setClip(clip);
    int32_t mode = 0;
    if (const std::string* v = Find(attributes, "layermode"); v && !ParseLayerMode(*v, mode))
        object.setLayerMode(mode);
}

std::initializer_list<TagAttribute> DisplayTagAttributes()
{
    // The list must be static: an initializer_list only refers to its array, and the copy returned
    // would otherwise point at an array that died with the call. The layer mode words in the last
    // row have to match those ParseLayerMode accepts.
    static constexpr std::initializer_list<TagAttribute> kAttributes = {
        {"left", "x of the layer in its parent, in pixels", kNumber},
        {"top", "y of the layer in its parent", kNumber},
        {"alpha", "opacity, 0 (clear) to 255", kNumber},
        {"anchorx", "x of the pivot that scaling and rotation turn about, from the layer's corner", kNumber},
        {"anchory", "y of the pivot", kNumber},
        {"rotate", "rotation in degrees, clockwise", kNumber},
        {"xscale", "horizontal scale in percent", kNumber},
        {"yscale", "vertical scale in percent", kNumber},
        {"reversex", "not 0: mirrored left to right"},
        {"reversey", "not 0: mirrored top to bottom"},
        {"visible", "0 hides the layer and its children; shown otherwise"},
        {"clip", "the part shown, as x,y,width,height"},
        {"layermode", "how it blends", 0, "normal add multiply screen"},
    };
    return kAttributes;
}

std::function<void(int32_t)> MakePropertySetter(const std::shared_ptr<IDisplayObject>& target,
                                                const std::string& param)
{
    using Member = void (IDisplayObject::*)(int32_t);
    // Values reach these setters unconverted. For xscale and yscale the caller must therefore pass
    // the object's scale units, not the percent that ApplyDisplayAttributes accepts.
    static const struct {
        const char* name;
        Member setter;
    } kProperties[] = {{"left", &IDisplayObject::setLeft},     {"top", &IDisplayObject::setTop},
                       {"alpha", &IDisplayObject::setAlpha},   {"xscale", &IDisplayObject::setXScale},
                       {"yscale", &IDisplayObject::setYScale}, {"rotate", &IDisplayObject::setRotate}};
    for (const auto& property : kProperties) {
        if (param != property.name)
            continue;
        std::weak_ptr<IDisplayObject> weak = target;
        Member setter = property.setter;
        return [weak, setter](int32_t value) {
            // The locked pointer keeps the object alive until the setter returns, even if the call
            // makes its last other owner let go.
            if (std::shared_ptr<IDisplayObject> object = weak.lock())
                ((*object).*setter)(value);
        };
    }
    // Becomes an empty function, which throws std::bad_function_call when called, so callers have
    // to test it first.
    return nullptr;
}

}  // namespace velmora
