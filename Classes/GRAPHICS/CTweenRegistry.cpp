// The process-wide tween registry, which the frame loop advances once per frame.
#include "GRAPHICS/CTweenRegistry.h"

namespace velmora {

namespace {

std::unique_ptr<CTweenRegistry>& Slot()
{
    static std::unique_ptr<CTweenRegistry> instance;
    return instance;
}

}  // namespace

CTweenRegistry& CTweenRegistry::Instance()
{
    std::unique_ptr<CTweenRegistry>& slot = Slot();
    if (!slot)
        slot.reset(new CTweenRegistry());  // private constructor: make_unique cannot reach it
    return *slot;
}

void CTweenRegistry::Release()
{
    // Emptied before the object goes: a dying tween may still ask the registry for something.
    if (Slot())
        Slot()->Clear();
    Slot().reset();
}

bool CTweenRegistry::Exists() { return Slot() != nullptr; }

CTweenRegistry::~CTweenRegistry() { Clear(); }

int32_t CTweenRegistry::Register(std::unique_ptr<ITween> tween)
{
    const int32_t id = m_nextId++;
    m_tweens[id] = std::move(tween);
    return id;
}

ITween* CTweenRegistry::Find(int32_t id) const
{
    auto found = m_tweens.find(id);
    return found != m_tweens.end() ? found->second.get() : nullptr;
}

bool CTweenRegistry::IsRunning(int32_t id) const { return Find(id) != nullptr; }

void CTweenRegistry::Stop(int32_t id)
{
    if (ITween* tween = Find(id))
        tween->stop();
}

void CTweenRegistry::Finish(int32_t id)
{
    if (ITween* tween = Find(id))
        tween->finish();
}

void CTweenRegistry::Advance(uint32_t now)
{
    if (m_sweeping)
        return;  // a callback cannot start a second sweep inside the first
    m_sweeping = true;
    m_sweep.clear();
    m_sweep.reserve(m_tweens.size());
    for (const auto& entry : m_tweens)
        m_sweep.push_back(entry.first);

    // Ids of finished tweens are written over the front of the snapshot.
    size_t finished = 0;
    for (size_t i = 0; i < m_sweep.size(); ++i) {
        ITween* tween = Find(m_sweep[i]);
        if (tween && tween->advance(now))
            m_sweep[finished++] = m_sweep[i];
    }
    // Taken out of the map first, destroyed afterwards: a tween's destruction (its callback
    // objects) must not meet a map in the middle of an erase.
    std::vector<std::unique_ptr<ITween>> dead;
    dead.reserve(finished);
    for (size_t i = 0; i < finished; ++i) {
        auto found = m_tweens.find(m_sweep[i]);
        if (found == m_tweens.end())
            continue;
        dead.push_back(std::move(found->second));
        m_tweens.erase(found);
    }
    m_sweeping = false;
    dead.clear();
}

void CTweenRegistry::Clear()
{
    std::unordered_map<int32_t, std::unique_ptr<ITween>> dead;
    dead.swap(m_tweens);
    dead.clear();
}

}  // namespace velmora
