#pragma once
// Counts the opens of files as the kernel reports them (inotify), whoever opens them.
#include <sys/inotify.h>
#include <unistd.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace qvtest {

class FileOpens {
public:
    FileOpens() : m_fd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}
    ~FileOpens() {
        if (m_fd >= 0) close(m_fd);
    }
    FileOpens(const FileOpens&) = delete;
    FileOpens& operator=(const FileOpens&) = delete;
    bool Ok() const { return m_fd >= 0; }

    // Watches the file (false when it cannot be watched).
    bool Watch(const std::filesystem::path& file) {
        const int wd = m_fd < 0 ? -1 : inotify_add_watch(m_fd, file.c_str(), IN_OPEN);
        if (wd < 0) return false;
        m_names[wd] = file.string();
        return true;
    }
    // The opens of each watched file since the last call (every watched file listed).
    std::map<std::string, int> Take() {
        std::map<std::string, int> opens;
        for (const auto& [wd, name] : m_names) opens[name] = 0;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t got = read(m_fd, buffer, sizeof buffer);
            if (got <= 0) break;
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->mask & IN_OPEN) {
                    const auto it = m_names.find(event->wd);
                    if (it != m_names.end()) ++opens[it->second];
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        return opens;
    }
    // The opens of every watched file together since the last call.
    int TakeTotal() {
        int total = 0;
        for (const auto& [name, n] : Take()) total += n;
        return total;
    }

private:
    int m_fd;
    std::map<int, std::string> m_names;
};

}  // namespace qvtest
