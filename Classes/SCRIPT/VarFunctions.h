// The built-in functions of `var system=...`, dispatched by name through the interpreter.
#pragma once

#include "SCRIPT/EngineInfo.h"

#include <ctime>
#include <functional>
#include <string>

namespace velmora {

class CFileFactory;
class CMainScript;
class CScriptBlock;

// The tag-data form of a block: "\," and the text, "*," and the label, the tag name, or "`,"
// and the message; then ",key,value" per attribute in key order, with every comma of a key or
// value preceded by a backslash.
std::string ToTagData(const CScriptBlock& block);

// Registers every function it serves with the interpreter's SetVarFunction. The engine's
// information comes through the providers the application sets; a function whose provider is
// missing stores nothing. Without a backlog provider the backlog reads as empty.
class CVarFunctions final {
public:
    CVarFunctions(CMainScript& script, const CFileFactory& files);

    void SetScreenInfo(const IScreenInfo* info) { m_screen = info; }
    void SetLayerInfo(const ILayerInfo* info) { m_layers = info; }
    void SetMessageInfo(const IMessageInfo* info) { m_messages = info; }
    void SetBacklogInfo(const IBacklogInfo* info) { m_backlog = info; }
    // The calendar clock of `date` and `unixtime` (tests fix it).
    void SetClock(std::function<std::time_t()> clock) { m_clock = std::move(clock); }

    static constexpr const char* kMessageSubstrRange =
        "%s(%d): positionパラメータとlengthパラメータの合計が、sourceパラメータの長さを超えています。";
    static constexpr const char* kMessageEncodingMissing =
        "%s(%d): [var system=\"convert_encoding\"] 変換元文字コード(from)または変換先文字コード(to)の指定がありません。";
    static constexpr const char* kMessageEncodingTo =
        "%s(%d): [var system=\"convert_encoding\"] 変換先文字コード(to)に未知の文字コードが指定されています。";
    static constexpr const char* kMessageEncodingFrom =
        "%s(%d): [var system=\"convert_encoding\"] 変換元文字コード(from)に未知の文字コードが指定されています。";

private:
    using Function = void (CVarFunctions::*)(const std::string& name, const CScriptBlock& block);

    void VarExist(const std::string& name, const CScriptBlock& block);
    void Array(const std::string& name, const CScriptBlock& block);
    void Random(const std::string& name, const CScriptBlock& block);
    void Length(const std::string& name, const CScriptBlock& block);
    void Find(const std::string& name, const CScriptBlock& block);
    void Substr(const std::string& name, const CScriptBlock& block);
    void Implode(const std::string& name, const CScriptBlock& block);
    void Explode(const std::string& name, const CScriptBlock& block);
    void ConvertEncoding(const std::string& name, const CScriptBlock& block);
    void ToUtf8(const std::string& name, const CScriptBlock& block);
    void ToSjis(const std::string& name, const CScriptBlock& block);
    void UrlEncode(const std::string& name, const CScriptBlock& block);
    void UrlDecode(const std::string& name, const CScriptBlock& block);
    void Base64Encode(const std::string& name, const CScriptBlock& block);
    void HmacSha1Base64(const std::string& name, const CScriptBlock& block);
    void Date(const std::string& name, const CScriptBlock& block);
    void UnixTime(const std::string& name, const CScriptBlock& block);
    void Os(const std::string& name, const CScriptBlock& block);
    void ScreenWidth(const std::string& name, const CScriptBlock& block);
    void ScreenHeight(const std::string& name, const CScriptBlock& block);
    void Fullscreen(const std::string& name, const CScriptBlock& block);
    void GetMessageTags(const std::string& name, const CScriptBlock& block);
    void GetBacklogSize(const std::string& name, const CScriptBlock& block);
    void GetBacklogTags(const std::string& name, const CScriptBlock& block);
    void GetBacklogText(const std::string& name, const CScriptBlock& block);
    void GetMessageText(const std::string& name, const CScriptBlock& block);
    void GetLayerInfo(const std::string& name, const CScriptBlock& block);
    void FileExist(const std::string& name, const CScriptBlock& block);
    void FileUpdateTime(const std::string& name, const CScriptBlock& block);
    void FileCrc(const std::string& name, const CScriptBlock& block);
    void GetFont(const std::string& name, const CScriptBlock& block);

    void StorePage(const std::string& name, const PageRecord& page, bool allfont);
    void StoreText(const std::string& name, const PageRecord& page);

    CMainScript& m_script;
    const CFileFactory& m_files;
    const IScreenInfo* m_screen = nullptr;
    const ILayerInfo* m_layers = nullptr;
    const IMessageInfo* m_messages = nullptr;
    const IBacklogInfo* m_backlog = nullptr;
    std::function<std::time_t()> m_clock;
};

}  // namespace velmora
