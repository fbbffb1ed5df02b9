#pragma once
// What the program writes to its standard error while a part of a test runs: the toolkit's
// complaints (Gtk-CRITICAL, Gdk-WARNING) are written there and nowhere else. The text is also
// passed on to the real standard error when the capture ends.
#include <unistd.h>

#include <cstdio>
#include <string>

namespace apptest {

class StderrCapture {
public:
    StderrCapture() {
        std::fflush(stderr);
        m_file = std::tmpfile();
        m_saved = m_file ? ::dup(2) : -1;
        if (m_saved >= 0) ::dup2(::fileno(m_file), 2);
    }
    ~StderrCapture() { Stop(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // Ends the capture (once) and answers everything written meanwhile.
    const std::string& Stop() {
        if (m_saved < 0) return m_text;
        std::fflush(stderr);
        ::dup2(m_saved, 2);
        ::close(m_saved);
        m_saved = -1;
        std::rewind(m_file);
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, m_file)) > 0;) m_text.append(buffer, n);
        std::fclose(m_file);
        m_file = nullptr;
        if (!m_text.empty()) std::fwrite(m_text.data(), 1, m_text.size(), stderr);
        return m_text;
    }

    // The toolkit's complaints among the lines written, one a line.
    static std::string ToolkitComplaints(const std::string& text) {
        std::string found;
        for (size_t start = 0; start < text.size();) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(start, end - start);
            for (const char* mark :
                 {"Gtk-CRITICAL", "Gtk-WARNING", "Gdk-CRITICAL", "Gdk-WARNING", "GLib-GObject-CRITICAL"})
                if (line.find(mark) != std::string::npos) {
                    found += line + "\n";
                    break;
                }
            start = end + 1;
        }
        return found;
    }

private:
    std::FILE* m_file = nullptr;
    int m_saved = -1;
    std::string m_text;
};

}  // namespace apptest
