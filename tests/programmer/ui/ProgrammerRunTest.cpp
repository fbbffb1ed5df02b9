// The built programmer on the simulated board, driven through the display server as a user
// drives it: the pointer clicks Cancel, the window manager's close request arrives, and
// screenshots show whether the window paints. Every wait is bounded, and generous: the
// machine may be loaded.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <thread>

#include "WindowRig.h"
#include "common/TestSupport.h"

// Last: the display server's own header defines names the toolkit headers use.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace progtest;

namespace {

using Clock = std::chrono::steady_clock;
// Windows are looked up by this exact text, so it must equal the main window's title to the
// letter.
constexpr const char* kTitle = "QLP v3 - Vantrel PICmicro Programmer";

// The display server through the toolkit's connection; pointer input through the test
// extension, as a user's pointer reaches the server.
class Server {
public:
    // Both libraries are reached at run time. The toolkit's function is looked up among what is
    // already loaded, and a null result leaves Ready false. The connection belongs to the toolkit,
    // so the destructor closes the library handle alone.
    Server() {
        auto* display = Find<Display*()>(RTLD_DEFAULT, "gdk_x11_get_default_xdisplay");
        m_display = display ? display() : nullptr;
        m_xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
    }
    ~Server() {
        if (m_xtst) dlclose(m_xtst);
    }
    bool Ready() const { return m_display && m_xtst; }

    // Reads the root window, so the picture shows what is on the screen at that place, including
    // anything lying over the window. If no image comes back the picture stays black.
    wxImage Grab(const wxRect& r) const {
        auto* getImage = Find<XImage*(Display*, Drawable, int, int, unsigned, unsigned, unsigned long, int)>(
            RTLD_DEFAULT, "XGetImage");
        // Lets drawing requests already sent on this connection reach the server before the
        // picture is taken.
        Sync();
        wxImage picture(r.width, r.height);
        XImage* image = getImage(m_display, DefaultRootWindow(m_display), r.x, r.y, static_cast<unsigned>(r.width),
                                 static_cast<unsigned>(r.height), AllPlanes, ZPixmap);
        if (!image) return picture;
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x) {
                // XGetPixel and XDestroyImage are macros that work through the image itself, so
                // unlike XGetImage they need no lookup. The shifts below expect a pixel laid out
                // as 0xRRGGBB.
                const unsigned long p = XGetPixel(image, x, y);
                picture.SetRGB(x, y, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
            }
        XDestroyImage(image);
        return picture;
    }

    // Takes screen coordinates; -1 means the screen the pointer is on. Motion, press and release
    // are each synced and spaced by 50 ms, so the program gets them as separate events in that
    // order.
    void Click(wxPoint at) const {
        auto* motion = Find<int(Display*, int, int, int, unsigned long)>(m_xtst, "XTestFakeMotionEvent");
        auto* button = Find<int(Display*, unsigned, int, unsigned long)>(m_xtst, "XTestFakeButtonEvent");
        motion(m_display, -1, at.x, at.y, 0);
        Sync();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        button(m_display, 1, 1, 0);
        Sync();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        button(m_display, 1, 0, 0);
        Sync();
    }

