// Entry of every test executable: the settings folder is a fresh temporary folder,
// so tests never read or write the user's real settings; the program folder is the build's,
// which the test programs are kept out of.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/TestSupport.h"
#include "platform/sys/ProgramFolder.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"

namespace {

// A test program run with QV_OWN_DISPLAY set gets a virtual display of its own, so that window
// tests can run side by side. The server ends with the program, even when the program is killed.
class OwnDisplay {
public:
    OwnDisplay() {
        const char* wanted = std::getenv("QV_OWN_DISPLAY");
        if (!wanted || !*wanted) return;
        // Programs the tests start use this display; they do not start one of their own.
        unsetenv("QV_OWN_DISPLAY");
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return;
        const pid_t parent = getpid();
        m_server = fork();
        if (m_server == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(1);
            const int quiet = open("/dev/null", O_RDWR);
            dup2(quiet, 0);
            dup2(quiet, 1);
            dup2(quiet, 2);
            const int out = dup(fds[1]);  // without close-on-exec: the server writes its number here
            const std::string fd = std::to_string(out);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        if (m_server < 0) {
            close(fds[0]);
            return;
        }
        // The server writes its display number once it accepts clients.
        std::string number;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{fds[0], POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) continue;
            char c;
            if (read(fds[0], &c, 1) != 1) break;
            if (c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            std::fprintf(stderr, "QV_OWN_DISPLAY: Xvfb did not start; the tests keep DISPLAY\n");
            return;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
    }
    ~OwnDisplay() {
        if (m_server <= 0) return;
        kill(m_server, SIGTERM);
        // A bounded wait, then the server is killed outright.
        for (int waited = 0; waited < 5000; waited += 10) {
            if (waitpid(m_server, nullptr, WNOHANG) == m_server) return;
            usleep(10000);
        }
        kill(m_server, SIGKILL);
        waitpid(m_server, nullptr, 0);
    }
    OwnDisplay(const OwnDisplay&) = delete;
    OwnDisplay& operator=(const OwnDisplay&) = delete;

private:
    pid_t m_server = -1;
};

}  // namespace

int main(int argc, char** argv) {
    qvtest::TempDir settings;
    setenv("QV_SETTINGS_DIR", settings.path().c_str(), 1);
    // The toolkit's settings (the file chooser's among them) kept in memory: no desktop
    // session is needed, and the user's own settings are never written.
    setenv("GSETTINGS_BACKEND", "memory", 1);
    OwnDisplay display;
    plat::SetProgramFolder(plat::FromUtf8(QV_PROGRAM_FOLDER));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
