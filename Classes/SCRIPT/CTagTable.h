// The interpreter's dispatch table: tag names to their handlers.
#pragma once

#include <functional>
#include <string>
#include <unordered_map>

namespace velmora {

class CMainScript;
class CScriptBlock;

// A handler gets the interpreter, the block (its `$` values already resolved) and the replay
// flag, and returns true when execution must stop for this frame.
using TagHandler = std::function<bool(CMainScript& script, const CScriptBlock& block, bool replay)>;

// Names are compared byte for byte and each has one handler. Every subsystem registers the
// tags it implements; a name nobody registered is a macro call.
class CTagTable final {
public:
    // Returns true when `name` already has a handler; the first registration stays.
    bool Register(const std::string& name, TagHandler handler);
    // The handler, or null.
    const TagHandler* Find(const std::string& name) const
    {
        auto found = m_handlers.find(name);
        return found != m_handlers.end() ? &found->second : nullptr;
    }
    bool Contains(const std::string& name) const { return m_handlers.count(name) != 0; }
    size_t Size() const { return m_handlers.size(); }

private:
    std::unordered_map<std::string, TagHandler> m_handlers;
};

}  // namespace velmora
