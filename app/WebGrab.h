#pragma once
// Downloads of one address into a text over HTTP (libcurl), with the program-wide proxy
// settings: mode 0 the system's configuration (the proxy variables of the environment),
// 1 direct, 2 the named proxy server and port with its user name and password.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Where status texts go while a request runs (the status window of a session).
class WebStatusSink {
public:
    virtual ~WebStatusSink() = default;
    virtual void SetStatusText(const std::wstring& text) = 0;
};

// The status text of one notification code (resolving 10 ... request complete 100); empty
// for the codes that show nothing. data is the notification's 8 bytes for code 100, when given.
std::wstring WebStatusText(int code, const std::wstring& text, const std::uint32_t* data = nullptr,
                           std::size_t dataLength = 0);

// The session of a fetcher: its agent, its status window and the last status text.
class CWebGrabSession {
public:
    CWebGrabSession(std::wstring agent, WebStatusSink* statusWindow);
    ~CWebGrabSession();
    CWebGrabSession(const CWebGrabSession&) = delete;
    CWebGrabSession& operator=(const CWebGrabSession&) = delete;

    void* GetHandle() const { return m_handle; }
    const std::wstring& GetAgent() const { return m_agent; }
    void SetStatusWindow(WebStatusSink* window) { m_statusWindow = window; }
    void OnStatus(int code, const std::wstring& text);
    void SetStatus(const std::wstring& text);
    const std::wstring& GetLastStatus() const { return m_lastStatus; }

private:
    void* m_handle = nullptr;
    std::wstring m_agent;
    WebStatusSink* m_statusWindow = nullptr;
    std::wstring m_lastStatus;
};

// The program-wide proxy settings as a request copies them.
struct WebProxySettings {
    std::wstring server;
    std::uint16_t port = 80;
    int mode = 0;
    std::wstring user;
    std::wstring password;
};

class CWebGrab {
public:
    CWebGrab() = default;
    virtual ~CWebGrab();
    CWebGrab(const CWebGrab&) = delete;
    CWebGrab& operator=(const CWebGrab&) = delete;

    static void SetProxy(const std::wstring& server, std::uint16_t port, int mode);
    static void SetProxyCredentials(const std::wstring& user, const std::wstring& password);
    static WebProxySettings GetProxySettings();

    // The whole body into text (UTF-8 converted once at the end). True when the transfer ran to
    // its end, whatever the HTTP status.
    virtual bool GetPage(const std::wstring& url, std::wstring& text, const std::wstring& agent,
                         WebStatusSink* statusWindow = nullptr);
    // The last-modified text and the content length without the body.
    virtual bool GetInfo(const std::wstring& url, std::wstring& lastModified, std::uint64_t& contentLength,
                         std::uint32_t& statusCode, const std::wstring& agent, WebStatusSink* statusWindow = nullptr);
    virtual void Close();

    bool HasError() const { return !m_error.empty(); }
    const std::wstring& GetErrorText() const { return m_error; }
    std::wstring GetLastStatus() const { return m_lastStatus; }
    std::uint32_t GetStatusCode() const { return m_statusCode; }
    const std::string& GetHeaders() const { return m_headers; }

    // Limits of one request: the largest body kept, the time to connect, and how long the
    // server may send nothing before the request fails.
    void SetMaxBodySize(std::size_t bytes) { m_maxBody = bytes; }
    void SetTimeouts(long connectSeconds, long silentSeconds) {
        m_connectTimeout = connectSeconds;
        m_silentTimeout = silentSeconds;
    }
    // Set from another thread: the transfer in progress stops at its next block.
    void Abort() { m_abort = true; }
    void ClearAbort() { m_abort = false; }

    bool reload = true;

private:
    bool OpenSession(const std::wstring& agent, WebStatusSink* statusWindow);
    bool Prepare(const std::wstring& url, WebProxySettings& proxy, std::string& proxyPassword);
    void Fail(const std::wstring& message);
    void Status(const std::wstring& text);
    static int OnProgress(void* self, long long, long long, long long, long long);
    static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
    static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);

    std::unique_ptr<CWebGrabSession> m_session;
    std::uint32_t m_statusCode = 0;
    std::wstring m_error;
    std::wstring m_lastStatus;
    std::string m_headers;
    std::string m_body;
    bool m_tooLarge = false;
    bool m_firstHeader = true;
    long long m_startSeconds = 0;
    std::size_t m_maxBody = 16u * 1024u * 1024u;
    long m_connectTimeout = 30;
    long m_silentTimeout = 60;
    std::atomic<bool> m_abort{false};
};

// An address the fetcher accepts: http or https, no blanks, quotes or control characters.
bool IsAcceptableWebAddress(const std::wstring& url);
