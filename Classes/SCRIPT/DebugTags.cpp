// Tags that choose where log lines go and that write to the log.
#include "BASE/StringUtil.h"
#include "SCRIPT/CMainScript.h"

namespace velmora {

namespace {

// `debug`: `mode` 0 off, 1 log window (and the execution trace), 2 debug channel, 3 debug
// server; `level` the highest level shown.
bool Debug(CMainScript& script, const CScriptBlock& block, bool replay)
{
    CScriptLog& log = script.GetLog();
    log.SetMode(StrToInt(block.GetAttribute("mode")));
    if (block.HasAttribute("level"))
        log.SetThreshold(StrToInt(block.GetAttribute("level")));
    log.GetDebug().Open(log.GetMode());
    return false;
}

// `debugprint`: the text of `data` at `level` (0 when absent, shown whenever logging is on).
bool DebugPrint(CMainScript& script, const CScriptBlock& block, bool replay)
{
    script.Log(StrToInt(block.GetAttribute("level")), "%s(%d): %s %s", script.FileName(),
               block.line, block.text.c_str(), block.GetAttribute("data").c_str());
    return false;
}

}  // namespace

void RegisterDebugTags(CTagTable& table)
{
    table.Register("debug", Debug,
                   {"Sets the debug mode (where log lines go) and the level of lines shown",
                    {{"mode", "0 off, 1 the log window and the execution trace, 2 the debug channel, 3 the debug server",
                      kRequired},
                     {"level", "the highest level shown: 1 errors, 2 warnings, 3 the trace", kNumber}},
                    "SCRIPT"});
    table.Register("debugprint", DebugPrint,
                   {"Writes data to the log at a level",
                    {{"level", "the line's level (0 when absent: shown whenever logging is on)", kNumber},
                     {"data", "the text"}},
                    "SCRIPT", kSafeFromSave});
}

}  // namespace velmora
