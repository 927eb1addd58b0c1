// fontconfig's configuration, shared by the face lookup and the family listing.
#pragma once

namespace velmora {

// Loads the configuration on the first call and releases it when the process ends (so that
// leak checkers see nothing of it). False when fontconfig cannot start.
bool EnsureFontconfig();

}  // namespace velmora
