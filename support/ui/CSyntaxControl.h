#pragma once
// The source-code editor of the dialogs: the editing component (wxStyledTextCtrl, Scintilla)
// driven through its messages, C colouring in a fixed-width font, a line-number margin, and
// the keyboard rules of a dialog field (Escape cancels, Enter in a single-line field presses
// OK, Tab moves on). The component's notifications go first to the virtual handlers below;
// a handler that returns false lets the owner window receive the notification as well.
#include <wx/stc/stc.h>

#include <string>

#include "platform/types.h"
#include "support/SupportApi.h"

QV_SUPPORT_API_BEGIN

// What CopyToTextBlock writes into: the flowchart's styled text block implements it.
class TextBlockWriter {
public:
    virtual ~TextBlockWriter() = default;
    virtual void Clear() = 0;
    // Appends the text (split into lines at "\n") in the 24-bit colour.
    virtual void AddText(COLORREF colour, int flags, const std::wstring& text) = 0;
    virtual void SetColour(int index, int value) = 0;
};

class CSyntaxControl : public wxStyledTextCtrl {
public:
    CSyntaxControl();
    ~CSyntaxControl() override;

    // Creates the editor window once (false when it exists already). With a placeholder the
    // editor takes its rectangle and border and the placeholder is hidden; without one it is
    // placed at (10, 10)-(500, 400). True also when the window could not be made.
    bool Create(wxWindow* parent, int id, wxWindow* placeholder, bool visible);
    // Create, then the margins of a code viewer (symbol margins 0 and 2, margin 0 clickable).
    bool CreateCodeViewer(wxWindow* parent, int id, wxWindow* placeholder, bool visible);
    bool IsCreated() const { return m_created; }

    void SetSingleLine(bool singleLine);
    bool IsSingleLine() const { return m_singleLine; }
    void SetTooltip(const std::wstring& text) { m_tooltip = text; }
    const std::wstring& GetTooltip() const { return m_tooltip; }
    void SetLineNumbers(bool on) { m_lineNumbers = on; }
    // Moves and repaints the window; false when there is none.
    bool MoveTo(const wxRect& rect);

    // One message to the editing component.
    wxIntPtr SendEditor(int message, wxUIntPtr wParam = 0, wxIntPtr lParam = 0) const;
    void SetText(const std::wstring& text);
    std::wstring GetText() const;
    std::string GetTextUtf8() const;
    // The text as runs of one foreground colour, and the margin widths in slots 0-2.
    void CopyToTextBlock(TextBlockWriter& block) const;

    void SetStyle(int style, COLORREF fore, COLORREF back, int size = 0, const char* font = nullptr);
    void SetAllBackgrounds(COLORREF colour);
    void ApplyStyles(COLORREF fore, COLORREF back, int size, const char* font, bool lineNumbers);

    // Notification handlers; true: handled, the owner does not receive it.
    virtual bool OnChange(wxStyledTextEvent& event);
    virtual bool OnEditSetFocus(wxFocusEvent& event) { return false; }
    virtual bool OnEditKillFocus(wxFocusEvent& event) { return false; }
    virtual bool OnStyleNeeded(wxStyledTextEvent& event) { return false; }
    virtual bool OnCharAdded(wxStyledTextEvent& event) { return false; }
    virtual bool OnSavePointReached(wxStyledTextEvent& event) { return false; }
    virtual bool OnSavePointLeft(wxStyledTextEvent& event) { return false; }
    virtual bool OnModifyAttemptRO(wxStyledTextEvent& event) { return false; }
    virtual bool OnDoubleClick(wxStyledTextEvent& event) { return false; }
    virtual bool OnUpdateUI(wxStyledTextEvent& event) { return false; }
    virtual bool OnModified(wxStyledTextEvent& event) { return false; }
    virtual bool OnMacroRecord(wxStyledTextEvent& event) { return false; }
    virtual bool OnMarginClick(wxStyledTextEvent& event);
    virtual bool OnNeedShown(wxStyledTextEvent& event) { return false; }
    virtual bool OnPainted(wxStyledTextEvent& event);
    virtual bool OnUserListSelection(wxStyledTextEvent& event) { return false; }
    virtual bool OnDwellStart(wxStyledTextEvent& event);
    virtual bool OnDwellEnd(wxStyledTextEvent& event) { return false; }
    virtual bool OnZoom(wxStyledTextEvent& event) { return false; }
    virtual bool OnHotSpotClick(wxStyledTextEvent& event) { return false; }
    virtual bool OnHotSpotDoubleClick(wxStyledTextEvent& event) { return false; }
    virtual bool OnCallTipClick(wxStyledTextEvent& event) { return false; }
    virtual bool OnAutoCSelection(wxStyledTextEvent& event) { return false; }
    virtual void OnEnable(bool enabled) {}

    // Enable that also tells OnEnable.
    bool Enable(bool enable = true) override;

    // The keyboard filter, run before the component sees the key; true when consumed.
    virtual bool PreTranslateKey(wxKeyEvent& key);

protected:
    // Whether the window under the mouse is this editor.
    bool IsUnderMouse() const;

private:
    void BindNotifications();
    int LineNumberWidth();

    bool m_created = false;
    bool m_lineNumbers = true;
    bool m_singleLine = false;
    std::wstring m_tooltip;
};

// A colour as the platform's COLORREF (0x00BBGGRR), as the editing component takes colours.
inline COLORREF ToColorRef(const wxColour& c) {
    return static_cast<COLORREF>(c.Red() | (c.Green() << 8) | (c.Blue() << 16));
}

// Sends SCI_COLOURISE (0, -1) to every enabled editor among root's descendants (not descending
// into an editor), so expression editors colour and mark their whole text again.
void RecolourSyntaxControls(wxWindow* root);

QV_SUPPORT_API_END
