// One save file kept in step with its copy on an online store: info, then download or upload.
#pragma once

#include "NETWORK/CHttpSocket.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace velmora {

// What the unison tag names: the save file (relative to the save folder), the store's URL
// and the player's credentials, sent as the store's protocol says.
struct UnisonRequest {
    std::string file;
    std::string server;
    std::string appname;
    std::string id;
    std::string pass;
};

// The exchange with the store, advanced without waiting:
//   info  GET server?mode=info&appname=..&id=..&pass=..&filename=..  -> "OK,<time>" | "NG,<text>"
//   down  GET server?mode=down&...                                   -> the file's bytes
//   up    POST server, multipart: mode appname id pass filename filetime file -> "OK" | "NG,<text>"
// Query values are percent-encoded (UrlEncode); a server URL with a query gets "&" before them.
// The newer side wins: the server's copy is downloaded when its time is later than the local
// file's (0 when there is none), the local file uploaded when it is later; equal times move
// nothing. A download is kept in memory and replaces the save (through a temporary file) only
// after status 200, a complete body and a save the download check accepts whole (without a
// check: a valid save envelope); the file then takes the server's time, so the next exchange
// finds both sides equal. Anything else leaves the save as it was.
class CUnisonTransfer final {
public:
    static constexpr const char* kTextConnectFailed = "サーバへの接続に失敗しました";
    static constexpr const char* kTextCommunication = "サーバとの通信中に問題が発生しました";
    static constexpr const char* kTextBadInfo = "情報取得中にサーバが不正な応答を返しました";
    static constexpr const char* kTextOpenFailed = "指定されたファイルが開けません";
    static constexpr const char* kTextBadUpload = "アップロード中にサーバが不正な応答を返しました";
    static constexpr const char* kTextBadDownload = "ダウンロード中にサーバが不正な応答を返しました";

    static constexpr uint32_t kConnectTimeout = 15000;  // ms
    static constexpr uint32_t kIdleTimeout = 30000;     // ms without a byte in either direction

    explicit CUnisonTransfer(UnisonRequest request);
    ~CUnisonTransfer();

    // Whether downloaded `bytes` may not replace the save `file` (the request's name); `why`
    // says why.
    using DownloadCheck = std::function<bool(const std::string& file, const std::string& bytes, std::string& why)>;
    void SetDownloadCheck(DownloadCheck check) { m_downloadCheck = std::move(check); }
    // Shorter time-outs (ms); 0 keeps the defaults.
    void SetIdleTimeout(uint32_t ms);
    // How long each of the exchange's requests may take in all (ms).
    void SetDeadline(uint32_t ms) { m_deadline = ms; }

    // Sends the info request. Returns true when the transfer is already over (GetMessage).
    bool Start();
    // Moves the transfer on; true once it is over.
    bool Poll();
    bool IsFinished() const { return m_step == kDone; }
    // Empty on success; else the engine's message (UTF-8) or the store's NG text (as sent).
    const std::string& GetMessage() const { return m_message; }
    // Whether GetMessage is the store's own text rather than one of the engine's.
    bool IsServerMessage() const { return m_serverMessage; }

    // The URL of an info or down request for `mode`.
    static std::string QueryUrl(const UnisonRequest& request, const char* mode);

private:
    enum Step { kInfo, kDownload, kUpload, kDone };

    // Starts `request` on a fresh socket; true when it could not start (the transfer is over).
    bool Send(HttpRequest& request);
    void OnInfo(const CHttpSocket& socket);
    void OnDownload(const CHttpSocket& socket);
    void OnUpload(const CHttpSocket& socket);
    bool StartUpload(int64_t localTime);
    void Finish(const std::string& message, bool fromServer = false);

    UnisonRequest m_request;
    std::string m_path;  // the save's file-system path
    Step m_step = kDone;
    int64_t m_serverTime = 0;
    std::unique_ptr<CHttpSocket> m_socket;
    uint32_t m_idleTimeout = kIdleTimeout;
    uint32_t m_connectTimeout = kConnectTimeout;
    uint32_t m_deadline = CHttpSocket::kDefaultDeadline;
    std::string m_message;
    bool m_serverMessage = false;
    DownloadCheck m_downloadCheck;
};

}  // namespace velmora
