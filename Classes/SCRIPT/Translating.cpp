// The interpreter's language: which translation is loaded, and the texts it replaces as they run.
#include "SCRIPT/CMainScript.h"

#include "BASE/StringUtil.h"
#include "FILE/CFile.h"
#include "FILE/MediaSearch.h"
#include "SCRIPT/CKelParser.h"
#include "SCRIPT/CPlayModes.h"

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

bool CMainScript::Translate(const CScriptFile& blocks, uint32_t index, CScriptBlock& block)
{
    if (ReadableCount(blocks, index) == 0)
        return false;
    UpdateLanguage();
    if (m_translation.empty())
        return false;
    TextPlace place = m_textLocator.Locate(m_caret.file, blocks, index);
    const EncodingKind encoding = m_scripts.GetEncodingKind();
    if (block.type == CScriptBlock::kTag && ReadableAttributes(block.text)) {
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
    const size_t end = TextLineEnd(blocks, index);
    const std::string_view* shown = m_translation.Find(TextId(m_caret.file, place.label, place.ordinal),
                                                  ScriptSource(blocks, index, end, encoding));
    if (!shown)
        return false;
    // The translation is script text of the same kind: text runs and the tags that stay in a
    // line. Any other tag in it is dropped, so that a translation only ever changes what is read.
    CKelParser parser{std::shared_ptr<const CIni>()};
    parser.SetEncodingKind(encoding);
    parser.SetLineTags(false);
    // A blank after a tag is the text's, as the translator sees it in the entry; the parser
    // would skip it as space between elements. A backslash before a blank stands for the blank
    // in text and in quoted values alike, so this changes nothing else.
    parser.Parse(ReplaceAll(ReplaceAll(std::string(*shown), "] ", "]\\ ", encoding), "]\t", "]\\\t", encoding).c_str());
    const CScriptFile& line = parser.GetFile();
    const int32_t sourceLine = blocks.Line(index);
    std::deque<CScriptBlock> queued;
    for (size_t i = 0; i < line.size(); ++i) {
        CScriptBlock translated = line.Block(i);
        if (translated.type == CScriptBlock::kTag && !IsInlineTag(translated.text)) {
            Log(2, kMessageTranslationTag, m_language.c_str(), FileName(), sourceLine, translated.text.c_str());
            continue;
        }
        if (translated.type != CScriptBlock::kText && translated.type != CScriptBlock::kTag)
            continue;
        translated.line = sourceLine;
        queued.push_back(std::move(translated));
    }
    // The line's own blocks count as read as they would have when run.
    for (uint32_t i = index + 1; i < end; ++i) {
        if (m_view.read->insert(i).second)
            m_playModes->SetCommandSkip(false);
    }
    m_caret.index = static_cast<uint32_t>(end);
    m_caret.pending.insert(m_caret.pending.begin(), queued.begin(), queued.end());
    return true;
}

}  // namespace velmora
