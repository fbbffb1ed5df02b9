/*
 * Runs one blocking libcurl transfer at a time per fetcher and turns its progress and outcome into
 * status texts. GetPage and GetInfo follow the same path: clear the old results, open or reuse the
 * session, check the address, let Prepare set the common options, add their own and perform.
 * During the transfer libcurl calls back into OnProgress, OnHeader and OnBody, which work on the
 * fetcher's members. The session owns the libcurl handle and passes status texts to the window.
 * Proxy settings are shared by all fetchers and copied under a lock for each request.
 */
#include "app/WebGrab.h"

#include <curl/curl.h>
#include <dlfcn.h>
#include <strings.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <type_traits>

#include "platform/text/Text.h"

namespace {

// Guards g_proxy; requests work on the copy from GetProxySettings, so the lock is not held during
// a transfer.
std::mutex g_proxyLock;
WebProxySettings g_proxy;

// libcurl, loaded with its own libraries at the first session rather than at start-up.
struct CurlLibrary {
    // These types must match libcurl's own functions, because the cast in LoadCurl checks nothing.
    CURLcode (*global_init)(long) = nullptr;
    CURL* (*easy_init)() = nullptr;
    void (*easy_cleanup)(CURL*) = nullptr;
    void (*easy_reset)(CURL*) = nullptr;
    CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
    CURLcode (*easy_perform)(CURL*) = nullptr;
    CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
    const char* (*easy_strerror)(CURLcode) = nullptr;
    curl_slist* (*slist_append)(curl_slist*, const char*) = nullptr;
};

// Null when the library or one of its functions is missing.
const CurlLibrary* LoadCurl() {
    // Runs once, for the first caller, while others wait for it. A failure is remembered too:
    // later calls return null without another try.
    static const CurlLibrary* const loaded = []() -> const CurlLibrary* {
        void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (!handle) return nullptr;
        // Static, so that the pointer returned below stays valid after the lambda ends.
        static CurlLibrary library;
        bool ok = true;
        auto bind = [&](auto& function, const char* name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
            // One missing function leaves ok false for good, whatever the later names give.
            ok = ok && function;
        };
        bind(library.global_init, "curl_global_init");
        bind(library.easy_init, "curl_easy_init");
        bind(library.easy_cleanup, "curl_easy_cleanup");
        bind(library.easy_reset, "curl_easy_reset");
        bind(library.easy_setopt, "curl_easy_setopt");
        bind(library.easy_perform, "curl_easy_perform");
        bind(library.easy_getinfo, "curl_easy_getinfo");
        bind(library.easy_strerror, "curl_easy_strerror");
        bind(library.slist_append, "curl_slist_append");
        // The order matters: global_init may be called only when every pointer was found.
        if (!ok || library.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return nullptr;
        return &library;
    }();
    return loaded;
}

// Only where a session holds a handle, which exists only once the library is loaded.
const CurlLibrary& Curl() {
    return *LoadCurl();
}

long long NowMilliseconds() {
    using namespace std::chrono;
    // The steady clock does not jump when the system time is set; its values are good only for
    // differences.
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::wstring Printf(const char* format, auto... values) {
    char buffer[160];
    // A longer text is cut to 159 characters and the closing null.
    std::snprintf(buffer, sizeof buffer, format, values...);
    return plat::FromUtf8(buffer);
}

void Wipe(std::string& text) {
    // Overwritten first, since clear alone sets the length to 0 and leaves the characters in
    // memory.
    std::fill(text.begin(), text.end(), '\0');
    text.clear();
}

}  // namespace

std::wstring WebStatusText(int code, const std::wstring& text, const std::uint32_t* data, std::size_t dataLength) {
    switch (code) {
        case 10:
            return L"Resolving name for " + text;
        case 11:
            return L"Resolved name for " + text;
        case 20:
            return L"Connecting to socket address ";
        case 21:
            return L"Connected to socket address";
        case 30:
            return L"Sending request...";
        case 31:
            return L"Request sent";
        case 40:
        case 60:
        case 70:
            return {};
        case 41:
            return L"Response received";
        case 50:
            return L"Closing the connection to the server";
        case 51:
            return L"Connection to the server closed";
        case 100:
            // Eight bytes are two 32-bit values: 1 and 0 give "dwResult = 00000001, dwError =
            // 00000000".
            if (data && dataLength == 8)
                return Printf("Request complete, dwResult = %8.8X, dwError = %8.8X", data[0], data[1]);
            return L"Request complete";
        default:
            return Printf("Unknown status: %d", code);
    }
}

// --- Session --------------------------------------------------------------------------------

CWebGrabSession::CWebGrabSession(std::wstring agent, WebStatusSink* statusWindow)
    : m_agent(std::move(agent)), m_statusWindow(statusWindow) {
    // The handle stays null when the library cannot be loaded or gives none; OpenSession tests for
    // that.
    if (const CurlLibrary* curl = LoadCurl()) m_handle = curl->easy_init();
}

CWebGrabSession::~CWebGrabSession() {
    if (m_handle) Curl().easy_cleanup(static_cast<CURL*>(m_handle));
}

void CWebGrabSession::OnStatus(int code, const std::wstring& text) {
    // Codes without a text leave the last status as it is.
    if (code == 40 || code == 70) return;
    SetStatus(WebStatusText(code, text));
}

void CWebGrabSession::SetStatus(const std::wstring& text) {
    m_lastStatus = text;
    if (m_statusWindow) m_statusWindow->SetStatusText(text);
}

// --- Fetcher --------------------------------------------------------------------------------

CWebGrab::~CWebGrab() {
    // In a destructor the virtual call reaches this class's own Close, not an override.
    Close();
}

void CWebGrab::SetProxy(const std::wstring& server, std::uint16_t port, int mode) {
    std::lock_guard lock(g_proxyLock);
    g_proxy.server = server;
    g_proxy.port = port;
    g_proxy.mode = mode;
}

void CWebGrab::SetProxyCredentials(const std::wstring& user, const std::wstring& password) {
    std::lock_guard lock(g_proxyLock);
    g_proxy.user = user;
    // Blanked before the assignment, which may move to a new buffer and release the old one with
    // its characters.
    std::fill(g_proxy.password.begin(), g_proxy.password.end(), L'\0');
    g_proxy.password = password;
}

WebProxySettings CWebGrab::GetProxySettings() {
    std::lock_guard lock(g_proxyLock);
    return g_proxy;
}

void CWebGrab::Close() {
    m_session.reset();
}

bool CWebGrab::OpenSession(const std::wstring& agent, WebStatusSink* statusWindow) {
    // An open session is reused with the agent it was created with; another agent takes effect
    // only after Close.
    if (m_session && m_session->GetHandle()) return true;
    Close();
    m_statusCode = 0;
    m_session = std::make_unique<CWebGrabSession>(agent, statusWindow);
    if (!m_session->GetHandle()) {
        m_session.reset();
        return false;
    }
    return true;
}

void CWebGrab::Status(const std::wstring& text) {
    m_lastStatus = text;
    if (m_session) m_session->SetStatus(text);
}

void CWebGrab::Fail(const std::wstring& message) {
    // At most 255 characters are kept, both as the error and as the status.
    m_error = message.substr(0, 255);
    Status(m_error);
}

bool IsAcceptableWebAddress(const std::wstring& url) {
    const bool scheme = url.compare(0, 7, L"http://") == 0 || url.compare(0, 8, L"https://") == 0;
    if (!scheme) return false;
    return std::none_of(url.begin(), url.end(), [](wchar_t c) {
        // The first test covers the blank and all control characters below it, such as tab, line
        // feed and null.
        return c <= L' ' || c == L'"' || c == L'\'' || c == L'<' || c == L'>' || c == L'\\' || c == 0x7F;
    });
}

bool CWebGrab::Prepare(const std::wstring& url, WebProxySettings& proxy, std::string& proxyPassword) {
    CURL* curl = static_cast<CURL*>(m_session->GetHandle());
    // Drops the options of the last request, such as the NOBODY of GetInfo, while the handle keeps
    // its open connections.
    Curl().easy_reset(curl);
    const std::string address = plat::ToUtf8(url);
    const std::string agent = plat::ToUtf8(m_session->GetAgent());
    // libcurl copies string options, so the local strings may go when Prepare returns.
    Curl().easy_setopt(curl, CURLOPT_URL, address.c_str());
    Curl().easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
    Curl().easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Keeps a redirect from leading to another kind of address, such as a file.
    Curl().easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    Curl().easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    Curl().easy_setopt(curl, CURLOPT_MAXREDIRS, 10L);
    // Keeps libcurl from using signals for its timeouts, which would affect the whole process and
    // its other threads.
    Curl().easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    Curl().easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, m_connectTimeout);
    // Less than one byte a second for m_silentTimeout seconds ends the transfer. There is no limit
    // on the total time, so a slow but steady download goes on.
    Curl().easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, 1L);
    Curl().easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, m_silentTimeout);
    if (reload) {
        // libcurl does not copy header lists, so this one is built once and kept for all requests.
        static curl_slist* const kNoCache =
            Curl().slist_append(Curl().slist_append(nullptr, "Cache-Control: no-cache"), "Pragma: no-cache");
        Curl().easy_setopt(curl, CURLOPT_HTTPHEADER, kNoCache);
    }
    // Progress calls are off by default, and OnProgress is what makes Abort work.
    Curl().easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    Curl().easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &CWebGrab::OnProgress);
    Curl().easy_setopt(curl, CURLOPT_XFERINFODATA, this);
    Curl().easy_setopt(curl, CURLOPT_HEADERFUNCTION, &CWebGrab::OnHeader);
    Curl().easy_setopt(curl, CURLOPT_HEADERDATA, this);

    proxy = GetProxySettings();
    switch (proxy.mode) {
        case 1:
            // An empty string turns proxies off even when the environment names one; leaving the
            // option unset would not.
            Curl().easy_setopt(curl, CURLOPT_PROXY, "");
            break;
        case 2: {
            const std::string list = plat::ToUtf8(proxy.server) + ":" + std::to_string(proxy.port);
            Curl().easy_setopt(curl, CURLOPT_PROXY, list.c_str());
            // Replaces the environment's list of exceptions: only the host "local" and names under
            // it bypass the proxy.
            Curl().easy_setopt(curl, CURLOPT_NOPROXY, "local");
            const std::string user = plat::ToUtf8(proxy.user);
            if (!user.empty()) {
                Curl().easy_setopt(curl, CURLOPT_PROXYUSERNAME, user.c_str());
                // Opened only here, to be sent; wiped by the caller after the transfer.
                proxyPassword = plat::ToUtf8(proxy.password);
                Curl().easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxyPassword.c_str());
            }
            break;
        }
        default:
            // 0 and unknown modes: the environment's proxy configuration.
            break;
    }
    // The caller needs only proxyPassword, so the wide copy is blanked at once.
    std::fill(proxy.password.begin(), proxy.password.end(), L'\0');
    return true;
}

