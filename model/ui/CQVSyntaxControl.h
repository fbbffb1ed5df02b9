#pragma once
// The expression editor of the icon dialogs, grids and combos: coloured with the expression
// engine's own token scanner, every line checked by a dialog field validator or by compiling
// it, lines with errors or warnings marked, and the check's message shown as a call tip when
// the mouse rests on a line.
#include <string>

#include "support/ui/CSyntaxControl.h"

class BVFlowline;
class ValidatorList;

class CQVSyntaxControl : public CSyntaxControl {
public:
    struct Validation {
        std::wstring message;
        bool error = false;
        bool warning = false;
    };
    static constexpr int kErrorMarker = 0;
    static constexpr int kWarningMarker = 1;

    bool CreateExpressionEditor(wxWindow* parent, int id, wxWindow* placeholder, bool visible);
    // The grammar tag put in front of a line when it is compiled (null: none), and the macro
    // whose names are known (its document's declarations too).
    void SetContext(const wchar_t* prefix, BVFlowline* macro);
    void SetValidator(ValidatorList* list, int index);
    void SetMarkErrors(bool mark) { m_markErrors = mark; }
    void SetColouring(bool colouring) { m_colouring = colouring; }
    const std::wstring& GetPrefix() const { return m_prefix; }
    BVFlowline* GetMacro() const { return m_macro; }

    Validation GetValidationMessage(int line);
    // Styles the lines from the one holding start to the first starting at or after end.
    void Colourise(int start, int end);
    void MarkLine(int line);
    // Whether a line without error or warning gets the warning marker.
    virtual bool HasExtraWarning(const std::wstring& text) { return false; }

    bool OnStyleNeeded(wxStyledTextEvent& event) override;
    bool OnDwellStart(wxStyledTextEvent& event) override;
    bool OnDwellEnd(wxStyledTextEvent& event) override;
    void OnEnable(bool enabled) override;

    // The style of a token class of the scanner.
    static int StyleOfTokenClass(std::wstring_view className);

private:
    std::string LineBytes(int line) const;

    std::wstring m_prefix;
    BVFlowline* m_macro = nullptr;
    ValidatorList* m_validators = nullptr;
    int m_validatorIndex = 0;
    bool m_markErrors = false;
    bool m_colouring = true;
};
