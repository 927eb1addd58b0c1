// SIGINT and SIGTERM as a request to close the game through its usual closing path.
#pragma once

namespace velmora {

// Installs the handlers: the first signal only notes the request, which the frame loop and a
// long Lua call look at; a second one, while the game is still closing, ends the process the
// default way (a way out of a close that hangs).
void InstallCloseSignals();
// A signal asked the game to close. Safe to read at any time, from the engine's thread.
bool IsCloseSignalled();

}  // namespace velmora
