/*
 * Builds the catalogue and portal addresses and keeps the catalogue text current through a request
 * that renews itself. OnComplete queues the next fetch, stores the text or the error and posts to
 * the window, whose side then calls TakeArrival; Restart begins the cycle anew or, without web
 * access, ends it. The texts, the agent, the failure count and the window callbacks are shared
 * between these calls and are guarded by m_textLock.
 */
#include "app/WebContent.h"

#include <algorithm>
#include <cstdio>

#include "support/AppProfile.h"
#include "support/ApplicationOptions.h"

std::wstring BuildWebQuery(int packedVersion, int number, const std::wstring& language) {
    // The version is major times 256 plus minor: 1281 is 5 * 256 + 1 and gives "5.1".
    std::wstring query = L"&v=" + std::to_wstring(packedVersion / 256) + L"." + std::to_wstring(packedVersion % 256);
    query += L"&p=Quorvane_AVR&k=&d=&l=&r=";
    if (number != 0) query += L"&x=" + std::to_wstring(number);
    query += L"&t=" + language;
    std::wstring out;
    // IsAcceptableWebAddress refuses an address with a blank in it, so blanks are replaced here.
    for (wchar_t c : query) {
        if (c == L' ')
            out += L"%20";
        else
            out += c;
    }
    return out;
}

std::wstring CatalogueAddress(const std::wstring& server, int packedVersion, const std::wstring& language) {
    return server + L"/quorvane/resources/catalogue.php?u=0" + BuildWebQuery(packedVersion, 0, language);
}

std::wstring PortalAddress(const std::wstring& server, int packedVersion, const std::wstring& language) {
    return server + L"/quorvane/portal.php?u=1" + BuildWebQuery(packedVersion, 0, language);
}

std::wstring WebServerSetting() {
    // The address functions add their own leading slash, so the loop below removes every trailing
    // one.
    std::wstring server = AppProfile::GetString(L"Web", L"Server", L"https://www.vantrelco.com");
    while (!server.empty() && server.back() == L'/') server.pop_back();
    return server;
}

CWebContent::~CWebContent() {
    // Stopped here because the members OnComplete uses are gone by the time the base class
    // destructor runs.
    StopWorker();
}

void CWebContent::SetWindow(Window window) {
    std::lock_guard lock(m_textLock);
    m_window = std::move(window);
}

bool CWebContent::OnComplete(bool success, const std::wstring& result) {
    const std::wstring url = GetCurrentUrl();
    // Under the lock: the window cannot go away between the test and the post.
    std::lock_guard lock(m_textLock);
    const bool hasWindow = m_window.exists && m_window.exists();
    m_error.clear();
    if (success) {
        if (hasWindow) {
            SetStartDelay(kRepeatDelay);
            Request(url, m_agent);
            m_previous = m_current;
            m_current = result;
            if (m_window.postArrived) m_window.postArrived();
        } else {
            // Without a window the result is dropped and the page is asked for again after the
            // shorter delay.
            SetStartDelay(kEarlyDelay);
            Request(url, m_agent);
        }
        return true;
    }
    // Counting from 0, the first five failures ask again and the sixth does not; Restart with
    // resetFailures sets the count back.
    if (m_failures < kMaxFailures) {
        SetStartDelay(kRetryDelay);
        Request(url, m_agent);
    }
    CWebGrab& fetcher = GetFetcher();
    char code[16];
    // Eight hex digits, so a fetcher with an error gives "Error 00000001: " and its last status.
    std::snprintf(code, sizeof code, "%.8x", fetcher.HasError() ? 1 : 0);
    m_error =
        L"Error " + std::wstring(code, code + std::char_traits<char>::length(code)) + L": " + fetcher.GetLastStatus();
    ++m_failures;
    if (hasWindow && m_window.postArrived) m_window.postArrived();
    return true;
}

void CWebContent::Restart(const std::wstring& url, const std::wstring& agent, bool webAccess, unsigned delay,
                          bool resetFailures) {
    ClearQueue();
    Cancel();
    {
        std::lock_guard lock(m_textLock);
        if (resetFailures) m_failures = 0;
        m_agent = agent;
    }
    if (!webAccess) return;
    SetStartDelay(delay);
    Request(url, agent);
}

CWebContent::Arrival CWebContent::TakeArrival() {
    std::lock_guard lock(m_textLock);
    Arrival arrival;
    arrival.error = m_error;
    if (m_current != m_previous) {
        arrival.changed = true;
        arrival.text = m_current;
        // Taken: the same text arriving again counts as unchanged.
        if (m_error.empty()) m_previous = m_current;
    }
    return arrival;
}

void CWebContent::ForgetCurrent() {
    std::lock_guard lock(m_textLock);
    // Two empty texts compare equal, so TakeArrival reports no change until a non-empty answer
    // arrives.
    m_current.clear();
    m_previous.clear();
}

int CWebContent::GetFailureCount() const {
    std::lock_guard lock(m_textLock);
    return m_failures;
}

CWebContent& GetWebContent() {
    static CWebContent content;
    return content;
}

void HandWebSettings(const ApplicationOptions& options) {
    CWebGrab::SetProxy(options.GetWebAddress(), static_cast<std::uint16_t>(options.GetWebPort()),
                       static_cast<int>(options.GetWebMode()));
    std::wstring password = options.GetWebPassword();
    CWebGrab::SetProxyCredentials(options.GetWebUsername(), password);
    // The fetcher holds its own copy by now, so this one is blanked.
    std::fill(password.begin(), password.end(), L'\0');
}
