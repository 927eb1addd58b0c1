// The scenario tokeniser.
#include "SCRIPT/CScriptParser.h"

#include "BASE/Encoding.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

namespace velmora {

namespace {

// Engine messages (UTF-8 here; converted with the rest of the engine's texts).
const char* const kMessageBadTag = "不正なタグです。";
const char* const kMessageNestingTooDeep =
    "[ERROR] 挿入テキストの入れ子が深すぎるため、無視されます。";
const char* const kMessageTooMuchInserted =
    "[ERROR] 挿入テキストが多すぎるため、以降の挿入は無視されます。";

const std::string kClickWait = "@";

// Nested texts parsed during one top-level call may total this much plus a multiple of the
// script's own size; beyond that, insertions are skipped.
constexpr size_t kNestedBudgetBase = 1u << 20;
constexpr size_t kNestedBudgetFactor = 16;

// How a collector treats each byte.
enum ByteClass : uint8_t {
    kPlain = 0,
    kStop,    // ends the collection; left under the cursor, a line feed not yet counted
    kDrop,    // carriage return
    kNewline, // a line feed that is part of the collected string (counted)
    kEscape,  // backslash where escapes are allowed
    kLeadBase = 8,  // a lead byte with n trail bytes is kLeadBase + n - 1; copied whole
};

// The kinds of collected strings, each with its stop characters and whether escapes apply.
enum CollectKind {
    kLabelChars,       // to the line feed
    kLineTagNameChars, // to a blank
    kLineTagParamChars,
    kTagNameChars,
    kAttrNameChars,
    kAttrValueChars,
    kQuotedValueChars,
    kTextChars,
};

struct CollectRule {
    const char* stops;
    bool escapes;
};
const CollectRule kCollectRules[] = {
    {"\n", false},      {" \t\n", false}, {",\n", true}, {"[] \t\n", true},
    {"=[] \t\n", false}, {"] \t\n", true}, {"\"", true},  {"\n@[", true},
};

bool IsBlank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

}  // namespace

// One run of the tokeniser over one text. Each Parse call has its own, so a nested call
// from a callback never disturbs the buffers of the call that is waiting for it.
//
// Idle, at the character under the cursor (the line-start flag is cleared in every case
// but blanks and line feeds):
//   lead byte       line head if at line start; Text from here
//   space tab CR    skipped
//   LF              blank line if at line start; next line; line start
//   '\'             line head if at line start; dropped; Text from the next character
//   prefix          (line start, line tags on, prefix set) dropped; LineTagName
//   '@'             the tag "@"
//   "//" ';'        LineComment      "/*"  BlockComment
//   '*'             Label            '['   TagName
//   anything else   LineTagName at line start with line tags on and no prefix,
//                   else (line head if at line start) Text from here
class CScriptParser::CTokeniser final {
public:
    CTokeniser(CScriptParser& parser, const char* text, size_t size)
        : m_parser(parser), m_text(text), m_size(size), m_lineStep(parser.m_depth <= 1 ? 1 : 0)
    {
    }

    // Tokenises about `bytes` more (all of it by default); true once the text is done.
    bool Run(size_t bytes = SIZE_MAX);

private:
    enum State {
        kIdle,
        kLineComment,
        kBlockComment,
        kLabel,
        kLineTagName,
        kLineTagParams,
        kTagName,
        kAttrName,
        kAfterAttrName,
        kAttrValue,
        kText,
        kRawBlock,
    };

    CScriptParser& m_parser;
    const char* const m_text;
    const size_t m_size;
    size_t m_pos = 0;
    State m_state = kIdle;
    bool m_lineStart = true;
    // 1 for the file's own text, 0 for an inserted text: every block an insertion makes
    // carries the line of the place that inserted it, and the file's lines after it stay
    // the lines an editor shows.
    const int32_t m_lineStep;

