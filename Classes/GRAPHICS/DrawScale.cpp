// The draw pass's scale, set around each pass by the scene's drawing.
#include "GRAPHICS/DrawScale.h"

namespace velmora {

namespace {
float g_drawScale = 1.0f;
}

float GetDrawScale() { return g_drawScale; }

CDrawScaleScope::CDrawScaleScope(float scale) : m_previous(g_drawScale) { g_drawScale = scale; }

CDrawScaleScope::~CDrawScaleScope() { g_drawScale = m_previous; }

}  // namespace velmora
