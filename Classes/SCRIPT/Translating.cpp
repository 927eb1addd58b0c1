// The interpreter's language: which translation is loaded, and the texts it replaces as they run.
#include "SCRIPT/CMainScript.h"

#include "BASE/StringUtil.h"
#include "FILE/CFile.h"
#include "FILE/MediaSearch.h"
#include "SCRIPT/CKelParser.h"
#include "SCRIPT/CPlayModes.h"
#include "SCRIPT/CScriptFile.h"

#include <memory>

#include <cstdlib>

namespace velmora {

namespace {

const char* const kMessageNoTranslation = "tl/%s.po: この言語の翻訳はありません。原文を表示します。";
const char* const kMessageTranslationTag = "tl/%s.po: %s(%d) の翻訳のタグ [%s] は行の中に置けないため、無視されます。";
const char* const kMessageTranslationLoaded = "tl/%s.po: %zu 件の翻訳を読み込みました。";

// "en_US.UTF-8" and "en_US@euro" name the language "en_US".
std::string LanguageOfLocale(std::string locale)
{
    locale = locale.substr(0, locale.find_first_of(".@:"));
    return locale == "C" || locale == "POSIX" ? std::string() : locale;
}

}  // namespace

std::vector<std::string> EnvironmentLanguages()
{
    // The order gettext itself reads them in; LANGUAGE may list several.
    std::vector<std::string> languages;
    auto add = [&](const std::string& locale) {
        std::string language = LanguageOfLocale(locale);
        if (language.empty())
            return;
        languages.push_back(language);
        size_t cut = language.find('_');
        if (cut != std::string::npos)
            languages.push_back(language.substr(0, cut));
    };
    const char* all = std::getenv("LC_ALL");
    const char* messages = std::getenv("LC_MESSAGES");
    const char* lang = std::getenv("LANG");
    const char* chosen = all && *all ? all : messages && *messages ? messages : lang;
    // LANGUAGE counts only when a locale is set at all, as in gettext.
    if (const char* list = std::getenv("LANGUAGE"); list && *list && chosen && LanguageOfLocale(chosen) != "") {
        std::string rest = list;
        for (size_t start = 0; start <= rest.size();) {
            size_t end = rest.find(':', start);
            if (end == std::string::npos)
                end = rest.size();
            add(rest.substr(start, end - start));
            start = end + 1;
        }
    }
    if (chosen)
        add(chosen);
    return languages;
}

bool CMainScript::TranslationExists(const std::string& language) const
{
    std::unique_ptr<CFile> file = m_files.Create();
    return file && !file->Open("tl/" + language + ".po");
}

void CMainScript::ChooseDefaultLanguage()
{
    // A player's choice (kept in the system data) stands; otherwise the first language of the
    // environment the game has a translation for.
    if (!m_variables.Find(kLanguageVariable)) {
        for (const std::string& language : EnvironmentLanguages()) {
            if (TranslationExists(language)) {
                m_variables.SetString(kLanguageVariable, language);
                break;
            }
        }
    }
    // The title's pictures are the language's too.
    UpdateLanguage();
}

void CMainScript::UpdateLanguage()
{
    const CVariant* value = m_variables.Find(kLanguageVariable);
    std::string language = value ? value->ToString() : std::string();
    if (language == m_language)
        return;
    m_language = language;
    m_translation.Clear();
    SetPictureOverlay(std::string());
    if (language.empty())
        return;
    // A name that climbs out of tl/ is no language.
    if (language.find_first_of("/\\") != std::string::npos || language.find("..") != std::string::npos) {
        Log(2, kMessageNoTranslation, language.c_str());
        return;
    }
    SetPictureOverlay("tl/" + language + "/");
    std::unique_ptr<CFile> file = m_files.Create();
    std::string text;
    if (!file || file->Open("tl/" + language + ".po") || ReadAll(*file, text)) {
        // The script's own language has no file: that is no fault.
        Log(3, kMessageNoTranslation, language.c_str());
        return;
    }
    m_translation.Load(text, m_scripts.GetEncodingKind());
    Log(3, kMessageTranslationLoaded, language.c_str(), m_translation.size());
}

const std::string_view* CMainScript::FindTranslation(std::string_view id, std::string_view source)
{
    UpdateLanguage();
    return m_translation.empty() ? nullptr : m_translation.Find(id, source);
}

bool CMainScript::Translate(const CScriptFile& blocks, uint32_t index, CScriptBlock& block)
{
    std::string_view caption;
    if (block.type == CScriptBlock::kTag && block.HasAttribute(kSoundCaptionAttribute) &&
        SoundCaptionOf(m_tags, blocks, index, caption)) {
        auto found = block.attributes.find(kSoundCaptionAttribute);
        // An expression's value is no text of the script's.
        if (found != block.attributes.end() && !found->second.empty() && found->second[0] != '$') {
            if (const std::string_view* shown =
                    FindTranslation(SoundCaptionIdAt(m_tags, m_caret.file, blocks, index), found->second))
                found->second = std::string(*shown);
        }
        if (!HasSpokenAttribute(block.text))
            return false;
    }
    if (block.type == CScriptBlock::kTag && HasSpokenAttribute(block.text)) {
        // What self-voicing will say, as the script writes it; a value an expression gives is
        // left as it is (a macro that passes one on translates it by its mark).
        auto alt = block.attributes.find(kSpokenAttribute);
        if (alt != block.attributes.end() && !alt->second.empty() && alt->second[0] != '$') {
            if (const std::string_view* shown = FindTranslation(AttributeTextId(block.text, kSpokenAttribute), alt->second))
                alt->second = std::string(*shown);
        }
        return false;
    }
    if (ReadableCount(blocks, index) == 0)
        return false;
    UpdateLanguage();
    const bool attributes = block.type == CScriptBlock::kTag && ReadableAttributes(block.text);
    if (attributes && m_translation.empty())
        return false;
    TextPlace place = m_textLocator.Locate(m_caret.file, blocks, index);
    const EncodingKind encoding = m_scripts.GetEncodingKind();
    if (attributes) {
        for (std::string_view name : *ReadableAttributes(block.text)) {
            auto found = block.attributes.find(name);
            if (found == block.attributes.end())
                continue;
            if (const std::string_view* shown =
                    m_translation.Find(TextId(m_caret.file, place.label, place.ordinal), found->second))
                found->second = std::string(*shown);
            ++place.ordinal;
        }
        return false;
    }
    // Every line of text is kept by its id and source, whether or not it is translated now, so
    // that a page read in one language shows in another.
    const size_t end = TextLineEnd(blocks, index);
    std::string id = TextId(m_caret.file, place.label, place.ordinal);
    std::string source = ScriptSource(blocks, index, end, encoding);
    const std::string_view* shown = m_translation.empty() ? nullptr : m_translation.Find(id, source);
    const int32_t sourceLine = blocks.Line(index);
    KeepLine(std::move(id), std::move(source), static_cast<uint32_t>(end), sourceLine);
    if (!shown)
        return false;
    std::vector<CScriptBlock> queued =
        ParseLineText(*shown, encoding, sourceLine, [this, sourceLine](const CScriptBlock& dropped) {
            Log(2, kMessageTranslationTag, m_language.c_str(), FileName(), sourceLine, dropped.text.c_str());
        });
    // The line's own blocks count as read as they would have when run.
    for (uint32_t i = index + 1; i < end; ++i) {
        if (m_view.read->insert(i).second)
            m_playModes->SetCommandSkip(false);
    }
    m_caret.index = static_cast<uint32_t>(end);
    m_caret.pending.insert(m_caret.pending.begin(), queued.begin(), queued.end());
    return true;
}

bool CMainScript::CallMarkedMacro(const CScriptBlock& resolved)
{
    UpdateLanguage();
    CScriptBlock call = resolved;
    std::vector<MarkedValue> values;
    for (const std::string& name : m_markedAttributes.at(call.text)) {
        auto value = call.attributes.find(name);
        if (value == call.attributes.end() || value->second.empty())
            continue;
        // A value an expression gave (a name kept in a variable) is looked up by its words too.
        std::string id = AttributeTextId(call.text, name);
        const std::string_view* shown = m_translation.empty() ? nullptr : m_translation.Find(id, value->second);
        MarkedValue& kept = values.emplace_back(MarkedValue{name, std::move(id), value->second, value->second});
        if (shown)
            value->second = kept.shown = std::string(*shown);
    }
    const size_t depth = m_callStack.size();
    const bool stop = CallMacro(call);
    while (!m_markedCalls.empty() && m_markedCalls.back().depth > depth)
        m_markedCalls.pop_back();  // returned: a call is never deeper than one running
    if (m_callStack.size() > depth && !values.empty())
        m_markedCalls.push_back({m_callStack.size(), m_variables.InnermostScope(), std::move(values)});
    return stop;
}

bool CMainScript::PrintMarkedValue(const CScriptBlock& written, const CScriptBlock& resolved)
{
    while (!m_markedCalls.empty() && m_markedCalls.back().depth > m_callStack.size())
        m_markedCalls.pop_back();
    if (m_markedCalls.empty() || m_markedCalls.back().depth != m_callStack.size() ||
        m_markedCalls.back().scope != m_variables.InnermostScope())
        return false;
    const std::string& data = written.GetAttribute("data");
    if (data.size() < 2 || data[0] != '$' || data[1] == '$')
        return false;
    const std::string& printed = resolved.GetAttribute("data");
    for (const MarkedValue& value : m_markedCalls.back().values) {
        // The variable still holds what the call gave it.
        if (data.compare(1, std::string::npos, value.name) != 0 || printed != value.shown)
            continue;
        CScriptBlock kept(CScriptBlock::kText, resolved.line, std::string());
        kept.attributes[kKeptLineId] = value.id;
        kept.attributes[kKeptLineSource] = value.source;
        kept.attributes[kKeptLinePlain] = "1";
        if (m_log.GetMirrorLevel() >= 2)
            WarnUnknownAttributes(resolved);
        m_textOutput->HoldRecords();
        HandOffText(CScriptBlock(CScriptBlock::kText, resolved.line, printed), false);
        m_textOutput->ReleaseRecords(&kept);
        return true;
    }
    return false;
}

std::vector<CScriptBlock> ParseLineText(std::string_view text, EncodingKind encoding, int32_t line,
                                        const std::function<void(const CScriptBlock&)>& dropped)
{
    CKelParser parser{std::shared_ptr<const CIni>()};
    parser.SetEncodingKind(encoding);
    parser.SetLineTags(false);
    // A blank after a tag is the text's, as the translator sees it in the entry; the parser
    // would skip it as space between elements. A backslash before a blank stands for the blank
    // in text and in quoted values alike, so this changes nothing else.
    parser.Parse(ReplaceAll(ReplaceAll(std::string(text), "] ", "]\\ ", encoding), "]\t", "]\\\t", encoding).c_str());
    const CScriptFile& parsed = parser.GetFile();
    std::vector<CScriptBlock> blocks;
    for (size_t i = 0; i < parsed.size(); ++i) {
        CScriptBlock block = parsed.Block(i);
        if (block.type == CScriptBlock::kTag && !IsInlineTag(block.text)) {
            if (dropped)
                dropped(block);
            continue;
        }
        if (block.type != CScriptBlock::kText && block.type != CScriptBlock::kTag)
            continue;
        block.line = line;
        blocks.push_back(std::move(block));
    }
    return blocks;
}

bool IsKeptLine(const CScriptBlock& block)
{
    return block.type == CScriptBlock::kText && block.HasAttribute(kKeptLineId);
}

void CMainScript::KeepLine(std::string id, std::string source, uint32_t end, int32_t line)
{
    if (m_keptLine) {
        // Whatever held it did not end it: its blocks stand as they ran.
        m_keptLine.reset();
        m_textOutput->ReleaseRecords(nullptr);
    }
    KeptLineRun& run = m_keptLine.emplace(KeptLineRun{});
    run.file = m_caret.file;
    run.end = end;
    run.depth = m_caret.pending.size();
    run.line = CScriptBlock(CScriptBlock::kText, line, std::string());
    run.line.attributes[kKeptLineId] = std::move(id);
    run.line.attributes[kKeptLineSource] = std::move(source);
    m_textOutput->HoldRecords();
}

void CMainScript::CheckKeptLine()
{
    const bool running = m_caret.state == RUN && m_caret.file == m_keptLine->file;
    if (running && (m_caret.pending.size() > m_keptLine->depth || m_caret.index < m_keptLine->end))
        return;  // more of the line to run
    // A line a wait cut (its text overflowed the page) stays as it was shown.
    KeptLineRun run = std::move(*m_keptLine);
    m_keptLine.reset();
    m_textOutput->ReleaseRecords(running ? &run.line : nullptr);
}

void CMainScript::NoteKeptValues(const CScriptBlock& block, const CScriptBlock& resolved)
{
    if (block.type != CScriptBlock::kTag || !IsInlineTag(block.text))
        return;
    for (const auto& [name, value] : block.attributes) {
        if (!value.empty() && value[0] == '$')
            m_keptLine->line.attributes[value] = resolved.GetAttribute(name);
    }
}

std::vector<CScriptBlock> CMainScript::ShownLine(const CScriptBlock& line)
{
    UpdateLanguage();
    const std::string& source = line.GetAttribute(kKeptLineSource);
    const std::string_view* shown =
        m_translation.empty() ? nullptr : m_translation.Find(line.GetAttribute(kKeptLineId), source);
    const std::string_view text = shown ? *shown : std::string_view(source);
    std::vector<CScriptBlock> blocks;
    if (line.HasAttribute(kKeptLinePlain))
        blocks.emplace_back(CScriptBlock::kText, line.line, std::string(text));
    else
        blocks = ParseLineText(text, m_scripts.GetEncodingKind(), line.line);
    const std::string* annotation = nullptr;
    if (auto found = line.attributes.find("annotation"); found != line.attributes.end())
        annotation = &found->second;
    const bool withoutFonts = line.HasAttribute(kKeptLineWithoutFonts);
    std::vector<CScriptBlock> out;
    out.reserve(blocks.size());
    for (CScriptBlock& block : blocks) {
        if (withoutFonts && block.type == CScriptBlock::kTag && (block.text == "font" || block.text == "/font"))
            continue;
        // Values are the ones read then; an expression the line was not read with shows nothing
        // (nothing in a record is ever evaluated).
        bool known = true;
        for (auto it = block.attributes.begin(); it != block.attributes.end();) {
            if (it->second.empty() || it->second[0] != '$') {
                ++it;
                continue;
            }
            auto value = line.attributes.find(it->second);
            if (value == line.attributes.end()) {
                known = known && it->first != "data";
                it = block.attributes.erase(it);
                continue;
            }
            it->second = value->second;
            ++it;
        }
        // `print` shows its text as a text run, as a page records it.
        if (block.type == CScriptBlock::kTag && block.text == "print") {
            if (!known)
                continue;
            block = CScriptBlock(CScriptBlock::kText, block.line, block.GetAttribute("data"));
        }
        if (block.type == CScriptBlock::kText && annotation)
            block.attributes["annotation"] = *annotation;
        out.push_back(std::move(block));
    }
    return out;
}

std::vector<CScriptBlock> CMainScript::ShownBlocks(const std::vector<CScriptBlock>& blocks, size_t from)
{
    std::vector<CScriptBlock> out;
    for (size_t i = from; i < blocks.size(); ++i) {
        if (!IsKeptLine(blocks[i])) {
            out.push_back(blocks[i]);
            continue;
        }
        std::vector<CScriptBlock> shown = ShownLine(blocks[i]);
        out.insert(out.end(), std::make_move_iterator(shown.begin()), std::make_move_iterator(shown.end()));
    }
    return out;
}

void CMainScript::RunKeptLine(const CScriptBlock& line, bool replay)
{
    if (!replay)
        m_textOutput->HoldRecords();
    // Each block as its handler saw it when read: its values are resolved already.
    for (const CScriptBlock& block : ShownLine(line)) {
        if (block.type == CScriptBlock::kText)
            HandOffText(block, replay);
        else if (const TagHandler* handler = m_tags.Find(block.text))
            (*handler)(*this, block, replay);
    }
    if (!replay)
        m_textOutput->ReleaseRecords(&line);
}

}  // namespace velmora
