// The online save exchange: the info request, then a checked download or an upload.
#include "NETWORK/CUnisonTransfer.h"

#include "BASE/StringUtil.h"
#include "FILE/CFile.h"
#include "FILE/CFileName.h"
#include "FILE/Folders.h"
#include "NETWORK/CMimeMultiPart.h"
#include "SAVE/SaveFile.h"
#include "VARIABLES/SystemFunctions.h"

#include <algorithm>
#include <cstdlib>

namespace velmora {

namespace {

// The first field of a reply and the text after its comma; false when there is no comma.
bool SplitReply(std::string body, std::string& first, std::string& rest)
{
    // A line end after the reply is the server script's, not the reply's.
    while (!body.empty() && (body.back() == '\n' || body.back() == '\r'))
        body.pop_back();
    // Splits at the first comma only, so "NG,a,b" gives "NG" and "a,b". Without a comma the whole
    // body lands in `first`, which is how a bare "OK" to an upload is still recognised.
    const size_t comma = body.find(',');
    first = body.substr(0, comma);
    if (comma == std::string::npos) {
        rest.clear();
        return false;
    }
    rest = body.substr(comma + 1);
    return true;
}

// The whole of a file; true on failure.
bool ReadWholeFile(const std::string& path, std::string& bytes)
{
    CFile file;
    // Both calls return true on failure, so a file that does not open is not read.
    return file.Open(path) || ReadAll(file, bytes);
}

}  // namespace

CUnisonTransfer::CUnisonTransfer(UnisonRequest request) : m_request(std::move(request)) {}

CUnisonTransfer::~CUnisonTransfer() = default;

// Each limit can only be shortened: 20000 gives an idle limit of 20000 but leaves the connect
// limit at 15000. Send copies both into each new socket, so a call affects requests started after
// it.
void CUnisonTransfer::SetIdleTimeout(uint32_t ms)
{
    if (ms == 0)
        return;
    m_idleTimeout = std::min(ms, kIdleTimeout);
    m_connectTimeout = std::min(ms, kConnectTimeout);
}

std::string CUnisonTransfer::QueryUrl(const UnisonRequest& request, const char* mode)
{
    // A fragment is not sent; the query goes before where it stood.
    std::string url = request.server.substr(0, request.server.find('#'));
    // Picks the separator: a URL without a query gets "?", one ending in "?k=v" gets "&", and one
    // already ending in "?" or "&" gets nothing.
    const size_t question = url.find('?');
    if (question == std::string::npos)
        url += '?';
    else if (question + 1 != url.size() && url.back() != '&')
        url += '&';
    url += "mode=";
    url += mode;
    url += "&appname=" + UrlEncode(request.appname);
    url += "&id=" + UrlEncode(request.id);
    url += "&pass=" + UrlEncode(request.pass);
    url += "&filename=" + UrlEncode(CFileName(request.file).GetFileName());
    return url;
}

bool CUnisonTransfer::Start()
{
    // Leaves kDone so that Poll will work on the exchange. Each failure below goes through Finish,
    // which puts kDone back and sets the message.
    m_step = kInfo;
    m_message.clear();
    m_serverMessage = false;
    // The save stays inside the save folder.
    if (!IsGameRelativePath(m_request.file)) {
        Finish(kTextOpenFailed);
        return true;
    }
    m_path = SaveFolderPath(m_request.file);
    HttpRequest request;
    if (ParseHttpUrl(QueryUrl(m_request, "info"), request)) {
        Finish(kTextConnectFailed);
        return true;
    }
    return Send(request);
}

bool CUnisonTransfer::Send(HttpRequest& request)
{
    m_socket = std::make_unique<CHttpSocket>();
    m_socket->SetIdleTimeout(m_idleTimeout);
    m_socket->SetConnectTimeout(m_connectTimeout);
    m_socket->SetDeadline(m_deadline);
    if (m_socket->Start(request)) {
        Finish(kTextConnectFailed);
        return true;
    }
    return false;
}

bool CUnisonTransfer::Poll()
{
    if (m_step == kDone)
        return true;
    if (!m_socket->Poll())
        return false;
    // The finished socket is moved out first because a handler may put the next request's socket
    // into m_socket, or clear it through Finish, while it still reads this reply.
    std::unique_ptr<CHttpSocket> socket = std::move(m_socket);
    if (socket->GetResult() < 0) {
        // The connection was never made: the store cannot be reached. Everything later,
        // time-outs included, is trouble during the exchange.
        const bool unreachable = socket->GetResult() == CHttpSocket::kFailedToStart ||
                                 socket->GetErrorCode() == CHttpSocket::kConnect;
        Finish(unreachable ? kTextConnectFailed : kTextCommunication);
        return true;
    }
    switch (m_step) {
    case kInfo:
        OnInfo(*socket);
        break;
    case kDownload:
        OnDownload(*socket);
        break;
    case kUpload:
        OnUpload(*socket);
        break;
    case kDone:
        break;
    }
    // False after an info reply means that a download or upload request is now running; the next
    // Poll drives it.
    return m_step == kDone;
}

void CUnisonTransfer::OnInfo(const CHttpSocket& socket)
{
    std::string first, rest;
    const bool two = SplitReply(socket.GetBody(), first, rest);
    if (two && first == "NG")
        return Finish(rest, true);
    // The info reply needs its comma: a bare "OK" carries no time to compare, and a bare "NG"
    // carries no text to show, so both count as malformed.
    if (!two || first != "OK")
        return Finish(kTextBadInfo);
    // Text that does not begin with a number reads as 0, which ties with a missing local file and
    // is older than a file with a positive time.
    m_serverTime = std::strtoll(rest.c_str(), nullptr, 10);
    const int64_t localTime = varfn::FileWriteTime(m_path).value_or(0);

    // With a server time of 1700, a missing file (0) leads to a download, a local 1800 to an
    // upload, and a local 1700 ends the exchange at once.
    if (localTime < m_serverTime) {
        // Set before Send: a request that cannot start sets kDone, and assigning the step
        // afterwards would overwrite that and make Poll use an empty m_socket.
        m_step = kDownload;
        HttpRequest request;
        if (ParseHttpUrl(QueryUrl(m_request, "down"), request))
            return Finish(kTextConnectFailed);
        Send(request);
    } else if (m_serverTime < localTime) {
        StartUpload(localTime);
    } else {
        Finish(std::string());
    }
}

void CUnisonTransfer::OnDownload(const CHttpSocket& socket)
{
    const std::string& bytes = socket.GetBody();
    char kind = 0;
    uint32_t version = 0;
    size_t offset = 0;
    if (socket.GetStatus() != 200)
        return Finish(kTextCommunication);
    // Only a save a load would take whole may replace the player's.
    std::string why;
    if (m_downloadCheck ? m_downloadCheck(m_request.file, bytes, why) : UnwrapSaveFile(bytes, kind, version, offset))
        return Finish(kTextBadDownload);
    if (WriteFileReplacing(m_path, bytes))
        return Finish(kTextOpenFailed);
    // The next exchange must find both copies equal, not upload this one straight back.
    SetFileWriteTime(m_path, m_serverTime);
    Finish(std::string());
}

bool CUnisonTransfer::StartUpload(int64_t localTime)
{
    m_step = kUpload;
    std::string bytes;
    if (ReadWholeFile(m_path, bytes)) {
        Finish(kTextOpenFailed);
        return true;
    }
    HttpRequest request;
    // The form carries the mode and credentials, so the URL is used without the info query; a
    // query of the server's own stays.
    if (ParseHttpUrl(m_request.server.substr(0, m_request.server.find('#')), request)) {
        Finish(kTextConnectFailed);
        return true;
    }
    const std::vector<CMimeMultiPart> parts{
        CMimeMultiPart::Field("mode", "up"),
        CMimeMultiPart::Field("appname", m_request.appname),
        CMimeMultiPart::Field("id", m_request.id),
        CMimeMultiPart::Field("pass", m_request.pass),
        CMimeMultiPart::Field("filename", CFileName(m_request.file).GetFileName()),
        CMimeMultiPart::Field("filetime", std::to_string(localTime)),
        CMimeMultiPart::File("file", m_request.file, std::move(bytes), "application/octet-stream"),
    };
    // Values travel unencoded in a form: a line break would end a part header early.
    for (const std::string* value : {&m_request.appname, &m_request.id, &m_request.pass, &m_request.file}) {
        // The length 3 is given because a plain literal would end at its NUL, and NUL would then
        // not be searched for. Nothing has been sent yet at this point.
        if (value->find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
            Finish(kTextOpenFailed);
            return true;
        }
    }
    const std::string boundary = CMimeMultiPart::MakeBoundary();
    request.post = true;
    request.body = CMimeMultiPart::BuildBody(parts, boundary);
    // This must name the same boundary that BuildBody used, or the receiver cannot find the parts.
    request.headers.emplace_back("Content-Type", "multipart/form-data; boundary=" + boundary);
    return Send(request);
}

void CUnisonTransfer::OnUpload(const CHttpSocket& socket)
{
    std::string first, rest;
    const bool two = SplitReply(socket.GetBody(), first, rest);
    if (two && first == "NG")
        return Finish(rest, true);
    // Unlike the info reply, "OK" is accepted here with or without a comma. An "NG" without text
    // also ends up in this branch.
    if (first != "OK")
        return Finish(kTextBadUpload);
    Finish(std::string());
}

// Every outcome ends here, success being an empty message. Clearing m_socket does not disturb a
// handler's reply, since Poll holds that socket in a local.
void CUnisonTransfer::Finish(const std::string& message, bool fromServer)
{
    m_socket.reset();
    m_step = kDone;
    m_message = message;
    m_serverMessage = fromServer;
}

}  // namespace velmora
