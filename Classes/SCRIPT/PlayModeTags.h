// The play-mode tags: automode, skip, hide, rclick and exec.
#pragma once

#include "SCRIPT/CTagTable.h"

namespace velmora {

class CMainScript;
class CPlayModes;

class CPlayModeTags final {
public:
    CPlayModeTags(CMainScript& script, CPlayModes& modes) : m_script(script), m_modes(modes) {}
    void RegisterTags(CTagTable& table);

    bool Automode(const CScriptBlock& block, bool replay);
    bool Skip(const CScriptBlock& block, bool replay);
    bool Hide(const CScriptBlock& block, bool replay);
    bool Rclick(const CScriptBlock& block, bool replay);
    bool Exec(const CScriptBlock& block, bool replay);

private:
    CMainScript& m_script;  // for messages and the window's full screen
    CPlayModes& m_modes;
};

}  // namespace velmora
