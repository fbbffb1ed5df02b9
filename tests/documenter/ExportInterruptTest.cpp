// An export cut short: a child writes report after report (or picture after picture) over one
// file and is killed (-9) at a random moment; the file is always one whole report or picture,
// never a cut one.
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>

#include "common/TestSupport.h"
#include "documenter/ExportData.h"
#include "documenter/ExportHost.h"
#include "documenter/NoProjectHost.h"
#include "platform/gfx/GdiObjects.h"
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

// Kills a child writing generation after generation (write(g) from the last whole one on)
// 50 times at random moments once it has written one; after each kill whole() must read a
// generation newer than the one before.
void KillWhileWriting(const std::filesystem::path& dir, const std::function<void(int)>& write,
                      const std::function<int()>& whole) {
    write(0);
    ASSERT_EQ(whole(), 0);
    std::mt19937 random(std::random_device{}());
    int last = 0;
    for (int kill = 0; kill < 50; ++kill) {
        SCOPED_TRACE("kill " + std::to_string(kill));
        const std::filesystem::path started = dir / "started";
        std::filesystem::remove(started);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int g = last + 1;; ++g) {
                write(g);
                if (g == last + 1) qvtest::WriteAll(started, "1");
            }
        }
        // Once the child has written one, at a random moment of the ones after it.
        for (int waited = 0; waited < 60000 && !std::filesystem::exists(started); waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(std::chrono::microseconds(random() % 20000));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        const int g = whole();
        ASSERT_GT(g, last) << "the file is cut or older than the one the child wrote first";
        last = g;
    }
}

// Writes a picture of generation g: every pixel's colour says g, so a picture mixed of two
// generations or cut short reads as none.
bool SavePicture(int g, const std::wstring& path) {
    plat::Bitmap picture(600, 400);
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 600; ++x) picture.SetPixel(x, y, static_cast<std::uint32_t>(g * 64 + (x + y) % 64));
    picture.MarkDirty();
    return SaveGif(picture, path);
}

// The generation of the picture the file holds, or -1 when it is not one whole picture.
int WholePicture(const std::filesystem::path& file) {
    int error = 0;
    GifFileType* gif = DGifOpenFileName(file.c_str(), &error);
    if (!gif) return -1;
    int g = -1;
    if (DGifSlurp(gif) == GIF_OK && gif->ImageCount == 1 && gif->SWidth == 600 && gif->SHeight == 400) {
        const SavedImage& image = gif->SavedImages[0];
        const auto colour = [&](int i) {
            const GifColorType c = gif->SColorMap->Colors[image.RasterBits[i]];
            return (c.Red << 16) | (c.Green << 8) | c.Blue;
        };
        g = colour(0) / 64;
        for (int i = 0; i < 600 * 400 && g >= 0; ++i)
            if (colour(i) / 64 != g) g = -1;
    }
    DGifCloseFile(gif, &error);
    return g;
}

}  // namespace

TEST(ExportInterrupt, AKilledExportLeavesTheLastReportWhole) {
    qvtest::TempDir dir;
    const std::filesystem::path file = dir / "report.html";
    const std::wstring path = plat::FromUtf8(file.string());
    doctest::NoProjectHost host;
    KillWhileWriting(
        dir.path(), [&](int g) { WriteReport(host, path, g); }, [&] { return WholeReport(file); });
}

TEST(ExportInterrupt, AKilledExportLeavesTheLastPictureWhole) {
    qvtest::TempDir dir;
    const std::filesystem::path file = dir / "file_00.gif";
    const std::wstring path = plat::FromUtf8(file.string());
    KillWhileWriting(
        dir.path(), [&](int g) { ASSERT_TRUE(SavePicture(g, path)); }, [&] { return WholePicture(file); });
    // A whole picture leaves nothing beside it.
    ASSERT_TRUE(SavePicture(1, path));
    EXPECT_EQ(WholePicture(file), 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "file_00.gif.part"));
}
