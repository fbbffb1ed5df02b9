/*
 * Colours expression text in a Scintilla control and checks it as it is styled. Scintilla asks for
 * styles through OnStyleNeeded, which passes a range to Colourise; that works on whole lines and,
 * with marking on, has MarkLine set the line's background from GetValidationMessage. A resting
 * mouse asks the same method for the text of a call tip. The check goes to the validator list if
 * one is set, otherwise the line is compiled with the prefix and macro from SetContext. List and
 * macro are kept as plain pointers, so they must stay alive while the editor can still check.
 */
#include "model/ui/CQVSyntaxControl.h"

#include <wx/settings.h>

#include <vector>

#include "engine/KTE_Code.h"
#include "engine/KTE_Compile.h"
#include "engine/KTE_Exception.h"
#include "engine/KTE_Parser.h"
#include "engine/KTE_TextUtil.h"
#include "model/BVFlowline.h"
#include "model/ValidatorData.h"
#include "platform/text/Text.h"
#include "support/ui/ScintillaMessages.h"

using namespace sci;

namespace {

// GetValidationMessage ranks findings with these: an exception of category 7, or validator result
// 2 with parse error 4, is an error; other findings are warnings.
constexpr int kSyntaxErrorCategory = 7;
constexpr int kParseErrorOfSyntax = 4;
constexpr int kResultParseError = 2;

// Style colours are those of the C table; the marker colours are the error red and warning blue.
constexpr COLORREF kErrorBack = 0x0000C0;
constexpr COLORREF kWarningBack = 0xA05000;

// Scintilla counts bytes but the token scanner counts wide characters, so Colourise converts
// between them: "aé" is 1 + 2 = 3 bytes.
size_t Utf8Length(std::wstring_view text) {
    size_t bytes = 0;
    for (wchar_t c : text) {
        const auto u = static_cast<std::uint32_t>(c);
        bytes += u < 0x80 ? 1 : u < 0x800 ? 2 : u < 0x10000 ? 3 : 4;
    }
    return bytes;
}

}  // namespace

bool CQVSyntaxControl::CreateExpressionEditor(wxWindow* parent, int id, wxWindow* placeholder, bool visible) {
    SetLineNumbers(false);
    const bool result = Create(parent, id, placeholder, visible);
    m_markErrors = false;
    if (!IsCreated()) return result;
    // With the container lexer, Scintilla leaves styling to its owner and raises the style-needed
    // event.
    SendEditor(SCI_SETLEXER, SCLEX_CONTAINER);
    SendEditor(SCI_SETMOUSEDWELLTIME, 250);
    const std::pair<int, COLORREF> markers[] = {{kErrorMarker, kErrorBack}, {kWarningMarker, kWarningBack}};
    for (const auto& [marker, back] : markers) {
        SendEditor(SCI_MARKERDEFINE, marker, SC_MARK_BACKGROUND);
        SendEditor(SCI_MARKERSETALPHA, marker, 20);
        SendEditor(SCI_MARKERSETBACK, marker, back);
    }
    return result;
}

// The prefix is copied, the macro is not. Lines already marked are not checked again here.
void CQVSyntaxControl::SetContext(const wchar_t* prefix, BVFlowline* macro) {
    m_prefix = prefix ? prefix : L"";
    m_macro = macro;
}

void CQVSyntaxControl::SetValidator(ValidatorList* list, int index) {
    m_validators = list;
    m_validatorIndex = index;
}

int CQVSyntaxControl::StyleOfTokenClass(std::wstring_view name) {
    if (name == L"comment") return 2;
    if (name == L"stringfunc") return 5;
    if (name == L"string") return 6;
    if (name == L"char") return 7;
    if (name == L"port" || name == L"portpin") return 8;
    if (name == L"name") return 11;
    return 0;
}

// SCI_GETLINE writes no terminating zero and the length includes the line end, so the string is
// built from the length. The spare byte keeps the buffer non-empty for an empty line.
std::string CQVSyntaxControl::LineBytes(int line) const {
    const auto length = static_cast<size_t>(SendEditor(SCI_LINELENGTH, line));
    std::vector<char> buffer(length + 1, '\0');
    SendEditor(SCI_GETLINE, line, reinterpret_cast<wxIntPtr>(buffer.data()));
    return std::string(buffer.data(), length);
}

