// The game checker: every scenario a game can reach, judged without playing it.
#pragma once

#include "BASE/Encoding.h"
#include "SCRIPT/CScriptBlock.h"
#include "SCRIPT/CScriptCache.h"
#include "SCRIPT/CScriptLog.h"

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace velmora {

class CFileFactory;
class CTagTable;

// Works in the game folder (the current folder, as the engine does) through the engine's file
// factory, so loose files and archives are found as in play. Findings are lines
// "file(line): message" in UTF-8, in file order then line order.
class CChecker final {
public:
    // `tags`: the engine's fully wired tag table; `bootFile`: system.ini's boot script.
    CChecker(const CFileFactory& files, const CTagTable& tags, EncodingKind encoding, std::string bootFile);

    // Parses the boot script, the macro files, every file a literal jump, call or handler
    // names, and every .iet file of the game folder and its main archive, and reads the
    // captions file; returns the findings.
    std::vector<std::string> Run();

private:
    struct Finding {
        std::string file;
        int32_t line = 0;
        std::string message;  // UTF-8
    };

    void AddMacroFiles(const CScriptCache::Blocks& blocks);
    void CheckFile(const std::string& name);
    // A file whose bytes do not decode in the game's encoding gets that one finding only: the
    // parse of such a text is no guide to what the author wrote.
    bool CheckDecoding(const std::string& name);
    // The tags of a macro's body, from its label to its first return, with the call's literal
    // arguments put in for the parameters they read; findings name the call's line.
    void CheckMacroCall(const std::string& file, const CScriptBlock& call, int depth);
    // The value of a macro body's `$expression` when it reads nothing but the call's literal
    // arguments (true), else false: a value that depends on play is not judged.
    bool PassArguments(const std::string& value, const CScriptBlock& call, std::string& out) const;
    void CheckTag(const std::string& file, const CScriptBlock& block);
    void CheckTarget(const std::string& file, const CScriptBlock& block);
    void CheckResources(const std::string& file, const CScriptBlock& block);
    void CheckValues(const std::string& file, const CScriptBlock& block);
    void CheckLabels(const std::string& file, const CScriptCache::Blocks& blocks);
    void CheckNesting(const std::string& file, const CScriptCache::Blocks& blocks);
    void CheckLayerPaths(const std::string& file, const CScriptCache::Blocks& blocks);
    // The captions file's lines: each names a sound the game has.
    void CheckCaptions();
    // The macros tag.ini marks text attributes of (text=): each is a macro of the game.
    void CheckTextMarks();
    bool IsMacro(const std::string& name);
    // Loads `name` (or name.iet) into the cache; the name it is cached under, or "" when missing.
    std::string Load(const std::string& name);
    // Script text (game encoding) as UTF-8.
    std::string Utf8(const std::string& text) const { return m_log.ToUtf8(text); }
    void Report(const std::string& file, int32_t line, const std::string& message);

    // While a macro body is judged for a call: where the call stands, and the words that end
    // each finding (the macro and its line).
    struct CallSite {
        std::string file;
        int32_t line = 0;
        std::string via;
    };

    const CFileFactory& m_files;
    const CTagTable& m_tags;
    const EncodingKind m_encoding;
    const std::string m_bootFile;
    CScriptCache m_scripts;
    CScriptLog m_log;  // only for its conversion to UTF-8
    std::vector<std::string> m_macroFiles;
    std::deque<std::string> m_queue;
    std::set<std::string> m_queued;
    std::set<std::string> m_checked;
    std::set<std::string> m_missing;  // names Load could not open
    std::map<std::string, std::string> m_openers;  // closing tag to the tag it closes
    std::vector<Finding> m_findings;
    std::vector<CallSite> m_callSites;  // outermost first
};

// Every .iet file of the folder `root` (its subfolders included, '/' between folders) and of the
// main archive, sorted and without repeats.
std::vector<std::string> ListScenarioFiles(const std::string& root, const CFileFactory& files);

}  // namespace velmora
