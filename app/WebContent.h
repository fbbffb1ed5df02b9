#pragma once
// The online catalogue: the catalogue page fetched in the background and asked for again
// every five minutes (after a failure a minute later, at most five times), and the common
// query it shares with the web portal.
#include <functional>
#include <mutex>
#include <string>

#include "app/WebAsync.h"

// The agent name of the program's requests.
inline constexpr const wchar_t* kWebAgent = L"Quorvane V5";

// "&v=5.1&p=Quorvane_AVR&k=&d=&l=&r=[&x=number]&t=language", blanks as "%20".
std::wstring BuildWebQuery(int packedVersion, int number, const std::wstring& language);

// The catalogue and portal addresses under the maker's server (scheme and host, no slash at
// the end).
std::wstring CatalogueAddress(const std::wstring& server, int packedVersion, const std::wstring& language);
std::wstring PortalAddress(const std::wstring& server, int packedVersion, const std::wstring& language);
// The server of the profile value "Web"/"Server" (the maker's own by default).
std::wstring WebServerSetting();

class CWebContent : public CWebAsync {
public:
    // Whether the main window exists; posting command 603 to it.
    struct Window {
        std::function<bool()> exists;
        std::function<void()> postArrived;
    };

    static constexpr unsigned kRepeatDelay = 300000;
    static constexpr unsigned kEarlyDelay = 30000;
    static constexpr unsigned kRetryDelay = 60000;
    static constexpr int kMaxFailures = 5;

    CWebContent() = default;
    ~CWebContent() override;

    void SetWindow(Window window);
    bool OnComplete(bool success, const std::wstring& result) override;

    // Cancels what is pending; resetFailures sets the count to 0; with web access on, asks
    // for the address after the delay.
    void Restart(const std::wstring& url, const std::wstring& agent, bool webAccess, unsigned delay,
                 bool resetFailures);

    // What the user-interface thread takes after command 603: the error text, and the
    // current text when it differs from the previous one (changed is then true).
    struct Arrival {
        std::wstring error;
        std::wstring text;
        bool changed = false;
    };
    Arrival TakeArrival();
    // The text did not parse: forgotten, so the next identical answer is parsed again.
    void ForgetCurrent();
    int GetFailureCount() const;

private:
    mutable std::mutex m_textLock;
    Window m_window;
    std::wstring m_agent;
    std::wstring m_previous;
    std::wstring m_current;
    int m_failures = 0;
    std::wstring m_error;
};

// The program's one catalogue.
CWebContent& GetWebContent();

class ApplicationOptions;
// The web settings of the options handed to the fetcher (start-up and after the Options dialog).
void HandWebSettings(const ApplicationOptions& options);
