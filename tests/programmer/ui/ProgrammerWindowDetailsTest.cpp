// The programmer's windows as a new user meets them: the main window's border, the about box's
// place, the options screen's defaults from the machine root the build ships, and the help
// page opened at the section of each dialog. Every wait is bounded.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/textctrl.h>

#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "WindowRig.h"
#include "common/TestSupport.h"

using namespace progtest;

namespace {

std::string ReadText(const std::filesystem::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The desktop's opener replaced by one that notes what it was asked to open.
struct RecordingOpener {
    qvtest::TempDir dir;
    std::filesystem::path record = dir / "opened.txt";
    qvtest::ScopedEnv path;

    RecordingOpener() : path("PATH", (dir.path()).string() + ":" + std::getenv("PATH")) {
        const std::filesystem::path script = dir / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << record.string() << "'\n";
        chmod(script.c_str(), 0755);
    }
    // The addresses opened so far, once `count` of them are there.
    std::vector<std::string> Opened(size_t count) const {
        std::vector<std::string> lines;
        uitest::PumpUntil(
            [&] {
                lines.clear();
                std::istringstream text(ReadText(record));
                for (std::string line; std::getline(text, line);) lines.push_back(line);
                return lines.size() >= count;
            },
            qvtest::kHangMs);
        return lines;
    }
};

}  // namespace

TEST(ProgrammerWindowDetails, TheMainWindowHasAFixedBorderWithSystemMenuAndMinimiseButNoMaximise) {
    WindowRig rig({"-nosplash"});
    EXPECT_TRUE(rig.window->HasFlag(wxCAPTION));
    EXPECT_TRUE(rig.window->HasFlag(wxSYSTEM_MENU));
    EXPECT_TRUE(rig.window->HasFlag(wxMINIMIZE_BOX));
    EXPECT_FALSE(rig.window->HasFlag(wxMAXIMIZE_BOX));
    EXPECT_FALSE(rig.window->HasFlag(wxRESIZE_BORDER));
    // Fixed: a request for another size is not followed.
    const wxSize size = rig.window->GetSize();
    rig.window->Maximize(true);
    uitest::Pump(200);
    EXPECT_FALSE(rig.window->IsMaximized());
    EXPECT_EQ(rig.window->GetSize(), size);
}

TEST(ProgrammerWindowDetails, AboutOpensCentredOnTheScreen) {
    WindowRig rig({"-nosplash"});
    // The main window away from the centre, as a user may have moved it.
    rig.window->Move(10, 10);
    uitest::Pump(50);
    const wxRect screen = wxDisplay(0u).GetGeometry();
    wxRect shown;
    uitest::WithModal(
        [&] {
            rig.window->RunAction(QLPAction::About);
            return 0;
        },
        [&] {
            if (uitest::OpenModalDialog() != rig.window->AboutBox()) return false;
            shown = rig.window->AboutBox()->GetScreenRect();
            rig.window->AboutBox()->EndModal(wxID_OK);
            return true;
        });
    ASSERT_GT(shown.width, 0);
    const wxPoint centre(shown.x + shown.width / 2, shown.y + shown.height / 2);
    const wxPoint middle(screen.x + screen.width / 2, screen.y + screen.height / 2);
    EXPECT_LE(std::abs(centre.x - middle.x), 16) << centre.x << " " << middle.x;
    EXPECT_LE(std::abs(centre.y - middle.y), 16) << centre.y << " " << middle.y;
}

TEST(ProgrammerWindowDetails, SetDefaultsReadsTheShippedMachineRoot) {
    // The machine root the build ships, settings of a new user.
    WindowRig rig({"-nosplash"}, true, true);
    KtQLPComms& engine = rig.form->Engine();
    engine.RetryCount = 9;
    engine.Verify = false;
    engine.CheckCable = false;
    rig.host.yesNoAnswers = {true};
    TfrmOptions* options = rig.window->OptionsScreen();
    uitest::WithModal([&] { return options->Run(); },
                      [&] {
                          if (uitest::OpenModalDialog() != options) return false;
                          auto* defaults = dynamic_cast<wxButton*>(wxWindow::FindWindowByName("btnDefaults", options));
                          EXPECT_NE(defaults, nullptr);
                          if (defaults) {
                              wxCommandEvent click(wxEVT_BUTTON, defaults->GetId());
                              click.SetEventObject(defaults);
                              defaults->GetEventHandler()->ProcessEvent(click);
                          }
                          EXPECT_EQ(options->edtRetryCount->GetValue(), "5");
                          EXPECT_TRUE(options->chkVerifyPIC->GetValue());
                          options->EndModal(wxID_CANCEL);
                          return true;
                      });
    ASSERT_EQ(rig.host.questions.size(), 1u);
    EXPECT_EQ(rig.host.questions[0], "Set all options to the default?");
    for (const std::string& m : rig.host.messages) EXPECT_EQ(m.find("could not be set"), std::string::npos) << m;
    EXPECT_EQ(engine.RetryCount, 5);
    EXPECT_TRUE(engine.Verify);
    EXPECT_TRUE(engine.CheckCable);

    // A machine root without the key: the read fails as it says.
    WindowRig bare({"-nosplash"});
    bare.host.yesNoAnswers = {true};
    TfrmOptions* other = bare.window->OptionsScreen();
    uitest::WithModal([&] { return other->Run(); },
                      [&] {
                          if (uitest::OpenModalDialog() != other) return false;
                          auto* defaults = wxWindow::FindWindowByName("btnDefaults", other);
                          wxCommandEvent click(wxEVT_BUTTON, defaults ? defaults->GetId() : wxID_ANY);
                          click.SetEventObject(defaults);
                          if (defaults) defaults->GetEventHandler()->ProcessEvent(click);
                          other->EndModal(wxID_CANCEL);
                          return true;
                      });
    ASSERT_FALSE(bare.host.messages.empty());
    EXPECT_EQ(bare.host.messages[0], "Options could not be set to the default - reinstall?");
}

TEST(ProgrammerWindowDetails, EachHelpContextOpensItsOwnSectionOfTheShippedPage) {
    RecordingOpener opener;
    WindowRig rig({"-nosplash"});
    const std::string page = ReadText(rig.form->State().HelpFile);
    ASSERT_FALSE(page.empty()) << rig.form->State().HelpFile;

    // One request at a time: the opener runs on its own, so the order of two is the system's.
    std::vector<std::string> opened;
    auto open = [&](const std::function<void()>& request) {
        request();
        std::vector<std::string> all = opener.Opened(opened.size() + 1);
        opened.push_back(all.size() > opened.size() ? all[opened.size()] : std::string());
    };
    // The options screen's "?" button, as the user presses it.
    TfrmOptions* options = rig.window->OptionsScreen();
    uitest::WithModal([&] { return options->Run(); },
                      [&] {
                          if (uitest::OpenModalDialog() != options) return false;
                          wxWindow* help = wxWindow::FindWindowByName("btnHelp", options);
                          EXPECT_NE(help, nullptr);
                          if (help) {
                              open([&] {
                                  wxCommandEvent click(wxEVT_BUTTON, help->GetId());
                                  click.SetEventObject(help);
                                  help->GetEventHandler()->ProcessEvent(click);
                              });
                          }
                          options->EndModal(wxID_CANCEL);
                          return true;
                      });
    // The other dialogs' contexts, and the contents.
    for (int context : {1300, 1400, 1500, 1600}) open([&] { rig.form->HelpContext(context); });
    open([&] { rig.window->RunAction(QLPAction::HelpContents); });

    ASSERT_EQ(opened.size(), 6u);
    const std::string base = "file://" + rig.form->State().HelpFile;
    std::set<std::string> sections;
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(opened[i]);
        ASSERT_EQ(opened[i].rfind(base + "#", 0), 0u);
        const std::string section = opened[i].substr(base.size() + 1);
        EXPECT_NE(page.find("id=\"" + section + "\""), std::string::npos) << "no such section on the page";
        sections.insert(section);
    }
    EXPECT_EQ(opened[0], base + "#options");
    EXPECT_EQ(sections.size(), 5u) << "two contexts open the same section";
    EXPECT_EQ(opened[5], base);
}
