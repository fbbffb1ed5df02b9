// Embedded dialogs: the factory registry's order, templates without code of their own, and
// the tab control switching its pages.
#include <gtest/gtest.h>
#include <wx/textctrl.h>

#include "platform/ui/ResourceModule.h"
#include "support/ui/CChildDialog.h"
#include "ui/UiTestSupport.h"

namespace {

// Checks which factory answers a request for an embedded dialog, and how the tab control holds and
// switches such dialogs. Factories are registered simply by existing and are asked in registration
// order; TaggedDialog carries a number that tells which of them made it. The tab test installs its
// own templates as the resource module, builds pages from them inside a frame, and puts the
// previous module back once the frame is gone.
class TaggedDialog : public CChildDialog {
public:
    TaggedDialog(UINT id, int tag) : CChildDialog(id), tag(tag) {}
    int tag;
};

class Factory : public CWndMenuChildDlg {
public:
    Factory(UINT answers, int tag) : m_answers(answers), m_tag(tag) {}
    // Null means that this factory does not know the id, which leaves the request to the others.
    CChildDialog* Create(UINT id) override { return id == m_answers ? new TaggedDialog(id, m_tag) : nullptr; }

private:
    UINT m_answers;
    int m_tag;
};

// Takes ownership and deletes the dialog on return. The result is 0 for a plain dialog, so the
// factories' tags have to start at 1.
int TagOf(CChildDialog* dialog) {
    std::unique_ptr<CChildDialog> owned(dialog);
    auto* tagged = dynamic_cast<TaggedDialog*>(dialog);
    EXPECT_FALSE(dialog->popup);
    EXPECT_FALSE(dialog->GetHandle()) << "no window yet";
    return tagged ? tagged->tag : 0;
}

const char* const kPages = R"(<?xml version="1.0" encoding="UTF-8"?>
<resource xmlns="http://www.wxwidgets.org/wxxrc" version="2.5.3.0">
  <object class="wxPanel" name="301">
    <object class="wxBoxSizer"><orient>wxVERTICAL</orient>
      <object class="sizeritem"><object class="wxTextCtrl" name="1001"/></object>
    </object>
  </object>
  <object class="wxPanel" name="302">
    <object class="wxBoxSizer"><orient>wxVERTICAL</orient>
      <object class="sizeritem"><object class="wxTextCtrl" name="1002"/></object>
    </object>
  </object>
</resource>
)";

}  // namespace

TEST(ChildDialogFactories, FirstRegisteredWinsAndReRegisteringMovesToTheEnd) {
    Factory first(190, 1);
    Factory second(190, 2);
    Factory other(191, 3);
    EXPECT_EQ(TagOf(CreateChildDialog(190)), 1);
    EXPECT_EQ(TagOf(CreateChildDialog(191)), 3);
    // The factory is already registered, so this moves it behind second and does not add it twice.
    RegisterChildDialogFactory(&first);
    EXPECT_EQ(TagOf(CreateChildDialog(190)), 2) << "registered again: now after the second";
    UnregisterChildDialogFactory(&second);
    EXPECT_EQ(TagOf(CreateChildDialog(190)), 1);
    {
        Factory scoped(192, 4);
        // No register call is needed: construction alone puts the factory in the list, and the end
        // of this block takes it out.
        EXPECT_EQ(TagOf(CreateChildDialog(192)), 4);
    }
    EXPECT_EQ(TagOf(CreateChildDialog(192)), 0) << "a destroyed factory is gone; a plain dialog instead";
    RegisterChildDialogFactory(&second);
}

TEST(DlgTabCtrl, SwitchingShowsExactlyOnePageInsideTheDisplayArea) {
    auto previous = plat::ui::GetResourceModule();
    auto module = std::make_shared<plat::ui::ResourceModule>();
    ASSERT_TRUE(module->AddXrc("pages.xrc", uitest::Bytes(kPages)));
    // The module is shared by the whole process, so the previous one is kept for restoring at the
    // end.
    plat::ui::SetResourceModule(module);
    {
        uitest::TestFrame frame(wxSize(500, 360));
        auto* placeholder = new wxTextCtrl(frame.get(), 1000, "", wxPoint(10, 10), wxSize(400, 280));
        auto* tabs = new CDlgTabCtrl;
        ASSERT_TRUE(tabs->CreateOver(frame.get(), 1010, 0, placeholder));
        EXPECT_FALSE(placeholder->IsShown());
        ASSERT_TRUE(tabs->AddPage(0, 301, new CChildDialog));
        ASSERT_TRUE(tabs->AddPage(0, 302, new CChildDialog));
        // This page is created before it is added, so AddPage gets template id 0 and, with title
        // 0, takes the tab's text from the label.
        auto* unnamed = new CChildDialog(0);
        ASSERT_TRUE(unnamed->CreateFromTemplate(tabs));
        unnamed->SetLabel("Third");
        ASSERT_TRUE(tabs->AddPage(0, 0, unnamed));
        EXPECT_EQ(tabs->GetPageText(2), "Third") << "title 0: the page's own text";
        // The failed AddPage leaves the dialog with the caller, so the unique_ptr deletes it; the
        // count below stays at 3.
        auto missing = std::make_unique<CChildDialog>();
        EXPECT_FALSE(tabs->AddPage(0, 399, missing.get())) << "a missing template";
        ASSERT_EQ(tabs->GetPageCount(), 3u);
        EXPECT_NE(tabs->GetDialogPage(0)->FindWindow(1001), nullptr);
        for (size_t selected : {1u, 0u, 2u}) {
            SCOPED_TRACE(selected);
            tabs->SetSelection(selected);
            uitest::Pump(40);
            int shown = 0;
            for (size_t i = 0; i < tabs->GetPageCount(); ++i) {
                CChildDialog* page = tabs->GetDialogPage(i);
                if (!page->IsShown()) continue;
                ++shown;
                EXPECT_EQ(i, selected);
                // Goes through screen coordinates, so the comparison holds whichever window is the
                // page's direct parent.
                const wxRect inTabs(tabs->ScreenToClient(page->GetScreenPosition()), page->GetSize());
                EXPECT_TRUE(wxRect(tabs->GetClientSize()).Contains(inTabs)) << "inside the tab control";
                EXPECT_GT(inTabs.y, 0) << "below the tabs";
            }
            EXPECT_EQ(shown, 1);
        }
    }
    plat::ui::SetResourceModule(previous);
}
