// Message boxes shown to the player (start-up failures, screen-saver settings).
#pragma once

#include <string>

namespace velmora {

enum class MessageBoxIcon { kNone, kError, kWarning, kInformation };

// Shows a modal message; in headless runs (and before a window exists) it goes to stderr.
void ShowMessageBox(const std::string& caption, const std::string& text, MessageBoxIcon icon);

}  // namespace velmora
