// What a game save keeps of the interpreter: settings, caret, call stack, handlers and hooks.
#pragma once

#include "SCRIPT/CMainScript.h"

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace velmora {

class CSerializer;

// A plain copy of the interpreter's saved members, so that a save file is decoded and checked
// whole before anything of the running game changes. The ids are those of the game-save
// document, which other records share (see CSaveData).
class CScriptRecord final {
public:
    bool automodeAllowed = false;            // 1
    bool skipAllowed = true;                 // 2
    std::vector<std::string> macroFiles;     // 36
    CMainScript::CCaret caret;               // 3
    std::deque<CMainScript::CCaret> calls;   // 4, bottom first
    bool rclickAllowed = false;              // 6
    std::string rclickFile = "rclick.iet";   // 51
    bool rclickMode = false;                 // 7
    int32_t rclickDepth = 0;                 // 8
    int32_t autosaveMode = 0;                // 5
    int32_t debugMode = 0;                   // 9
    int32_t logLevel = 3;                    // 39
    bool automodeCancelOnInput = true;       // 57
    bool stopEndsAutomode = true;            // 58
    std::vector<std::string> syncSe;         // 35
    bool hideAllowed = false;                // 15
    std::set<std::string> hideList;          // 16
    bool backlogAllowed = false;             // 17
    std::map<int32_t, CScriptBlock> keyBindings;                   // 56
    std::map<std::string, CScriptBlock> actionBindings;            // 64, only when there is one
    std::array<CScriptBlock, CMainScript::EVENT_COUNT> handlers;   // 40 … 49, 33
    std::array<std::string, CMainScript::HOOK_COUNT> hookNames;    // 34, 38, 50

    // The interpreter's members now.
    void Capture(const CMainScript& script);
    void Write(CSerializer& document) const;
    // Reads the ids the document has; the others keep their values. Returns true when a field
    // is cut short or holds what no interpreter could have saved (a state without a way out,
    // a call stack deeper than calls may go); `why` then says which.
    bool Read(CSerializer& document, std::string& why);
    // Puts the members into the interpreter (after its Init). Wake times become `now`: the
    // saving session's clock means nothing to this one.
    void Apply(CMainScript& script, uint32_t now) const;

    // Before the game closes into an automatic save: a visual wait, hiding, the backlog or a
    // movie is left, and a right-click menu is unwound to its file's `leave` label, which is
    // expected to restore the game screen and return.
    static void LeaveForClose(CMainScript& script);
};

}  // namespace velmora
