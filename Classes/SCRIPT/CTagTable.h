// The interpreter's dispatch table: tag names to their handlers and rows, and the var functions.
#pragma once

#include "SCRIPT/TagRow.h"

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace velmora {

class CMainScript;
class CScriptBlock;

// A handler gets the interpreter, the block (its `$` values already resolved) and the replay
// flag, and returns true when execution must stop for this frame.
using TagHandler = std::function<bool(CMainScript& script, const CScriptBlock& block, bool replay)>;
// A function of `var system=NAME`, run with the var tag's block.
using VarFunction = std::function<void(const CScriptBlock& block)>;

// Names are compared byte for byte and each has one handler. Every subsystem registers the
// tags it implements; a name nobody registered is a macro call.
class CTagTable final {
public:
    using Required = std::vector<const char*>;

    CTagTable() = default;
    // The index below holds views of the table's own names: a copy would point into the
    // original.
    CTagTable(const CTagTable&) = delete;
    CTagTable& operator=(const CTagTable&) = delete;

    // Returns true when `name` already has a handler; the first registration stays. A tag
    // registered with a description only accepts any attribute and requires none.
    bool Register(const std::string& name, TagHandler handler, const char* description = nullptr)
    {
        return Register(name, std::move(handler), TagInfo{description, {{"*"}}, nullptr});
    }
    bool Register(const std::string& name, TagHandler handler, TagInfo info);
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
                RowInfo(entry, subsystem));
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
    // What was registered with the tag (empty for a name without a handler).
    const TagInfo& Info(const std::string& name) const;
    // Whether a block of tag `name` is kept in `history` (one of the kHistory bits).
    bool RecordsIn(const std::string& name, TagSave history) const
    {
        return (Info(name).save & history) != 0;
    }
    // Whether a handler restored from a save may start tag `name`: a macro call (a name without
    // a row) always may, a tag only when its row says kSafeFromSave.
    bool SafeFromSave(const std::string& name) const
    {
        return !Contains(name) || (Info(name).save & kSafeFromSave) != 0;
    }
    // The tag kept in `history` at `entry` (any entry when negative), or empty; for messages.
    std::string KeptAt(TagSave history, int32_t entry) const;
    // The attributes without which the parser drops tag `name`, in the order a missing one is
    // named; null when it requires none. Looked up for every tag parsed, mostly in vain: see
    // the index below.
    const Required* FindRequired(std::string_view name) const;

    // The entry of `info`'s list that `attribute` is (a listed "key*" stands for key1, key2...;
    // a listed "*" for anything), or null.
    static const TagAttribute* Listed(const TagInfo& info, const std::string& attribute);
    static bool Accepts(const TagInfo& info, const std::string& attribute) { return Listed(info, attribute) != nullptr; }
    // The attributes of `block` that its tag does not list. A block with `handler` carries the
    // attributes of the tag it hands on to (a `seton...` tag, or the handler's tag when it
    // runs): nothing of it is judged.
    static std::vector<std::string> UnknownAttributes(const TagInfo& info, const CScriptBlock& block);
    // The same for a block of a registered tag, where a `var` without `data` also accepts what
    // the function its `system` names reads.
    std::vector<std::string> UnknownAttributes(const CScriptBlock& block) const;
    // The words of a list separated by spaces.
    static std::vector<std::string> SplitWords(const char* list);
    // Every registered name, sorted.
    std::vector<std::string> Names() const;

    // A function of `var system=NAME` with what it stores and the attributes it reads besides
    // the var tag's own; returns true when `system` already has one (the first stays).
    bool RegisterFunction(const std::string& system, VarFunction function, TagInfo info);
    // The function, or null.
    const VarFunction* FindFunction(const std::string& system) const
    {
        auto found = m_functions.find(system);
        return found != m_functions.end() ? &found->second.function : nullptr;
    }
    // What was registered with the function (empty for a name without one).
    const TagInfo& FunctionInfo(const std::string& system) const;
    // Every function name, sorted.
    std::vector<std::string> FunctionNames() const;

private:
    std::unordered_map<std::string, TagHandler> m_handlers;
    std::unordered_map<std::string, TagInfo> m_info;
    struct Function {
        VarFunction function;
        TagInfo info;
    };
    std::unordered_map<std::string, Function> m_functions;

    template <class Owner>
    static TagInfo RowInfo(const TagMethod<Owner>& row, const char* subsystem)
    {
        TagInfo info{row.description, row.attributes, subsystem, row.save, row.closedBy, row.entry};
        info.attributes.insert(info.attributes.end(), row.shared.begin(), row.shared.end());
        return info;
    }

    // Tags that require attributes, spread over a few buckets by length and first byte: a
    // lookup is an index and one or two length checks, with no hashing of the name. The names
    // are views of m_info's keys, which stay where they are.
    struct RequiredEntry {
        std::string_view tag;
        Required required;
    };
    static constexpr size_t kBuckets = 64;
    std::array<std::vector<RequiredEntry>, kBuckets> m_required;

    static size_t Bucket(std::string_view tag)
    {
        return (tag.size() * 7 + static_cast<unsigned char>(tag[0])) % kBuckets;
    }
};

}  // namespace velmora
