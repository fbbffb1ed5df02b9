// The fetcher against a loopback server: pages, error statuses, slow, empty and oversized
// bodies, a redirect loop, a server that never answers, the named proxy with its credentials,
// the worker's queue order and cancel, and the catalogue's completion rules.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "app/LoopbackHttp.h"
#include "app/WebAsync.h"
#include "app/WebContent.h"
#include "app/WebGrab.h"

namespace {

using apptest::LoopbackHttp;

std::wstring W(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

struct RecordingSink : WebStatusSink {
    void SetStatusText(const std::wstring& text) override { texts.push_back(text); }
    std::vector<std::wstring> texts;
};

// Routes with behaviour: a slow body, 50 MB, a redirect to itself, an answer that never comes.
bool SpecialRoutes(const std::string& target, const std::string&, int socket) {
    if (target == "/slow") {
        LoopbackHttp::SendAll(socket, "HTTP/1.1 200 OK\r\nContent-Length: 9\r\nConnection: close\r\n\r\n");
        for (const char* part : {"abc", "def", "ghi"}) {
            std::this_thread::sleep_for(std::chrono::milliseconds(600));
            LoopbackHttp::SendAll(socket, part);
        }
        return true;
    }
    if (target == "/big") {
        constexpr size_t kSize = 50u * 1024u * 1024u;
        LoopbackHttp::SendAll(
            socket, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kSize) + "\r\nConnection: close\r\n\r\n");
        const std::string block(64 * 1024, 'x');
        for (size_t sent = 0; sent < kSize; sent += block.size())
            if (!LoopbackHttp::SendAll(socket, block)) break;
        return true;
    }
    if (target == "/loop") {
        LoopbackHttp::Answer(socket, 302, "", "Location: /loop\r\n");
        return true;
    }
    if (target == "/never") {
        // Waits until the client gives up and closes.
        char byte;
        pollfd p{socket, POLLIN, 0};
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < until)
            if (::poll(&p, 1, 50) > 0 && ::recv(socket, &byte, 1, 0) <= 0) break;
        return true;
    }
    if (target.rfind("/echo", 0) == 0) {
        LoopbackHttp::Answer(socket, 200, target);
        return true;
    }
    return false;
}

class WebFetch : public ::testing::Test {
protected:
    void SetUp() override {
        CWebGrab::SetProxy(L"", 80, 1);
        CWebGrab::SetProxyCredentials(L"", L"");
        server.SetPage("/catalogue.xml", 200, "<catalogue><title name=\"Links\"/></catalogue>");
        server.SetPage("/empty", 200, "");
        server.SetPage("/missing", 404, "<h1>Not found</h1>");
        server.SetPage("/broken", 500, "<h1>Server error</h1>");
        server.SetPage("/utf8", 200, "gr\xc3\xbc\xc3\x9f");
        server.SetHandler(&SpecialRoutes);
    }
    std::wstring Url(const std::string& path) const { return W(server.Base() + path); }
    LoopbackHttp server;
};

TEST_F(WebFetch, PagesAndStatusesAreCompletedTransfers) {
    struct Case {
        const char* path;
        std::uint32_t status;
        std::wstring body;
    } cases[] = {
        {"/catalogue.xml", 200, L"<catalogue><title name=\"Links\"/></catalogue>"},
        {"/empty", 200, L""},
        {"/missing", 404, L"<h1>Not found</h1>"},
        {"/broken", 500, L"<h1>Server error</h1>"},
        {"/utf8", 200, L"gr\u00fc\u00df"},
    };
    for (const Case& c : cases) {
        CWebGrab grab;
        std::wstring text = L"old";
        EXPECT_TRUE(grab.GetPage(Url(c.path), text, kWebAgent)) << c.path;
        EXPECT_EQ(grab.GetStatusCode(), c.status) << c.path;
        EXPECT_EQ(text, c.body) << c.path;
        EXPECT_FALSE(grab.HasError()) << c.path;
        EXPECT_NE(grab.GetHeaders().find("Content-Length"), std::string::npos) << c.path;
    }
}

