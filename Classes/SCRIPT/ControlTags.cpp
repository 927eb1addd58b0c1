// Conditions, loops, the macro file list and tags built at run time.
#include "BASE/Encoding.h"
#include "SCRIPT/CMainScript.h"

#include <algorithm>
#include <string_view>

namespace velmora {

namespace {

const char* const kMessageBadParameters = "%s(%d): パラメータが不正です。";
// A scan that ran out: play would otherwise end the file without a word.
const char* const kMessageNoCloser = "%s(%d): [%s] has no [%s] after it in this file: the rest of the file is skipped";
const char* const kMessageNoOpener = "%s(%d): [/loop] has no [loop] before it in this file: the file ends here";

// Conditions and loops move the caret over the flat block list of the current file; the
// scans look only at block names and count nesting:
//   false `if`      forward to the `else` or `elseif` of its level, or past its `/if`
//   `else`/`elseif` met in normal flow: forward past the `/if` of its level
//   false `loop`    forward past the `/loop` of its level
//   `/loop`         backward to the `loop` of its level, which runs again
// Only tags count: a line of text or a label that reads "if" or "loop" is not one.
// A scan that finds nothing ends the file, and says so at level 2.

bool IsTrue(CMainScript& script, const CScriptBlock& block)
{
    return script.GetVariables().IsTrue(block.GetAttribute("estimate"));
}

size_t BlockCount(const CScriptCache::Blocks* blocks)
{
    return blocks ? blocks->size() : 0;
}

std::string_view TagName(const CScriptCache::Blocks* blocks, size_t i)
{
    return blocks->Type(i) == CScriptBlock::kTag ? blocks->Text(i) : std::string_view();
}

void ReportRunOut(CMainScript& script, const CScriptBlock& block, const char* close, bool replay)
{
    if (!replay)
        script.Log(2, kMessageNoCloser, script.FileName(), block.line, block.text.c_str(), close);
}

// The first `elseif` of the level whose condition holds, the `else`, or the end of the `if`.
// Each `elseif` reached is traced and resolved as the `if` it stands for.
void SkipFalseIf(CMainScript& script, const CScriptBlock& block, bool replay)
{
    const CScriptCache::Blocks* blocks = script.CurrentBlocks();
    CMainScript::CCaret& caret = script.GetCaret();
    size_t count = BlockCount(blocks);
    int depth = 0;
    for (size_t i = caret.index; i < count; ++i) {
        const std::string_view name = TagName(blocks, i);
        if (name == "if") {
            ++depth;
        } else if (name == "else" && depth == 0) {
            caret.index = static_cast<uint32_t>(i + 1);
            return;
        } else if (name == "elseif" && depth == 0) {
            caret.index = static_cast<uint32_t>(i + 1);
            CScriptBlock condition = blocks->Block(i);
            condition.text = "if";
            if (IsTrue(script, script.Prepare(condition, replay)))
                return;
        } else if (name == "/if") {
            if (depth == 0) {
                caret.index = static_cast<uint32_t>(i + 1);
                return;
            }
            --depth;
        }
    }
    caret.index = static_cast<uint32_t>(std::max<size_t>(count, caret.index));
    ReportRunOut(script, block, "/if", replay);
}

// Forward past the closing name of the current level.
void SkipPast(CMainScript& script, const CScriptBlock& block, const char* open, const char* close, bool replay)
{
    const CScriptCache::Blocks* blocks = script.CurrentBlocks();
    CMainScript::CCaret& caret = script.GetCaret();
    size_t count = BlockCount(blocks);
    int depth = 0;
    for (size_t i = caret.index; i < count; ++i) {
        const std::string_view name = TagName(blocks, i);
        if (name == open) {
            ++depth;
        } else if (name == close) {
            if (depth == 0) {
                caret.index = static_cast<uint32_t>(i + 1);
                return;
            }
            --depth;
        }
    }
    caret.index = static_cast<uint32_t>(std::max<size_t>(count, caret.index));
    ReportRunOut(script, block, close, replay);
}

bool If(CMainScript& script, const CScriptBlock& block, bool replay)
{
    if (!IsTrue(script, block))
        SkipFalseIf(script, block, replay);
    return false;
}

// `else` and `elseif` reached in normal flow: the branch before them has run.
bool Else(CMainScript& script, const CScriptBlock& block, bool replay)
{
    SkipPast(script, block, "if", "/if", replay);
    return false;
}

bool Nothing(CMainScript& script, const CScriptBlock& block, bool replay)
{
    return false;
}

bool Loop(CMainScript& script, const CScriptBlock& block, bool replay)
{
    if (!IsTrue(script, block))
        SkipPast(script, block, "loop", "/loop", replay);
    return false;
}

bool EndLoop(CMainScript& script, const CScriptBlock& block, bool replay)
{
    const CScriptCache::Blocks* blocks = script.CurrentBlocks();
    CMainScript::CCaret& caret = script.GetCaret();
    // From the block before this `/loop` (the caret points after it) back to the start.
    int64_t i = std::min<int64_t>(static_cast<int64_t>(caret.index) - 2,
                                  static_cast<int64_t>(BlockCount(blocks)) - 1);
    int depth = 0;
    for (; i >= 0; --i) {
        const std::string_view name = TagName(blocks, static_cast<size_t>(i));
        if (name == "/loop") {
            ++depth;
        } else if (name == "loop") {
            if (depth == 0) {
                caret.index = static_cast<uint32_t>(i);
                return false;
            }
            --depth;
        }
    }
    caret.index = UINT32_MAX;  // before the first block: the file has ended
    if (!replay)
        script.Log(2, kMessageNoOpener, script.FileName(), block.line);
    return false;
}

bool MacroAdd(CMainScript& script, const CScriptBlock& block, bool replay)
{
    std::vector<std::string>& files = script.GetMacroFiles();
    const std::string& file = block.GetAttribute("file");
    if (std::find(files.begin(), files.end(), file) == files.end())
        files.push_back(file);
    return false;
}

bool MacroDel(CMainScript& script, const CScriptBlock& block, bool replay)
{
    std::vector<std::string>& files = script.GetMacroFiles();
    auto found = std::find(files.begin(), files.end(), block.GetAttribute("file"));
    if (found != files.end())
        files.erase(found);
    return false;
}

// Items of `data`, split at commas; a backslash makes the next character literal.
std::vector<std::string> SplitItems(const std::string& data, EncodingKind kind)
{
    std::vector<std::string> items(1);
    for (size_t p = 0; p < data.size();) {
        if (data[p] == '\\') {
            ++p;
            if (p == data.size())
                break;
        } else if (data[p] == ',') {
            items.emplace_back();
            ++p;
            continue;
        }
        size_t length = CharacterLength(data.c_str(), p, data.size(), kind);
        items.back().append(data, p, length);
        p += length;
    }
    return items;
}

// `tag`: builds a block from "name,key,value,..." ("*,label,..." a label, "\,text,..." a
// text) and runs it at once.
bool Tag(CMainScript& script, const CScriptBlock& block, bool replay)
{
    std::vector<std::string> items = SplitItems(block.GetAttribute("data"), script.GetEncodingKind());
    CScriptBlock built(CScriptBlock::kTag, block.line, items[0]);
    size_t first = 1;
    const std::string& head = items[0];
    if (!head.empty() && (head[0] == '*' || head[0] == '\\')) {
        built.type = head[0] == '*' ? CScriptBlock::kLabel : CScriptBlock::kText;
        first = 2;
    }
    if (items.size() < first || (items.size() - first) % 2 != 0) {
        script.Log(1, kMessageBadParameters, script.FileName(), block.line);
        return false;
    }
    if (first == 2)
        built.text = items[1];
    for (size_t i = first; i + 1 < items.size(); i += 2)
        built.attributes[items[i]] = items[i + 1];
    return script.Execute(built, replay);
}

}  // namespace

void RegisterControlTags(CTagTable& table)
{
    const TagAttribute estimate{"estimate", "the condition: an expression, true when not 0", kRequired};
    const TagAttribute macroFile{"file", "the macro file", kRequired | kScenarioFile};
    table.Register("if", If, {"Runs the blocks up to elseif, else or /if when the expression estimate is true", {estimate},
                              "SCRIPT", kSafeFromSave | kMovesScript, "/if"});
    table.Register("elseif", Else, {"Inside if: the next branch, taken when no earlier one was and estimate is true",
                                    {{"estimate", "the condition of this branch"}}, "SCRIPT",
                                    kSafeFromSave | kMovesScript});
    table.Register("else", Else, {"Inside if: the branch taken when no earlier one was", {}, "SCRIPT",
                                  kSafeFromSave | kMovesScript});
    table.Register("/if", Nothing, {"Ends an if", {}, "SCRIPT", kSafeFromSave | kMovesScript});
    table.Register("loop", Loop, {"Repeats the blocks up to /loop while the expression estimate is true", {estimate},
                                  "SCRIPT", kSafeFromSave | kMovesScript, "/loop"});
    table.Register("/loop", EndLoop, {"Ends a loop: goes back to its loop tag", {}, "SCRIPT",
                                      kSafeFromSave | kMovesScript});
    table.Register("macroadd", MacroAdd, {"Adds a file whose labels are macros", {macroFile}, "SCRIPT"});
    table.Register("macrodel", MacroDel, {"Removes a macro file added with macroadd",
                                          {{"file", "the macro file, as macroadd named it"}}, "SCRIPT"});
    table.Register("tag", Tag, {"Runs the tag written in data as if it stood in the script",
                                {{"data", "the tag: its name, then name,value pairs, commas in them escaped with \\"}},
                                "SCRIPT"});
}

}  // namespace velmora