int CWebGrab::OnProgress(void* self, long long, long long, long long, long long) {
    // Any value but 0 makes libcurl end the transfer. The flag stays set until ClearAbort, so a
    // later request would end as well.
    return static_cast<CWebGrab*>(self)->m_abort ? 1 : 0;
}

std::size_t CWebGrab::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
    auto* grab = static_cast<CWebGrab*>(self);
    const std::size_t bytes = size * count;
    // Reported once per request; the headers after a redirect do not repeat it.
    if (grab->m_firstHeader) {
        grab->m_firstHeader = false;
        if (grab->m_session) grab->m_session->OnStatus(41, {});
    }
    // A redirect's headers are replaced by those of the next answer.
    if (bytes >= 5 && std::string_view(data, 5) == "HTTP/") grab->m_headers.clear();
    // Each call brings one header line with its line end, which GetInfo later splits at.
    grab->m_headers.append(data, bytes);
    return bytes;
}

std::size_t CWebGrab::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
    auto* grab = static_cast<CWebGrab*>(self);
    const std::size_t bytes = size * count;
    // Tested before appending, so the body never grows past m_maxBody, though it may fill it
    // exactly. Returning 0 for a non-empty block makes libcurl fail, and m_tooLarge tells GetPage
    // why.
    if (grab->m_body.size() + bytes > grab->m_maxBody) {
        grab->m_tooLarge = true;
        return 0;
    }
    grab->m_body.append(data, bytes);
    const long long elapsed = NowMilliseconds() - grab->m_startSeconds;
    // Rounded to whole seconds: 400 ms gives 0 and shows no rate, which also avoids dividing by
    // zero. With 204800 bytes after 2 seconds the rate is 100.0.
    const long long seconds = std::llround(static_cast<double>(elapsed) / 1000.0);
    const int total = static_cast<int>(std::min<std::size_t>(grab->m_body.size(), 0x7FFFFFFF));
    if (seconds > 0)
        grab->Status(Printf("Read %d bytes (%0.1f Kb/s)", total,
                            static_cast<double>(total) / 1024.0 / static_cast<double>(seconds)));
    else
        grab->Status(Printf("Read %d bytes", total));
    return bytes;
}