TEST_F(WebFetch, StatusTextsDuringATransfer) {
    CWebGrab grab;
    RecordingSink sink;
    std::wstring text;
    ASSERT_TRUE(grab.GetPage(Url("/catalogue.xml"), text, kWebAgent, &sink));
    // A quick transfer reports its bytes without a rate and ends with an empty status.
    const std::wstring read = L"Read " + std::to_wstring(text.size()) + L" bytes";
    EXPECT_NE(std::find(sink.texts.begin(), sink.texts.end(), read), sink.texts.end());
    EXPECT_NE(std::find(sink.texts.begin(), sink.texts.end(), L"Sending request..."), sink.texts.end());
    EXPECT_EQ(sink.texts.back(), L"");
    EXPECT_EQ(WebStatusText(100, L"", nullptr, 0), L"Request complete");
    const std::uint32_t data[2] = {1, 0x2EE2};
    EXPECT_EQ(WebStatusText(100, L"", data, 8), L"Request complete, dwResult = 00000001, dwError = 00002EE2");
    EXPECT_EQ(WebStatusText(10, L"host"), L"Resolving name for host");
    EXPECT_EQ(WebStatusText(77, L""), L"Unknown status: 77");
}

TEST_F(WebFetch, SlowBodyArrivesWholeWithARate) {
    CWebGrab grab;
    RecordingSink sink;
    std::wstring text;
    ASSERT_TRUE(grab.GetPage(Url("/slow"), text, kWebAgent, &sink));
    EXPECT_EQ(text, L"abcdefghi");
    bool rate = false;
    for (const std::wstring& t : sink.texts) rate = rate || t.find(L"Kb/s)") != std::wstring::npos;
    EXPECT_TRUE(rate);
}

TEST_F(WebFetch, FailuresAreReportedNotHung) {
    struct Case {
        const char* name;
        std::wstring url;
    } cases[] = {
        {"oversized body", Url("/big")},        {"redirect loop", Url("/loop")},
        {"never answers", Url("/never")},       {"closed port", L"http://127.0.0.1:1/x"},
        {"blank in address", Url("/echo/a b")}, {"quote in address", Url("/echo/a\"b")},
        {"not http", L"file:///etc/passwd"},
    };
    for (const Case& c : cases) {
        CWebGrab grab;
        grab.SetTimeouts(2, 1);
        std::wstring text = L"old";
        EXPECT_FALSE(grab.GetPage(c.url, text, kWebAgent)) << c.name;
        EXPECT_TRUE(grab.HasError()) << c.name;
        EXPECT_EQ(grab.GetLastStatus(), grab.GetErrorText()) << c.name;
        EXPECT_LE(grab.GetErrorText().size(), 255u) << c.name;
        EXPECT_EQ(text, L"") << c.name;
    }
    // The addresses the fetcher refused never reached the server.
    for (const std::string& request : server.Requests()) EXPECT_EQ(request.find("/echo/a"), std::string::npos);
}

TEST_F(WebFetch, InfoWithoutTheBody) {
    server.SetHandler([](const std::string& target, const std::string& head, int socket) {
        if (target != "/info") return false;
        EXPECT_EQ(head.rfind("HEAD ", 0), 0u);
        LoopbackHttp::SendAll(socket,
                              "HTTP/1.1 200 OK\r\nContent-Length: 1234\r\nLast-Modified: Tue, 01 Dec 2026 "
                              "10:00:00 GMT\r\nConnection: close\r\n\r\n");
        return true;
    });
    CWebGrab grab;
    std::wstring modified;
    std::uint64_t length = 0;
    std::uint32_t status = 0;
    ASSERT_TRUE(grab.GetInfo(Url("/info"), modified, length, status, kWebAgent));
    EXPECT_EQ(modified, L"Tue, 01 Dec 2026 10:00:00 GMT");
    EXPECT_EQ(length, 1234u);
    EXPECT_EQ(status, 200u);
    // A missing page without those headers fails.
    server.SetHandler({});
    CWebGrab second;
    EXPECT_FALSE(second.GetInfo(Url("/nothing"), modified, length, status, kWebAgent));
}

