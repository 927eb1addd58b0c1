// Parsed script files by name, with their label tables: each file is parsed once.
#pragma once

#include "BASE/Encoding.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "SCRIPT/CScriptBlock.h"
#include "SCRIPT/CScriptFile.h"

namespace velmora {

class CFileFactory;
class CKelParser;
class CTagTable;

// Owned by the interpreter. Files are opened through the factory it is given (the
// pack-aware one in the engine), as is tag.ini for each file parsed. Names are compared as
// written: byte strings, case-sensitive.
//
// A large file is parsed in pieces: LoadScript parses its beginning, the engine hands the rest
// over a piece a frame (ContinueParsing), and whoever needs more first parses it on the spot —
// FindBlocksUpTo as far as the block asked for, every other lookup to the end. What anyone sees
// is the same as if the file had been parsed at once. Files with Lua in them are parsed at once,
// since their lua blocks run at load.
class CScriptCache final {
public:
    using Blocks = CScriptFile;
    using Labels = std::map<std::string, int32_t>;  // label name to block index
    // Runs the Lua source of a `lua` block while its file loads; returns true on failure
    // with the Lua error message in `error`.
    using LuaRunner = std::function<bool(const std::string& file, const CScriptBlock& block,
                                         std::string& error)>;
    // Receives log lines: level (1 error, 3 information) and message.
    using Logger = std::function<void(int level, const std::string& message)>;

    explicit CScriptCache(const CFileFactory& factory, EncodingKind encodingKind = kEncodingShiftJis);
    ~CScriptCache();

    // Encoding kind handed to the parser of every file loaded from now on.
    void SetEncodingKind(EncodingKind kind) { m_encodingKind = kind; }
    EncodingKind GetEncodingKind() const { return m_encodingKind; }
    // The tag table whose rows give the attributes each tag requires, for every file parsed from
    // now on; it must outlive the cache.
    void SetTags(const CTagTable& tags) { m_tags = &tags; }
    void SetLuaRunner(LuaRunner runner) { m_luaRunner = std::move(runner); }
    void SetLogger(Logger logger) { m_logger = std::move(logger); }

    // Makes sure the file `name` (or `name` + ".iet") is parsed and cached; `name` becomes
    // the name it is cached under. Returns true on failure (neither name can be opened).
    bool LoadScript(std::string& name);

    bool Contains(const std::string& name) const { return m_scripts.count(name) != 0; }
    // Loaded and parsed to its end.
    bool IsWhole(const std::string& name) const { return Contains(name) && m_pieces.count(name) == 0; }
    // The file's blocks or labels; null when the file is not loaded.
    const Blocks* FindBlocks(const std::string& name);
    // The file's blocks, parsed at least as far as block `index` (or to the end, when the file
    // is shorter): for running a file from its start without waiting for all of it.
    const Blocks* FindBlocksUpTo(const std::string& name, size_t index);
    // Parses about `bytes` more of the files still in pieces; true while some remain.
    bool ContinueParsing(size_t bytes);
    bool IsParsing() const { return !m_pieces.empty(); }
    const Labels* FindLabels(const std::string& name);
    // The block index of `label` in file `name`, or -1.
    int32_t FindLabel(const std::string& name, const std::string& label);

    // Drops one file, so the next LoadScript reads it from disk again.
    void Forget(const std::string& name);
    void Clear();

private:
    const CFileFactory& m_factory;
    EncodingKind m_encodingKind;
    const CTagTable* m_tags = nullptr;
    LuaRunner m_luaRunner;
    Logger m_logger;
    std::map<std::string, Blocks> m_scripts;
    std::map<std::string, Labels> m_labels;
    // Files still being parsed, with their text and parser.
    struct CPieces;
    std::map<std::string, std::unique_ptr<CPieces>> m_pieces;
    // Files whose lua blocks are running: Lua that reaches back into one of them finds it
    // missing instead of loading it again.
    std::set<std::string> m_loading;

    // Parses more of `name` when it is in pieces: up to block `index`, or to its end.
    void ParseFurther(const std::string& name, size_t index = SIZE_MAX);
    // The labels of a file whose parse is complete; runs its lua blocks and reports a file
    // that did not fit.
    Labels Index(const std::string& name, const CKelParser& parser, CScriptFile& blocks);
};

}  // namespace velmora