// The end test follows the styling, so the line starting at or after end is still done: with lines
// starting at 0, 10 and 20 and end 10, the first two are styled.
void CQVSyntaxControl::Colourise(int start, int end) {
    const int lineCount = static_cast<int>(SendEditor(SCI_GETLINECOUNT));
    for (int line = static_cast<int>(SendEditor(SCI_LINEFROMPOSITION, start)); line < lineCount; ++line) {
        const int lineStart = static_cast<int>(SendEditor(SCI_POSITIONFROMLINE, line));
        const std::string bytes = LineBytes(line);
        if (m_colouring && !bytes.empty()) {
            const std::wstring text = plat::FromUtf8(bytes);
            const std::wstring_view view(text);
            // styledTo counts wide characters and styledBytes counts bytes; both advance together.
            size_t pos = 0, styledTo = 0, styledBytes = 0;
            while (pos < text.size()) {
                std::wstring_view className;
                size_t length = static_cast<size_t>(KTE_NextToken(view.substr(pos), className, 0));
                int style = 0;
                // Where the scanner finds no token, one character takes the default style, so the
                // loop always moves on.
                if (length == 0)
                    length = 1;
                else
                    style = StyleOfTokenClass(className);
                pos = std::min(text.size(), pos + length);
                const size_t count = Utf8Length(view.substr(styledTo, pos - styledTo));
                if (count >= 1) {
                    SendEditor(SCI_STARTSTYLING, lineStart + styledBytes, 31);
                    SendEditor(SCI_SETSTYLING, count, style);
                    styledBytes += count;
                    styledTo = pos;
                }
            }
        } else if (!bytes.empty()) {
            // Uncoloured text is still styled, so the component stops asking for it.
            SendEditor(SCI_STARTSTYLING, lineStart, 31);
            SendEditor(SCI_SETSTYLING, bytes.size(), 0);
        }
        if (m_markErrors) MarkLine(line);
        if (lineStart >= end) break;
    }
}

void CQVSyntaxControl::MarkLine(int line) {
    const Validation v = GetValidationMessage(line);
    auto add = [&](int marker) {
        // The marker state is a bit mask. Testing it first avoids stacking a second instance on
        // each restyling.
        if (!(SendEditor(SCI_MARKERGET, line) & (1 << marker))) SendEditor(SCI_MARKERADD, line, marker);
    };
    // Every instance goes, so a corrected line never keeps a stale marker.
    auto remove = [&](int marker) {
        while (SendEditor(SCI_MARKERGET, line) & (1 << marker)) SendEditor(SCI_MARKERDELETE, line, marker);
    };
    if (v.error) {
        remove(kWarningMarker);
        add(kErrorMarker);
    } else if (v.warning || HasExtraWarning(std::wstring())) {
        remove(kErrorMarker);
        add(kWarningMarker);
    } else {
        remove(kErrorMarker);
        remove(kWarningMarker);
    }
}

CQVSyntaxControl::Validation CQVSyntaxControl::GetValidationMessage(int line) {
    Validation v;
    // A validator checks the whole text of the editor, so the line number plays no part and every
    // line gets the same result.
    if (m_validators) {
        ValidatorData& record = m_validators->GetAt(m_validatorIndex);
        const std::wstring text = GetText();
        // Changed text must request a new check before it replaces the stored text, or the
        // difference would be lost.
        if (!record.checkRequested && record.text != text) record.checkRequested = true;
        record.text = text;
        const int result = m_validators->Check(m_validatorIndex);
        if (result != 0) {
            const ValidatorData& checked = m_validators->GetAt(m_validatorIndex);
            v.error = result == kResultParseError && checked.parseError == kParseErrorOfSyntax;
            v.warning = !v.error;
            v.message = checked.GetResultMessage();
        }
        return v;
    }
    std::wstring text = plat::FromUtf8(LineBytes(line));
    while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n')) text.pop_back();
    const std::wstring trimmed = KTE_TrimExpression(text, true);
    // A blank line counts as valid and is not compiled.
    if (trimmed.empty()) return v;
    try {
        KTE_Compile compiler;
        KTE_Code scratch;
        // The compiled code is thrown away; what matters is whether an exception arrives. Prefix
        // and line are joined by a space.
        compiler.Compile(scratch, m_prefix + L" " + trimmed, 0, m_macro, m_macro ? m_macro->GetDocument() : nullptr);
    } catch (const KTE_Exception& e) {
        v.message = KTE_LoadText(static_cast<std::uint32_t>(e.GetTextNumber()));
        if (!e.GetText().empty()) v.message += L" : " + e.GetText();
        v.error = e.GetCategory() == kSyntaxErrorCategory;
        v.warning = !v.error;
    }
    return v;
}

bool CQVSyntaxControl::OnStyleNeeded(wxStyledTextEvent& event) {
    const auto endStyled = SendEditor(SCI_GETENDSTYLED);
    // Goes back to the start of the line, because Colourise scans tokens from there.
    const int start = static_cast<int>(SendEditor(SCI_POSITIONFROMLINE, SendEditor(SCI_LINEFROMPOSITION, endStyled)));
    Colourise(start, event.GetPosition());
    return true;
}

bool CQVSyntaxControl::OnDwellStart(wxStyledTextEvent& event) {
    // A negative position means there is no text under the mouse; the base class then handles the
    // event.
    if (IsUnderMouse() && event.GetPosition() >= 0) {
        const Validation v =
            GetValidationMessage(static_cast<int>(SendEditor(SCI_LINEFROMPOSITION, event.GetPosition())));
        if (!v.message.empty()) {
            const std::string tip = plat::ToUtf8(v.message);
            SendEditor(SCI_CALLTIPSHOW, event.GetPosition(), reinterpret_cast<wxIntPtr>(tip.c_str()));
            return true;
        }
    }
    return CSyntaxControl::OnDwellStart(event);
}

bool CQVSyntaxControl::OnDwellEnd(wxStyledTextEvent&) {
    SendEditor(SCI_CALLTIPCANCEL);
    return true;
}

void CQVSyntaxControl::OnEnable(bool enabled) {
    SetAllBackgrounds(enabled ? 0xFFFFFF : ToColorRef(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
}
