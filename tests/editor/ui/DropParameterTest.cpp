// The icon parameter of a drop (a macro node of the explorer gives the macro's position)
// reaches the new icon: a call of a macro without parameters and return value is set at once,
// any other opens the icon's dialog preset to that macro; a cancelled dialog inserts nothing.
// And the language archive's resources the view takes: menu 180, bitmaps 143 and 357.
#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/menu.h>

#include "editor/FlowPainter.h"
#include "editor/ui/ViewFixture.h"
#include "model/BVMacroCallCmd.h"
#include "model/ModelHooks.h"
#include "platform/file/File.h"
#include "platform/gfx/RecordingDC.h"
#include "platform/sys/Sys.h"
#include "platform/ui/Commands.h"
#include "platform/ui/ResourceModule.h"
#include "support/LanguageText.h"
#include "support/ui/LanguageResources.h"
#include "ui/UiTestSupport.h"

namespace viewtest {
namespace {

constexpr int kMacroCallCommand = 32809;

// Records each dialog opened for a macro call and the macro it was preset to.
class RecordingDialogs : public BVIconDialogs {
public:
    bool EditCCode(BVProject*, BVCommand&, CCodeFields&) override { return false; }
    bool EditComment(BVProject*, BVCommand&, std::wstring&) override { return false; }
    bool EditConPt(BVProject*, BVCommand&, ConPtFields&) override { return false; }
    bool EditCalculation(BVProject*, BVCommand&, std::vector<Calculation*>&, std::wstring&, std::wstring&) override {
        return false;
    }
    bool EditCurrentMacro(BVProject*) override { return false; }
    bool EditIcon(BVProject*, BVCommand& icon, int dialogTemplate, bool) override {
        auto* call = dynamic_cast<BVMacroCallCmd*>(&icon);
        opened.push_back(call ? call->GetMacroName() : L"?");
        EXPECT_EQ(dialogTemplate, 138);
        return answer;
    }
    std::vector<std::wstring> opened;
    bool answer = true;
};

class DropParameterTest : public ViewTest {
protected:
    void SetUp() override {
        ViewTest::SetUp();
        auto macro = std::make_unique<BVFlowline>();
        macro->InitEmpty(L"Counted");
        macro->GetReturnValue()->SetType(VAR_BYTE);
        frame->doc->AppendMacro(std::move(macro));
        SetIconDialogs(&dialogs);
    }
    void TearDown() override {
        SetIconDialogs(nullptr);
        ViewTest::TearDown();
    }
    // Drops a macro call between the first two icons of the main macro; the new icon or null.
    BVMacroCallCmd* Drop(long parameter) {
        const RECT a = frame->left->GetPainter()->GetIconRect(first);
        const RECT b = frame->left->GetPainter()->GetIconRect(second);
        const POINT between{(a.left + a.right) / 2, (std::min(a.top, a.bottom) + std::max(b.top, b.bottom)) / 2};
        const wxPoint screen = ScreenOf(frame->left, between);
        const std::size_t before = main->GetCommands().size();
        EXPECT_TRUE(frame->left->DropIconAt(kMacroCallCommand, parameter, screen.x, screen.y));
        const auto icons = main->GetCommands();
        if (icons.size() == before) return nullptr;
        EXPECT_EQ(icons.size(), before + 1);
        return dynamic_cast<BVMacroCallCmd*>(icons[2]);
    }

