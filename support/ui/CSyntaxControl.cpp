#include "support/ui/CSyntaxControl.h"

#include <wx/utils.h>

#include <vector>

#include "platform/text/Text.h"
#include "platform/ui/WindowTools.h"
#include "support/ui/DialogKeys.h"
#include "support/ui/ScintillaMessages.h"

using namespace sci;

namespace {

const char* const kCKeywords =
    "asm auto bool break case catch char class const const_cast continue default delete do double "
    "dynamic_cast else enum explicit extern false finally float for friend goto if inline int long mutable "
    "namespace new operator private protected public register reinterpret_cast register return short signed "
    "sizeof static static_cast struct switch template this throw true try typedef typeid typename union "
    "unsigned using virtual void volatile wchar_t while __asm __asume __based __box __cdecl __declspec "
    "__delegate delegate depreciated dllexport dllimport event __event __except __fastcall __finally "
    "__forceinline __int8 __int16 __int32 __int64 __int128 __interface interface __leave naked noinline __noop "
    "noreturn nothrow novtable nullptr safecast __stdcall __try __except __finally __unaligned uuid __uuidof "
    "__virtual_inheritance";

// The C styles and their colours, in the order they are applied.
struct StyleColour {
    int style;
    COLORREF fore;
};
constexpr StyleColour kStyleTable[] = {
    {1, 0x008000}, {2, 0x008000}, {3, 0x008000},  {4, 0x000000}, {6, 0x008080},
    {7, 0x008080}, {8, 0x808000}, {10, 0x000080}, {9, 0x808000}, {5, 0xFF0000},
};

wxIntPtr Ptr(const char* text) {
    return reinterpret_cast<wxIntPtr>(text);
}

}  // namespace

CSyntaxControl::CSyntaxControl() = default;
CSyntaxControl::~CSyntaxControl() = default;

bool CSyntaxControl::Create(wxWindow* parent, int id, wxWindow* placeholder, bool visible) {
    if (m_created) return false;
    wxRect rect(wxPoint(10, 10), wxPoint(499, 399));
    long border = wxBORDER_SUNKEN;
    if (placeholder) {
        rect = plat::ui::PlaceholderRect(*placeholder);
        border = placeholder->GetWindowStyleFlag() & wxBORDER_MASK;
        if (!border) border = wxBORDER_NONE;
        placeholder->Hide();
    }
    if (!visible) Hide();
    if (!parent || !wxStyledTextCtrl::Create(parent, id, rect.GetPosition(), rect.GetSize(), border | wxWANTS_CHARS))
        return true;
    m_created = true;
    SendEditor(SCI_SETCODEPAGE, SC_CP_UTF8);
    BindNotifications();
    // Ctrl+S, Ctrl+F and Tab do nothing in the editor itself.
    SendEditor(SCI_ASSIGNCMDKEY, 'S' | (SCMOD_CTRL << 16), SCI_NULL);
    SendEditor(SCI_ASSIGNCMDKEY, 'F' | (SCMOD_CTRL << 16), SCI_NULL);
    SendEditor(SCI_ASSIGNCMDKEY, SCK_TAB, SCI_NULL);
    SendEditor(SCI_SETLEXER, SCLEX_CPP);
    SendEditor(SCI_SETSTYLEBITS, 5);
    SendEditor(SCI_SETTABWIDTH, 4);
    SendEditor(SCI_SETCODEPAGE, SC_CP_UTF8);
    SendEditor(SCI_SETKEYWORDS, 0, Ptr(kCKeywords));
    ApplyStyles(0x000000, 0xFFFFFF, 10, "Courier New", m_lineNumbers);
    return true;
}

bool CSyntaxControl::CreateCodeViewer(wxWindow* parent, int id, wxWindow* placeholder, bool visible) {
    const bool result = Create(parent, id, placeholder, visible);
    if (!m_created) return result;
    const int numbers = LineNumberWidth();
    SendEditor(SCI_STYLESETBACK, STYLE_LINENUMBER, 0xFFFFFF);
    SendEditor(SCI_SETMARGINCURSORN, 1, SC_CURSORARROW);
    SendEditor(SCI_SETMARGINWIDTHN, 0, 36);
    SendEditor(SCI_SETMARGINWIDTHN, 1, numbers);
    SendEditor(SCI_SETMARGINWIDTHN, 2, 16);
    SendEditor(SCI_SETMARGINSENSITIVEN, 0, 1);
    SendEditor(SCI_SETCARETPERIOD, 0);
    return result;
}