    std::string m_buffer;     // text run, label, line-tag name or tag name
    std::string m_value;      // line-tag parameter or raw block
    Parameters m_parameters;
    // The tag being read: the names and values of its attributes one after another in
    // m_attrText, their places in m_attrPlaces in the order written (a later value of a name
    // wins). Views into them are made when the tag is complete, so a tag allocates nothing
    // once the buffers have grown.
    struct Place {
        size_t name, nameSize, value, valueSize;
    };
    std::string m_attrText;
    std::vector<Place> m_attrPlaces;
    AttributeViews m_views;
    size_t m_attrName = 0, m_attrNameSize = 0;  // the pending attribute name, in m_attrText
    std::string m_rawTag;     // name of the raw-block tag being collected
    size_t m_lastCharLength = 0;  // byte length of the last character collected

    unsigned char At(size_t pos) const { return static_cast<unsigned char>(m_text[pos]); }
    size_t CharLength(size_t pos) const
    {
        size_t n = 1 + m_parser.m_trail[At(pos)];
        return pos + n > m_size ? m_size - pos : n;
    }

    bool Collect(std::string& out, int kind);
    // Moves past the character under the cursor, counting it when it is a line feed.
    void StepOver();
    void SkipBlanks();
    void SkipSpacesAndTabs();
    void StepIdle();
    void StepText();
    void StepLineComment();
    void StepBlockComment();
    void StepLabel();
    void StepLineTagName();
    void StepLineTagParams();
    void StepTagName();
    void StepAttrName();
    void StepAfterAttrName();
    void StepAttrValue();
    void StepRawBlock();
    void Finish();

