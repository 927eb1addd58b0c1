// The main pack archive's path: set at boot, read by the pack file layer on every open.
#pragma once

#include <string>

namespace velmora {

void SetPackArchivePath(const std::string& path);
const std::string& GetPackArchivePath();

}  // namespace velmora
