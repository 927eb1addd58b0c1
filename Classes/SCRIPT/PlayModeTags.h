// The play-mode tags: automode, skip, hide, rclick and exec.
#pragma once

#include "SCRIPT/CTagTable.h"

namespace velmora {

class CMainScript;

// Keeps no play-mode state itself: each handler reads its tag's attributes and passes them to the
// interpreter, which is held by reference and must outlive this object.
class CPlayModeTags final {
public:
    explicit CPlayModeTags(CMainScript& script) : m_script(script) {}
    void RegisterTags(CTagTable& table);

    bool Automode(const CScriptBlock& block, bool replay);
    bool Skip(const CScriptBlock& block, bool replay);
    bool Hide(const CScriptBlock& block, bool replay);
    bool Rclick(const CScriptBlock& block, bool replay);
    bool Exec(const CScriptBlock& block, bool replay);

private:
    CMainScript& m_script;
};

}  // namespace velmora