    // What a window manager sends when the user closes the window.
    void RequestClose(unsigned long window) const {
        auto* intern = Find<Atom(Display*, const char*, int)>(RTLD_DEFAULT, "XInternAtom");
        auto* send = Find<int(Display*, Window, int, long, XEvent*)>(RTLD_DEFAULT, "XSendEvent");
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = intern(m_display, "WM_PROTOCOLS", 0);
        // Format 32 makes the server read the data as longs: the first names the close request,
        // the second is its time.
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(intern(m_display, "WM_DELETE_WINDOW", 0));
        event.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the server delivers the event to the client that created the
        // window, so the program in the other process receives it and can close in its own way.
        send(m_display, window, 0, NoEventMask, &event);
        Sync();
    }

private:
    // F is the function's type without the pointer, and nothing checks it against the library:
    // each caller has to spell out the true signature. A name that is not found gives null.
    template <class F>
    static F* Find(void* library, const char* name) {
        return reinterpret_cast<F*>(dlsym(library, name));
    }
    // Waits until the server has worked through all requests sent so far; the 0 keeps events that
    // are already queued.
    void Sync() const {
        if (auto* sync = Find<int(Display*, int)>(RTLD_DEFAULT, "XSync")) sync(m_display, 0);
    }
    Display* m_display = nullptr;
    void* m_xtst = nullptr;
};

// A top-level window of the display by its name, where the server has it.
struct ServerWindow {
    unsigned long id = 0;
    wxRect rect;
};

// Asks the server through xwininfo, so windows of other processes are found as well. No window of
// that name makes the command fail, which is also how the tests see that a window is gone.
std::optional<ServerWindow> FindWindow(const std::string& name) {
    std::string out;
    if (qvtest::RunCommand("xwininfo -name '" + name + "' 2>/dev/null", &out) != 0) return std::nullopt;
    // Reads the number after a label. Base 0 accepts both the hexadecimal window id and the
    // decimal sizes, and a label that is absent gives -1.
    auto field = [&](const std::string& label) -> long {
        const size_t at = out.find(label);
        return at == std::string::npos ? -1 : std::strtol(out.c_str() + at + label.size(), nullptr, 0);
    };
    ServerWindow w;
    w.id = static_cast<unsigned long>(field("Window id: "));
    w.rect =
        wxRect(static_cast<int>(field("Absolute upper-left X:")), static_cast<int>(field("Absolute upper-left Y:")),
               static_cast<int>(field("Width:")), static_cast<int>(field("Height:")));
    // A size that could not be read is -1 and counts as no window, like an empty one.
    if (w.id == 0 || w.rect.width <= 0 || w.rect.height <= 0) return std::nullopt;
    return w;
}

std::optional<ServerWindow> WaitForWindow(const std::string& name, int timeoutMs) {
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (Clock::now() < end) {
        if (auto w = FindWindow(name)) return w;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return std::nullopt;
}

// Where the Cancel button lies in the main window, as the window lays itself out; once the
// measuring window has left the display again.
wxPoint CancelButtonInWindow() {
    // Stands for failure; the caller checks that x is not negative.
    wxPoint centre(-1, -1);
    {
        // Lives in this inner block alone, so the measuring window goes away before the wait
        // below. Left open, it would carry the same title as the program started next and could be
        // found in its place.
        WindowRig rig({"-nosplash"});
        std::optional<ServerWindow> own = WaitForWindow(kTitle, qvtest::kHangMs);
        if (!own) return centre;
        uitest::Pump(100);
        const wxRect button = rig.window->CancelButton()->GetScreenRect();
        // Relative to the window, so it can be added to the position of another window. A button
        // at (300, 400) of 80 by 24 in a window at (100, 50) gives (200, 350) + (40, 12) = (240,
        // 362).
        centre = button.GetPosition() - own->rect.GetPosition() + wxPoint(button.width / 2, button.height / 2);
    }
    // The window's deletion needs the event loop, so events are pumped while waiting.
    if (!uitest::PumpUntil([] { return !FindWindow(kTitle); }, qvtest::kHangMs)) return {-1, -1};
    return centre;
}

// A child process started with its arguments and environment entries on top of ours, its
// output into the file; killed and reaped with the object.
class Child {
public:
    Child(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& log,
          int fd3 = -1) {
        m_pid = fork();
        if (m_pid == 0) {
            // Opened for appending because two children may share one log, as the display server
            // and window manager below do; neither then writes over the other's lines.
            const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            dup2(out, 1);
            dup2(out, 2);
            // Gives the child the descriptor under the number 3, which its command line can name.
            if (fd3 >= 0) dup2(fd3, 3);
            // putenv keeps the pointer instead of copying the text. That holds here because env
            // lives until execvp replaces the process. For a name given twice the later entry
            // wins.
            for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
            std::vector<char*> argv;
            for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            execvp(argv[0], argv.data());
            // Reached when the program could not be started. _exit leaves without running the exit
            // handlers copied from the test process, and WaitExit then reports 127.
            _exit(127);
        }
    }
    ~Child() {
        // A child already reaped must not be signalled, since its number may belong to another
        // process by then. A failed fork leaves -1, which is skipped as well.
        if (m_pid > 0 && !m_ended) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }
    // The exit code once it ended within the time; -1 while it runs, -2 when a signal ended it.
    int WaitExit(int timeoutMs) {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (m_pid > 0 && !m_ended && Clock::now() < end) {
            int status = 0;
            // With WNOHANG the call returns 0 while the child runs. Once the child is reaped the
            // result is kept, so later calls return the same code without asking again.
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_ended = true;
                m_exit = WIFEXITED(status) ? WEXITSTATUS(status) : -2;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        return m_ended ? m_exit : -1;
    }

private:
    pid_t m_pid = -1;
    bool m_ended = false;
    int m_exit = -1;
};

// The programmer on the simulated board, started as the build ships it, with settings of
// its own (none at the start) and its output in a file.
class SimProgrammer {
public:
    SimProgrammer(const std::vector<std::string>& args, std::vector<std::string> env)
        : m_settings(Prepare(m_dir)),
          m_child(Arguments(args), With(std::move(env), m_settings), (m_dir / "out.txt").string()) {}
    const std::filesystem::path& Settings() const { return m_settings; }
    // Reads the whole file anew on each call, so it shows what the program has written up to now.
    std::string Output() const {
        std::ifstream in(m_dir / "out.txt");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // When the text appeared in the output (within the time), else nothing.
    std::optional<Clock::time_point> WaitForOutput(const std::string& text, int timeoutMs) const {
        const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < end) {
            if (Output().find(text) != std::string::npos) return Clock::now();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return std::nullopt;
    }
    int WaitExit(int timeoutMs) { return m_child.WaitExit(timeoutMs); }

private:
    static std::filesystem::path Prepare(const qvtest::TempDir& dir) {
        std::filesystem::create_directories(dir / "settings");
        return dir / "settings";
    }
    static std::vector<std::string> Arguments(const std::vector<std::string>& args) {
        std::vector<std::string> all{std::string(QV_TESTS_BIN) + "/qlpv3_simboard"};
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }
    static std::vector<std::string> With(std::vector<std::string> env, const std::filesystem::path& settings) {
        // Added after the caller's entries, so the private settings folder replaces any that the
        // caller named.
        env.push_back("QV_SETTINGS_DIR=" + settings.string());
        env.push_back("QV_MACHINE_REGISTRY=");
        return env;
    }
    // The order of these members matters: the folder is made first, then the settings inside it,
    // then the child that uses both. On destruction the child is killed before its folder goes.
    qvtest::TempDir m_dir;
    std::filesystem::path m_settings;
    Child m_child;
};

// Moves on by one character after each hit, so overlapping occurrences count: "aa" is found twice
// in "aaa".
int CountOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Pixels that differ between two pictures of one place.
int Differences(const wxImage& a, const wxImage& b) {
    // Walks the size of the first picture, so both must come from the same rectangle. A pixel adds
    // 1 however many of its three colours differ.
    int n = 0;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            n += a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) ||
                 a.GetBlue(x, y) != b.GetBlue(x, y);
    return n;
}

// A long Send: a PIC16F84A's whole program memory (1024 words), verified word by word and whole.
struct LongSend {
    // Must stay above file, whose initialiser writes the hex file into this folder.
    qvtest::TempDir dir;
    std::string file = WriteHex(dir, Words(1024, 9));
};

}  // namespace

TEST(ProgrammerRun, CancelStopsALongSendWhileTheWindowKeepsPainting) {
    Server server;
    ASSERT_TRUE(server.Ready()) << "no display connection or no test extension library";
    // Measured before the program starts, because the measuring window has the same title and
    // would be mistaken for it.
    const wxPoint cancel = CancelButtonInWindow();
    ASSERT_GE(cancel.x, 0);

    LongSend send;
    SimProgrammer program({"-nosplash", send.file}, {"QLP_SIM_CHIP=PIC16F84A"});
    // The hex file on the command line starts the Send by itself; this line of output shows that
    // the writes have begun.
    ASSERT_TRUE(program.WaitForOutput("Writing program memory", qvtest::kHangMs)) << program.Output();
    std::optional<ServerWindow> window = WaitForWindow(kTitle, qvtest::kHangMs);
    ASSERT_TRUE(window) << program.Output();

    // About a second into the writes, the window has painted what went on meanwhile.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Two pictures of one place 800 ms apart: a window that is not painted during the run would
    // leave them equal.
    const wxImage before = server.Grab(window->rect);
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    const wxImage after = server.Grab(window->rect);
    EXPECT_GT(Differences(before, after), 0) << "the window did not repaint during the run";
    // Makes sure that the click meets a running Send. Had it already finished, the test would say
    // nothing about cancelling.
    ASSERT_EQ(program.Output().find("Program sent"), std::string::npos) << "the Send ended before the click";

    // Cancel, pressed twice as an impatient user does.
    server.Click(window->rect.GetPosition() + cancel);
    // The second click may arrive when the run is already stopping. It must not lead to a second
    // message, which the count below checks.
    server.Click(window->rect.GetPosition() + cancel);
    ASSERT_TRUE(program.WaitForOutput("MESSAGE: Operation cancelled", qvtest::kHangMs)) << program.Output();
    EXPECT_EQ(program.WaitExit(qvtest::kHangMs), 0) << program.Output();
    const std::string out = program.Output();
    EXPECT_EQ(CountOf(out, "Operation cancelled"), 1) << out;
    EXPECT_EQ(out.find("Program sent"), std::string::npos) << out;
    EXPECT_EQ(out.find("Programming failed"), std::string::npos) << out;
}

TEST(ProgrammerRun, ClosingTheWindowDuringASendStopsTheRunAndThenTheProgram) {
    Server server;
    ASSERT_TRUE(server.Ready());
    // The lookup goes by title, so a window left by an earlier test would be taken for this
    // program's and get the close request.
    ASSERT_TRUE(uitest::PumpUntil([] { return !FindWindow(kTitle); }, qvtest::kHangMs))
        << "a window of another test is there";
    LongSend send;
    SimProgrammer program({"-nosplash", send.file}, {"QLP_SIM_CHIP=PIC16F84A"});
    ASSERT_TRUE(program.WaitForOutput("Writing program memory", qvtest::kHangMs)) << program.Output();
    std::optional<ServerWindow> window = WaitForWindow(kTitle, qvtest::kHangMs);
    ASSERT_TRUE(window) << program.Output();
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(program.Output().find("Program sent"), std::string::npos) << "the Send ended before the close";

    // One request has to do both: stop the run, with one cancel message, and then end the program
    // with exit code 0. No further input follows.
    server.RequestClose(window->id);
    EXPECT_EQ(program.WaitExit(qvtest::kHangMs), 0) << program.Output();
    // Holds standard output and standard error together, since the child writes both to the one
    // file; a sanitizer report would show up here too.
    const std::string out = program.Output();
    EXPECT_EQ(CountOf(out, "MESSAGE: Operation cancelled"), 1) << out;
    EXPECT_EQ(out.find("Program sent"), std::string::npos) << out;
    EXPECT_EQ(out.find("AddressSanitizer"), std::string::npos) << out;
    // Nothing is left half-written: no temporary file beside the settings.
    for (const auto& entry : std::filesystem::directory_iterator(program.Settings()))
        EXPECT_EQ(entry.path().filename().string().rfind('.', 0), std::string::npos) << entry.path();
}

namespace {

// A display of its own with a window manager (openbox), as a user's desktop has; keys
// typed on it through the test extension.
class ManagedScreen {
public:
    ManagedScreen() {
        int numberPipe[2];
        if (pipe(numberPipe) != 0) return;
        // The display server picks a free display number itself and writes it to descriptor 3, the
        // writing end of the pipe. No fixed number is needed that another server might hold.
        m_server = std::make_unique<Child>(
            std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"},
            std::vector<std::string>{}, (m_dir / "display.log").string(), numberPipe[1]);
        // Closed on this side so that the loop below ends if the server dies without a word: the
        // read then meets the end of the pipe instead of waiting on our own open end.
        close(numberPipe[1]);
        // Collects the digits up to the line end: "12" and a newline give the display ":12". An
        // empty number means that the server did not start, and Ready stays false.
        for (char c; read(numberPipe[0], &c, 1) == 1 && c != '\n';) m_number += c;
        close(numberPipe[0]);
        if (m_number.empty()) return;
        m_manager = std::make_unique<Child>(std::vector<std::string>{"openbox", "--sm-disable"},
                                            std::vector<std::string>{Display()}, (m_dir / "display.log").string());
        // A window manager that follows the desktop standard sets this property on the root window
        // once it is in charge, so the tests do not open windows before it manages them.
        m_ready = Until([this] {
            std::string out;
            return Run("xprop -root _NET_SUPPORTING_WM_CHECK", &out) == 0 && out.find("window id") != std::string::npos;
        });
    }
    ~ManagedScreen() {
        // The body runs before the members are destroyed, so the connection is closed while the
        // server still lives and before the extension library is released.
        if (m_connection) m_close(m_connection);
        if (m_xtst) dlclose(m_xtst);
    }
    bool Ready() const { return m_ready; }
    std::string Display() const { return "DISPLAY=:" + m_number; }
    const qvtest::TempDir& Dir() const { return m_dir; }
    // The assignment in front of the command applies to that command alone; the test process keeps
    // its own display.
    int Run(const std::string& command, std::string* out = nullptr) const {
        return qvtest::RunCommand(Display() + " " + command, out);
    }
    static bool Until(const std::function<bool()>& condition) {
        // Tries at once and then after every 50 ms of sleep, up to 20 seconds. The time the
        // condition itself takes comes on top.
        for (int waited = 0; waited <= 20000; waited += 50) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // The window of that name as the server has it, once it is there.
    std::optional<ServerWindow> WaitForWindow(const std::string& name) const {
        std::optional<ServerWindow> found;
        Until([&] {
            std::string out;
            if (Run("xwininfo -name '" + name + "' 2>/dev/null", &out) != 0) return false;
            auto field = [&](const std::string& label) {
                const size_t at = out.find(label);
                return at == std::string::npos ? -1L : std::strtol(out.c_str() + at + label.size(), nullptr, 0);
            };
            ServerWindow w;
            w.id = static_cast<unsigned long>(field("Window id: "));
            w.rect = wxRect(static_cast<int>(field("Absolute upper-left X:")),
                            static_cast<int>(field("Absolute upper-left Y:")), static_cast<int>(field("Width:")),
                            static_cast<int>(field("Height:")));
            // The window must also be viewable: one that exists but is not mapped yet has no final
            // place under the window manager.
            if (w.id == 0 || w.rect.width <= 0 || out.find("IsViewable") == std::string::npos) return false;
            found = w;
            return true;
        });
        return found;
    }
    // A key typed with its modifiers held, as the user types it (key names as the server has them).
    bool Type(const std::vector<std::string>& keys) {
        if (!Connect()) return false;
        std::vector<unsigned> codes;
        for (const std::string& key : keys) codes.push_back(m_keycode(m_connection, m_keysym(key.c_str())));
        // Keys go down in the order given and come up in reverse, so {"Alt_L", "e"} is Alt down, e
        // down, e up, Alt up, and the modifier is held around the letter.
        for (unsigned code : codes) m_fakeKey(m_connection, code, 1, 0);
        for (auto code = codes.rbegin(); code != codes.rend(); ++code) m_fakeKey(m_connection, *code, 0, 0);
        m_sync(m_connection, 0);
        return true;
    }

private:
    template <class F>
    static F* Find(void* library, const char* name) {
        return reinterpret_cast<F*>(dlsym(library, name));
    }
    // Opens a connection of its own on first use, because the toolkit's leads to the test's
    // display and not to this one. It is opened only when every function was found, so Type can
    // call them without further checks.
    bool Connect() {
        if (m_connection) return true;
        m_xtst = dlopen("libXtst.so.6", RTLD_NOW | RTLD_LOCAL);
        auto* open = Find<::Display*(const char*)>(RTLD_DEFAULT, "XOpenDisplay");
        m_close = Find<int(::Display*)>(RTLD_DEFAULT, "XCloseDisplay");
        m_sync = Find<int(::Display*, int)>(RTLD_DEFAULT, "XSync");
        m_keysym = Find<KeySym(const char*)>(RTLD_DEFAULT, "XStringToKeysym");
        m_keycode = Find<KeyCode(::Display*, KeySym)>(RTLD_DEFAULT, "XKeysymToKeycode");
        m_fakeKey = m_xtst ? Find<int(::Display*, unsigned, int, unsigned long)>(m_xtst, "XTestFakeKeyEvent") : nullptr;
        if (!open || !m_close || !m_sync || !m_keysym || !m_keycode || !m_fakeKey) return false;
        m_connection = open((":" + m_number).c_str());
        return m_connection != nullptr;
    }

    qvtest::TempDir m_dir;
    std::string m_number;
    // The manager is declared second and therefore ended first, while the display it works on is
    // still there.
    std::unique_ptr<Child> m_server, m_manager;
    bool m_ready = false;
    void* m_xtst = nullptr;
    ::Display* m_connection = nullptr;
    int (*m_close)(::Display*) = nullptr;
    int (*m_sync)(::Display*, int) = nullptr;
    KeySym (*m_keysym)(const char*) = nullptr;
    KeyCode (*m_keycode)(::Display*, KeySym) = nullptr;
    int (*m_fakeKey)(::Display*, unsigned, int, unsigned long) = nullptr;
};

std::string RectText(const wxRect& r) {
    return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height);
}

}  // namespace

TEST(ProgrammerRun, UnderAWindowManagerTheMainWindowOffersMinimiseAndCloseButNoMaximiseOrResize) {
    ManagedScreen screen;
    ASSERT_TRUE(screen.Ready()) << "Xvfb or openbox did not come up";

    // The program as the build ships it, for a new user.
    const qvtest::TempDir& dir = screen.Dir();
    std::filesystem::create_directories(dir / "settings");
    Child program({ShippedFolder() + "/QLPv3", "-nosplash"},
                  {screen.Display(), "QV_SETTINGS_DIR=" + (dir / "settings").string(), "QV_MACHINE_REGISTRY="},
                  (dir / "program.log").string());
    std::optional<ServerWindow> window = screen.WaitForWindow(kTitle);
    ASSERT_TRUE(window);
    std::string actions;
    // The window manager sets this property some time after the window appears. Waiting for the
    // close action ensures that the list is there before the absence of maximise and resize is
    // judged.
    ASSERT_TRUE(ManagedScreen::Until([&] {
        return screen.Run("xprop -id " + std::to_string(window->id) + " _NET_WM_ALLOWED_ACTIONS", &actions) == 0 &&
               actions.find("_NET_WM_ACTION_CLOSE") != std::string::npos;
    })) << actions;
    EXPECT_NE(actions.find("_NET_WM_ACTION_MINIMIZE"), std::string::npos) << actions;
    EXPECT_NE(actions.find("_NET_WM_ACTION_MOVE"), std::string::npos) << actions;
    EXPECT_EQ(actions.find("_NET_WM_ACTION_MAXIMIZE"), std::string::npos) << actions;
    EXPECT_EQ(actions.find("_NET_WM_ACTION_RESIZE"), std::string::npos) << actions;
}

TEST(ProgrammerRun, UnderAWindowManagerTheWholeTitleFitsAndAboutOpensCentredOnTheScreen) {
    ManagedScreen screen;
    ASSERT_TRUE(screen.Ready()) << "Xvfb or openbox did not come up";
    const qvtest::TempDir& dir = screen.Dir();
    std::filesystem::create_directories(dir / "settings");
    Child program({ShippedFolder() + "/QLPv3", "-nosplash"},
                  {screen.Display(), "QV_SETTINGS_DIR=" + (dir / "settings").string(), "QV_MACHINE_REGISTRY="},
                  (dir / "program.log").string());
    std::optional<ServerWindow> main = screen.WaitForWindow(kTitle);
    ASSERT_TRUE(main);
    // Room for the whole title in the desktop's font beside the title bar's buttons.
    wxFrame measure(nullptr, wxID_ANY, kTitle);
    EXPECT_GE(main->rect.width, measure.GetTextExtent(kTitle).x + 100) << main->rect.width;

    // Help > About from the keyboard.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(screen.Type({"Alt_L", "e"}));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_TRUE(screen.Type({"a"}));
    std::optional<ServerWindow> about = screen.WaitForWindow("About QLP v3");
    ASSERT_TRUE(about);
    // Centred on the screen; the title bar above it moves it down a little.
    const wxPoint centre = about->rect.GetPosition() + wxPoint(about->rect.width / 2, about->rect.height / 2);
    EXPECT_LE(std::abs(centre.x - 640), 16) << RectText(about->rect);
    EXPECT_LE(std::abs(centre.y - 512), 32) << RectText(about->rect);
    EXPECT_GE(about->rect.width, 298) << RectText(about->rect);
    EXPECT_GE(about->rect.height, 226) << RectText(about->rect);
}
