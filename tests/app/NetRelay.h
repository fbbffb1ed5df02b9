#pragma once
// The relay server QVNetServer started from the program folder on a free loopback port, and
// programs of the program folder with settings folders of their own driven through the test
// plug-in preloaded into them, for the network program tests and the network controls' tests;
// each ended with its object unless ended before.
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/ProgramRunner.h"
#include "common/TestSupport.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "vnet/client/VNetPacket.h"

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
    // Waits until the server takes connections (a loaded machine starts it slowly); false at
    // once when it ended.
    bool WaitListening(int timeoutMs = qvtest::kHangMs) const {
        for (const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
             m_pid > 0 && std::chrono::steady_clock::now() < end;) {
            if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) return false;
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

// Another member's connection to the relay, speaking the packets itself: it sends messages and
// counts by type the messages it receives (read all along, so the server never holds them).
class RelayMember {
public:
    explicit RelayMember(int port) {
        for (int tries = 0; tries < 200 && m_socket < 0; ++tries) {
            const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(static_cast<std::uint16_t>(port));
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
                m_socket = s;
            } else {
                close(s);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        }
        if (m_socket >= 0) m_reader = std::thread([this] { Read(); });
    }
    ~RelayMember() {
        m_stop = true;
        if (m_socket >= 0) shutdown(m_socket, SHUT_RDWR);
        if (m_reader.joinable()) m_reader.join();
        if (m_socket >= 0) close(m_socket);
    }
    RelayMember(const RelayMember&) = delete;
    RelayMember& operator=(const RelayMember&) = delete;
    bool Connected() const { return m_socket >= 0; }
    bool Send(LONG type, const std::vector<BYTE>& body) {
        std::vector<BYTE> bytes;
        vnet::AppendPackets(bytes, type, static_cast<DWORD>(body.size()), body.data());
        for (size_t sent = 0; sent < bytes.size();) {
            const ssize_t n = send(m_socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }
    bool SendText(LONG type, const std::wstring& text) { return Send(type, vnet::TextBody(text)); }
    size_t Received(LONG type) {
        std::lock_guard lock(m_mutex);
        return m_counts[type];
    }
    // Waits until that many messages of the type came; false when the connection ended first.
    bool WaitFor(LONG type, size_t count = 1, int timeoutMs = qvtest::kHangMs) {
        for (const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
             std::chrono::steady_clock::now() < end;) {
            if (Received(type) >= count) return true;
            if (m_ended) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    }

private:
    void Read() {
        std::vector<BYTE> gathered;
        BYTE buffer[65536];
        vnet::PacketJoiner joiner;
        while (!m_stop) {
            const ssize_t n = recv(m_socket, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            gathered.insert(gathered.end(), buffer, buffer + n);
            size_t used = 0;
            for (; gathered.size() - used >= vnet::kPacketSize; used += vnet::kPacketSize) {
                LONG type = 0;
                DWORD length = 0;
                if (joiner.Receive(gathered.data() + used, type, length)) {
                    std::lock_guard lock(m_mutex);
                    ++m_counts[type];
                }
            }
            gathered.erase(gathered.begin(), gathered.begin() + static_cast<std::ptrdiff_t>(used));
        }
        m_ended = true;
    }

    int m_socket = -1;
    std::atomic<bool> m_stop{false}, m_ended{false};
    std::mutex m_mutex;
    std::map<LONG, size_t> m_counts;
    std::thread m_reader;
};

// One program of the program folder with its own settings folder and script file: the test
// plug-in tests-bin/libqv_netdriver.so preloaded into it works its windows from the lines
// the test says, and answers in the program's output.
class NetProgram {
public:
    // The program opens its own copy of the project (a project is open in one program only).
    NetProgram(const std::filesystem::path& folder, const std::filesystem::path& source) : m_folder(folder) {
        std::filesystem::create_directories(folder);
        const auto project = folder / source.filename();
        std::filesystem::copy_file(source, project);
        m_project = project;
        m_script = folder / "vnet.txt";
        std::ofstream(m_script).close();
        // The driver is a test plug-in, preloaded: the program itself has no such entry point.
        // Its sanitizer runtime then does not come first, which the check is told to allow.
        const std::string driver =
            (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "libqv_netdriver.so").string();
        const char* asan = getenv("ASAN_OPTIONS");
        const std::string savedAsan = asan ? asan : "";
        setenv("QV_NETDRIVER_SCRIPT", m_script.c_str(), 1);
        setenv("LD_PRELOAD", driver.c_str(), 1);
        setenv("ASAN_OPTIONS", (savedAsan.empty() ? "" : savedAsan + ":").append("verify_asan_link_order=0").c_str(),
               1);
        m_program = std::make_unique<Program>(std::vector<std::string>{project.string()}, folder);
        unsetenv("QV_NETDRIVER_SCRIPT");
        unsetenv("LD_PRELOAD");
        if (asan)
            setenv("ASAN_OPTIONS", savedAsan.c_str(), 1);
        else
            unsetenv("ASAN_OPTIONS");
    }
    void Say(const std::string& line) { std::ofstream(m_script, std::ios::app) << line << "\n"; }
    std::string Log() const { return m_program->Log(); }
    // Where its output is now: waits from there see only what comes later.
    size_t Mark() const { return Log().size(); }
    // Waits for the text in the program's output (after the mark); false at once when the
    // program ended without writing it.
    bool WaitFor(const std::string& text, int timeoutMs = qvtest::kHangMs, size_t from = 0) const {
        for (const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);;) {
            const bool ended = !Running();
            if (Saw(text, from)) return true;
            if (ended || std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    bool Saw(const std::string& text, size_t from) const {
        const std::string log = Log();
        return log.size() > from && log.find(text, from) != std::string::npos;
    }
    // Asks for the state until the program answers with it: one question at a time, the next
    // once the last was answered (a slow program does not gather a queue of them), answers
    // from before the call not counted.
    bool WaitForStatus(const std::string& state, int timeoutMs = qvtest::kHangMs) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const size_t from = Mark();
            Say("status");
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (!WaitFor("VNET: done status", static_cast<int>(std::max<long long>(left.count(), 0)), from))
                return false;
            if (Saw("VNET: status " + state, from)) return true;
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    // A click on the menu bar opens a menu (then closed again): the program answers its user.
    bool MenuOpens(int timeoutMs = qvtest::kHangMs) {
        const size_t from = Mark();
        Say("menu");
        return WaitFor("VNET: menu opened", timeoutMs, from) && WaitFor("VNET: menu closed", timeoutMs, from);
    }
    bool Running() const { return m_program->Running(); }
    const std::filesystem::path& Project() const { return m_project; }

private:
    std::filesystem::path m_folder, m_script, m_project;
    std::unique_ptr<Program> m_program;
};

}  // namespace apptest
