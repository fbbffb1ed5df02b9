// The page kit's property-page object driven through the platform's interface, as the
// frame drives a plug-in's page: the site hears of a dirty page, Apply writes by name, a
// value the control refuses is shown and leaves the page dirty, and Deactivate destroys the
// page's window; a page's own widgets mark it changed outside its reading; the kit's window
// names, labels and version text; the fit of a page's texts to their font.
#include <gtest/gtest.h>
#include <wx/control.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <functional>

#include "controls/framework/ControlMessages.h"
#include "controls/framework/PropertyAccess.h"
#include "controls/framework/ui/ControlPropertyPage.h"
#include "controls/framework/ui/PageKit.h"
#include "controls/framework/ui/PageWidgets.h"
#include "platform/com/ComError.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "ui/UiTestSupport.h"

namespace {

plat::ModuleLockCount g_locks;

// A control with one Integer property, Level, that refuses values above 10.
class Knob final : public IDispatch {
public:
    Knob() {
        vb::AddIntegerProperty(
            m_map, L"Level", 1, [this] { return level; },
            [this](std::int16_t v) {
                if (v > 10) plat::ComIssueError(DISP_E_OVERFLOW);
                level = v;
            });
    }
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid != IID_IUnknown && riid != IID_IDispatch) return E_NOINTERFACE;
        *ppv = static_cast<IDispatch*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override {
        return m_map.GetIDsOfNames(names, count, ids);
    }
    HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   UINT*) override {
        return m_map.Invoke(id, flags, params, result);
    }
    std::int16_t level = 3;
    ULONG refs = 1;

private:
    plat::DispatchMap m_map;
};

class LevelPage final : public ControlPropertyPage {
public:
    explicit LevelPage(wxWindow* parent) : ControlPropertyPage(parent, wxSize(120, 40)) {
        box = new wxTextCtrl(this, wxID_ANY);
        box->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { SetChanged(); });
        ++alive;
    }
    ~LevelPage() override { --alive; }
    std::wstring Caption() const override { return L"Level"; }
    wxTextCtrl* box;
    static int alive;

protected:
    void SelectionChanged() override { box->ChangeValue(std::to_wstring(vb::GetIntegerProperty(Object(), L"Level"))); }
    void ApplyChanges() override {
        vb::PutIntegerProperty(Object(), L"Level", static_cast<std::int16_t>(std::stoi(box->GetValue().ToStdString())));
    }
};
int LevelPage::alive = 0;

class LevelServer final : public PropertyPageServer {
public:
    LevelServer() : PropertyPageServer(g_locks) {}

protected:
    ControlPropertyPage* CreatePage(wxWindow* parent) override { return new LevelPage(parent); }
};

