// The interpreter's dispatch table: tag names to their handlers.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>

namespace velmora {

class CMainScript;
class CScriptBlock;

// A handler gets the interpreter, the block (its `$` values already resolved) and the replay
// flag, and returns true when execution must stop for this frame.
using TagHandler = std::function<bool(CMainScript& script, const CScriptBlock& block, bool replay)>;

// A tag of a subsystem: a member function of the object that holds what the tag acts on (the
// scene, the renderer, the message layers, the sound players). The handler's arguments are the
// block and the replay flag; the object keeps its own reference to the interpreter if it needs
// one.
template <class Owner>
struct TagMethod {
    const char* name;
    bool (Owner::*method)(const CScriptBlock& block, bool replay);
    const char* description = nullptr;  // one line for the tag reference
};

// Names are compared byte for byte and each has one handler. Every subsystem registers the
// tags it implements; a name nobody registered is a macro call.
class CTagTable final {
public:
    // Returns true when `name` already has a handler; the first registration stays.
    // `description` is the tag's one line in the tag reference.
    bool Register(const std::string& name, TagHandler handler, const char* description = nullptr);
    // Registers a subsystem's tags with `owner` bound in; `owner` must outlive the table's use.
    template <class Owner, size_t N>
    void Register(Owner& owner, const TagMethod<Owner> (&methods)[N])
    {
        for (const TagMethod<Owner>& entry : methods) {
            Register(
                entry.name,
                [&owner, method = entry.method](CMainScript&, const CScriptBlock& block, bool replay) {
                    return (owner.*method)(block, replay);
                },
                entry.description);
        }
    }
    // The handler, or null.
    const TagHandler* Find(const std::string& name) const
    {
        auto found = m_handlers.find(name);
        return found != m_handlers.end() ? &found->second : nullptr;
    }
    bool Contains(const std::string& name) const { return m_handlers.count(name) != 0; }
    size_t Size() const { return m_handlers.size(); }
    // The tag's line in the tag reference, or null.
    const char* Describe(const std::string& name) const
    {
        auto found = m_descriptions.find(name);
        return found != m_descriptions.end() ? found->second : nullptr;
    }

private:
    std::unordered_map<std::string, TagHandler> m_handlers;
    std::unordered_map<std::string, const char*> m_descriptions;
};

}  // namespace velmora
