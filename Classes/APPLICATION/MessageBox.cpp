// Message boxes: written to stderr until a window system is available.
#include "APPLICATION/MessageBox.h"

#include <cstdio>

namespace velmora {

void ShowMessageBox(const std::string& caption, const std::string& text, MessageBoxIcon icon)
{
    if (caption.empty())
        std::fprintf(stderr, "%s\n", text.c_str());
    else
        std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}

}  // namespace velmora
