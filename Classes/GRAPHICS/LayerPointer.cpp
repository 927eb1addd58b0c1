// The pointer as the update pass's hit tests see it.
#include "GRAPHICS/LayerPointer.h"

namespace velmora {

namespace {

// The scene's update pass runs on the main thread only and never nests another scene's.
const LayerPointer* g_current = nullptr;

}  // namespace

const LayerPointer* LayerPointer::Current() { return g_current; }

CLayerPointerScope::CLayerPointerScope(const LayerPointer& pointer) : m_previous(g_current) { g_current = &pointer; }

CLayerPointerScope::~CLayerPointerScope() { g_current = m_previous; }

}  // namespace velmora
