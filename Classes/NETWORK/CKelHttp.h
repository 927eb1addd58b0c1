// The httpget and httppost tags and the request the interpreter's HTTP wait polls.
#pragma once

#include "NETWORK/CHttpSocket.h"
#include "NETWORK/CUnisonTransfer.h"
#include "SCRIPT/CScriptBlock.h"
#include "SCRIPT/ScriptServices.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace velmora {

class CMainScript;
class CTagTable;

// At most one request is active. A tag starts it and puts the interpreter into HTTP; the wait
// polls it once a frame. On completion the tag's variables are set (varname_code: the status
// or -1/-2/-3; varname_data: the body, or the error text) and its file/label/call/handler
// attributes run; the frame after, the wait ends. `s.http.cancel` (non-zero) and the
// interpreter's initialisation abandon the request without reporting it. What a server says
// about a failure (the body of a non-2xx answer, a store's NG text) is kept to its first
// kMaxServerText bytes, cut at a whole character.
class CKelHttp final : public IScriptHttp {
public:
    static constexpr const char* kMessageFileMissing = "httppostタグ %sパラメータで指定されたファイルが見つかりません。";
    static constexpr const char* kMessageFieldIncomplete =
        "httppostタグ %sパラメータに対応する %sパラメータまたは %sパラメータがありません。";
    static constexpr const char* kTextStartFailed = "ドメインが見つからないか、不正なURLです";
    static constexpr const char* kTextSendFailed = "サーバとの通信に失敗しました";
    static constexpr const char* kTextReceiveFailed = "サーバからの受信に失敗しました";
    static constexpr size_t kMaxServerText = 1024;

    explicit CKelHttp(CMainScript& script);
    ~CKelHttp() override;

    void RegisterTags(CTagTable& table);
    bool HttpGet(const CScriptBlock& block, bool replay);
    bool HttpPost(const CScriptBlock& block, bool replay);
    // `unison`: the online save exchange, run as a state of the HTTP wait. A failure is logged
    // at level 1 as "%s(%d): [%s] %s" and its message stored in s.result.
    bool Unison(const CScriptBlock& block, bool replay);

    bool Update() override;
    void Reset() override;

    // What a download of `unison` must pass before it replaces a save.
    void SetDownloadCheck(CUnisonTransfer::DownloadCheck check) { m_downloadCheck = std::move(check); }

    // The idle time-out of the `-httptimeout MS` switch. It scales the deadline by the same
    // factor (MS against the default idle time-out), so tests can shorten both at once.
    void SetIdleTimeout(uint32_t ms)
    {
        m_idleTimeout = ms;
        m_idleTimeoutSet = true;
    }
    // How long a request (each of unison's too) may take in all: the HTTP_DEADLINE setting.
    void SetDeadline(uint32_t ms) { m_deadline = ms; }
    bool IsActive() const { return m_request != nullptr || m_unison != nullptr; }

private:
    void EnterWait();
    // Returns true when nothing was started because a request is already active.
    bool Start(const CScriptBlock& tag, bool post);
    // Fills the form body of `request` from keyN/valueN/fileN and tells its content type;
    // true when it must be refused.
    bool BuildForm(const CScriptBlock& tag, HttpRequest& request, std::string& contentType);
    void FinishFailed(int result, int location, int systemError);
    void Finish(int code, const std::string& text);
    void FinishUnison();
    // The transport module's load failure, the first time a request meets it.
    void LogLoadFailure();
    // The deadline in force, scaled by the switch's idle time-out.
    uint32_t Deadline() const;

    CMainScript& m_script;
    std::unique_ptr<CHttpSocket> m_request;
    CScriptBlock m_tag;  // the tag that started the request
    uint32_t m_idleTimeout = CHttpSocket::kDefaultIdleTimeout;
    bool m_idleTimeoutSet = false;  // by the -httptimeout switch: unison's time-outs too
    uint32_t m_deadline = CHttpSocket::kDefaultDeadline;
    std::unique_ptr<CUnisonTransfer> m_unison;
    CScriptBlock m_unisonTag;
    CUnisonTransfer::DownloadCheck m_downloadCheck;
};

// Creates the request object, registers its tags and makes it the interpreter's HTTP wait.
std::unique_ptr<CKelHttp> AttachHttp(CMainScript& script);

}  // namespace velmora
