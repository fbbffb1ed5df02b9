#pragma once
// A small HTTP server on the loopback interface for the fetcher's tests: each route answers
// with a fixed page, a status, a slow or endless body, a redirect to itself or nothing at all.
// Every request line and its headers are recorded.
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace apptest {

class LoopbackHttp {
public:
    // handler(requestTarget, requestHead, socket) writes the whole answer itself; the default
    // routes apply when it returns false.
    using Handler = std::function<bool(const std::string& target, const std::string& head, int socket)>;

    LoopbackHttp();
    ~LoopbackHttp();
    LoopbackHttp(const LoopbackHttp&) = delete;
    LoopbackHttp& operator=(const LoopbackHttp&) = delete;

    int Port() const { return m_port; }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_port); }
    std::wstring WideBase() const;

    // The answer of one path: status and body.
    void SetPage(const std::string& path, int status, std::string body);
    void SetHandler(Handler handler);
    std::vector<std::string> Requests() const;

    static bool SendAll(int socket, const std::string& bytes);
    static void Answer(int socket, int status, const std::string& body, const std::string& extraHeaders = {});

private:
    void Accept();
    void Serve(int socket);

    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_acceptor;
    mutable std::mutex m_lock;
    std::vector<std::thread> m_connections;
    std::vector<std::pair<std::string, std::pair<int, std::string>>> m_pages;
    std::vector<std::string> m_requests;
    Handler m_handler;
};

}  // namespace apptest
