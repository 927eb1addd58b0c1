// The one table from SDL scancodes to the engine's virtual-key codes.
#pragma once

namespace velmora {

// The virtual key of an SDL scancode, 0 when the engine has none for it. Left and right
// modifiers map to their own codes (160-165); the generic Shift, Ctrl and Alt codes are
// derived from them.
int VirtualKeyFromScancode(int scancode);

}  // namespace velmora
