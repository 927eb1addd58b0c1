// What a game save may hold: the scenarios it names and the blocks its records keep.
#pragma once

#include "BASE/Encoding.h"
#include "SCRIPT/CTagTable.h"

#include <string>

namespace velmora {

class CFileFactory;
class CScriptBlock;

// The records of a game save that keep tags, as bits: those of the tags' rows, which say which
// records keep each tag.
enum SaveRecordKind : unsigned {
    kRecordPage = kHistoryPage,    // page histories and the backlog's pages (text runs too)
    kRecordLayer = kHistoryLayer,  // layer histories
    kRecordBgm = kHistoryMusic,    // the music tag
    kRecordLoop = kHistoryLoop,    // looping sound effects
    kRecordKeys = kHistoryKeys,    // the key bindings
    kRecordEvents = kHistoryEvents,  // the system events' handlers
};

// A save is data: every scenario it names and every block it holds is checked here before a
// load changes anything. Each check returns true when the save must be refused, with `why`
// saying what it holds (for the log line, in English like the other reasons).
class CSaveCheck final {
public:
    // `files` opens the game's files as the script cache does (loose, then the archives);
    // `tags` says which records keep each tag; `encoding` is the game's, that of kept lines.
    CSaveCheck(const CFileFactory& files, const CTagTable& tags, EncodingKind encoding = kEncodingUtf8)
        : m_files(files), m_tags(tags), m_encoding(encoding)
    {
    }

    // `name` must be a scenario of the game: a relative name that does not climb out, found
    // loose under the game folder or in its archives, and neither a save file nor a file of
    // the save folder (when that is a folder of its own). Without `mustExist` a name that opens
    // nothing passes: it can run nothing (a game without a right-click file keeps its name).
    bool RefuseScenario(const std::string& name, bool mustExist, std::string& why) const;
    // A block of a record of kind `record`: a text run (pages only; a kept line's source may hold
    // only the tags that stay inside a line) or a tag whose row keeps it there, with the attribute
    // the row keeps it by; its targets as RefuseTargets.
    bool RefuseRecorded(const CScriptBlock& block, unsigned record, std::string& why) const;
    // A handler of the interpreter in record `record` (kRecordKeys, or kRecordEvents at the
    // event `entry`): empty, or a block of the tag whose row keeps it there, whose targets pass
    // RefuseTargets.
    bool RefuseHandler(const CScriptBlock& block, unsigned record, int32_t entry, std::string& why) const;
    // A block queued on a caret: a text run, or a tag a handler may have queued there (the
    // rest of a page, a handler's tag) that a save may start, never one that moves the script.
    bool RefusePending(const CScriptBlock& block, std::string& why) const;

private:
    // What a tag block runs later: every attribute its row marks a scenario names one, and
    // every attribute its row marks a tag name (a `handler`) names one a save may start.
    bool RefuseTargets(const CScriptBlock& block, std::string& why) const;
    // A text run that keeps a line (IsKeptLine) whose source holds any other tag.
    bool RefuseKeptLine(const CScriptBlock& block, std::string& why) const;

    const CFileFactory& m_files;
    const CTagTable& m_tags;
    EncodingKind m_encoding;
};

}  // namespace velmora