int CSyntaxControl::LineNumberWidth() {
    return m_lineNumbers ? static_cast<int>(SendEditor(SCI_TEXTWIDTH, STYLE_LINENUMBER, Ptr("_9999"))) : 0;
}

void CSyntaxControl::SetSingleLine(bool singleLine) {
    m_singleLine = singleLine;
    if (m_created) SendEditor(SCI_SETHSCROLLBAR, !singleLine);
}

bool CSyntaxControl::MoveTo(const wxRect& rect) {
    if (!m_created || IsBeingDeleted()) return false;
    SetSize(rect);
    Refresh();
    return true;
}

wxIntPtr CSyntaxControl::SendEditor(int message, wxUIntPtr wParam, wxIntPtr lParam) const {
    if (!m_created) return 0;
    return SendMsg(message, wParam, lParam);
}

void CSyntaxControl::SetText(const std::wstring& text) {
    const std::string bytes = plat::ToUtf8(text);
    SendEditor(SCI_SETTEXT, 0, Ptr(bytes.c_str()));
}

std::string CSyntaxControl::GetTextUtf8() const {
    if (!m_created) return {};
    const auto length = static_cast<size_t>(SendEditor(SCI_GETLENGTH));
    std::vector<char> buffer(length + 1, '\0');
    SendEditor(SCI_GETTEXT, length + 1, reinterpret_cast<wxIntPtr>(buffer.data()));
    return std::string(buffer.data(), length);
}

std::wstring CSyntaxControl::GetText() const {
    return plat::FromUtf8(GetTextUtf8());
}

void CSyntaxControl::CopyToTextBlock(TextBlockWriter& block) const {
    const std::string bytes = GetTextUtf8();
    block.Clear();
    size_t runStart = 0;
    COLORREF runColour = 0;
    for (size_t i = 0; i <= bytes.size(); ++i) {
        COLORREF colour = runColour;
        if (i < bytes.size()) {
            const auto style = SendEditor(SCI_GETSTYLEAT, i);
            colour = static_cast<COLORREF>(SendEditor(SCI_STYLEGETFORE, static_cast<wxUIntPtr>(style)));
        }
        if (i == bytes.size() || (i > runStart && colour != runColour)) {
            if (i > runStart)
                block.AddText(runColour, 0, plat::FromUtf8(std::string_view(bytes).substr(runStart, i - runStart)));
            runStart = i;
        }
        runColour = colour;
    }
    block.SetColour(0, 0);
    block.SetColour(1, static_cast<int>(SendEditor(SCI_GETMARGINWIDTHN, 1)));
    block.SetColour(2, static_cast<int>(SendEditor(SCI_GETMARGINWIDTHN, 2)));
}

void CSyntaxControl::SetStyle(int style, COLORREF fore, COLORREF back, int size, const char* font) {
    SendEditor(SCI_STYLESETFORE, style, fore);
    SendEditor(SCI_STYLESETBACK, style, back);
    if (size > 0) SendEditor(SCI_STYLESETSIZE, style, size);
    if (font) SendEditor(SCI_STYLESETFONT, style, Ptr(font));
}

void CSyntaxControl::SetAllBackgrounds(COLORREF colour) {
    SendEditor(SCI_STYLESETBACK, STYLE_DEFAULT, colour);
    for (int style = 0; style < 32; ++style) SendEditor(SCI_STYLESETBACK, style, colour);
}

