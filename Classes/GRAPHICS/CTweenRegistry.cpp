// The tween registry: every running tween of a game, advanced once per frame in start order.
#include "GRAPHICS/CTweenRegistry.h"

#include <algorithm>

namespace velmora {

CTweenRegistry::~CTweenRegistry() { Clear(); }

int32_t CTweenRegistry::Register(std::unique_ptr<ITween> tween)
{
    const int32_t id = m_nextId++;
    m_tweens.push_back(Entry{id, std::move(tween), false});
    return id;
}

ITween* CTweenRegistry::Find(int32_t id) const
{
    auto found = std::lower_bound(m_tweens.begin(), m_tweens.end(), id,
                                  [](const Entry& entry, int32_t key) { return entry.id < key; });
    return found != m_tweens.end() && found->id == id ? found->tween.get() : nullptr;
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
    // Registrations during the sweep append behind `count` and may move the entries: each
    // one is looked up by index again after its tween ran.
    const size_t count = m_tweens.size();
    size_t finished = 0;
    for (size_t i = 0; i < count && i < m_tweens.size(); ++i) {
        ITween* tween = m_tweens[i].tween.get();
        if (tween && tween->advance(now)) {
            m_tweens[i].done = true;
            ++finished;
        }
    }
    // Taken out first, destroyed afterwards: a tween's destruction (its callback objects)
    // may stop other tweens and must find the table whole.
    std::vector<std::unique_ptr<ITween>> dead;
    if (finished != 0) {
        dead.reserve(finished);
        size_t kept = 0;
        for (size_t i = 0; i < m_tweens.size(); ++i) {
            if (m_tweens[i].done)
                dead.push_back(std::move(m_tweens[i].tween));
            else if (kept++ != i)
                m_tweens[kept - 1] = std::move(m_tweens[i]);
        }
        m_tweens.erase(m_tweens.begin() + static_cast<std::ptrdiff_t>(kept), m_tweens.end());
    }
    m_sweeping = false;
    dead.clear();
}

void CTweenRegistry::Clear()
{
    std::vector<Entry> dead;
    dead.swap(m_tweens);
    dead.clear();
}

}  // namespace velmora