TEST_F(WebFetch, NamedProxyGetsTheWholeAddressAndItsCredentials) {
    LoopbackHttp proxy;
    proxy.SetHandler([](const std::string&, const std::string&, int socket) {
        LoopbackHttp::Answer(socket, 200, "via proxy");
        return true;
    });
    CWebGrab::SetProxy(L"127.0.0.1", static_cast<std::uint16_t>(proxy.Port()), 2);
    CWebGrab::SetProxyCredentials(L"user", L"s3cret-pass");
    CWebGrab grab;
    std::wstring text;
    ASSERT_TRUE(grab.GetPage(L"http://catalogue.example/quorvane/x?u=0", text, kWebAgent));
    EXPECT_EQ(text, L"via proxy");
    const std::vector<std::string> requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].rfind("GET http://catalogue.example/quorvane/x?u=0 HTTP/1.1\r\n", 0), 0u);
    // Basic credentials of "user:s3cret-pass".
    EXPECT_NE(requests[0].find("Proxy-Authorization: Basic dXNlcjpzM2NyZXQtcGFzcw=="), std::string::npos);
    EXPECT_TRUE(server.Requests().empty());
    // Direct mode leaves the proxy out; a failure never shows the password.
    CWebGrab::SetProxy(L"127.0.0.1", 1, 2);
    CWebGrab failing;
    EXPECT_FALSE(failing.GetPage(L"http://catalogue.example/", text, kWebAgent));
    EXPECT_EQ(failing.GetErrorText().find(L"s3cret"), std::wstring::npos);
    CWebGrab::SetProxy(L"127.0.0.1", static_cast<std::uint16_t>(proxy.Port()), 1);
    CWebGrab direct;
    ASSERT_TRUE(direct.GetPage(Url("/empty"), text, kWebAgent));
    EXPECT_EQ(proxy.Requests().size(), 1u);
}

TEST(WebQuery, CommonQueryAndAddresses) {
    EXPECT_EQ(BuildWebQuery(5 * 256 + 1, 0, L"ENGB"), L"&v=5.1&p=Quorvane_AVR&k=&d=&l=&r=&t=ENGB");
    EXPECT_EQ(BuildWebQuery(4 * 256 + 12, 7, L"EN GB"), L"&v=4.12&p=Quorvane_AVR&k=&d=&l=&r=&x=7&t=EN%20GB");
    EXPECT_EQ(PortalAddress(L"https://host", 5 * 256, L"FRFR"),
              L"https://host/quorvane/portal.php?u=1&v=5.0&p=Quorvane_AVR&k=&d=&l=&r=&t=FRFR");
}

TEST_F(WebFetch, CatalogueQueryReachesTheServer) {
    CWebGrab grab;
    std::wstring text;
    ASSERT_TRUE(grab.GetPage(CatalogueAddress(Url("/echo"), 5 * 256 + 1, L"ENGB"), text, kWebAgent));
    EXPECT_EQ(text, L"/echo/quorvane/resources/catalogue.php?u=0&v=5.1&p=Quorvane_AVR&k=&d=&l=&r=&t=ENGB");
}

// A worker that records its completions.
class RecordingAsync : public CWebAsync {
public:
    ~RecordingAsync() override { StopWorker(); }
    bool OnComplete(bool success, const std::wstring& result) override {
        std::lock_guard lock(m_lock);
        done.push_back(result);
        m_changed.notify_all();
        return true;
    }
    // Bounded wait for n completions.
    bool WaitFor(size_t n, int seconds = 10) {
        std::unique_lock lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::seconds(seconds), [&] { return done.size() >= n; });
    }
    std::vector<std::wstring> Done() {
        std::lock_guard lock(m_lock);
        return done;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::wstring> done;
};

