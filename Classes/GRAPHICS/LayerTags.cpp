// Layer tags: lyc, lydel, lyprop, lyedit and flip; the scene's attachment to the interpreter.
#include "GRAPHICS/LayerTags.h"

#include "BASE/StringUtil.h"
#include "GRAPHICS/CMainScreen.h"
#include "GRAPHICS/CSurfaceManager.h"
#include "GRAPHICS/DisplayAttributes.h"
#include "GRAPHICS/Easing.h"
#include "SCRIPT/CMainScript.h"

namespace velmora {

namespace {

const char* const kMessageFileMissing =
    "%s(%d): [%s file=\"%s\"] 指定されたファイルは見つからないか、非対応形式です。";
const char* const kMessageMaskMissing =
    "%s(%d): [%s mask=\"%s\"] 指定されたファイルは見つからないか、非対応形式です。";
const char* const kMessageNoSurface = "%s(%d): [%s id=\"%s\"] このレイヤーにはサーフェイスがありません。";
const char* const kMessageNoPixels =
    "%s(%d): [%s id=\"%s\"] このレイヤーはピクセル操作できません。lycタグで useclickablethreshold を 1 "
    "にしないとピクセル操作できません。";

// The images of one of the surface manager's tables: total megabytes and "name, " per image.
void DescribeImages(const CSurfaceManager::SurfaceMap& images, double& megabytes, std::string& names)
{
    uint64_t bytes = 0;
    for (const auto& [name, surface] : images) {
        bytes += surface->getByteSize();
        names += name;
        names += ", ";
    }
    megabytes = static_cast<double>(bytes) / 1024.0 / 1024.0;
}

}  // namespace

// lydel's work, shared by lyc, which first deletes what it replaces.
void CLayerTags::DeleteLayer(const std::string& id, bool replay)
{
    CKelLayer::LayerMap deleted = m_scene.DeleteLayer(id);
    if (!replay) {
        for (const auto& entry : deleted)
            m_scene.GetLayerHistory().Erase(entry.first);
    }
    // The memory report comes with the tag trace.
    if (m_script.GetLog().GetMode() != 0 && m_script.LogWants(3)) {
        const CSurfaceManager& surfaces = *m_scene.GetSurfaceManager();
        double megabytes = 0.0;
        std::string names;
        DescribeImages(surfaces.getActive(), megabytes, names);
        m_script.Log(3, "Active(%fMB): %s", megabytes, names.c_str());
        names.clear();
        DescribeImages(surfaces.getCached(), megabytes, names);
        m_script.Log(3, "Cache (%fMB): %s", megabytes, names.c_str());
    }
}

void CLayerTags::LogMissingLayer(const CScriptBlock& block, const std::string& id)
{
    m_script.Log(2, kMessageLayerMissing, m_script.FileName(), block.line, block.text.c_str(), id.c_str());
}

std::shared_ptr<ILayer> CLayerTags::MakeImageLayer(const CScriptBlock& block)
{
    const std::string& file = block.GetAttribute("file");
    CSurfaceManager& surfaces = *m_scene.GetSurfaceManager();
    std::shared_ptr<ISurface> image = surfaces.loadPicture(file);
    if (!image) {
        m_script.Log(1, kMessageFileMissing, m_script.FileName(), block.line, block.text.c_str(), file.c_str());
        return nullptr;
    }
    std::shared_ptr<ISurface> mask;
    if (block.HasAttribute("mask")) {
        const std::string& maskFile = block.GetAttribute("mask");
        mask = surfaces.load(maskFile);
        if (!mask) {
            m_script.Log(1, kMessageMaskMissing, m_script.FileName(), block.line, block.text.c_str(),
                         maskFile.c_str());
            surfaces.release(image);
            return nullptr;
        }
    }
    image->upload();

    std::shared_ptr<ILayer> layer = m_scene.GetLayerFactory().createLayer();
    layer->setSurface(image);
    if (mask) {
        layer->setMask(mask);
        // A mask that does not fit is ignored; its use goes back at once (the node gives back
        // only what its layers hold).
        if (layer->getMask() != mask)
            surfaces.release(mask);
    }
    layer->setAnchorX(layer->getWidth() / 2);
    layer->setAnchorY(layer->getHeight() / 2);
    return layer;
}

// `lyc`: a new image layer at `id`, replacing what was there (its subtree included). It starts
// at (0, 0) with its anchor at its centre; the rest comes from lyprop.
bool CLayerTags::CreateLayer(const CScriptBlock& block, bool replay)
{
    const std::string& id = block.GetAttribute("id");
    std::shared_ptr<ILayer> layer = MakeImageLayer(block);
    if (!layer)
        return false;

    layer->setSpokenText(block.GetAttribute("alt"));
    DeleteLayer(id, replay);
    CKelLayer::Ptr node = CKelLayer::CreateImage(m_scene.GetSurfaceManager(), m_scene.GetTweens(), layer);
    m_scene.GetRoot()->set(id, node);
    // A path through an image layer places nothing, and then nothing is recorded either: a
    // record would bring the layer back on load once that path became a container.
    if (m_scene.GetRoot()->findLayerRaw(id) != node)
        ReportPathBlocked(block, id);
    else if (!replay)
        m_scene.GetLayerHistory().Replace(id, block);
    return false;
}

bool CLayerTags::ReportPathBlocked(const CScriptBlock& block, const std::string& id)
{
    for (size_t dot = id.find('.'); dot != std::string::npos; dot = id.find('.', dot + 1)) {
        const std::string head = id.substr(0, dot);
        CKelLayer::Ptr node = m_scene.GetRoot()->findLayerRaw(head);
        if (!node)
            return false;  // placing creates the missing containers
        if (node->getKind() != CKelLayer::KIND_CONTAINER) {
            m_script.Log(2, kMessageNoChildren, m_script.FileName(), block.line, block.text.c_str(), id.c_str(),
                         head.c_str());
            return true;
        }
    }
    return false;
}

bool CLayerTags::LayerDelete(const CScriptBlock& block, bool replay)
{
    DeleteLayer(block.GetAttribute("id"), replay);
    return false;
}

// `lyprop`: display attributes go to the back generation (to both with `now`); the threshold
// and the draggable flag, which only input reads, to both.
bool CLayerTags::LayerProperties(const CScriptBlock& block, bool replay)
{
    const std::string& id = block.GetAttribute("id");
    CKelLayer::Ptr node;
    std::shared_ptr<IDisplayObject> target = m_scene.FindTarget(id, &node);
    if (!target) {
        LogMissingLayer(block, id);
        return false;
    }
    if (node) {
        // `now`: the node's own setters change the shown generation too (a roll-over look
        // that cannot wait for the script's next flip).
        if (block.HasAttribute("now") && IsSwitchOn(block.GetAttribute("now")))
            ApplyDisplayAttributes(*node, block.attributes);
        else
            node->applyAttributes(block.attributes);
        if (block.HasAttribute("clickablethreshold"))
            node->setClickableThreshold(StrToInt(block.GetAttribute("clickablethreshold")));
        if (block.HasAttribute("draggable"))
            node->setDraggable(IsSwitchOn(block.GetAttribute("draggable")));
        if (block.HasAttribute("alpha"))
            node->setShownAlpha(StrToInt(block.GetAttribute("alpha")));
    } else {
        ApplyDisplayAttributes(*target, block.attributes);  // a message layer
    }
    if (!replay)
        m_scene.GetLayerHistory().Append(id, block);
    return false;
}

// `lyedit mode=negative`: inverts the colours of the layer's image in place, so every layer
// showing that cached image changes with it.
bool CLayerTags::EditLayer(const CScriptBlock& block, bool replay)
{
    const std::string& id = block.GetAttribute("id");
    CKelLayer::Ptr node = m_scene.GetRoot()->findLayerRaw(id);
    if (!node) {
        LogMissingLayer(block, id);
        return false;
    }
    std::shared_ptr<ISurface> surface = node->getSurface();
    if (!surface) {
        m_script.Log(2, kMessageNoSurface, m_script.FileName(), block.line, block.text.c_str(), id.c_str());
        return false;
    }
    surface->lock();
    if (surface->getRow(0)) {
        if (block.GetAttribute("mode") == "negative") {
            // B, G and R of 32-bit pixels; the one grey byte of 8-bit ones. Alpha stays.
            const int32_t bytesPerPixel = surface->getBytesPerPixel();
            const int32_t colourBytes = bytesPerPixel == 4 ? 3 : 1;
            for (int32_t y = 0; y < surface->getHeight(); ++y) {
                uint8_t* pixel = surface->getRow(y);
                for (int32_t x = 0; x < surface->getWidth(); ++x, pixel += bytesPerPixel) {
                    for (int32_t c = 0; c < colourBytes; ++c)
                        pixel[c] = static_cast<uint8_t>(~pixel[c]);
                }
            }
        }
        if (!replay)
            m_scene.GetLayerHistory().Append(id, block);
    } else {
        m_script.Log(2, kMessageNoPixels, m_script.FileName(), block.line, block.text.c_str(), id.c_str());
    }
    surface->unlock();
    return false;
}

// `flip`: the back generation becomes what the screen shows.
bool CLayerTags::Flip(const CScriptBlock&, bool)
{
    m_scene.Flip();
    return false;
}

void CLayerTags::RegisterTags(CTagTable& table)
{
    const TagAttribute layer{"id", "the layer's path: parent names and its own, joined by dots", kRequired};
    static const TagMethod<CLayerTags> kTags[] = {
        {"lyc", &CLayerTags::CreateLayer, "Creates (or replaces) an image layer from a file, with an optional mask image",
         {{"id", "the layer's path: parent names and its own, joined by dots; the parents are containers (a layer "
                 "that shows a picture has no layers under it)",
           kRequired | kPictureLayer},
          {"file", "the image (.png, .jpg and .jpeg are tried after the name)", kRequired | kImageFile},
          {"mask", "a grey image of the same size whose levels become the layer's opacity", kImageFile},
          {"alt", "the layer's alternative text: what self-voicing says when the layer, made a button by its "
                  "events, takes the keyboard or pad focus (a button without it is not read)"}},
         kHistoryLayer | kSafeFromSave},
        {"lydel", &CLayerTags::LayerDelete, "Deletes a layer and the layers under it",
         {{"id", layer.meaning, kRequired | kDeletesLayer}}, kHistoryLayer | kSafeFromSave},
        {"lyprop", &CLayerTags::LayerProperties, "Sets a layer's position, scale, rotation, opacity, clip and blend mode",
         {{"id", "the layer's path, or ~ and a message layer's name", kRequired},
          {"clickablethreshold", "the opacity from which a pixel takes clicks, 0 to 255", kNumber},
          {"draggable", "not 0: the player can drag the layer"},
          {"now", "not 0: the change shows at once instead of at the next flip (a button's roll-over look)"}},
         kHistoryLayer | kSafeFromSave, DisplayTagAttributes()},
        {"lyedit", &CLayerTags::EditLayer, "Edits an image layer's pixels (mode=negative inverts the colours)",
         {{"id", "the image layer's path"}, {"mode", "negative: inverts the colours"}}, kHistoryLayer | kSafeFromSave},
        {"flip", &CLayerTags::Flip, "Makes the back generation of the scene the one shown", {},
         kHistoryLayer | kSafeFromSave},
        {"lytween", &CLayerTags::Tween, "Animates one property (param) of a layer from one value to another over msec",
         {layer, {"from", "the starting value (percent for the scales)", kRequired | kNumber},
          {"to", "the final value", kRequired | kNumber},
          {"msec", "milliseconds from from to to", kRequired | kNumber},
          {"param", "the property animated", kRequired, "left top alpha xscale yscale rotate"},
          {"delay", "milliseconds before it starts", kNumber},
          {"ease", "the easing curve's name (linear when absent or unknown)", 0, EaseNameList()},
          {"repeat", "extra runs after the first (-1: for ever)", kNumber},
          {"yoyo", "extra runs after the first, each back the other way (-1: for ever); only without repeat", kNumber},
          {"sync", "not 0: the script waits until it ends"},
          {"delete", "not 0: the layer is deleted when it ends (without sync)", kDeletesLayer}},
         kHistoryLayer | kSafeFromSave},
        {"lytweendel", &CLayerTags::TweenDelete, "Stops a layer's tweens", {layer}, kHistoryLayer | kSafeFromSave},
        {"tweenset", &CLayerTags::TweenSetOpen, "Opens a set of tweens that run one after another", {},
         kHistoryLayer | kSafeFromSave},
        {"/tweenset", &CLayerTags::TweenSetClose, "Closes a set of tweens and starts it", {},
         kHistoryLayer | kSafeFromSave},
    };
    table.Register(*this, kTags, "GRAPHICS");
}

std::unique_ptr<CLayerTags> AttachScene(CMainScript& script, CMainScreen& scene)
{
    script.SetSceneReset([&scene] { scene.Reset(); });
    auto tags = std::make_unique<CLayerTags>(script, scene);
    tags->RegisterTags(script.GetTags());
    return tags;
}

void ReplayLayerHistory(CMainScript& script, const CLayerHistory::Records& records)
{
    // A copy: the replayed tags may change the history they come from.
    const CLayerHistory::Records copy = records;
    auto run = [&script](const CScriptBlock& block) {
        // Recorded blocks hold their values as the handler saw them: no second `$` pass.
        if (const TagHandler* handler = script.GetTags().Find(block.text))
            (*handler)(script, block, true);
    };
    for (const auto& entry : copy) {
        for (const CScriptBlock& block : entry.second) {
            if (block.text == "lyc")
                run(block);
        }
    }
    for (const auto& entry : copy) {
        for (const CScriptBlock& block : entry.second) {
            if (block.text != "lyc")
                run(block);
        }
    }
}

}  // namespace velmora
