// The interpreter's dispatch table: tag names to their handlers.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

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
    // The attributes the tag reads, separated by spaces ("" none); null: not listed, and then
    // the checker does not judge the tag's attribute names.
    const char* attributes = nullptr;
};

// What the tag reference and the checker know of a tag besides its handler.
struct TagInfo {
    const char* description = nullptr;
    const char* attributes = nullptr;  // as in TagMethod
    const char* subsystem = nullptr;   // the owner: "SCRIPT", "GRAPHICS", "TEXT", "SOUND"...
};

// Names are compared byte for byte and each has one handler. Every subsystem registers the
// tags it implements; a name nobody registered is a macro call.
class CTagTable final {
public:
    // Returns true when `name` already has a handler; the first registration stays.
    // `description` is the tag's one line in the tag reference.
    bool Register(const std::string& name, TagHandler handler, const char* description = nullptr)
    {
        return Register(name, std::move(handler), TagInfo{description, nullptr, nullptr});
    }
    bool Register(const std::string& name, TagHandler handler, const TagInfo& info);
    // Registers the tags of `subsystem` with `owner` bound in; `owner` must outlive the table's
    // use.
    template <class Owner, size_t N>
    void Register(Owner& owner, const TagMethod<Owner> (&methods)[N], const char* subsystem)
    {
        for (const TagMethod<Owner>& entry : methods) {
            Register(
                entry.name,
                [&owner, method = entry.method](CMainScript&, const CScriptBlock& block, bool replay) {
                    return (owner.*method)(block, replay);
                },
                TagInfo{entry.description, entry.attributes, subsystem});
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
    const char* Describe(const std::string& name) const { return Info(name).description; }
    // What was registered with the tag (all null for a name without a handler).
    TagInfo Info(const std::string& name) const
    {
        auto found = m_info.find(name);
        return found != m_info.end() ? found->second : TagInfo();
    }
    // Whether `attribute` is in `info`'s list (a listed "key*" stands for key1, key2...), or the
    // tag lists none.
    static bool Accepts(const TagInfo& info, const std::string& attribute);
    // The attributes of `block` that its tag does not list. A block with `handler` carries the
    // attributes of the tag it hands on to (a `seton...` tag, or the handler's tag when it
    // runs): nothing of it is judged.
    static std::vector<std::string> UnknownAttributes(const TagInfo& info, const CScriptBlock& block);
    // The words of an attribute list.
    static std::vector<std::string> SplitWords(const char* list);
    // Every registered name, sorted.
    std::vector<std::string> Names() const;

private:
    std::unordered_map<std::string, TagHandler> m_handlers;
    std::unordered_map<std::string, TagInfo> m_info;
};

}  // namespace velmora
