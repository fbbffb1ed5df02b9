#pragma once
// The page of a lamp control: the page's language and caption, its labels made with their
// captions and its lists, and its size bars with the fields beside them, moved together with
// the shape list's choice.
#include <wx/stattext.h>

#include <optional>
#include <string>

#include "controls/framework/lamps/ui/LampSizes.h"
#include "controls/framework/ui/ControlPropertyPage.h"
#include "controls/framework/ui/PageKit.h"

namespace lamps {

class LampPage : public ControlPropertyPage {
public:
    LampPage(wxWindow* parent, const wxSize& size, const std::wstring& libraryPath, Language::StringTable table)
        : ControlPropertyPage(parent, size), m_language(libraryPath, std::move(table)), m_libraryPath(libraryPath) {}
    std::wstring Caption() const override { return m_caption; }

protected:
    // The control library whose texts and pictures the page shows.
    const std::wstring& LibraryPath() const { return m_libraryPath; }
    // A label of the page, placed and sized in twips.
    wxStaticText* Label(int left, int top, int width, int height, const std::wstring& text, long style = 0) {
        return pagekit::Label(this, left, top, width, height, text, style);
    }
    // A list of the page's choices (one the user may type into when editable).
    pagewidgets::ComboBox* List(int left, int top, int width, bool editable = false) {
        return new pagewidgets::ComboBox(this, wxID_ANY, pagekit::At(left, top), pagekit::Size(width, 330 + 90),
                                         editable);
    }
    // A label given the language's font and its caption as it is made.
    wxStaticText* Label(int left, int top, int width, int height, const std::wstring& text, long style,
                        pagekit::CaptionText caption) {
        return m_language.Captioned(Label(left, top, width, height, text, style), caption);
    }
    // A list with its captioned label right-aligned before it: the label made first, at
    // (labelLeft, labelTop), labelWidth wide.
    pagewidgets::ComboBox* LabelledList(wxStaticText*& label, const wchar_t* text, pagekit::CaptionText caption,
                                        int labelLeft, int labelTop, int labelWidth, int left, int top, int width) {
        label = Label(labelLeft, labelTop, labelWidth, 255, text, wxALIGN_RIGHT, caption);
        return List(left, top, width);
    }

    virtual void UpdatePreview() = 0;
    // The size bars x and y, the fields that text(width?) reads and show(width?, text)
    // writes, and the shape list whose choice says whether the sides are equal.
    void SetUpSizes(pagewidgets::ComboBox* shape, pagewidgets::ScrollBar* x, pagewidgets::ScrollBar* y,
                    std::function<std::wstring(bool)> text, std::function<void(bool, const std::wstring&)> show) {
        m_shape = shape;
        m_sizes.emplace(x, y, std::move(text), std::move(show));
        x->Change = [this] { SizeChanged(true); };
        y->Change = [this] { SizeChanged(false); };
    }
    // The same with the values shown in two labels.
    void SetUpSizes(pagewidgets::ComboBox* shape, pagewidgets::ScrollBar* x, pagewidgets::ScrollBar* y,
                    wxStaticText* width, wxStaticText* height) {
        SetUpSizes(
            shape, x, y, [width, height](bool w) { return (w ? width : height)->GetLabel().ToStdWstring(); },
            [width, height](bool w, const std::wstring& text) { (w ? width : height)->SetLabel(text); });
    }
    // The shape list (the first of round, oval, square, rectangle and custom) and the colour
    // list (red, green, yellow, blue; none for a page without it), bound to LEDColour and
    // LEDShape: a choice of the user shows the preview, and a shape of equal sides gives the
    // height the width.
    void SetUpLists(pagewidgets::ComboBox* shape, int shapes, pagewidgets::ComboBox* colour) {
        if (colour) {
            for (int offset : {98, 45, 148, 18}) colour->AddItem(m_language.Item(offset));
            colour->Click = [this] {
                if (Reading()) return;
                UpdatePreview();
                Edited();
            };
            Bind(colour, L"LEDColour");
        }
        const int offsets[] = {23, 78, 119, 97, 34};
        for (int i = 0; i < shapes && i < 5; ++i) shape->AddItem(m_language.Item(offsets[i]));
        shape->Click = [this] {
            if (Reading()) return;
            ShapeChosen();
            Edited();
        };
        Bind(shape, L"LEDShape");
    }
    // A shape chosen: with equal sides the height takes the width.
    void ShapeChosen() {
        m_sizes->ShapeChosen(m_shape->ListIndex());
        UpdatePreview();
    }
    SizeFields& Sizes() { return *m_sizes; }

    pagekit::PageLanguage m_language;
    std::wstring m_caption;

private:
    void SizeChanged(bool width) {
        m_sizes->BarMoved(width, m_shape->ListIndex());
        UpdatePreview();
        SetChanged();
    }

    std::wstring m_libraryPath;
    pagewidgets::ComboBox* m_shape = nullptr;
    std::optional<SizeFields> m_sizes;
};

}  // namespace lamps