void CSyntaxControl::ApplyStyles(COLORREF fore, COLORREF back, int size, const char* font, bool lineNumbers) {
    SetStyle(STYLE_DEFAULT, fore, back, size, font);
    SendEditor(SCI_SETCARETFORE, 0);
    SendEditor(SCI_STYLECLEARALL);
    SendEditor(SCI_SETSELBACK, 1, 0xFF4040);
    SendEditor(SCI_SETSELFORE, 1, 0xFFFFFF);
    SendEditor(SCI_SETMARGINTYPEN, 0, SC_MARGIN_SYMBOL);
    SendEditor(SCI_SETMARGINTYPEN, 1, SC_MARGIN_NUMBER);
    SendEditor(SCI_SETMARGINTYPEN, 2, SC_MARGIN_SYMBOL);
    SendEditor(SCI_SETMARGINWIDTHN, 0, 0);
    SendEditor(SCI_SETMARGINWIDTHN, 2, 0);
    SendEditor(SCI_SETMARGINWIDTHN, 1,
               lineNumbers ? static_cast<int>(SendEditor(SCI_TEXTWIDTH, STYLE_LINENUMBER, Ptr("_9999"))) : 0);
    for (const StyleColour& row : kStyleTable) SetStyle(row.style, row.fore, 0xFFFFFF);
}

bool CSyntaxControl::OnChange(wxStyledTextEvent&) {
    if (!m_singleLine || SendEditor(SCI_GETLINECOUNT) <= 1) return false;
    // The component refuses changes while it reports one, so the text is cut right after.
    CallAfter([this] {
        if (SendEditor(SCI_GETLINECOUNT) <= 1) return;
        const auto length = static_cast<size_t>(SendEditor(SCI_LINELENGTH, 0));
        std::vector<char> line(length + 1, '\0');
        SendEditor(SCI_GETLINE, 0, reinterpret_cast<wxIntPtr>(line.data()));
        std::string first(line.data(), length);
        while (!first.empty() && (first.back() == '\r' || first.back() == '\n')) first.pop_back();
        const auto start = SendEditor(SCI_GETSELECTIONSTART);
        const auto end = SendEditor(SCI_GETSELECTIONEND);
        SendEditor(SCI_SETTEXT, 0, Ptr(first.c_str()));
        SendEditor(SCI_SETSELECTIONSTART, start);
        SendEditor(SCI_SETSELECTIONEND, end);
    });
    return false;
}

bool CSyntaxControl::OnMarginClick(wxStyledTextEvent& event) {
    SendEditor(SCI_TOGGLEFOLD, SendEditor(SCI_LINEFROMPOSITION, event.GetPosition()));
    return false;
}

bool CSyntaxControl::OnPainted(wxStyledTextEvent&) {
    return true;
}

bool CSyntaxControl::IsUnderMouse() const {
    return wxFindWindowAtPoint(wxGetMousePosition()) == this;
}

bool CSyntaxControl::OnDwellStart(wxStyledTextEvent& event) {
    if (!IsUnderMouse() || m_tooltip.empty()) return false;
    const std::string tip = plat::ToUtf8(m_tooltip);
    SendEditor(SCI_CALLTIPSHOW, event.GetPosition(), Ptr(tip.c_str()));
    return true;
}

bool CSyntaxControl::Enable(bool enable) {
    const bool changed = wxStyledTextCtrl::Enable(enable);
    if (changed) OnEnable(enable);
    return changed;
}

bool CSyntaxControl::PreTranslateKey(wxKeyEvent& key) {
    const int code = key.GetKeyCode();
    wxWindow* parent = GetParent();
    switch (code) {
        case WXK_ESCAPE:
        case WXK_CANCEL:
            if (wxWindow* dialog = FindAncestorDialog(this))
                SendDialogCommand(dialog, IDCANCEL);
            else
                ForwardKey(parent, key);
            return true;
        case WXK_TAB: {
            // The outermost dialog's choice wins, so Tab leaves a grid or combo as a whole.
            wxWindow* current = this;
            wxWindow* candidate = nullptr;
            for (wxWindow* w = parent; w; w = w->IsTopLevel() ? nullptr : w->GetParent()) {
                if (IsDialogWindow(w)) {
                    if (wxWindow* next = NextDialogTabItem(w, current)) candidate = next;
                } else if (auto* stop = dynamic_cast<DialogTabStop*>(w); stop && stop->IsTabStop()) {
                    current = w;
                }
            }
            if (candidate) candidate->SetFocus();
            return true;
        }
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            if (!m_singleLine) return false;
            if (wxWindow* dialog = FindAncestorDialog(this))
                SendDialogCommand(dialog, IDOK);
            else
                ForwardKey(parent, key);
            return true;
        case WXK_UP:
        case WXK_DOWN:
            if (!m_singleLine) return false;
            ForwardKey(parent, key);
            return true;
        default:
            return false;
    }
}