bool CWebGrab::GetPage(const std::wstring& url, std::wstring& text, const std::wstring& agent,
                       WebStatusSink* statusWindow) {
    m_headers.clear();
    m_statusCode = 0;
    text.clear();
    if (!OpenSession(agent, statusWindow)) return false;
    // Without a window argument a reused session keeps the one it has.
    if (statusWindow) m_session->SetStatusWindow(statusWindow);
    if (!IsAcceptableWebAddress(url)) {
        Fail(L"The address is not valid");
        return false;
    }
    WebProxySettings proxy;
    std::string password;
    Prepare(url, proxy, password);
    CURL* curl = static_cast<CURL*>(m_session->GetHandle());
    // Set after Prepare, whose reset would remove them.
    Curl().easy_setopt(curl, CURLOPT_WRITEFUNCTION, &CWebGrab::OnBody);
    Curl().easy_setopt(curl, CURLOPT_WRITEDATA, this);
    char errors[CURL_ERROR_SIZE] = {};
    Curl().easy_setopt(curl, CURLOPT_ERRORBUFFER, errors);

    m_body.clear();
    m_tooLarge = false;
    // OnHeader and OnBody rely on these values, so they are set before the transfer starts.
    m_firstHeader = true;
    m_startSeconds = NowMilliseconds();
    m_session->OnStatus(30, {});
    // Blocks until the transfer ends; the callbacks run on this thread in the meantime.
    const CURLcode result = Curl().easy_perform(curl);
    Wipe(password);
    // The handle outlives the request, so libcurl's own copy of the password is dropped as well.
    Curl().easy_setopt(curl, CURLOPT_PROXYPASSWORD, nullptr);
    long status = 0;
    // Read after a failure too; it stays 0 when no answer came.
    Curl().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    m_statusCode = static_cast<std::uint32_t>(status);
    if (result != CURLE_OK) {
        // The size limit comes first because libcurl would report it only as a failed write. Its
        // detailed text is next, and the general one serves when the buffer is empty.
        std::string message = m_tooLarge  ? std::string("The answer is too large")
                              : errors[0] ? std::string(errors)
                                          : std::string(Curl().easy_strerror(result));
        m_body.clear();
        // clear keeps the memory, which may be as large as the body limit; this asks for its
        // release.
        m_body.shrink_to_fit();
        Fail(plat::FromUtf8(message));
        return false;
    }
    Status({});
    // Converted as a whole, since a block may end in the middle of a UTF-8 character.
    text = plat::FromUtf8(m_body);
    m_body.clear();
    m_body.shrink_to_fit();
    return true;
}

