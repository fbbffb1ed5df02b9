#pragma once
// An expression field that looks like a combo box: an expression editor on the left and a
// square drop arrow on the right, in one child window whose height is a whole number of text
// lines. The class gives the button no menu; derived combos (the explorer's) do.
#include <wx/window.h>

#include "support/ui/DialogKeys.h"

class CMenuDDown;
class CQVSyntaxControl;

class CQVSyntaxCombobox : public wxWindow, public DialogTabStop {
public:
    static constexpr int kEditorId = 4641;
    static constexpr int kButtonId = 4642;

    CQVSyntaxCombobox();
    ~CQVSyntaxCombobox() override;

    // Given objects are used (and owned) instead of new ones; a button that has its window
    // already is only moved.
    bool Create(wxWindow* parent, int id, bool visible, const wxRect& rect, CQVSyntaxControl* editor = nullptr,
                CMenuDDown* button = nullptr);
    bool CreateOver(wxWindow* parent, int id, bool visible, wxWindow* placeholder, CQVSyntaxControl* editor = nullptr,
                    CMenuDDown* button = nullptr);

    CQVSyntaxControl* GetEditor() const { return m_editor; }
    CMenuDDown* GetButton() const { return m_button; }
    int GetButtonSize() const { return m_buttonSize; }
    void SetText(const std::wstring& text);
    std::wstring GetText() const;
    void FocusEditor();
    bool Enable(bool enable = true) override;

    bool IsTabStop() const override { return m_tabStop; }
    void SetTabStop(bool tabStop) { m_tabStop = tabStop; }

    // The combo's height for a requested height: whole lines of d pixels, at least one.
    static int WholeLineHeight(int d, int height);

private:
    void Layout(const wxSize& client, bool repaint);
    void OnEditorKey(wxKeyEvent& key);

    CQVSyntaxControl* m_editor = nullptr;
    CMenuDDown* m_button = nullptr;
    int m_buttonSize = 20;
    bool m_tabStop = true;
};