void CSyntaxControl::BindNotifications() {
    Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& key) {
        if (!PreTranslateKey(key)) key.Skip();
    });
    auto route = [this](const wxEventTypeTag<wxStyledTextEvent>& type,
                        bool (CSyntaxControl::*handler)(wxStyledTextEvent&)) {
        Bind(type, [this, handler](wxStyledTextEvent& event) {
            if (!(this->*handler)(event)) event.Skip();
        });
    };
    route(wxEVT_STC_CHANGE, &CSyntaxControl::OnChange);
    route(wxEVT_STC_STYLENEEDED, &CSyntaxControl::OnStyleNeeded);
    route(wxEVT_STC_CHARADDED, &CSyntaxControl::OnCharAdded);
    route(wxEVT_STC_SAVEPOINTREACHED, &CSyntaxControl::OnSavePointReached);
    route(wxEVT_STC_SAVEPOINTLEFT, &CSyntaxControl::OnSavePointLeft);
    route(wxEVT_STC_ROMODIFYATTEMPT, &CSyntaxControl::OnModifyAttemptRO);
    route(wxEVT_STC_DOUBLECLICK, &CSyntaxControl::OnDoubleClick);
    route(wxEVT_STC_UPDATEUI, &CSyntaxControl::OnUpdateUI);
    route(wxEVT_STC_MODIFIED, &CSyntaxControl::OnModified);
    route(wxEVT_STC_MACRORECORD, &CSyntaxControl::OnMacroRecord);
    route(wxEVT_STC_MARGINCLICK, &CSyntaxControl::OnMarginClick);
    route(wxEVT_STC_NEEDSHOWN, &CSyntaxControl::OnNeedShown);
    route(wxEVT_STC_PAINTED, &CSyntaxControl::OnPainted);
    route(wxEVT_STC_USERLISTSELECTION, &CSyntaxControl::OnUserListSelection);
    route(wxEVT_STC_DWELLSTART, &CSyntaxControl::OnDwellStart);
    route(wxEVT_STC_DWELLEND, &CSyntaxControl::OnDwellEnd);
    route(wxEVT_STC_ZOOM, &CSyntaxControl::OnZoom);
    route(wxEVT_STC_HOTSPOT_CLICK, &CSyntaxControl::OnHotSpotClick);
    route(wxEVT_STC_HOTSPOT_DCLICK, &CSyntaxControl::OnHotSpotDoubleClick);
    route(wxEVT_STC_CALLTIP_CLICK, &CSyntaxControl::OnCallTipClick);
    route(wxEVT_STC_AUTOCOMP_SELECTION, &CSyntaxControl::OnAutoCSelection);
    // The owner hears of focus changes the handlers leave to it.
    auto focus = [this](wxEventType notice, bool (CSyntaxControl::*handler)(wxFocusEvent&)) {
        return [this, notice, handler](wxFocusEvent& event) {
            event.Skip();
            if ((this->*handler)(event) || !GetParent()) return;
            wxCommandEvent command(notice, GetId());
            command.SetEventObject(this);
            GetParent()->GetEventHandler()->ProcessEvent(command);
        };
    };
    Bind(wxEVT_SET_FOCUS, focus(wxEVT_COMMAND_SET_FOCUS, &CSyntaxControl::OnEditSetFocus));
    Bind(wxEVT_KILL_FOCUS, focus(wxEVT_COMMAND_KILL_FOCUS, &CSyntaxControl::OnEditKillFocus));
}

void RecolourSyntaxControls(wxWindow* root) {
    if (!root) return;
    for (wxWindow* child : root->GetChildren()) {
        if (auto* editor = dynamic_cast<CSyntaxControl*>(child)) {
            if (editor->IsEnabled()) editor->SendEditor(SCI_COLOURISE, 0, -1);
            continue;
        }
        RecolourSyntaxControls(child);
    }
}
