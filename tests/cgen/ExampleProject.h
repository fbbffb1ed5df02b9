#pragma once
// A project document as the example tests open one: the examples' chip, a panel host, and
// the message boxes collected instead of shown.
#include <filesystem>
#include <string>

#include "components/host/CPanelHost.h"
#include "document/CBrevantoDoc.h"
#include "model/IconFixture.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"
#include "tools/ExampleProjects.h"

namespace examplechip {

class ExampleProject {
public:
    ExampleProject() {
        SetMessageBoxHook([this](const std::wstring& text, UINT, UINT) {
            messages += plat::ToUtf8(text) + "\n";
            return IDNO;
        });
        document.SetRoles(frame.Roles());
        document.SetPanelHost(&panel);
    }
    ~ExampleProject() {
        document.OnCloseDocument();
        SetMessageBoxHook(nullptr);
    }
    ExampleProject(const ExampleProject&) = delete;
    ExampleProject& operator=(const ExampleProject&) = delete;

    bool Open(const std::filesystem::path& path) {
        if (document.OnOpenDocument(plat::FromUtf8(path.string()))) return true;
        messages += "not opened: " + plat::ToUtf8(document.GetFileIO().GetLastError()) + "\n";
        return false;
    }

    icontest::Texts texts;
    qvexamples::ExampleFrame frame;
    CPanelHost panel;
    CBrevantoDoc document;
    std::string messages;
};

}  // namespace examplechip