bool CWebGrab::GetInfo(const std::wstring& url, std::wstring& lastModified, std::uint64_t& contentLength,
                       std::uint32_t& statusCode, const std::wstring& agent, WebStatusSink* statusWindow) {
    m_headers.clear();
    m_statusCode = 0;
    lastModified.clear();
    contentLength = 0;
    statusCode = 0;
    if (!OpenSession(agent, statusWindow)) return false;
    if (statusWindow) m_session->SetStatusWindow(statusWindow);
    if (!IsAcceptableWebAddress(url)) {
        // Failures here go to Status rather than Fail, so m_error and HasError stay as they were.
        Status(L"The address is not valid");
        return false;
    }
    WebProxySettings proxy;
    std::string password;
    Prepare(url, proxy, password);
    CURL* curl = static_cast<CURL*>(m_session->GetHandle());
    // Asks for the headers alone, so OnBody is not needed.
    Curl().easy_setopt(curl, CURLOPT_NOBODY, 1L);
    Curl().easy_setopt(curl, CURLOPT_FILETIME, 1L);
    char errors[CURL_ERROR_SIZE] = {};
    Curl().easy_setopt(curl, CURLOPT_ERRORBUFFER, errors);
    m_firstHeader = true;
    const CURLcode result = Curl().easy_perform(curl);
    Wipe(password);
    Curl().easy_setopt(curl, CURLOPT_PROXYPASSWORD, nullptr);
    if (result != CURLE_OK) {
        Status(plat::FromUtf8(errors[0] ? errors : Curl().easy_strerror(result)));
        return false;
    }
    long status = 0;
    Curl().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    m_statusCode = statusCode = static_cast<std::uint32_t>(status);
    // The header as the server wrote it.
    std::string modified;
    for (std::size_t at = 0; at < m_headers.size();) {
        std::size_t end = m_headers.find('\n', at);
        // The last line may lack a line end; at then passes the size and the loop stops.
        if (end == std::string::npos) end = m_headers.size();
        std::string line = m_headers.substr(at, end - at);
        at = end + 1;
        // Header names ignore case, and 14 is the length of "Last-Modified:". If the header occurs
        // twice, the later one wins.
        if (line.size() > 14 && strncasecmp(line.c_str(), "Last-Modified:", 14) == 0) {
            modified = line.substr(14);
            while (!modified.empty() && (modified.front() == ' ' || modified.front() == '\t')) modified.erase(0, 1);
            while (!modified.empty() && (modified.back() == '\r' || modified.back() == ' ')) modified.pop_back();
        }
    }
    // An error status fails only when the date or the length is missing; statusCode is already set
    // for the caller.
    if (modified.empty() && status >= 400) return false;
    lastModified = plat::FromUtf8(modified);
    // Stays negative when the server gives no length, so with a status below 400 a contentLength
    // of 0 can also mean unknown.
    curl_off_t length = -1;
    Curl().easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length < 0 && status >= 400) return false;
    contentLength = length < 0 ? 0 : static_cast<std::uint64_t>(length);
    return true;
}
