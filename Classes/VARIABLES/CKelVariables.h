// The engine's variable store: name spaces, macro scopes, change tracking and saving.
#pragma once

#include "VARIABLES/CCompute.h"

#include "FILE/ISerializable.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>

namespace velmora {

// Name spaces, by the first two bytes of a name:
//   "s."  system variables, kept in the system file; a change sets the system flag
//   "g."  global variables, kept in the global file; a change sets the global flag
//   "t."  temporary variables, never saved
//   else  game variables (scripts use "f."), saved in each game save
// Reads ask the innermost macro scope first, then the store's own table (outer scopes never);
// writes always go to the own table, so an assigned name stays hidden behind a macro parameter
// of the same name until the macro returns.
class CKelVariables : public CCompute, public ISerializable {
public:
    // A store: the quote character ' and s.bgmvol, s.sevol, s.voicevol, s.automodewait at 1000
    // (set like any new variable, so the system flag starts set).
    explicit CKelVariables(EncodingKind encodingKind = kEncodingShiftJis);
    ~CKelVariables() override;

    const CVariant* Find(std::string_view name) const override;
    // Setting a variable to the value it has (the same ToInt, or the same ToString) changes
    // nothing, not even the flags.
    void SetInt(std::string_view name, int32_t value) override;
    void SetString(std::string_view name, std::string_view text) override;

    // The flag, cleared by reading it.
    bool TakeGlobalChanged();
    bool TakeSystemChanged();

    // Local scopes mirror the call stack: pushed at every call, popped at its return.
    void PushScope();
    // Returns true when there was no scope.
    bool PopScope();
    // Where macro parameters go (with the scope's own SetString); nullptr outside any call.
    CKelVariables* InnermostScope();
    size_t ScopeCount() const { return m_scopes.size(); }
    // Scope i, the outermost first (a debugger shows each call's parameters); null past the last.
    CKelVariables* ScopeAt(size_t i);

    // Field 1 the quote characters, 2 the game variables as text (neither "g.", "s." nor "t."),
    // 3 the scope stack, bottom first. Load empties the whole table and sets the game variables
    // back as strings.
    void Save(CSerializer& serializer) const override;
    void Load(CSerializer& serializer) override;

protected:
    struct ScopeTag {};
    // A scope: no system variables, and never scopes of its own (not even from a save file).
    CKelVariables(ScopeTag, EncodingKind encodingKind);

private:
    class CScope;

    void MarkChanged(std::string_view name);

    // shared_ptr only because the serializer reads pointers to new default objects this way.
    std::deque<std::shared_ptr<CScope>> m_scopes;
    const bool m_isScope;
    bool m_globalChanged = false;
    bool m_systemChanged = false;
};

}  // namespace velmora