    RecordingDialogs dialogs;
};

TEST_F(DropParameterTest, TheParameterPresetsTheCallAndDecidesOnTheDialog) {
    struct Case {
        const char* what;
        long parameter;
        bool answer;
        bool inserted;
        const wchar_t* macro;              // the call's macro afterwards
        std::vector<std::wstring> opened;  // dialogs shown, with their preset macro
    };
    const Case cases[] = {
        {"from the toolbar: no dialog, no macro", 0, true, true, L"", {}},
        {"a macro without parameters or return: set at once", 1, true, true, L"Other", {}},
        {"a macro with a return value: the dialog, preset", 2, true, true, L"Counted", {L"Counted"}},
        {"the same dialog cancelled: nothing inserted", 2, false, false, nullptr, {L"Counted"}},
        {"a position past the last macro: the dialog, not preset", 7, true, true, L"", {L""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.opened.clear();
        dialogs.answer = c.answer;
        const std::vector<std::uint8_t> before = Snapshot();
        BVMacroCallCmd* call = Drop(c.parameter);
        EXPECT_EQ(call != nullptr, c.inserted);
        if (call) {
            EXPECT_EQ(call->GetMacroName(), c.macro);
        }
        EXPECT_EQ(dialogs.opened, c.opened);
        if (!call) {
            EXPECT_EQ(Snapshot(), before);
            continue;
        }
        main->DeleteCommand(call);
        Relayout();
    }
}

TEST(ViewResources, TheLanguageArchiveHoldsTheViewsMenuAndPictures) {
    std::vector<std::wstring> errors;
    const auto module = LoadResourceModule(plat::ProgramPath(LanguageLibraryFileName(L"ENGB")), &errors);
    ASSERT_NE(module, nullptr);
    EXPECT_TRUE(errors.empty());
    // The context menu: the pop-up on an icon, then the one on empty space.
    std::unique_ptr<wxMenu> menu(module->LoadMenu(180));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->GetMenuItemCount(), 2u);
    wxMenu* icon = menu->FindItemByPosition(0)->GetSubMenu();
    wxMenu* space = menu->FindItemByPosition(1)->GetSubMenu();
    ASSERT_TRUE(icon && space);
    for (UINT command : {32932u, 32933u, 32938u, 32936u, 32937u, 33261u, 32962u, 33206u, 33475u, 33218u})
        EXPECT_NE(icon->FindItem(plat::ui::WxIdOf(command)), nullptr) << command;
    EXPECT_TRUE(icon->FindItem(plat::ui::WxIdOf(33475))->IsCheckable());
    EXPECT_NE(space->FindItem(plat::ui::WxIdOf(32938)), nullptr);
    // The icon strip: seventeen cells of 24 x 24 on the light grey the skins mask; the marker 32 x 32.
    const wxImage strip = module->LoadImage(143);
    ASSERT_TRUE(strip.IsOk());
    EXPECT_EQ(strip.GetWidth(), 408);
    EXPECT_EQ(strip.GetHeight(), 24);
    EXPECT_EQ(strip.GetRed(0, 0), 0xC0);
    const wxImage marker = module->LoadImage(357);
    ASSERT_TRUE(marker.IsOk());
    EXPECT_EQ(marker.GetWidth(), 32);
    EXPECT_EQ(marker.GetHeight(), 32);
}

// With the archive in use the view takes its pictures from it: the marker is bitmap 357 and
// the source view's bands draw their icon from the strip.
TEST_F(ViewTest, TheViewTakesItsPicturesFromTheLanguageArchive) {
    const auto previous = plat::ui::GetResourceModule();
    const auto module = LoadResourceModule(plat::ProgramPath(LanguageLibraryFileName(L"ENGB")));
    ASSERT_NE(module, nullptr);
    plat::ui::SetResourceModule(module);
    const std::unique_ptr<plat::Bitmap> loaded = LoadResourceBitmap(357);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->Width(), 32);
    EXPECT_EQ(loaded->Pixel(0, 0) & 0xFFFFFF, 0xFF00FFu);  // the marker's transparent colour
    EXPECT_EQ(LoadResourceBitmap(1), nullptr);

    auto* view = new CBrevantoView(frame, &frame->ViewHost());
    view->SetSize(400, 400);
    view->SetFlowline(main);
    EXPECT_EQ(view->GetInsertMarker().GetImage()->Width(), 32);
    EXPECT_EQ(view->GetInsertMarker().GetImage()->Pixel(0, 0) & 0xFFFFFF, 0xFF00FFu);
    view->SetViewKind(kViewSource);
    plat::RecordingDC dc(1000, 3000);
    view->PrepareDC(dc);
    view->OnDraw(dc, false, SIZE{1000, -3000});
    int pictures = 0;
    for (const plat::RecordedCall& c : dc.Calls())
        pictures += c.name == "StretchBlt" || c.name == "TransparentBlt" || c.name == "AlphaBlend";
    EXPECT_GE(pictures, 4) << dc.Dump().substr(0, 2000);
    view->SetFlowline(nullptr);
    view->Destroy();
    plat::ui::SetResourceModule(previous);
}

}  // namespace
}  // namespace viewtest