class Site final : public IPropertyPageSite {
public:
    HRESULT QueryInterface(REFIID riid, void** ppv) override {
        if (riid != IID_IUnknown && riid != IPropertyPageSite::kIid) return E_NOINTERFACE;
        *ppv = static_cast<IPropertyPageSite*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT OnStatusChange(DWORD flags) override {
        changes.push_back(flags);
        return S_OK;
    }
    HRESULT GetLocaleID(LCID*) override { return E_NOTIMPL; }
    HRESULT GetPageContainer(IUnknown**) override { return E_NOTIMPL; }
    std::vector<DWORD> changes;
    ULONG refs = 1;
};

TEST(PageKitTest, ThePageObjectRunsThePageThroughThePlatformsInterface) {
    uitest::TestFrame frame;
    std::vector<std::wstring> boxes;
    const ControlMessageSink before = SetControlMessageSink([&](const std::wstring& text, UINT) {
        boxes.push_back(text);
        return 1;
    });
    Knob knob;
    Site site;
    PropertyPageFactory<LevelServer> factory(g_locks);
    {
        plat::ComPtr<IPropertyPage> page;
        ASSERT_EQ(factory.CreateInstance(nullptr, IPropertyPage::kIid, page.OutVoid()), S_OK);
        EXPECT_EQ(g_locks.Count(), 1);
        PROPPAGEINFO info;
        EXPECT_EQ(page->GetPageInfo(&info), E_UNEXPECTED);  // no window yet
        ASSERT_EQ(page->SetPageSite(&site), S_OK);
        IUnknown* objects[] = {&knob};
        ASSERT_EQ(page->SetObjects(1, objects), S_OK);
        const RECT at{4, 6, 0, 0};
        ASSERT_EQ(page->Activate(frame.get(), &at, TRUE), S_OK);
        ASSERT_EQ(LevelPage::alive, 1);
        auto* window = static_cast<LevelServer*>(page.Get())->Window();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->GetParent(), frame.get());
        EXPECT_EQ(window->GetPosition(), wxPoint(4, 6));
        auto* box = static_cast<LevelPage*>(window)->box;
        EXPECT_EQ(box->GetValue(), L"3");
        ASSERT_EQ(page->GetPageInfo(&info), S_OK);
        EXPECT_EQ(plat::FromUtf16(info.pszTitle), L"Level");
        EXPECT_EQ(info.size.cx, 120);
        CoTaskMemFree(info.pszTitle);
        EXPECT_EQ(page->IsPageDirty(), S_FALSE);

        // Typing makes it dirty and tells the site once; a good value applies and cleans it.
        box->SetValue(L"7");
        box->SetValue(L"8");
        EXPECT_EQ(site.changes, std::vector<DWORD>{PROPPAGESTATUS_DIRTY});
        EXPECT_EQ(page->IsPageDirty(), S_OK);
        EXPECT_EQ(page->Apply(), S_OK);
        EXPECT_EQ(knob.level, 8);
        EXPECT_EQ(page->IsPageDirty(), S_FALSE);
        EXPECT_TRUE(boxes.empty());

        // A refused value: the control's error is shown, the apply fails, the page stays dirty.
        box->SetValue(L"11");
        EXPECT_EQ(page->Apply(), DISP_E_OVERFLOW);
        EXPECT_EQ(boxes, std::vector<std::wstring>{plat::ComError(DISP_E_OVERFLOW).ErrorMessage()});
        EXPECT_EQ(page->IsPageDirty(), S_OK);
        EXPECT_EQ(knob.level, 8);

        // An object without IDispatch is refused; Deactivate destroys the window.
        IUnknown* none[] = {&site};
        EXPECT_EQ(page->SetObjects(1, none), E_NOINTERFACE);
        ASSERT_EQ(page->Deactivate(), S_OK);
        EXPECT_EQ(LevelPage::alive, 0);
        EXPECT_EQ(page->IsPageDirty(), S_FALSE);
        page->SetObjects(0, nullptr);
        page->SetPageSite(nullptr);
    }
    EXPECT_EQ(g_locks.Count(), 0);
    EXPECT_EQ(knob.refs, 1u);
    EXPECT_EQ(site.refs, 1u);
    SetControlMessageSink(before);
}

// A page that marks nothing itself: its widgets tell it of their changes.
class PlainPage final : public ControlPropertyPage {
public:
    explicit PlainPage(wxWindow* parent) : ControlPropertyPage(parent, wxSize(200, 140)) {
        text = new pagewidgets::TextBox(this, wxID_ANY, wxPoint(0, 0), wxSize(60, 24));
        check = new pagewidgets::CheckBox(this, wxID_ANY, wxPoint(0, 30));
        list = new pagewidgets::ComboBox(this, wxID_ANY, wxPoint(0, 60), wxSize(60, 24), false);
        list->AddItem(L"a");
        list->AddItem(L"b");
        first = new pagewidgets::OptionButton(this, wxID_ANY, L"1", wxPoint(0, 90), wxDefaultSize, wxRB_GROUP);
        second = new pagewidgets::OptionButton(this, wxID_ANY, L"2", wxPoint(60, 90));
        // Before the page has its control a change marks nothing.
        text->SetText(L"0");
    }
    std::wstring Caption() const override { return L"Plain"; }
    pagewidgets::TextBox* text;
    pagewidgets::CheckBox* check;
    pagewidgets::ComboBox* list;
    pagewidgets::OptionButton *first, *second;

protected:
    void SelectionChanged() override {
        text->SetText(std::to_wstring(vb::GetIntegerProperty(Object(), L"Level")));
        check->SetValue(true);
        list->SetListIndex(1);
        first->SetValue(true);
    }
    void ApplyChanges() override {
        vb::PutIntegerProperty(Object(), L"Level", static_cast<std::int16_t>(std::stoi(text->Text())));
    }
};

