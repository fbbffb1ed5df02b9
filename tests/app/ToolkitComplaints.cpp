// The program's standard error while the application tests run: everything written to it still
// reaches the real standard error at once, and a test during which the toolkit complained
// (a Gtk-CRITICAL, Gdk-CRITICAL or Gdk-WARNING line) fails with those lines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr const char* kSyncLine = "\x01qv-stderr-sync\n";

class StandardErrorTee {
public:
    StandardErrorTee() {
        int fds[2];
        if (pipe(fds) != 0) return;
        std::fflush(stderr);
        m_original = dup(2);
        if (m_original < 0 || dup2(fds[1], 2) < 0) {
            close(fds[0]);
            close(fds[1]);
            return;
        }
        close(fds[1]);
        m_read = fds[0];
        // Reads until the process ends; never joined.
        std::thread([this] { Run(); }).detach();
        // Before the leak checker's report at exit: what is pending goes out, then the standard
        // error is the real one again, so that nothing written at the very end is lost.
        s_active = this;
        std::atexit([] {
            if (!s_active) return;
            s_active->TakeComplaints();
            std::fflush(stderr);
            dup2(s_active->m_original, 2);
            s_active = nullptr;
        });
    }

    bool Active() const { return m_read >= 0; }

    // The complaint lines written since the last call, once everything written before the call
    // has been read.
    std::vector<std::string> TakeComplaints() {
        std::unique_lock<std::mutex> lock(m_mutex);
        const unsigned wanted = ++m_syncsSent;
        lock.unlock();
        std::fflush(stderr);
        if (write(2, kSyncLine, std::char_traits<char>::length(kSyncLine)) < 0) return {};
        lock.lock();
        m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_syncsSeen >= wanted; });
        std::vector<std::string> out;
        out.swap(m_complaints);
        return out;
    }

private:
    static bool IsComplaint(const std::string& line) {
        for (const char* mark : {"Gtk-CRITICAL", "Gdk-CRITICAL", "Gdk-WARNING"})
            if (line.find(mark) != std::string::npos) return true;
        return false;
    }

    void Run() {
        std::string pending, line;
        char buffer[4096];
        const std::string sync = kSyncLine;
        for (;;) {
            const ssize_t n = read(m_read, buffer, sizeof buffer);
            if (n <= 0) return;
            pending.append(buffer, static_cast<size_t>(n));
            // The marks of TakeComplaints are taken out; the rest goes on at once.
            for (size_t at; (at = pending.find(sync)) != std::string::npos;) {
                pending.erase(at, sync.size());
                std::lock_guard<std::mutex> lock(m_mutex);
                ++m_syncsSeen;
                m_changed.notify_all();
            }
            // A mark cut by the read stays for the next one.
            size_t keep = 0;
            for (size_t k = std::min(pending.size(), sync.size() - 1); k > 0 && !keep; --k)
                if (pending.compare(pending.size() - k, k, sync, 0, k) == 0) keep = k;
            const std::string forward = pending.substr(0, pending.size() - keep);
            pending.erase(0, forward.size());
            Forward(forward);
            for (char c : forward) {
                if (c != '\n') {
                    line += c;
                    continue;
                }
                if (IsComplaint(line)) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_complaints.push_back(line);
                }
                line.clear();
            }
        }
    }

    void Forward(const std::string& text) const {
        const char* p = text.data();
        size_t left = text.size();
        while (left > 0 && m_original >= 0) {
            const ssize_t w = write(m_original, p, left);
            if (w <= 0) break;
            p += w;
            left -= static_cast<size_t>(w);
        }
    }

    static inline StandardErrorTee* s_active = nullptr;
    int m_read = -1;
    int m_original = -1;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    unsigned m_syncsSent = 0, m_syncsSeen = 0;
    std::vector<std::string> m_complaints;
};

// Complaints of windows whose fault is known and not yet mended: each is still printed, with
// a note, but fails no test. Remove a line once its window is mended. None now.
constexpr std::array<const char*, 0> kKnownComplaints{};

bool IsKnownComplaint(const std::string& line) {
    for (const char* known : kKnownComplaints)
        if (line.find(known) != std::string::npos) return true;
    return false;
}

class ToolkitComplaintCheck : public ::testing::EmptyTestEventListener {
public:
    explicit ToolkitComplaintCheck(StandardErrorTee& tee) : m_tee(tee) {}
    void OnTestEnd(const ::testing::TestInfo&) override {
        std::string text, known;
        for (const std::string& line : m_tee.TakeComplaints())
            (IsKnownComplaint(line) ? known : text) += "  " + line + "\n";
        if (!known.empty()) std::printf("Known toolkit complaints of windows not yet mended:\n%s", known.c_str());
        if (!text.empty()) ADD_FAILURE() << "the toolkit complained on the standard error:\n" << text;
    }

private:
    StandardErrorTee& m_tee;
};

[[maybe_unused]] const bool g_toolkitComplaintCheck = [] {
    // Never destroyed: its reader runs until the process ends.
    static StandardErrorTee* const tee = new StandardErrorTee;
    if (tee->Active()) ::testing::UnitTest::GetInstance()->listeners().Append(new ToolkitComplaintCheck(*tee));
    return true;
}();

}  // namespace
