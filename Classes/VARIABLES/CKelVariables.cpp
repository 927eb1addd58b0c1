// The engine's variable store: name spaces, macro scopes, change tracking and saving.
#include "VARIABLES/CKelVariables.h"

#include "FILE/CSerializer.h"

#include <map>
#include <set>
#include <string>

namespace velmora {

namespace {

// Keeps the script's variables in a table of its own plus a stack of macro scopes, each scope
// being a store of the same class. Reads try the innermost scope and then the own table, while
// writes go to the own table. Writes to g. and s. names raise flags that the Take methods report
// and clear. Save and Load carry the unprefixed variables and the scopes.
bool HasPrefix(std::string_view name, char kind)
{
    // The length test comes first so that name[1] exists: "g.flag" matches 'g', while "gold" and
    // "g" do not.
    return name.size() >= 2 && name[0] == kind && name[1] == '.';
}

}  // namespace

// The element type of the scope stack, default-constructible as a scope so that the serializer
// can create scopes while loading.
class CKelVariables::CScope final : public CKelVariables {
public:
    explicit CScope(EncodingKind encodingKind = kEncodingShiftJis) : CKelVariables(ScopeTag{}, encodingKind) {}
};

CKelVariables::CKelVariables(EncodingKind encodingKind) : m_isScope(false)
{
    SetEncodingKind(encodingKind);
    AddQuoteCharacter('\'');
    // Only the main store gets these defaults. A scope is searched first, so a copy there would
    // hide the real setting.
    for (const char* name : {"s.bgmvol", "s.sevol", "s.voicevol", "s.automodewait"})
        SetInt(name, 1000);
}

CKelVariables::CKelVariables(ScopeTag, EncodingKind encodingKind) : m_isScope(true)
{
    SetEncodingKind(encodingKind);
    AddQuoteCharacter('\'');
}

CKelVariables::~CKelVariables() = default;

const CVariant* CKelVariables::Find(std::string_view name) const
{
    // Only the top scope is consulted, so a nested macro does not see the variables of the macro
    // that called it.
    if (!m_scopes.empty()) {
        if (const CVariant* value = m_scopes.back()->FindOwn(name))
            return value;
    }
    return FindOwn(name);
}

void CKelVariables::SetInt(std::string_view name, int32_t value)
{
    CVariant* current = FindOwn(name);
    // Writing the value already held raises no flag: with g.x at 5, setting 5 changes nothing and
    // setting 6 marks the globals changed.
    if (current && current->ToInt() == value)
        return;
    MarkChanged(name);
    if (current)
        current->SetInt(value);
    else
        Emplace(name).SetInt(value);
}

void CKelVariables::SetString(std::string_view name, std::string_view text)
{
    CVariant* current = FindOwn(name);
    if (current && current->ToString() == text)
        return;
    MarkChanged(name);
    if (current)
        current->SetString(text);
    else
        Emplace(name).SetString(text);
}

void CKelVariables::MarkChanged(std::string_view name)
{
    if (HasPrefix(name, 'g'))
        m_globalChanged = true;
    else if (HasPrefix(name, 's'))
        m_systemChanged = true;
}

bool CKelVariables::TakeGlobalChanged()
{
    // Reading clears the flag, so one change is reported to one caller only.
    bool changed = m_globalChanged;
    m_globalChanged = false;
    return changed;
}

bool CKelVariables::TakeSystemChanged()
{
    bool changed = m_systemChanged;
    m_systemChanged = false;
    return changed;
}

void CKelVariables::PushScope()
{
    m_scopes.push_back(std::make_shared<CScope>(GetEncodingKind()));
}

bool CKelVariables::PopScope()
{
    // True means there was no scope to pop.
    if (m_scopes.empty())
        return true;
    m_scopes.pop_back();
    return false;
}

CKelVariables* CKelVariables::InnermostScope()
{
    // The raw pointer does not keep the scope alive; it must not be used after the scope is
    // popped.
    return m_scopes.empty() ? nullptr : m_scopes.back().get();
}

CKelVariables* CKelVariables::ScopeAt(size_t i)
{
    // Index 0 is the outermost scope; an index past the top gives null.
    return i < m_scopes.size() ? m_scopes[i].get() : nullptr;
}

void CKelVariables::Save(CSerializer& serializer) const
{
    serializer.Write(QuoteCharacters(), 1);
    std::map<std::string, std::string> game;
    // Names starting with g., s. or t. are left out, and values are written as text. The field
    // numbers 1 to 3 must match those in Load.
    ForEach([&game](const std::string& name, const CVariant& value) {
        if (!HasPrefix(name, 'g') && !HasPrefix(name, 's') && !HasPrefix(name, 't'))
            game.emplace(name, value.ToString());
    });
    serializer.Write(game, 2);
    serializer.Write(m_scopes, 3);
}

void CKelVariables::Load(CSerializer& serializer)
{
    std::set<char> quotes = QuoteCharacters();
    serializer.TryRead(quotes, 1);
    SetQuoteCharacters(quotes);

    std::map<std::string, std::string> game;
    serializer.TryRead(game, 2);
    Clear();
    // Names written by Save have no g. or s. prefix, so restoring them raises no change flag.
    for (const auto& [name, text] : game)
        SetString(name, text);

    // A scope is one level deep by construction; ignoring a scope's own stack also keeps a
    // crafted file from nesting documents without end.
    if (m_isScope)
        return;
    serializer.TryRead(m_scopes, 3);
    for (auto& scope : m_scopes) {
        if (!scope)
            scope = std::make_shared<CScope>();  // a null entry in the file: an empty scope
        // The encoding is not saved, and a scope created while loading starts as Shift_JIS, so it
        // takes the store's encoding here.
        scope->SetEncodingKind(GetEncodingKind());
    }
}

}  // namespace velmora
