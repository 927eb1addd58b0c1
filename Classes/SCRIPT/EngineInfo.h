// What `var system=...` asks of the rest of the engine: screen, layer tree, message layers, backlog.
#pragma once

#include "SCRIPT/CScriptBlock.h"

#include <cstdint>
#include <string>
#include <vector>

namespace velmora {

// The window, as the application reports it.
class IScreenInfo {
public:
    virtual ~IScreenInfo() = default;
    // The game's logical screen size.
    virtual int32_t GetScreenWidth() const = 0;
    virtual int32_t GetScreenHeight() const = 0;
    virtual bool IsFullscreen() const = 0;
};

// One node of the layer tree; scales in percent, rotation in degrees, alpha 0-255.
struct LayerInfo {
    std::string id;  // its path ("a.b")
    int32_t left = 0, top = 0, width = 0, height = 0, alpha = 255;
    int32_t xscale = 100, yscale = 100, rotate = 0, layermode = 0;
    bool visible = true;
};

class ILayerInfo {
public:
    virtual ~ILayerInfo() = default;
    // Every node of the tree under the root, in path order.
    virtual std::vector<LayerInfo> GetLayers() const = 0;
};

// A page of text as it can be written back: the font stack it began with (bottom first, each
// as the font tag's text) and its blocks in order.
struct PageRecord {
    std::vector<std::string> fonts;
    std::vector<CScriptBlock> blocks;
};

class IMessageInfo {
public:
    virtual ~IMessageInfo() = default;
    // The current page of message layer `id`; returns true when there is no such layer.
    virtual bool GetPage(const std::string& id, PageRecord& page) const = 0;
    // The installed font families in the game's encoding (fixed-pitch ones only on request).
    virtual std::vector<std::string> GetFontFamilies(bool monospace) const = 0;
};

class IBacklogInfo {
public:
    virtual ~IBacklogInfo() = default;
    virtual int32_t GetPageCount() const = 0;
    // Returns true when `page` is not a page of the backlog.
    virtual bool GetPage(int32_t page, PageRecord& out) const = 0;
};

}  // namespace velmora
