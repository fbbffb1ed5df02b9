#pragma once
// A control of the program folder with its pages in the property frame under the virtual
// display: each page made by the plug-in's own class factory, its widgets found by their
// names on the page given, a page brought to the front by its tab, text typed into a text box
// with the keyboard and the box left as a user leaves it, the frame's buttons pressed;
// message boxes are caught.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/notebook.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

#include "components/host/ImageControlRegistration.h"
#include "controls/framework/ControlMessages.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/PageWidgets.h"
#include "controls/framework/ui/PropertyFrame.h"
#include "platform/com/ComServer.h"
#include "platform/registry/Registry.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "ui/UiTestSupport.h"

namespace pagetest {

class PageFrameFixture : public ::testing::Test {
protected:
    PageFrameFixture(std::wstring library, const CLSID& clsid) : m_library(std::move(library)), m_clsid(clsid) {}

    void SetUp() override {
        ASSERT_EQ(plat::RegisterServer(plat::ProgramPath(m_library)), S_OK);
        RegisterImageControl(plat::ProgramFolder() + L"/");
        plat::RegKey info;
        ASSERT_EQ(info.Create(plat::HKEY_CURRENT_USER, L"Software\\Vantrelco\\QuorvaneV5\\Info"), ERROR_SUCCESS);
        info.SetStringValue(L"CurrentProfile", L"QuorvaneV5");
        info.SetStringValue(L"CurrentLanguage", L"engb");
        ASSERT_EQ(CoCreateInstance(m_clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, control.OutVoid()), S_OK);
        dispatch.QueryFrom(control.Get());
        m_before = SetControlMessageSink([this](const std::wstring& text, UINT) {
            boxes.push_back(text);
            return 1;
        });
    }
    void TearDown() override {
        SetControlMessageSink(m_before);
        dispatch.Reset();
        control.Reset();
        CoFreeUnusedLibraries();
    }

    template <typename T>
    static T* Widget(const PropertyFrame& pf, const std::string& name, size_t page = 0) {
        return dynamic_cast<T*>(wxWindow::FindWindowByName(name, pf.PageHolder(page)));
    }
    // The page's tab chosen, as a click on it does; false when the page is not in front.
    static bool ShowPage(const PropertyFrame& pf, size_t page) {
        auto* notebook = dynamic_cast<wxNotebook*>(pf.PageHolder(page)->GetParent());
        if (!notebook) return page == 0;
        notebook->SetSelection(page);
        return uitest::PumpUntil([&] { return pf.PageHolder(page)->IsShownOnScreen(); });
    }
    // The box clicked into, its text selected and the text typed with the keyboard (ASCII);
    // false when the box took no focus or shows another text.
    static bool Type(pagewidgets::TextBox* box, const std::string& text) {
        if (!box || !box->IsShownOnScreen()) return false;
        wxTopLevelWindow* top = dynamic_cast<wxTopLevelWindow*>(wxGetTopLevelParent(box));
        if (top) top->Raise();
        box->SetFocus();
        if (!uitest::PumpUntil([&] { return box->HasFocus(); })) return false;
        box->SelectAll();
        wxUIActionSimulator sim;
        if (!text.empty()) sim.Text(text.c_str());
        if (text.empty()) sim.Char(WXK_DELETE);
        return uitest::PumpUntil([&] { return box->GetValue().utf8_string() == text; });
    }
    // The tab key pressed in the box, waiting for nothing (a box that refuses its text takes
    // the focus back, so its leaving may never be seen).
    static bool TabAway(pagewidgets::TextBox* box) {
        if (!box || !box->HasFocus()) return false;
        wxUIActionSimulator sim;
        sim.Char(WXK_TAB);
        return true;
    }
    // Tab away from the box, as a user leaves it: its focus goes and its lost-focus rule runs.
    static bool Leave(pagewidgets::TextBox* box) {
        return TabAway(box) && uitest::PumpUntil([&] { return !box->HasFocus(); });
    }
    static bool TypeAndLeave(pagewidgets::TextBox* box, const std::string& text) {
        return Type(box, text) && Leave(box);
    }
    static void Press(wxWindow* owner, int id) {
        auto* button = dynamic_cast<wxButton*>(owner->FindWindow(id));
        ASSERT_NE(button, nullptr);
        wxCommandEvent click(wxEVT_BUTTON, id);
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }
    static wxString TabText(const PropertyFrame& pf, size_t page = 0) {
        auto* notebook = dynamic_cast<wxNotebook*>(pf.PageHolder(page)->GetParent());
        return notebook ? notebook->GetPageText(page) : wxString();
    }
    LONG Long(const wchar_t* name) { return vb::GetLongProperty(dispatch.Get(), name); }
    void Put(const wchar_t* name, LONG v) { vb::PutLongProperty(dispatch.Get(), name, v); }

    plat::ComPtr<IUnknown> control;
    plat::ComPtr<IDispatch> dispatch;
    std::vector<std::wstring> boxes;
    uitest::TestFrame frame{wxSize(200, 100)};

private:
    std::wstring m_library;
    CLSID m_clsid;
    ControlMessageSink m_before;
};

}  // namespace pagetest
