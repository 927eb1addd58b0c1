// The in-layer editor's interface: typing drawn into a message layer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace velmora {

class CTextRenderer;

class IIme {
public:
    using ChangeAction = std::function<void(const std::string& text)>;
    using EnterAction = std::function<void()>;

    virtual ~IIme() = default;
    // Starts editing `text` on `renderer` (a message layer's, shared so that the layer being
    // replaced cannot leave the editor dangling). x and y are not used: the text goes where
    // the renderer writes.
    virtual void start(std::shared_ptr<CTextRenderer> renderer, int32_t x, int32_t y, const std::string& text) = 0;
    virtual std::string getText() const = 0;
    virtual void setOnChange(ChangeAction action) = 0;
    virtual void setOnEnter(EnterAction action) = 0;
};

}  // namespace velmora
