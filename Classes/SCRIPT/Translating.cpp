// The interpreter's language: which translation is loaded, and the texts it replaces as they run.
#include "SCRIPT/CMainScript.h"

#include "FILE/CFile.h"

#include <cstdlib>

namespace velmora {

namespace {

const char* const kMessageNoTranslation = "tl/%s.po: この言語の翻訳はありません。原文を表示します。";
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
    if (m_variables.Find(kLanguageVariable))
        return;
    for (const std::string& language : EnvironmentLanguages()) {
        if (TranslationExists(language)) {
            m_variables.SetString(kLanguageVariable, language);
            return;
        }
    }
}

void CMainScript::UpdateLanguage()
{
    const CVariant* value = m_variables.Find(kLanguageVariable);
    std::string language = value ? value->ToString() : std::string();
    if (language == m_language)
        return;
    m_language = language;
    m_translation.Clear();
    if (language.empty())
        return;
    // A name that climbs out of tl/ is no language.
    if (language.find_first_of("/\\") != std::string::npos || language.find("..") != std::string::npos) {
        Log(2, kMessageNoTranslation, language.c_str());
        return;
    }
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

void CMainScript::Translate(const CScriptFile& blocks, uint32_t index, CScriptBlock& block)
{
    if (ReadableCount(blocks, index) == 0)
        return;
    UpdateLanguage();
    if (m_translation.empty())
        return;
    TextPlace place = m_textLocator.Locate(m_caret.file, blocks, index);
    if (block.type == CScriptBlock::kText) {
        m_textId = TextId(m_caret.file, place.label, place.ordinal);
        return;
    }
    for (std::string_view name : *ReadableAttributes(block.text)) {
        auto found = block.attributes.find(name);
        if (found == block.attributes.end())
            continue;
        if (const std::string* shown =
                m_translation.Find(TextId(m_caret.file, place.label, place.ordinal), found->second))
            found->second = *shown;
        ++place.ordinal;
    }
}

const std::string& CMainScript::ShownText(const std::string& source)
{
    // A text printed from the file has its id; one from a page record, a `print` or the rest of
    // an overflowing text is found by its words.
    std::string id = std::move(m_textId);
    m_textId.clear();
    UpdateLanguage();
    if (m_translation.empty())
        return source;
    const std::string* shown = m_translation.Find(id, source);
    return shown ? *shown : source;
}

}  // namespace velmora