bool WaitIdle(CWebAsync& worker, int milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (worker.IsBusy()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST_F(WebFetch, WorkerCompletesInRequestOrder) {
    RecordingAsync worker;
    ASSERT_TRUE(worker.Request(Url("/echo/1"), kWebAgent));
    ASSERT_TRUE(worker.Request(Url("/echo/2"), kWebAgent));
    ASSERT_TRUE(worker.Request(Url("/echo/3"), kWebAgent));
    ASSERT_TRUE(worker.WaitFor(3));
    EXPECT_EQ(worker.Done(), (std::vector<std::wstring>{L"/echo/1", L"/echo/2", L"/echo/3"}));
    EXPECT_TRUE(WaitIdle(worker, 2000));
}

TEST_F(WebFetch, CancelDuringTheStartDelaySkipsTheDownload) {
    RecordingAsync worker;
    worker.SetStartDelay(5000);
    ASSERT_TRUE(worker.Request(Url("/echo/late"), kWebAgent));
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    worker.Cancel();
    // Noticed at once (the bound leaves room for a loaded machine).
    EXPECT_TRUE(WaitIdle(worker, 1000));
    EXPECT_TRUE(worker.Done().empty());
    EXPECT_TRUE(server.Requests().empty());
    // The next request runs normally.
    worker.SetStartDelay(0);
    ASSERT_TRUE(worker.Request(Url("/echo/next"), kWebAgent));
    ASSERT_TRUE(worker.WaitFor(1));
    EXPECT_EQ(worker.Done()[0], L"/echo/next");
}

TEST_F(WebFetch, DestroyingTheWorkerStopsADownloadInProgress) {
    const auto start = std::chrono::steady_clock::now();
    {
        RecordingAsync worker;
        ASSERT_TRUE(worker.Request(Url("/never"), kWebAgent));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

// The catalogue's rules: repeat delays, failures counted up to five, the arrival texts.
class QueueRecordingContent : public CWebContent {
public:
    bool Request(const std::wstring& url, const std::wstring&) override {
        ++requests;
        return true;
    }
    int requests = 0;
};

TEST_F(WebFetch, CatalogueCompletionRules) {
    QueueRecordingContent content;
    std::atomic<int> posted{0};
    bool window = false;
    content.SetWindow({[&] { return window; }, [&] { ++posted; }});

    // Before the main window: dropped, asked again in 30 s.
    content.OnComplete(true, L"<a/>");
    EXPECT_EQ(content.GetStartDelay(), CWebContent::kEarlyDelay);
    EXPECT_FALSE(content.TakeArrival().changed);

    window = true;
    content.OnComplete(true, L"<a/>");
    EXPECT_EQ(content.GetStartDelay(), CWebContent::kRepeatDelay);
    EXPECT_EQ(posted.load(), 1);
    CWebContent::Arrival first = content.TakeArrival();
    EXPECT_TRUE(first.changed);
    EXPECT_EQ(first.text, L"<a/>");
    // The same text again is not handed over a second time.
    content.OnComplete(true, L"<a/>");
    EXPECT_FALSE(content.TakeArrival().changed);

    // A text that did not parse is forgotten: the same answer counts as new again.
    content.OnComplete(true, L"not xml");
    EXPECT_TRUE(content.TakeArrival().changed);
    content.ForgetCurrent();
    content.OnComplete(true, L"not xml");
    EXPECT_TRUE(content.TakeArrival().changed);

    const int before = content.requests;
    for (int i = 0; i < 6; ++i) content.OnComplete(false, L"");
    EXPECT_EQ(content.GetFailureCount(), 6);
    // Asked again after each of the first five failures only.
    EXPECT_EQ(content.requests - before, 5);
    EXPECT_EQ(content.GetStartDelay(), CWebContent::kRetryDelay);
    CWebContent::Arrival failed = content.TakeArrival();
    EXPECT_EQ(failed.error.rfind(L"Error 0000000", 0), 0u);
    content.ClearQueue();
    content.Cancel();
}

TEST_F(WebFetch, RestartWithoutWebAccessOnlyCancels) {
    CWebContent content;
    content.SetStartDelay(5000);
    content.Restart(Url("/echo/a"), kWebAgent, true, 5000, true);
    EXPECT_TRUE(content.IsBusy());
    content.Restart(Url("/echo/b"), kWebAgent, false, 1000, true);
    EXPECT_TRUE(WaitIdle(content, 1000));
    EXPECT_TRUE(server.Requests().empty());
}

}  // namespace
