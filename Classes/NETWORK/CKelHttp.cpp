// The httpget and httppost tags: building the request, polling it, reporting the result.
#include "NETWORK/CKelHttp.h"

#include "BASE/Encoding.h"
#include "BASE/StringUtil.h"
#include "FILE/CFile.h"
#include "FILE/CFileName.h"
#include "FILE/Folders.h"
#include "NETWORK/CMimeMultiPart.h"
#include "SCRIPT/CMainScript.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <map>
#include <vector>

namespace velmora {

namespace {

const char* FailureText(int result)
{
    switch (result) {
    case CHttpSocket::kFailedToStart:
        return CKelHttp::kTextStartFailed;
    case CHttpSocket::kSendFailed:
        return CKelHttp::kTextSendFailed;
    default:
        return CKelHttp::kTextReceiveFailed;
    }
}

// Headers the engine writes itself, or that frame the body: a script's copy is dropped rather
// than sent twice.
bool IsEngineHeader(const std::string& name)
{
    // Content-Type is not in the list: a GET may carry the script's own, and for a POST Start
    // replaces it with the form's.
    for (const char* own : {"Host", "User-Agent", "Connection", "Cache-Control", "Content-Length", "Transfer-Encoding"}) {
        if (EqualsIgnoreCase(name, own))
            return true;
    }
    return false;
}

// The whole of a loose file of the game folder; true on failure.
bool ReadGameFile(const std::string& name, std::string& bytes)
{
    CFile file;
    // The chain stops at the first failure, so a name that IsGameRelativePath refuses is never
    // opened.
    return !IsGameRelativePath(name) || file.Open(name) || ReadAll(file, bytes);
}

}  // namespace

CKelHttp::CKelHttp(CMainScript& script) : m_script(script) {}

CKelHttp::~CKelHttp() = default;

void CKelHttp::RegisterTags(CTagTable& table)
{
    // What both requests read; the handler runs once the answer is in.
    const TagAttribute url{"url", "the request's address"};
    const TagAttribute headerKey{"header_key*",
                                 "extra request headers header_key0, header_key1... (up to the first missing one)"};
    const TagAttribute headerValue{"header_value*", "the value of the header of the same number"};
    const TagAttribute filename{"filename",
                                "the body is written to this file of the game folder instead of varname_data"};
    const TagAttribute code{"varname_code", "the variable that gets the status code (negative: the request failed)"};
    const TagAttribute data{"varname_data", "the variable that gets the body, or the error's text"};
    const TagAttribute file{"file", "scenario file of the handler (this file when only label is given)", kScenarioFile};
    const TagAttribute label{"label", "label of the handler"};
    const TagAttribute call{"call", "not 0: calls the label, and return comes back after the request"};
    const TagAttribute handler{"handler", "a tag run instead, with this tag's other attributes as its own", kHandlerTag};
    static const TagMethod<CKelHttp> kTags[] = {
        {"httpget", &CKelHttp::HttpGet, "Sends a GET request and waits for its answer, then runs the handler",
         {url, headerKey, headerValue, filename, code, data, file, label, call, handler}},
        {"httppost", &CKelHttp::HttpPost, "Sends a POST request of keyN/valueN/fileN fields and waits for its answer",
         {url, headerKey, headerValue,
          {"key*", "the names of the form's fields key0, key1... (up to the first missing one)"},
          {"value*", "the text of the field of the same number"},
          {"file*", "a file sent as the field of the same number instead of a text"}, filename, code, data, file, label,
          call, handler}},
        {"unison", &CKelHttp::Unison,
         "Keeps a save file in step with its online copy: downloads the newer server copy or uploads the newer local file",
         {{"file", "the save file"}, {"server", "the online store's address"},
          {"appname", "the game's name at the store"}, {"id", "the player's account"},
          {"pass", "the account's password"}}},
    };
    table.Register(*this, kTags, "NETWORK");
}

// The wait is entered before Start because a request that is refused at once runs its handler
// inside Start. What Start returns makes no difference here: the tag is handled either way.
bool CKelHttp::HttpGet(const CScriptBlock& block, bool)
{
    EnterWait();
    Start(block, false);
    return true;
}

bool CKelHttp::HttpPost(const CScriptBlock& block, bool)
{
    EnterWait();
    Start(block, true);
    return true;
}

bool CKelHttp::Unison(const CScriptBlock& block, bool)
{
    EnterWait();
    if (m_unison)
        return true;  // one exchange at a time; the wait polls the running one
    // Copied because the exchange may end many frames later, when FinishUnison still needs the
    // tag's line and text for the log.
    m_unisonTag = block;
    UnisonRequest request;
    request.file = block.GetAttribute("file");
    request.server = block.GetAttribute("server");
    request.appname = block.GetAttribute("appname");
    request.id = block.GetAttribute("id");
    request.pass = block.GetAttribute("pass");
    m_unison = std::make_unique<CUnisonTransfer>(std::move(request));
    // Without a time-out set here, the transfer keeps its own default; the deadline is passed in
    // both cases.
    if (m_idleTimeoutSet)
        m_unison->SetIdleTimeout(m_idleTimeout);
    m_unison->SetDeadline(Deadline());
    m_unison->SetDownloadCheck(m_downloadCheck);
    // True means the exchange is already over. FinishUnison then clears m_unison, and with no
    // request running the next Update ends the wait.
    if (m_unison->Start())
        FinishUnison();
    return true;
}

// Scales the deadline with a changed idle time-out: with m_deadline at 300000, an idle time of
// 30000 against the default 60000 gives 150000. The product needs 64 bits, since 300000 * 60000 is
// beyond 32, and the clamp keeps the result from becoming 0 or wrapping.
uint32_t CKelHttp::Deadline() const
{
    if (!m_idleTimeoutSet)
        return m_deadline;
    const uint64_t scaled = uint64_t{m_deadline} * m_idleTimeout / CHttpSocket::kDefaultIdleTimeout;
    return static_cast<uint32_t>(std::clamp<uint64_t>(scaled, 1, UINT32_MAX));
}

// Called after every failed request, yet it logs a load failure once, because TakeLoadFailure
// hands the text out only the first time.
void CKelHttp::LogLoadFailure()
{
    const std::string failure = CHttpSocket::TakeLoadFailure();
    if (!failure.empty())
        m_script.Log(1, "http: %s; requests fail to start", failure.c_str());
}

void CKelHttp::FinishUnison()
{
    LogLoadFailure();
    // Taken out of the member first, so m_unison is null on every way out. An empty message means
    // nothing to tell, and s.result keeps its old value.
    std::unique_ptr<CUnisonTransfer> transfer = std::move(m_unison);
    if (transfer->GetMessage().empty())
        return;
    // The engine's texts go into the game's encoding; the store's text is taken as sent, up
    // to its limit: it lands in s.result and so in system.dat.
    CScriptLog& log = m_script.GetLog();
    const std::string message = transfer->IsServerMessage()
                                    ? CutText(transfer->GetMessage(), kMaxServerText, log.GetEncodingKind())
                                    : log.EngineText(transfer->GetMessage().c_str());
    m_script.Log(1, "%s(%d): [%s] %s", m_script.FileName(), m_unisonTag.line, m_unisonTag.text.c_str(), message.c_str());
    m_script.GetVariables().SetString("s.result", message);
}

void CKelHttp::EnterWait()
{
    // A tag met inside the wait (a handler's) keeps the state to return to.
    if (m_script.GetState() != CMainScript::HTTP)
        m_script.SetState(CMainScript::HTTP);
}

// True only when another request is active and this tag was not taken. A refused request returns
// false as well, because FinishFailed has by then set the variables and run the handler.
bool CKelHttp::Start(const CScriptBlock& tag, bool post)
{
    if (m_request)
        return true;  // the wait polls the active request instead
    // Stored before the first check, since Finish reads the variable names and the handler from
    // m_tag even when the URL is refused.
    m_tag = tag;
    HttpRequest request;
    request.post = post;
    if (ParseHttpUrl(tag.GetAttribute("url"), request)) {
        FinishFailed(CHttpSocket::kFailedToStart, CHttpSocket::kResolve, 0);
        return false;
    }

    // header_keyN/header_valueN up to the first N missing either; sent in ascending name order.
    std::map<std::string, std::string> headers;
    // With numbers 0 and 2 given but not 1, the loop stops at 1 and the header numbered 2 is not
    // sent.
    for (int n = 0;; ++n) {
        const std::string key = "header_key" + std::to_string(n);
        const std::string value = "header_value" + std::to_string(n);
        if (!tag.HasAttribute(key) || !tag.HasAttribute(value))
            break;
        const std::string& name = tag.GetAttribute(key);
        const std::string& text = tag.GetAttribute(value);
        // A line break would start a header of its own (or the body).
        if (name.empty() || name.find(':') != std::string::npos || HasLineBreak(name) || HasLineBreak(text)) {
            FinishFailed(CHttpSocket::kFailedToStart, CHttpSocket::kResolve, 0);
            return false;
        }
        // A name repeated in the same spelling keeps the last text. The map tells upper from lower
        // case, so X-A and x-a are two entries.
        if (!IsEngineHeader(name))
            headers[name] = text;
    }

    if (tag.HasAttribute("filename")) {
        const std::string& name = tag.GetAttribute("filename");
        if (!IsGameRelativePath(name)) {
            FinishFailed(CHttpSocket::kFailedToStart, CHttpSocket::kResolve, 0);
            return false;
        }
        request.downloadPath = name;
    }

    if (post) {
        std::string contentType;
        if (BuildForm(tag, request, contentType)) {
            FinishFailed(CHttpSocket::kFailedToStart, CHttpSocket::kResolve, 0);
            return false;
        }
        // The form's own type replaces one among the extra headers.
        for (auto it = headers.begin(); it != headers.end();)
            it = EqualsIgnoreCase(it->first, "Content-Type") ? headers.erase(it) : std::next(it);
        // The loop above compares without case because a script's "content-type" is a different
        // key and would otherwise be sent beside this one.
        headers["Content-Type"] = contentType;
    }
    request.headers.assign(headers.begin(), headers.end());

    m_request = std::make_unique<CHttpSocket>();
    m_request->SetIdleTimeout(m_idleTimeout);
    m_request->SetDeadline(Deadline());
    // The results are passed as plain numbers, so FinishFailed can destroy the socket they came
    // from.
    if (m_request->Start(request))
        FinishFailed(m_request->GetResult(), m_request->GetErrorCode(), m_request->GetSystemError());
    return false;
}

// Builds both forms side by side, because only the end of the loop tells whether a file is among
// the fields. Returns true when the form cannot be sent; a missing file or an incomplete field is
// logged and left out, and the rest still goes.
bool CKelHttp::BuildForm(const CScriptBlock& tag, HttpRequest& request, std::string& contentType)
{
    std::string encoded;
    std::vector<CMimeMultiPart> parts;
    bool anyFile = false;
    for (int n = 0;; ++n) {
        const std::string keyName = "key" + std::to_string(n);
        const std::string valueName = "value" + std::to_string(n);
        const std::string fileName = "file" + std::to_string(n);
        if (!tag.HasAttribute(keyName))
            break;
        const std::string& key = tag.GetAttribute(keyName);
        // The text wins when a field has both valueN and fileN. Keys a and b with the values 1 and
        // 2 give "a=1&b=2" in the URL-encoded form.
        if (tag.HasAttribute(valueName)) {
            const std::string& value = tag.GetAttribute(valueName);
            if (!encoded.empty())
                encoded += '&';
            encoded += UrlEncode(key);
            encoded += '=';
            encoded += UrlEncode(value);
            parts.push_back(CMimeMultiPart::Field(key, value));
        } else if (tag.HasAttribute(fileName)) {
            const std::string& path = tag.GetAttribute(fileName);
            std::string bytes;
            if (ReadGameFile(path, bytes)) {
                m_script.Log(0, kMessageFileMissing, fileName.c_str());
                continue;
            }
            parts.push_back(CMimeMultiPart::File(key, CFileName(path).GetFileName(), std::move(bytes)));
            anyFile = true;
        } else {
            m_script.Log(0, kMessageFieldIncomplete, keyName.c_str(), valueName.c_str(), fileName.c_str());
        }
    }
    // Also taken when files were named but none could be read: the remaining text fields then go
    // URL-encoded, and with no fields at all the body is empty.
    if (!anyFile) {
        request.body = std::move(encoded);
        contentType = "application/x-www-form-urlencoded";
        return false;
    }
    // A line break from a key or file name would end the part's header early, so the whole request
    // is refused. The URL-encoded form has no part headers and returns before this.
    for (const CMimeMultiPart& part : parts) {
        if (HasLineBreak(part.GetHeader()))
            return true;
    }
    const std::string boundary = CMimeMultiPart::MakeBoundary();
    request.body = CMimeMultiPart::BuildBody(parts, boundary);
    contentType = "multipart/form-data; boundary=" + boundary;
    return false;
}

// True ends the wait. A finished unison returns true at once, as it has no handler to run; a
// finished request returns false, so that a request started by its handler is polled by the next
// call instead of being left behind.
bool CKelHttp::Update()
{
    if (m_unison) {
        if (!m_unison->Poll())
            return false;
        FinishUnison();
        return true;
    }
    if (!m_request)
        return true;
    // A cancelled request ends silently: Reset clears the tag, so no variable is set and no
    // handler runs.
    if (m_script.GetVariables().GetInt("s.http.cancel") != 0) {
        Reset();
        return true;
    }
    if (!m_request->Poll())
        return false;
    // Emptied before Finish, because Start turns a new request away while m_request is set and the
    // handler may begin one. The local pointer keeps the body alive until Finish returns.
    std::unique_ptr<CHttpSocket> request = std::move(m_request);
    const int result = request->GetResult();
    // Failures are negative and have no body to pass on. A 2xx body goes through whole, while a
    // 304 or 404 is cut to kMaxServerText; after a download to a file the text is empty.
    if (result < 0)
        FinishFailed(result, request->GetErrorCode(), request->GetSystemError());
    else if (result >= 200 && result <= 299)
        Finish(result, request->GetBody());
    else  // an error page: the server's words, not the data asked for
        Finish(result, CutText(request->GetBody(), kMaxServerText, m_script.GetLog().GetEncodingKind()));
    return false;  // the wait ends in the next frame
}

// Destroying the socket drops its connection and removes a part file.
void CKelHttp::Reset()
{
    m_request.reset();
    m_unison.reset();
    m_tag = CScriptBlock();
}

// The text ends in location and system error: a refused URL gives code -1 and the start failure's
// text followed by "(110,0)".
void CKelHttp::FinishFailed(int result, int location, int systemError)
{
    LogLoadFailure();
    m_request.reset();
    Finish(result, Format("%s(%d,%d)", FailureText(result), location, systemError));
}

void CKelHttp::Finish(int code, const std::string& text)
{
    // Both variables are set before the handler runs, so it can read them. An empty name leaves
    // that value out.
    CKelVariables& variables = m_script.GetVariables();
    const std::string& codeName = m_tag.GetAttribute("varname_code");
    if (!codeName.empty())
        variables.SetInt(codeName, code);
    const std::string& dataName = m_tag.GetAttribute("varname_data");
    if (!dataName.empty())
        variables.SetString(dataName, text);
    // The tag is moved out and m_tag cleared first, because a request begun by the handler stores
    // its own tag in m_tag while this one may still be in use.
    CScriptBlock tag = std::move(m_tag);
    m_tag = CScriptBlock();
    m_script.RunHandler(tag);
}

// The caller owns the result, while the tag table and the script refer to the same object. It must
// therefore live as long as the script can run these tags or poll it.
std::unique_ptr<CKelHttp> AttachHttp(CMainScript& script)
{
    auto http = std::make_unique<CKelHttp>(script);
    http->RegisterTags(script.GetTags());
    script.SetHttp(*http);
    return http;
}

}  // namespace velmora
