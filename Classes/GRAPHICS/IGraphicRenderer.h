// What a renderer back end does for the scene: frames, render targets, surfaces and captures.
#pragma once

#include "GRAPHICS/CMatrix2D.h"
#include "GRAPHICS/ISurface.h"
#include "GRAPHICS/PlanarPicture.h"
#include "GRAPHICS/RenderWindow.h"

#include <cstdint>
#include <memory>
#include <string>

namespace velmora {

// A back end draws the frame into its back buffer, which has the size of the window's client
// area. The scene never sees how the picture reaches the window.
//
// A frame: RenderStart, Clear (when asked), the layers draw into getRenderTarget(), RenderEnd
// shows the back buffer. Layers made by the back end's own ILayerFactory ask its renderer for
// the current render target; surfaces made by its ISurfaceFactory are what that back end can
// draw and draw into.
class IGraphicRenderer {
public:
    virtual ~IGraphicRenderer() = default;

    // Attaches to the window's client area; the back buffer gets the client size. Called again
    // after the client size changed, it re-sizes the back buffer. Returns true on failure (the
    // composite then tries the next back end).
    virtual bool Init(const RenderWindow& window) = 0;
    // Begins a frame.
    virtual void RenderStart() = 0;
    // Finishes the frame and shows the back buffer in the window.
    virtual void RenderEnd() = 0;
    // False when the last RenderEnd could show only part of the picture (a window surface that
    // still had its old size for a frame after a resize): the next frame must be shown again.
    virtual bool shownWhole() const { return true; }
    // The window system lost what the window showed (covered, switched away): the next
    // RenderEnd shows the whole picture again, not only what changed.
    virtual void windowLost() {}
    // Fills the back buffer with black, alpha 0.
    virtual void Clear() = 0;
    // Back-buffer size.
    virtual int32_t getWidth() const = 0;
    virtual int32_t getHeight() const = 0;
    // The surface layers draw into now: the back buffer unless a render target is set.
    virtual std::shared_ptr<ISurface> getRenderTarget() const = 0;
    // A surface of this back end's surface factory (made with flags bit 1 where the back end
    // needs that); null restores the back buffer.
    virtual void setRenderTarget(std::shared_ptr<ISurface> surface) = 0;
    // Fills the current render target with one colour (0xAARRGGBB): where the surface's pixels
    // live, so a GPU target is cleared on the GPU.
    virtual void fillRenderTarget(uint32_t argb)
    {
        if (std::shared_ptr<ISurface> target = getRenderTarget())
            target->fill(argb);
    }
    // A back end that converts planar pictures itself (drawPlanarPicture) is handed movie
    // frames as planes; the others get them as 32-bit pixels.
    virtual bool drawsPlanarPictures() const { return false; }
    // Draws `picture`'s whole output (black around the box) through `world` into the current
    // render target, opaque. Returns true when this back end cannot.
    virtual bool drawPlanarPicture(const PlanarPicture& picture, const CMatrix2D& world)
    {
        (void)picture;
        (void)world;
        return true;
    }
    // Copies the back buffer into `surface`, which is re-created as width x height, format 1.
    virtual void takeScreenshot(ISurface& surface) = 0;
    // What the window shows, at the window's size (format 1). A back end that composes at the
    // game's size and scales the finished frame gives the scaled picture; others their back
    // buffer.
    virtual void takeWindowPicture(ISurface& surface) { takeScreenshot(surface); }
    // The game's size and fit for a back end that composes at the game's size and scales each
    // finished frame to the window itself (its back buffer then has the game's size, whatever
    // the window's); others draw the fit through the screen matrix and ignore this.
    virtual void setGamePicture(int32_t width, int32_t height, bool sideCut) {}
    // Such a back end may scale by whole factors: at the largest whole factor that fits the
    // window each game pixel becomes a square block of window pixels, centred between bars;
    // below 1x it scales smoothly. True when this back end does so (the pointer maps back
    // through the same fit); the others ignore it and answer false.
    virtual void setWholeFactorScaling(bool on) { (void)on; }
    virtual bool scalesByWholeFactors() const { return false; }

    // Why the last Init failed, for the log; empty when it did not.
    virtual std::string getLastError() const { return std::string(); }
    // What draws, for the start-up trace once Init succeeded: "software", or the API version
    // and the driver a hardware back end got.
    virtual std::string getDescription() const { return std::string(); }
};

}  // namespace velmora
