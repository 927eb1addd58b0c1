// The play-mode tags: what the player's modes allow and what `exec` asks for.
#include "SCRIPT/PlayModeTags.h"

#include "BASE/StringUtil.h"
#include "SCRIPT/CPlayModes.h"

#include <set>
#include <sstream>
#include <vector>

namespace velmora {

namespace {

// Carries out the tags by which a script allows, forbids, sets up or starts the player's modes.
// RegisterTags must run first, as it ties each tag name to its method. The methods then read the
// block's attributes and pass the result to CPlayModes, which holds the state; this class keeps
// none of its own. Automode, Skip, Hide and Rclick return false, so the script goes on with the
// next block, while Exec returns true.
const char* const kMessageUnknownCommand = "%s(%d): [%s] 未知のコマンド %s は無視されます。";

// "0" and "1" set `flag`; anything else leaves it alone. Returns true when it was neither.
bool ReadAllow(const CScriptBlock& block, bool& flag)
{
    // The value is compared as text, not as a number, so "01", "true" or an empty value counts as
    // neither and the mode keeps its setting.
    const std::string& value = block.GetAttribute("allow");
    if (value != "0" && value != "1")
        return true;
    flag = value == "1";
    return false;
}

// Drops empty items but trims nothing: "a,,b" gives "a" and "b", while "a, b" gives "a" and " b"
// with its blank. An empty text gives an empty list.
std::vector<std::string> SplitCommas(const std::string& text)
{
    std::vector<std::string> items;
    std::stringstream stream(text);
    for (std::string item; std::getline(stream, item, ',');)
        if (!item.empty())
            items.push_back(item);
    return items;
}

}  // namespace

void CPlayModeTags::RegisterTags(CTagTable& table)
{
    // The descriptions and flags stand beside the method pointers, so a change in what a method
    // reads has to be made in its row too. The member pointers need an object to be called on,
    // which is why Register also gets *this.
    static const TagMethod<CPlayModeTags> kTags[] = {
        {"automode", &CPlayModeTags::Automode,
         "Allows or forbids automatic advance and sets what stops it and which sounds it waits for",
         {{"allow", "1 allows automode, 0 forbids it; anything else leaves it as it is", kRequired},
          {"layer", "layer shown while automode runs (none without the attribute)"},
          {"stopbyclick", "0: a click no longer ends automode"},
          {"stopbystop", "0: a stop tag no longer ends automode"},
          {"syncse", "comma-separated sound effect ids: automode advances only once they have ended"}}, kSafeFromSave},
        {"skip", &CPlayModeTags::Skip, "Allows or forbids skipping",
         {{"allow", "1 allows skipping, 0 forbids it", kRequired}}, kSafeFromSave},
        {"hide", &CPlayModeTags::Hide, "Allows or forbids hiding the message window and sets the layers hidden",
         {{"allow", "1 allows hiding, 0 forbids it", kRequired},
          {"window", "comma-separated layer paths hidden with the message layers"}}, kSafeFromSave},
        {"rclick", &CPlayModeTags::Rclick, "Allows or forbids the right-click script and names its file",
         {{"allow", "1 lets a right click run the file, 0 forbids it", kRequired},
          {"file", "the right-click scenario (rclick.iet until one is named)", kScenarioFile}}},
        {"exec", &CPlayModeTags::Exec, "Starts a player command: rclick, automode, skip, hide, backlog or fullscreen",
         {{"command", "what to start", kRequired, "rclick automode skip hide backlog fullscreen"}}, kSafeFromSave},
    };
    table.Register(*this, kTags, "SCRIPT");
}

// Each attribute is handled on its own, so with allow="2" the permission stays as it was but the
// other settings still take effect.
bool CPlayModeTags::Automode(const CScriptBlock& block, bool replay)
{
    bool allowed = false;
    if (!ReadAllow(block, allowed))
        m_modes.SetAutomodeAllowed(allowed);
    // Unlike the settings below, this one is written on every call. A later automode tag without
    // `layer` therefore takes away the layer an earlier one named.
    m_modes.SetAutomodeIndicator(block.HasAttribute("layer"), block.GetAttribute("layer"));
    // Only "0" turns the setting off and any other value turns it on; without the attribute the
    // earlier setting stays.
    if (block.HasAttribute("stopbyclick"))
        m_modes.SetStopByClick(block.GetAttribute("stopbyclick") != "0");
    if (block.HasAttribute("stopbystop"))
        m_modes.SetStopEndsAutomode(block.GetAttribute("stopbystop") != "0");
    // An empty `syncse` is not the same as none: it replaces the list with an empty one.
    if (block.HasAttribute("syncse"))
        m_modes.SetSyncSe(SplitCommas(block.GetAttribute("syncse")));
    return false;
}

bool CPlayModeTags::Skip(const CScriptBlock& block, bool replay)
{
    bool allowed = false;
    if (!ReadAllow(block, allowed))
        m_modes.SetSkipAllowed(allowed);
    return false;
}

bool CPlayModeTags::Hide(const CScriptBlock& block, bool replay)
{
    bool allowed = false;
    if (!ReadAllow(block, allowed))
        m_modes.SetHideAllowed(allowed);
    if (block.HasAttribute("window")) {
        // Going through a set merges names given twice and loses their order. The new set replaces
        // the old one, so a tag must name all the layers it wants hidden.
        std::vector<std::string> names = SplitCommas(block.GetAttribute("window"));
        m_modes.SetHideList(std::set<std::string>(names.begin(), names.end()));
    }
    return false;
}

bool CPlayModeTags::Rclick(const CScriptBlock& block, bool replay)
{
    bool allowed = false;
    if (!ReadAllow(block, allowed))
        m_modes.SetRclickAllowed(allowed);
    // The file is stored whatever `allow` says, so a script can name it while right clicks are
    // forbidden.
    if (block.HasAttribute("file"))
        m_modes.SetRclickFile(block.GetAttribute("file"));
    return false;
}

// Always ends the frame's execution.
bool CPlayModeTags::Exec(const CScriptBlock& block, bool replay)
{
    // Automode is only ever switched on here, while skip is toggled, so a second skip command
    // undoes the first. An unknown command is logged at level 2 and changes nothing, yet it ends
    // the frame like the others.
    const std::string& command = block.GetAttribute("command");
    if (command == "rclick")
        m_modes.Request(CPlayModes::REQUEST_RCLICK);
    else if (command == "automode")
        m_modes.SetAutomode(true);
    else if (command == "skip")
        m_modes.ToggleCommandSkip();
    else if (command == "hide")
        m_modes.Request(CPlayModes::REQUEST_HIDE);
    else if (command == "backlog")
        m_modes.Request(CPlayModes::REQUEST_BACKLOG);
    else if (command == "fullscreen")
        m_script.ToggleFullScreen();
    else
        m_script.Log(2, kMessageUnknownCommand, m_script.FileName(), block.line, block.text.c_str(), command.c_str());
    return true;
}

}  // namespace velmora
