// The text field's interface: a single-line entry over the game picture.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace velmora {

class ITextField {
public:
    using ChangeAction = std::function<void(const std::string& text)>;
    using EnterAction = std::function<void()>;

    virtual ~ITextField() = default;
    // The first call opens the entry; later ones move and resize it. A non-empty `text`
    // replaces the entry's text.
    virtual void create(int32_t x, int32_t y, int32_t width, int32_t height, const std::string& text) = 0;
    virtual int32_t getLeft() const = 0;
    virtual int32_t getTop() const = 0;
    virtual int32_t getWidth() const = 0;
    virtual int32_t getHeight() const = 0;
    virtual std::string getText() const = 0;
    virtual void setOnChange(ChangeAction action) = 0;
    virtual void setOnEnter(EnterAction action) = 0;
};

}  // namespace velmora
