// Every property page of every control the program folder ships, opened from the panel of a new
// project in the running program: each label shows its whole text in the font it is drawn in
// (a label of several lines wrapped at its words), each check box and option button holds its
// mark and its text, none of them covers a shown sibling (a frame around it or a panel behind it
// aside), and the toolkit prints no complaint
// while the pages are laid out and shown.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/control.h>
#include <wx/notebook.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/ControlProgramFixture.h"
#include "app/StderrCapture.h"
#include "components/host/ComponentRegistry.h"
#include "components/host/ComponentsToolbarContent.h"
#include "platform/text/Text.h"

namespace {

using apptest::PumpUntil;

class PageTextsControlProgramTest : public apptest::ControlProgramFixture {};

std::vector<std::wstring> TextLines(const std::wstring& text) {
    std::vector<std::wstring> lines(1);
    for (wchar_t c : text) {
        if (c == L'\n')
            lines.emplace_back();
        else
            lines.back().push_back(c);
    }
    return lines;
}

// The lines the label's text takes at the label's width, wrapped at its words; 0 when a word
// is wider than the label.
int LinesAtWidth(const wxWindow& label, const std::wstring& text) {
    const int width = label.GetSize().x;
    int lines = 0;
    for (const std::wstring& line : TextLines(text)) {
        std::wstring row;
        ++lines;
        size_t start = 0;
        while (start <= line.size()) {
            const size_t end = std::min(line.find(L' ', start), line.size());
            const std::wstring word = line.substr(start, end - start);
            if (label.GetTextExtent(word).x > width) return 0;
            const std::wstring longer = row.empty() ? word : row + L" " + word;
            if (!row.empty() && label.GetTextExtent(longer).x > width) {
                ++lines;
                row = word;
            } else {
                row = longer;
            }
            start = end + 1;
        }
    }
    return lines;
}

// The least width the toolkit gives the box in its font and style and the height it asks for
// at the box's width, whatever size the box was given (the toolkit and the window take a size
// set as the least the box asks for).
wxSize LeastSize(wxWindow* w) {
    static const auto sizeRequest =
        reinterpret_cast<void (*)(void*, int, int)>(dlsym(RTLD_DEFAULT, "gtk_widget_set_size_request"));
    static const auto queueResize = reinterpret_cast<void (*)(void*)>(dlsym(RTLD_DEFAULT, "gtk_widget_queue_resize"));
    static const auto widths =
        reinterpret_cast<void (*)(void*, int*, int*)>(dlsym(RTLD_DEFAULT, "gtk_widget_get_preferred_width"));
    static const auto heightFor = reinterpret_cast<void (*)(void*, int, int*, int*)>(
        dlsym(RTLD_DEFAULT, "gtk_widget_get_preferred_height_for_width"));
    if (!sizeRequest || !queueResize || !widths || !heightFor || !w->GetHandle()) return wxSize(0, 0);
    sizeRequest(w->GetHandle(), -1, -1);
    queueResize(w->GetHandle());
    int least = 0, natural = 0, height = 0, naturalHeight = 0;
    widths(w->GetHandle(), &least, &natural);
    heightFor(w->GetHandle(), w->GetSize().x, &height, &naturalHeight);
    return wxSize(least, height);
}

std::string Describe(const wxWindow& w) {
    const wxRect r = w.GetRect();
    return "\"" + w.GetLabel().utf8_string() + "\" (" + wxString(w.GetClassInfo()->GetClassName()).utf8_string() +
           " at " + std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
           std::to_string(r.height) + ")";
}

// What is wrong with the texts of the shown windows under parent.
void CheckTexts(wxWindow* parent, const std::string& where, std::vector<std::string>& faults) {
    for (wxWindow* w : parent->GetChildren()) {
        // Shown, and where the page shows it.
        if (!w->IsShown() || !wxRect(wxPoint(0, 0), parent->GetClientSize()).Intersects(w->GetRect())) continue;
        const bool label = dynamic_cast<wxStaticText*>(w) != nullptr;
        const bool box = dynamic_cast<wxCheckBox*>(w) || dynamic_cast<wxRadioButton*>(w);
        if (!label && !box) {
            CheckTexts(w, where, faults);
            continue;
        }
        const std::wstring text = plat::FromUtf8(wxControl::RemoveMnemonics(w->GetLabel()).utf8_string());
        if (text.empty()) continue;
        const wxSize size = w->GetSize();
        if (label) {
            const int lineHeight = w->GetTextExtent(L"Ag").y;
            const int lines = LinesAtWidth(*w, text);
            const int rows = std::max(1, size.y / lineHeight);
            if (lines == 0 || lines > rows) faults.push_back(where + ": the text does not fit in " + Describe(*w));
        } else {
            const wxSize best = LeastSize(w);
            if (best.x > size.x || best.y > size.y)
                faults.push_back(where + ": the box needs " + std::to_string(best.x) + "x" + std::to_string(best.y) +
                                 ", " + Describe(*w));
        }
        const wxRect rect = w->GetRect();
        const wxPoint centre(rect.x + rect.width / 2, rect.y + rect.height / 2);
        for (wxWindow* other : parent->GetChildren()) {
            if (other == w || !other->IsShown() || other->GetRect().IsEmpty()) continue;
            // A frame around it, or a panel behind it.
            if (dynamic_cast<wxStaticBox*>(other) && other->GetRect().Contains(centre)) continue;
            if (other->GetRect().Contains(rect)) continue;
            if (other->GetRect().Intersects(rect))
                faults.push_back(where + ": " + Describe(*w) + " covers " + Describe(*other));
        }
    }
}

wxNotebook* NotebookOf(wxWindow& frame) {
    for (wxWindow* child : frame.GetChildren())
        if (auto* book = dynamic_cast<wxNotebook*>(child)) return book;
    return nullptr;
}

// The category text of a control's first category.
UINT CategoryText(const BVComponentBarItem& item) {
    for (UINT text = 659; text <= 670; ++text)
        if (!item.categories.empty() && LanguageText(text) == comptb::GetComponentCategoryName(item.categories[0]))
            return text;
    return 0;
}

TEST_F(PageTextsControlProgramTest, EveryPageOfEveryShippedControlShowsItsTextsWholeWithoutComplaints) {
    CBrevantoDoc* doc = NewProject();
    ASSERT_NE(doc, nullptr) << Messages();
    const std::vector<BVComponentBarItem> items = Bar().GetContent().GetItems();
    ASSERT_GE(items.size(), 4u);
    std::vector<std::string> faults;
    size_t pages = 0;
    for (const BVComponentBarItem& item : items) {
        const std::string name = plat::ToUtf8(item.displayName);
        SCOPED_TRACE(name);
        const UINT category = CategoryText(item);
        ASSERT_NE(category, 0u);
        const int before = doc->GetComponentCount();
        ChooseFromDropDown(category, item.commandId);
        ASSERT_TRUE(PumpUntil([&] { return doc->GetComponentCount() == before + 1; })) << Messages();
        BVComponent* component = doc->GetComponent(before);
        apptest::StderrCapture capture;
        OpenPages(*doc, component, [&](PropertyFrame& frame) {
            wxNotebook* book = NotebookOf(frame);
            if (!book) return false;
            for (size_t i = 0; i < frame.PageCount(); ++i) {
                book->SetSelection(i);
                wxWindow* holder = frame.PageHolder(i);
                if (!PumpUntil([&] { return holder->IsShownOnScreen(); })) return false;
                apptest::PumpOnce();
                CheckTexts(holder, name + " page " + book->GetPageText(i).utf8_string(), faults);
                ++pages;
            }
            return true;
        });
        const std::string complaints = apptest::StderrCapture::ToolkitComplaints(capture.Stop());
        if (!complaints.empty()) faults.push_back(name + ": the toolkit complained:\n" + complaints);
    }
    EXPECT_GE(pages, items.size());
    std::string all;
    for (const std::string& f : faults) all += f + "\n";
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:\n" << all;
}

}  // namespace
