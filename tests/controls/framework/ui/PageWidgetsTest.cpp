// The page widgets of the framework's page kit: handlers run only when a value really
// changes, ranges and list indexes are checked, and an edit field reads as a window's text.
#include <gtest/gtest.h>

#include "controls/framework/ui/PageWidgets.h"
#include "platform/com/ComError.h"
#include "ui/UiTestSupport.h"

namespace {

TEST(PageWidgetsTest, HandlersRunOnlyWhenTheValueReallyChanges) {
    uitest::TestFrame frame;
    int changes = 0, clicks = 0, picks = 0, texts = 0;
    auto* bar =
        new pagewidgets::ScrollBar(frame.get(), wxID_ANY, wxPoint(0, 0), wxSize(100, 16), wxSB_HORIZONTAL, 20, 100);
    auto* box = new pagewidgets::CheckBox(frame.get(), wxID_ANY, wxPoint(0, 20));
    auto* combo = new pagewidgets::ComboBox(frame.get(), wxID_ANY, wxPoint(0, 40), wxSize(100, 30), false);
    auto* text = new pagewidgets::TextBox(frame.get(), wxID_ANY, wxPoint(0, 80), wxSize(100, 30));
    bar->Change = [&] { ++changes; };
    box->Click = [&] { ++clicks; };
    combo->Click = [&] { ++picks; };
    text->Change = [&] { ++texts; };
    combo->AddItem(L"a");
    combo->AddItem(L"b");
    bar->SetValue(20);  // its minimum already
    bar->SetValue(50);
    bar->SetValue(50);
    box->SetValue(false);
    box->SetValue(true);
    box->SetValue(true);
    combo->SetListIndex(1);
    combo->SetListIndex(1);
    text->SetText(L"x");
    text->SetText(L"x");
    text->SetValue(L"y");  // typing
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(texts, 2);
    EXPECT_EQ(bar->GetThumbPosition(), 30);
    EXPECT_THROW(bar->SetValue(101), plat::ComError);
    EXPECT_THROW(combo->SetListIndex(2), plat::ComError);
    EXPECT_EQ(bar->Value(), 50);
    // The edit field's text as a window's text (cut to the buffer).
    auto* edit = new pagewidgets::ComboBox(frame.get(), wxID_ANY, wxPoint(0, 120), wxSize(100, 30), true);
    edit->SetValue(L"Gain");
    EXPECT_EQ(edit->GetWindowTextLength(), 4);
    EXPECT_EQ(edit->GetWindowText(3), L"Ga");
}

}  // namespace