    bool CompleteTag(const std::string& name);
    void AddAttribute(size_t value);
    const AttributeViews& TakeAttributes();
    void BadTag();
    void ClearTag();
};

// Collects into `out` from the cursor up to a stop byte of `table`, which is left under the
// cursor: a stopping line feed is counted by StepOver, once what it ends has been emitted,
// so a token that ends a line carries that line's number. Multi-byte characters are copied whole
// and never stop; carriage returns are dropped; where the table allows escapes, a backslash
// is dropped and the next character taken literally. Returns false at the end of the text.
bool CScriptParser::CTokeniser::Collect(std::string& out, int kind)
{
    const uint8_t* table = m_parser.m_classes[kind];
    size_t pos = m_pos;
    size_t run = pos;  // start of the bytes not yet appended
    size_t last = m_lastCharLength;
    bool stopped = false;
    while (pos < m_size) {
        unsigned char c = At(pos);
        uint8_t cls = table[c];
        if (cls == kPlain) {
            last = 1;
            ++pos;
            continue;
        }
        if (cls >= kLeadBase) {
            size_t n = cls - kLeadBase + 2u;
            last = pos + n > m_size ? m_size - pos : n;
            pos += last;
            continue;
        }
        if (cls == kNewline) {
            m_parser.m_line += m_lineStep;
            last = 1;
            ++pos;
            continue;
        }
        out.append(m_text + run, pos - run);
        if (cls == kStop) {
            stopped = true;
            run = pos;
            break;
        }
        ++pos;  // drop the carriage return or the backslash
        if (cls == kEscape && pos < m_size) {
            last = CharLength(pos);
            if (last == 1 && At(pos) == '\n')
                m_parser.m_line += m_lineStep;
            out.append(m_text + pos, last);
            pos += last;
        }
        run = pos;
    }
    if (!stopped)
        out.append(m_text + run, pos - run);
    m_pos = pos;
    m_lastCharLength = last;
    return stopped;
}

void CScriptParser::CTokeniser::StepOver()
{
    if (At(m_pos) == '\n')
        m_parser.m_line += m_lineStep;
    ++m_pos;
}

void CScriptParser::CTokeniser::SkipBlanks()
{
    while (m_pos < m_size && IsBlank(At(m_pos))) {
        if (At(m_pos) == '\n')
            m_parser.m_line += m_lineStep;
        ++m_pos;
    }
}

void CScriptParser::CTokeniser::SkipSpacesAndTabs()
{
    while (m_pos < m_size && (At(m_pos) == ' ' || At(m_pos) == '\t'))
        ++m_pos;
}

void CScriptParser::CTokeniser::BadTag()
{
    ClearTag();
    m_state = kIdle;
    m_parser.OnError(kMessageBadTag);
}

void CScriptParser::CTokeniser::ClearTag()
{
    m_buffer.clear();
    m_value.clear();
    m_attrText.clear();
    m_attrPlaces.clear();
}

// A complete tag goes to OnTag, unless it opens a raw block: then it waits, with its
// attributes, for its closing tag (its name stays in the name buffer). Returns true when a
// raw block began; otherwise the tag buffers are cleared.
bool CScriptParser::CTokeniser::CompleteTag(const std::string& name)
{
    bool raw = false;
    for (const std::string& tag : m_parser.m_rawBlockTags)
        raw = raw || tag == name;
    if (raw) {
        std::string tag = name;
        m_rawTag = "[/" + tag + "]";
        m_buffer = std::move(tag);
        m_value.clear();
        m_state = kRawBlock;
        return true;
    }
    m_parser.OnTag(name, TakeAttributes());
    ClearTag();
    return false;
}

// The pending name with the value from `value` to the end of m_attrText.
void CScriptParser::CTokeniser::AddAttribute(size_t value)
{
    m_attrPlaces.push_back({m_attrName, m_attrNameSize, value, m_attrText.size() - value});
}

// The pending attributes as views, sorted by name, of a repeated name the last value.
const AttributeViews& CScriptParser::CTokeniser::TakeAttributes()
{
    m_views.clear();
    for (const Place& place : m_attrPlaces)
        m_views.emplace_back(std::string_view(m_attrText).substr(place.name, place.nameSize),
                             std::string_view(m_attrText).substr(place.value, place.valueSize));
    SortAttributeViews(m_views);
    return m_views;
}

void CScriptParser::CTokeniser::StepIdle()
{
    unsigned char c = At(m_pos);
    bool lineStart = m_lineStart;
    if (m_parser.m_trail[c]) {
        m_lineStart = false;
        if (lineStart)
            m_parser.OnLineHead(m_text + m_pos);
        m_state = kText;
        return;
    }
    switch (c) {
    case ' ':
    case '\t':
    case '\r':
        ++m_pos;
        return;
    case '\n':
        ++m_pos;
        if (lineStart)
            m_parser.OnBlankLine();
        m_parser.m_line += m_lineStep;
        m_lineStart = true;
        return;
    case '\\':
        m_lineStart = false;
        if (lineStart)
            m_parser.OnLineHead(m_text + m_pos);
        ++m_pos;
        m_state = kText;
        return;
    default:
        break;
    }
    m_lineStart = false;
    char prefix = m_parser.m_lineTagPrefix;
    bool lineTags = lineStart && m_parser.m_lineTags;
    if (lineTags && prefix != '\0' && c == static_cast<unsigned char>(prefix)) {
        ++m_pos;
        m_buffer.clear();
        m_state = kLineTagName;
        return;
    }
    char next = m_pos + 1 < m_size ? m_text[m_pos + 1] : '\0';
    if (c == '@') {
        ++m_pos;
        CompleteTag(kClickWait);
    } else if (c == ';' || (c == '/' && next == '/')) {
        m_pos += c == ';' ? 1 : 2;
        m_state = kLineComment;
    } else if (c == '/' && next == '*') {
        m_pos += 2;
        m_state = kBlockComment;
    } else if (c == '*') {
        ++m_pos;
        m_buffer.clear();
        m_state = kLabel;
    } else if (c == '[') {
        ++m_pos;
        ClearTag();
        m_state = kTagName;
    } else if (lineTags && prefix == '\0') {
        m_buffer.clear();
        m_state = kLineTagName;
    } else {
        if (lineStart)
            m_parser.OnLineHead(m_text + m_pos);
        m_state = kText;
    }
}

// Text: up to a line feed, '@' or '['. '@' emits the click-wait tag and the run goes on;
// '[' begins a tag; a line feed ends the line (line-end insertion after a non-empty run,
// then the line-end callback in every case).
void CScriptParser::CTokeniser::StepText()
{
    if (!Collect(m_buffer, kTextChars))
        return;  // the end of the text; Finish emits the run
    unsigned char c = At(m_pos);
    ++m_pos;
    if (c == '@') {
        if (!m_buffer.empty())
            m_parser.OnText(m_buffer);
        m_buffer.clear();
        CompleteTag(kClickWait);  // the run goes on after it unless a raw block began
        return;
    }
    if (c == '[') {
        if (!m_buffer.empty())
            m_parser.OnText(m_buffer);
        m_buffer.clear();
        m_state = kTagName;
        return;
    }
    size_t offset = m_pos - 1;
    if (!m_buffer.empty()) {
        m_parser.OnText(m_buffer);
        m_parser.RunLineEndInserts(m_buffer, m_lastCharLength);
    }
    m_buffer.clear();
    m_parser.OnLineEnd(m_text + offset, offset);
    m_parser.m_line += m_lineStep;  // what the line end inserted belongs to the line it ends
    m_lineStart = true;
    m_state = kIdle;
}

void CScriptParser::CTokeniser::StepLineComment()
{
    while (m_pos < m_size) {
        if (At(m_pos) == '\n') {
            ++m_pos;
            m_parser.m_line += m_lineStep;
            m_lineStart = true;
            m_state = kIdle;
            return;
        }
        m_pos += CharLength(m_pos);
    }
}

void CScriptParser::CTokeniser::StepBlockComment()
{
    while (m_pos < m_size) {
        unsigned char c = At(m_pos);
        if (c == '*' && m_pos + 1 < m_size && m_text[m_pos + 1] == '/') {
            m_pos += 2;
            m_state = kIdle;
            return;
        }
        if (c == '\n')
            m_parser.m_line += m_lineStep;
        m_pos += CharLength(m_pos);
    }
}

void CScriptParser::CTokeniser::StepLabel()
{
    if (!Collect(m_buffer, kLabelChars))
        return;
    if (!m_buffer.empty())
        m_parser.OnLabel(m_buffer);
    m_buffer.clear();
    StepOver();  // the line feed
    m_lineStart = true;
    m_state = kIdle;
}

void CScriptParser::CTokeniser::StepLineTagName()
{
    if (!Collect(m_buffer, kLineTagNameChars))
        return;
    bool lineFeed = At(m_pos) == '\n';
    if (m_buffer.empty()) {
        StepOver();  // the line feed or the blank (Idle would skip it anyway)
        m_lineStart = lineFeed;
        m_state = kIdle;
        return;
    }
    if (lineFeed) {
        m_parameters.clear();
        m_parser.OnLineTag(m_buffer, m_parameters);
        StepOver();
        m_buffer.clear();
        m_lineStart = true;
        m_state = kIdle;
        return;
    }
    ++m_pos;  // the blank
    m_parameters.clear();
    m_value.clear();
    m_state = kLineTagParams;
}

// Parameters: blanks before each are skipped; ',' ends one (an empty one counts), the
// line feed ends the last one and the line tag.
void CScriptParser::CTokeniser::StepLineTagParams()
{
    for (;;) {
        SkipSpacesAndTabs();
        if (!Collect(m_value, kLineTagParamChars))
            return;
        bool lineFeed = At(m_pos) == '\n';
        if (!lineFeed)
            ++m_pos;  // the comma
        m_parameters.push_back(m_value);
        m_value.clear();
        if (lineFeed)
            break;
    }
    m_parser.OnLineTag(m_buffer, m_parameters);
    StepOver();  // the line feed
    m_buffer.clear();
    m_parameters.clear();
    m_lineStart = true;
    m_state = kIdle;
}

void CScriptParser::CTokeniser::StepTagName()
{
    SkipBlanks();
    if (!Collect(m_buffer, kTagNameChars))
        return;
    unsigned char c = At(m_pos);
    if (m_buffer.empty()) {
        if (c != '[')
            ++m_pos;  // a '[' is read again as the start of a new tag
        BadTag();
        return;
    }
    if (c == '[') {
        BadTag();
        return;
    }
    StepOver();
    if (c == ']') {
        if (!CompleteTag(m_buffer))
            m_state = kIdle;
        return;
    }
    m_attrText.clear();
    m_attrPlaces.clear();
    m_state = kAttrName;
}

void CScriptParser::CTokeniser::StepAttrName()
{
    SkipBlanks();
    m_attrName = m_attrText.size();
    bool stopped = Collect(m_attrText, kAttrNameChars);
    m_attrNameSize = m_attrText.size() - m_attrName;
    if (!stopped)
        return;
    unsigned char c = At(m_pos);
    switch (c) {
    case '=':
        if (m_attrNameSize == 0) {
            // Reported where it was found; then the rest of the tag is skipped, up to and
            // including the next bracket.
            BadTag();
            while (m_pos < m_size && At(m_pos) != '[' && At(m_pos) != ']') {
                if (At(m_pos) == '\n')
                    m_parser.m_line += m_lineStep;
                m_pos += CharLength(m_pos);
            }
            if (m_pos < m_size)
                ++m_pos;
            return;
        }
        ++m_pos;
        m_state = kAttrValue;
        return;
    case ']':
        ++m_pos;
        if (m_attrNameSize != 0)
            AddAttribute(m_attrText.size());
        if (!CompleteTag(m_buffer))
            m_state = kIdle;
        return;
    case '[':
        BadTag();
        return;
    default:  // a blank: the name has no value unless '=' follows
        StepOver();
        AddAttribute(m_attrText.size());
        m_state = kAfterAttrName;
        return;
    }
}

void CScriptParser::CTokeniser::StepAfterAttrName()
{
    SkipBlanks();
    if (m_pos >= m_size)
        return;
    if (At(m_pos) == '=') {
        ++m_pos;
        m_state = kAttrValue;
    } else {
        m_state = kAttrName;
    }
}

// A value: quoted (blanks and ']' included, up to the closing quote) or bare (up to ']'
// or a blank). An empty bare value is an error.
void CScriptParser::CTokeniser::StepAttrValue()
{
    SkipBlanks();
    if (m_pos >= m_size)
        return;
    const size_t value = m_attrText.size();
    if (At(m_pos) == '"') {
        ++m_pos;
        if (!Collect(m_attrText, kQuotedValueChars)) {
            BadTag();
            return;
        }
        ++m_pos;
        AddAttribute(value);
        m_state = kAttrName;
        return;
    }
    if (!Collect(m_attrText, kAttrValueChars))
        return;
    unsigned char c = At(m_pos);
    StepOver();
    if (m_attrText.size() == value) {
        BadTag();
        return;
    }
    AddAttribute(value);
    if (c != ']') {
        m_state = kAttrName;
        return;
    }
    if (!CompleteTag(m_buffer))
        m_state = kIdle;
}

// Raw block: everything up to the exact closing tag "[/name]" becomes the attribute
// "script" (carriage returns dropped); the tag is emitted there.
void CScriptParser::CTokeniser::StepRawBlock()
{
    const uint8_t* trail = m_parser.m_trail;
    size_t run = m_pos;
    while (m_pos < m_size) {
        unsigned char c = At(m_pos);
        if (trail[c]) {
            m_pos += CharLength(m_pos);
            continue;
        }
        if (c == '\n') {
            m_parser.m_line += m_lineStep;
        } else if (c == '\r') {
            m_value.append(m_text + run, m_pos - run);
            run = ++m_pos;
            continue;
        } else if (c == '[' && m_size - m_pos >= m_rawTag.size() &&
                   std::memcmp(m_text + m_pos, m_rawTag.data(), m_rawTag.size()) == 0) {
            m_value.append(m_text + run, m_pos - run);
            m_pos += m_rawTag.size();
            m_attrName = m_attrText.size();
            m_attrText += "script";
            m_attrNameSize = m_attrText.size() - m_attrName;
            const size_t value = m_attrText.size();
            m_attrText += m_value;
            AddAttribute(value);
            m_parser.OnTag(m_buffer, TakeAttributes());
            ClearTag();
            m_state = kIdle;
            return;
        }
        ++m_pos;
    }
    m_value.append(m_text + run, m_pos - run);
}

// The end of the text: pending line tags, labels and text runs are emitted; an unfinished
// tag is an error; an unterminated raw block is dropped.
void CScriptParser::CTokeniser::Finish()
{
    switch (m_state) {
    case kLineTagName:
        if (!m_buffer.empty())
            m_parser.OnLineTag(m_buffer, Parameters());
        break;
    case kLineTagParams:
        if (!m_value.empty())
            m_parameters.push_back(m_value);
        m_parser.OnLineTag(m_buffer, m_parameters);
        break;
    case kLabel:
        if (!m_buffer.empty())
            m_parser.OnLabel(m_buffer);
        break;
    case kText:
        if (!m_buffer.empty())
            m_parser.OnText(m_buffer);
        break;
    case kTagName:
    case kAttrName:
    case kAfterAttrName:
    case kAttrValue:
        m_parser.OnError(kMessageBadTag);
        break;
    default:
        break;
    }
}

bool CScriptParser::CTokeniser::Run(size_t bytes)
{
    const size_t limit = m_size - m_pos > bytes ? m_pos + bytes : m_size;
    while (m_pos < limit) {
        switch (m_state) {
        case kIdle: StepIdle(); break;
        case kLineComment: StepLineComment(); break;
        case kBlockComment: StepBlockComment(); break;
        case kLabel: StepLabel(); break;
        case kLineTagName: StepLineTagName(); break;
        case kLineTagParams: StepLineTagParams(); break;
        case kTagName: StepTagName(); break;
        case kAttrName: StepAttrName(); break;
        case kAfterAttrName: StepAfterAttrName(); break;
        case kAttrValue: StepAttrValue(); break;
        case kText: StepText(); break;
        case kRawBlock: StepRawBlock(); break;
        }
    }
    if (m_pos < m_size)
        return false;
    Finish();
    return true;
}

CScriptParser::CScriptParser()
{
    SetEncodingKind(kEncodingShiftJis);
}

CScriptParser::~CScriptParser() = default;

void CScriptParser::SetEncodingKind(EncodingKind kind)
{
    m_encodingKind = kind;
    // The tables depend on the encoding alone: they are made once for each, since a parser is
    // made for every translated line.
    struct Tables {
        uint8_t trail[256];
        uint8_t classes[kCollectKinds][256];
    };
    // One for each encoding, and a last one for a kind the engine does not know (no trail bytes).
    static const std::array<Tables, 4> kTables = [] {
        std::array<Tables, 4> made{};
        for (int e = 0; e < 4; ++e) {
            Tables& t = made[e];
            const EncodingKind encoding = e < 3 ? EncodingKind(e) : EncodingKind(-1);
            for (int b = 0; b < 256; ++b)
                t.trail[b] = static_cast<uint8_t>(TrailByteCount(static_cast<unsigned char>(b), encoding));
            for (int k = 0; k < kCollectKinds; ++k) {
                uint8_t* table = t.classes[k];
                std::memset(table, kPlain, 256);
                table[static_cast<unsigned char>('\r')] = kDrop;
                table[static_cast<unsigned char>('\n')] = kNewline;
                if (kCollectRules[k].escapes)
                    table[static_cast<unsigned char>('\\')] = kEscape;
                for (const char* stop = kCollectRules[k].stops; *stop; ++stop)
                    table[static_cast<unsigned char>(*stop)] = kStop;
                for (int b = 0; b < 256; ++b) {
                    if (t.trail[b])
                        table[b] = static_cast<uint8_t>(kLeadBase + t.trail[b] - 1);
                }
            }
        }
        return made;
    }();
    static_assert(sizeof(kCollectRules) / sizeof(kCollectRules[0]) == kCollectKinds);
    static_assert(kEncodingShiftJis == 0 && kEncodingEucJp == 1 && kEncodingUtf8 == 2);
    const Tables& tables = kTables[kind >= 0 && kind < 3 ? kind : 3];
    std::memcpy(m_trail, tables.trail, sizeof m_trail);
    std::memcpy(m_classes, tables.classes, sizeof m_classes);
}

void CScriptParser::AddRawBlockTag(const std::string& name)
{
    for (const std::string& tag : m_rawBlockTags) {
        if (tag == name)
            return;
    }
    m_rawBlockTags.push_back(name);
}

void CScriptParser::SetLineTags(bool on, char prefix)
{
    m_lineTags = on;
    m_lineTagPrefix = on ? prefix : '\0';
}

void CScriptParser::ClearLineEndInserts()
{
    m_lineEndInserts.clear();
    m_lineEndInsertsByChar.clear();
}

void CScriptParser::AddLineEndInsert(const std::string& character, const std::string& command)
{
    m_lineEndInsertsByChar[character].push_back(command);
}

// The texts for a run's last character, else the default list, each parsed in turn. A copy
// is parsed: an inserted directive may change the lists meanwhile. Runs inside these texts
// get no line-end insertion of their own (that would insert the texts into themselves).
void CScriptParser::RunLineEndInserts(const std::string& text, size_t lastCharLength)
{
    if (m_inLineEndInserts || (m_lineEndInserts.empty() && m_lineEndInsertsByChar.empty()))
        return;
    std::vector<std::string> commands;
    size_t length = std::min(lastCharLength, text.size());
    auto found = m_lineEndInsertsByChar.find(text.substr(text.size() - length));
    commands = found != m_lineEndInsertsByChar.end() ? found->second : m_lineEndInserts;
    m_inLineEndInserts = true;
    for (const std::string& command : commands)
        Parse(command.c_str());
    m_inLineEndInserts = false;
}

bool CScriptParser::Parse(const char* text)
{
    return text ? ParseText(text, std::strlen(text)) : false;
}

void CScriptParser::StartTopLevel(size_t size)
{
    m_nestedBytes = 0;
    m_nestedBudget = kNestedBudgetBase + kNestedBudgetFactor * size;
    m_budgetReported = false;
    if (m_line == 0)
        m_line = 1;
}

void CScriptParser::EndTopLevel()
{
    m_line = 0;
    m_inLineEndInserts = false;
}

void CScriptParser::BeginParse(const char* text, size_t size)
{
    StartTopLevel(size);
    m_pieces = std::make_unique<CTokeniser>(*this, text, size);
}

bool CScriptParser::ContinueParse(size_t bytes)
{
    if (!m_pieces)
        return true;
    // While a piece runs, callbacks that parse inserted texts are nested calls.
    ++m_depth;
    const bool done = m_pieces->Run(bytes);
    --m_depth;
    if (done) {
        m_pieces.reset();
        EndTopLevel();
    }
    return done;
}

bool CScriptParser::ParseText(const char* text, size_t size)
{
    if (m_depth >= kMaxNesting) {
        OnError(kMessageNestingTooDeep);
        return false;
    }
    if (m_depth == 0) {
        StartTopLevel(size);
    } else {
        if (size > m_nestedBudget - m_nestedBytes) {
            if (!m_budgetReported)
                OnError(kMessageTooMuchInserted);
            m_budgetReported = true;
            return false;
        }
        m_nestedBytes += size;
    }

    struct DepthGuard {
        CScriptParser& parser;
        explicit DepthGuard(CScriptParser& p) : parser(p) { ++parser.m_depth; }
        ~DepthGuard()
        {
            if (--parser.m_depth == 0)
                parser.EndTopLevel();
        }
    } guard(*this);
    CTokeniser(*this, text, size).Run();
    return false;
}

}  // namespace velmora
