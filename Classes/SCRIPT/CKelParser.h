// The scenario parser: tokens to script blocks, with the tag rules of tag.ini.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "SCRIPT/CScriptBlock.h"
#include "SCRIPT/CScriptFile.h"
#include "SCRIPT/CScriptParser.h"

namespace velmora {

class CFileFactory;
class CIni;
class CTagTable;

// Made for one script file and discarded after it: directives met in the file change this
// parser only. Blocks are appended in the order the tokeniser reports them.
class CKelParser final : public CScriptParser {
public:
    // Reads tag.ini through `factory`; without the file there are no tag rules.
    explicit CKelParser(const CFileFactory& factory);
    // Uses rules already read (null: no tag.ini).
    explicit CKelParser(std::shared_ptr<const CIni> tagRules);

    using CScriptParser::Parse;
    // A top-level call first makes room for the blocks the text can hold.
    bool Parse(const char* text) override;
    void BeginParse(const char* text, size_t size) override;
    bool ContinueParse(size_t bytes) override;

    // tag.ini read and parsed, or null when it cannot be opened.
    static std::shared_ptr<const CIni> LoadTagRules(const CFileFactory& factory);
    // The table whose rows say which attributes a tag requires (null: only the directives
    // require any); it must outlive the parser.
    void SetTags(const CTagTable* tags) { m_tags = tags; }

    // Blocks go to `file` from now on instead of the parser's own.
    void SetOutput(CScriptFile& file) { m_file = &file; }
    const CScriptFile& GetFile() const { return *m_file; }
    CScriptFile TakeFile() { return std::move(*m_file); }
    // Copies of the blocks so far.
    std::vector<CScriptBlock> GetBlocks() const { return m_file->ToVector(); }
    // Whether blocks were dropped because the file outgrew its arena.
    bool IsFull() const { return m_full; }

    const std::string& GetBlankLineText() const { return m_blankLineText; }
    const std::string& GetLineHeadText() const { return m_lineHeadText; }
    const std::string& GetLineEndText() const { return m_lineEndText; }

protected:
    void OnLineHead(const char* position) override;
    void OnText(const std::string& text) override;
    void OnLineEnd(const char* position, size_t offset) override;
    void OnLabel(const std::string& name) override;
    bool OnTag(const std::string& name, const AttributeViews& attributes) override;
    void OnLineTag(const std::string& name, const Parameters& parameters) override;
    void OnError(const std::string& message) override;
    void OnBlankLine() override;

private:
    CScriptFile m_ownFile;
    CScriptFile* m_file = &m_ownFile;
    bool m_full = false;
    std::shared_ptr<const CIni> m_tagRules;
    const CTagTable* m_tags = nullptr;
    std::string m_blankLineText;
    std::string m_lineHeadText;
    std::string m_lineEndText;
    // Set while the matching text is being inserted: an inserted text is never inserted
    // into itself (a line-head text that begins with text would otherwise never end).
    bool m_inBlankLine = false;
    bool m_inLineHead = false;
    bool m_inLineEnd = false;

    // The attribute (in the order of the tag's row) that `name` requires and `attributes`
    // lacks, or null.
    const char* MissingAttribute(const std::string& name, const AttributeViews& attributes) const;
    void ApplyDirective(const std::string& name, const AttributeViews& attributes);
    void Add(int32_t type, std::string_view text, const AttributeViews& attributes = {});
    void Insert(const std::string& text, bool& busy);
};

}  // namespace velmora
