// An export cut short: a child writes report after report over one file and is killed (-9) at
// a random moment; the file is always one whole report, never a cut one.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "common/TestSupport.h"
#include "documenter/ExportData.h"
#include "documenter/ExportHost.h"
#include "documenter/NoProjectHost.h"
#include "platform/text/Text.h"

namespace {

// Report g: its number at the start and the end around a body larger than a write buffer.
void WriteReport(ExportHost& host, const std::wstring& path, int g) {
    ExportHtml html(host);
    if (!html.Open(path)) return;
    const std::wstring mark = L"[" + std::to_wstring(g) + L"]";
    html.Write(mark);
    for (int line = 0; line < 2000; ++line) html.Write(L"line " + std::to_wstring(line) + L" of the report\n");
    html.Write(mark);
    html.Close();
}

// The number of the report the file holds, or -1 when it is not one whole report.
int WholeReport(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t open = text.find('['), close = text.find(']');
    if (open == std::string::npos || close == std::string::npos) return -1;
    const std::string mark = text.substr(open, close - open + 1);
    if (text.size() < mark.size() * 2 || text.compare(text.size() - mark.size(), mark.size(), mark) != 0) return -1;
    return std::stoi(text.substr(open + 1, close - open - 1));
}

}  // namespace

TEST(ExportInterrupt, AKilledExportLeavesTheLastReportWhole) {
    qvtest::TempDir dir;
    const std::filesystem::path file = dir / "report.html";
    const std::wstring path = plat::FromUtf8(file.string());
    doctest::NoProjectHost host;
    WriteReport(host, path, 0);
    ASSERT_EQ(WholeReport(file), 0);
    std::mt19937 random(std::random_device{}());
    int last = 0;
    for (int kill = 0; kill < 50; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        const std::filesystem::path started = dir / "started";
        std::filesystem::remove(started);
        if (pid == 0) {
            for (int g = last + 1;; ++g) {
                WriteReport(host, path, g);
                if (g == last + 1) qvtest::WriteAll(started, "1");
            }
        }
        // Once the child has written a report, at a random moment of the ones after it.
        for (int waited = 0; waited < 60000 && !std::filesystem::exists(started); waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        const int g = WholeReport(file);
        ASSERT_GT(g, last) << "the report is cut or older than the one the child wrote first";
        last = g;
    }
}
