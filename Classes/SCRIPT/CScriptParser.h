// The scenario tokeniser: turns script text into text runs, tags, labels and line tags.
#pragma once

#include "BASE/Encoding.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "SCRIPT/CScriptBlock.h"

namespace velmora {

// A generic tokeniser that reports what it finds through virtual callbacks; the base class
// ignores them all. Callbacks may call Parse again (for inserted texts); a nested call's
// elements carry the line of the place that made the call, and the outer call's progress
// and line counter are left untouched. An element that ends a line carries that line.
class CScriptParser {
public:
    using Parameters = std::vector<std::string>;

    // Deepest nesting of Parse calls from callbacks; a deeper call reports an error instead.
    static constexpr int kMaxNesting = 16;

    CScriptParser();
    virtual ~CScriptParser();

    // Tokenises a NUL-terminated byte string. Never fails: problems become OnError calls.
    // Returns false.
    virtual bool Parse(const char* text);
    bool Parse(const std::string& text) { return Parse(text.c_str()); }

    // A long text a piece at a time, for a caller that wants the first blocks early. BeginParse
    // keeps `text` (the first `size` bytes are parsed; they must stay valid and unchanged until
    // the end) and each ContinueParse tokenises about `bytes` more, stopping between tokens. It
    // returns true once the whole text is done. The callbacks are those one Parse would make.
    virtual void BeginParse(const char* text, size_t size);
    virtual bool ContinueParse(size_t bytes);
    bool IsParsingInPieces() const { return m_pieces != nullptr; }

    // 0 Shift_JIS, 1 EUC-JP, 2 UTF-8; any other kind has no multi-byte characters.
    void SetEncodingKind(EncodingKind kind);
    EncodingKind GetEncodingKind() const { return m_encodingKind; }

    int32_t GetLine() const { return m_line; }
    void SetLine(int32_t line) { m_line = line; }

    // Line tags: when on, a line whose first character is the prefix (or, with no prefix,
    // any character that starts nothing else) is a line tag. NUL means no prefix.
    void SetLineTags(bool on, char prefix = '\0');
    bool LineTagsOn() const { return m_lineTags; }
    char GetLineTagPrefix() const { return m_lineTagPrefix; }

    // Tags whose content up to "[/name]" is taken verbatim into the attribute "script".
    void AddRawBlockTag(const std::string& name);

    // Texts parsed after a non-empty text run that ends at a line feed: those listed for the
    // run's last character, else the default list.
    void ClearLineEndInserts();
    void AddLineEndInsert(const std::string& command) { m_lineEndInserts.push_back(command); }
    void AddLineEndInsert(const std::string& character, const std::string& command);

protected:
    // The first element of a line is a text run; called before the run is collected.
    virtual void OnLineHead(const char* position) {}
    virtual void OnText(const std::string& text) {}
    // A line that ended inside a text run is complete; `position` is its line feed and
    // `offset` that line feed's offset from the start of the text being parsed.
    virtual void OnLineEnd(const char* position, size_t offset) {}
    virtual void OnLabel(const std::string& name) {}
    // A complete tag. The views point into the tokeniser's buffers and are valid during the
    // call only. Returns true when the callee consumed the tag.
    virtual bool OnTag(const std::string& name, const AttributeViews& attributes) { return false; }
    virtual void OnLineTag(const std::string& name, const Parameters& parameters) {}
    virtual void OnError(const std::string& message) {}
    // A line holding nothing but blanks.
    virtual void OnBlankLine() {}

    // Parse for a text whose length (up to its NUL) the caller has measured already.
    bool ParseText(const char* text, size_t size);

    // Nesting depth of the Parse call now running: 1 for a top-level call, 0 outside Parse.
    int ParseDepth() const { return m_depth; }

private:
    class CTokeniser;

    int32_t m_line = 0;
    EncodingKind m_encodingKind = kEncodingShiftJis;
    bool m_lineTags = true;
    char m_lineTagPrefix = '\0';
    std::vector<std::string> m_rawBlockTags;  // few: compared one by one
    std::vector<std::string> m_lineEndInserts;
    std::map<std::string, std::vector<std::string>> m_lineEndInsertsByChar;

    // Trail byte count of every lead byte of the current encoding, and for each kind of
    // collected string the class of every byte (stop, escape, lead byte ...).
    static constexpr int kCollectKinds = 8;
    uint8_t m_trail[256] = {};
    uint8_t m_classes[kCollectKinds][256] = {};
    int m_depth = 0;
    // Bytes of nested texts parsed during the current top-level call and their limit: an
    // inserted text may insert further texts, and the total must stay proportional to
    // the script's own size.
    size_t m_nestedBytes = 0;
    size_t m_nestedBudget = 0;
    bool m_budgetReported = false;
    bool m_inLineEndInserts = false;
    std::unique_ptr<CTokeniser> m_pieces;  // the text BeginParse handed over

    void StartTopLevel(size_t size);
    void EndTopLevel();
    void RunLineEndInserts(const std::string& text, size_t lastCharLength);
};

}  // namespace velmora