TEST(PageKitTest, APagesWidgetsMarkItChangedOutsideItsReading) {
    uitest::TestFrame frame;
    Knob knob;
    auto* page = new PlainPage(frame.get());
    EXPECT_FALSE(page->IsChanged());
    int told = 0;
    page->OnChanged = [&] { ++told; };
    page->SetObject(&knob);
    EXPECT_FALSE(page->IsChanged());
    EXPECT_EQ(page->text->Text(), L"3");
    struct Edit {
        const char* what;
        std::function<void()> edit;
    };
    const Edit edits[] = {
        {"typing", [&] { page->text->SetValue(L"5"); }},
        {"a check box", [&] { page->check->SetValue(false); }},
        {"a list", [&] { page->list->SetListIndex(0); }},
        {"an option button",
         [&] {
             page->second->SetValue(true);
             wxCommandEvent click(wxEVT_RADIOBUTTON, page->second->GetId());
             click.SetEventObject(page->second);
             click.SetInt(1);
             page->second->GetEventHandler()->ProcessEvent(click);
         }},
    };
    for (const Edit& e : edits) {
        e.edit();
        EXPECT_TRUE(page->IsChanged()) << e.what;
        page->Apply();
        EXPECT_FALSE(page->IsChanged()) << e.what;
    }
    EXPECT_EQ(told, 4);
    EXPECT_EQ(knob.level, 5);
    // Reading the control again leaves the page unchanged.
    knob.level = 6;
    page->SetObject(&knob);
    EXPECT_FALSE(page->IsChanged());
    EXPECT_EQ(page->text->Text(), L"6");
    page->SetObject(nullptr);
    page->Destroy();
}

}  // namespace

// A page's windows named after their members in one list, its labels placed in twips and its
// version label's text.
TEST(PageKitTest, WindowsTakeTheirMembersNamesAndLabelsTheirPlacesInTwips) {
    uitest::TestFrame frame;
    wxWindow* ucComboShape = new wxWindow(frame.get(), wxID_ANY);
    wxWindow* scrollSizeX = new wxWindow(frame.get(), wxID_ANY);
    wxStaticText* lblVersion = pagekit::Label(frame.get(), 150, 300, 1500, 255, L"v1", wxALIGN_RIGHT);
    QV_NAME_WINDOWS(ucComboShape, scrollSizeX, lblVersion);
    EXPECT_EQ(ucComboShape->GetName(), "ucComboShape");
    EXPECT_EQ(scrollSizeX->GetName(), "scrollSizeX");
    EXPECT_EQ(lblVersion->GetName(), "lblVersion");
    EXPECT_EQ(lblVersion->GetPosition(), wxPoint(10, 20));
    EXPECT_EQ(lblVersion->GetSize(), wxSize(100, 17));
    EXPECT_EQ(lblVersion->GetLabel(), "v1");
    EXPECT_TRUE(lblVersion->HasFlag(wxALIGN_RIGHT));
    // Names past the last window are not used; spaces around a name are not part of it.
    pagekit::NameWindows(" first ,second,third", {ucComboShape, scrollSizeX});
    EXPECT_EQ(ucComboShape->GetName(), "first");
    EXPECT_EQ(scrollSizeX->GetName(), "second");

    EXPECT_EQ(pagekit::VersionText(5, 0, 12), L"v5.0.12");
    EXPECT_EQ(pagekit::LibraryPath(L"LED"), plat::ProgramPath(L"QV5_AVR_LED.so"));
}

