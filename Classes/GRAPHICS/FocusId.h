// The identity a button, link or widget is known by to the keyboard focus across frames.
#pragma once

#include <atomic>
#include <cstdint>

namespace velmora {

// A number no other object of the run is ever given, unlike an address: a screen's new link can
// be allocated where the focused one of the screen before was, and must not look like it. A copy
// is another object and gets a number of its own; 0 is no object.
class FocusId final {
public:
    FocusId() : m_value(Next()) {}
    FocusId(const FocusId&) : FocusId() {}
    FocusId& operator=(const FocusId&) { return *this; }

    uint64_t value() const { return m_value; }

private:
    static uint64_t Next()
    {
        static std::atomic<uint64_t> last{0};
        return ++last;
    }

    uint64_t m_value;
};

}  // namespace velmora
