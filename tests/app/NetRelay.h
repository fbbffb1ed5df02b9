#pragma once
// The relay server QVNetServer started from the program folder on a free loopback port, for
// the network program tests; ended with the object unless ended before.
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys/Sys.h"
#include "platform/text/Text.h"

extern char** environ;

namespace apptest {

// A loopback port nobody listens on now.
inline int FreeLoopbackPort() {
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t length = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &length);
    close(s);
    return ntohs(a.sin_port);
}

class RelayServer {
public:
    explicit RelayServer(int port) : m_port(port) {
        const std::string exe = plat::ToUtf8(plat::ProgramFolder()) + "/QVNetServer";
        std::vector<std::string> args{exe, "--address", "127.0.0.1", "--port", std::to_string(port)};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, exe.c_str(), nullptr, nullptr, argv.data(), environ) != 0) m_pid = -1;
    }
    ~RelayServer() { Kill(); }
    RelayServer(const RelayServer&) = delete;
    RelayServer& operator=(const RelayServer&) = delete;
    bool Started() const { return m_pid > 0; }
    // Waits until the server takes connections (a loaded machine starts it slowly).
    bool WaitListening(int timeoutMs = 60000) const {
        for (int waited = 0; m_pid > 0 && waited <= timeoutMs; waited += 50) {
            const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<std::uint16_t>(m_port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            const bool taken = connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            close(s);
            if (taken) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    int Port() const { return m_port; }
    // As a crash ends it: SIGKILL.
    void Kill() {
        if (m_pid <= 0) return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    int m_port;
    pid_t m_pid = -1;
};

}  // namespace apptest