namespace {

// The fit of a page's texts: a label too narrow for its text grows as its alignment says, one
// that has no room to grow is drawn smaller, a label of two lines wraps its words, a check box
// placed lower than its mark gets its mark's height, and nothing comes to cover a neighbour.
TEST(PageKitTest, TextsAreFittedToTheRoomTheirFontTakes) {
    uitest::TestFrame frame;
    auto* page = new wxPanel(frame.get(), wxID_ANY, wxPoint(0, 0), wxSize(400, 300));
    const wxFont font(wxFontInfo(10));
    auto label = [&](int left, int top, int width, int height, const wchar_t* text, long style = 0) {
        wxStaticText* l = pagekit::Label(page, left, top, width, height, L"", style | wxST_NO_AUTORESIZE);
        l->SetFont(font);
        l->SetLabel(text);
        l->SetSize(pagekit::At(left, top).x, pagekit::At(left, top).y, pagekit::Px(width), pagekit::Px(height));
        return l;
    };
    wxStaticText* left = label(120, 120, 600, 255, L"Number of channels:");
    wxStaticText* right = label(1500, 600, 600, 255, L"Bus Rate (kbps):", wxALIGN_RIGHT);
    auto* box = new wxTextCtrl(page, wxID_ANY, L"", pagekit::At(2160, 600), pagekit::Size(900, 315));
    wxStaticText* squeezed = label(120, 1200, 900, 255, L"Sample Point:");
    auto* neighbour = new wxTextCtrl(page, wxID_ANY, L"", pagekit::At(1020, 1200), pagekit::Size(900, 315));
    wxStaticText* twoLines = label(120, 1800, 1200, 495, L"There are no properties for this component");
    auto* check = new pagewidgets::CheckBox(page, wxID_ANY, pagekit::At(3000, 120), pagekit::Size(1500, 135));
    check->SetFont(font);
    check->SetLabel(L"Use Hex");
    frame->Show();
    ASSERT_TRUE(uitest::PumpUntil([&] { return page->IsShownOnScreen(); }));

    pagekit::TextFit fit;
    fit.Fit(page);
    auto fits = [](wxStaticText* l) {
        return l->GetTextExtent(wxControl::RemoveMnemonics(l->GetLabel())).x <= l->GetSize().x;
    };
    EXPECT_TRUE(fits(left));
    EXPECT_EQ(left->GetPosition().x, pagekit::Px(120));
    EXPECT_TRUE(fits(right));
    EXPECT_EQ(right->GetRect().GetRight() + 1, pagekit::Px(1500 + 600));  // grown to its left
    EXPECT_FALSE(right->GetRect().Intersects(box->GetRect()));
    EXPECT_LT(squeezed->GetFont().GetPointSize(), 10);
    EXPECT_TRUE(fits(squeezed));
    EXPECT_FALSE(squeezed->GetRect().Intersects(neighbour->GetRect()));
    EXPECT_EQ(twoLines->GetFont().GetPointSize(), 10);
    EXPECT_GE(twoLines->GetSize().y, 2 * twoLines->GetTextExtent(L"Ag").y);
    EXPECT_LT(twoLines->GetSize().x, twoLines->GetTextExtent(twoLines->GetLabel()).x);
    EXPECT_GE(check->GetSize().y, 14);
    EXPECT_FALSE(check->GetRect().Intersects(left->GetRect()));
    // A second fit starts again from the places given and ends where the first did.
    const wxRect first = right->GetRect();
    fit.Fit(page);
    EXPECT_EQ(right->GetRect(), first);
}

}  // namespace
