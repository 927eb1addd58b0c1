// Start-up trace: the milliseconds since the process started at each boot step, for authors.
#pragma once

namespace velmora {

// Steps are printed to stderr once enabled (-log 3 and above; steps traced before are printed
// then); the first frame shown ends the trace.
void EnableStartupTrace(bool enabled);
void TraceStartup(const char* step);
void EndStartupTrace(const char* step);

}  // namespace velmora
