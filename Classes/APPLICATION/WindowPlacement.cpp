// The window's size, position and full-screen choice, kept between runs as player settings.
#include "APPLICATION/WindowPlacement.h"

#include "VARIABLES/CKelVariables.h"

namespace velmora {

namespace {
constexpr const char* kX = "s.pref.window.x";
constexpr const char* kY = "s.pref.window.y";
constexpr const char* kWidth = "s.pref.window.width";
constexpr const char* kHeight = "s.pref.window.height";
constexpr const char* kFullScreen = "s.pref.fullscreen";
constexpr int32_t kLargestSide = 16384;
}  // namespace

void RememberWindowPlacement(CKelVariables& variables, const WindowPlacement& placement)
{
    variables.SetInt(kX, placement.x);
    variables.SetInt(kY, placement.y);
    variables.SetInt(kWidth, placement.width);
    variables.SetInt(kHeight, placement.height);
    variables.SetInt(kFullScreen, placement.fullScreen ? 1 : 0);
}

bool RecallWindowPlacement(const CKelVariables& variables, WindowPlacement& placement)
{
    if (!variables.Find(kWidth) || !variables.Find(kHeight))
        return true;
    WindowPlacement kept;
    kept.width = variables.GetInt(kWidth);
    kept.height = variables.GetInt(kHeight);
    kept.x = variables.GetInt(kX);
    kept.y = variables.GetInt(kY);
    kept.fullScreen = variables.GetInt(kFullScreen) != 0;
    // A size a script or a damaged file set that no window can have is not restored.
    if (kept.width < 1 || kept.height < 1 || kept.width > kLargestSide || kept.height > kLargestSide)
        return true;
    placement = kept;
    return false;
}

}  // namespace velmora
