// Message boxes shown to the player (start-up failures, screen-saver settings).
#pragma once

#include <string>

namespace velmora {

enum class MessageBoxIcon { kNone, kError, kWarning, kInformation };

// Shows a modal message; in headless runs (and before a window exists) it goes to stderr.
void ShowMessageBox(const std::string& caption, const std::string& text, MessageBoxIcon icon);

// A modal box owned by the game window: an OK box, or with `yesNo` a Yes/No box whose answer
// goes to `yes`. Returns true when no box could be shown (no display, headless runs).
bool ShowDialogBox(const std::string& caption, const std::string& text, bool yesNo, bool& yes);

}  // namespace velmora
