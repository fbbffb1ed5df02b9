// The component side of a component-macro call icon: finding its component, asking the
// component's control for its macros, and bringing calls from older project files up to date
// (instance-name form, macro names of older French, Spanish and Finnish components, the PWM
// channel that used to be the first argument).
#include <array>
#include <cwctype>

#include "engine/KTE_ComponentMacros.h"
#include "engine/KTE_Var.h"
#include "model/BVFlowline.h"
#include "model/BVMacroCallCmd.h"
#include "model/BVProject.h"
#include "model/CNames.h"
#include "model/IconSupport.h"
#include "model/VarUsage.h"
#include "platform/archive/Archive.h"
#include "platform/text/Text.h"

namespace {

constexpr std::uint32_t kTextAdcSampleCall = 622;

struct LegacyName {
    const wchar_t* oldName;
    const wchar_t* newName;
};

// Has one row less than kLegacyMacroRows, whose last row is the catch-all in MapLegacyMacroName. A
// new pair needs that constant raised with it; a constant raised alone would leave null names at
// the end of the table.
constexpr std::array<LegacyName, BVMacroCallCmd::kLegacyMacroRows - 1> kLegacyNames{{
    {L"Allumer_LED", L"LEDOn"},
    {L"LEDEncendido", L"LEDOn"},
    {L"Eteindre_LED", L"LEDOff"},
    {L"LEDApagado", L"LEDOff"},
    {L"Lire_Etat", L"ReadState"},
    {L"LeerEstado", L"ReadState"},
    {L"Init", L"Start"},
    {L"Iniciar", L"Start"},
    {L"Efface", L"Clear"},
    {L"Anular", L"Clear"},
    {L"Ecrit_car", L"PrintASCII"},
    {L"ImprimirASCII", L"PrintASCII"},
    {L"Comando", L"Command"},
    {L"EnviarBruto", L"RawSend"},
    {L"Curseur", L"Cursor"},
    {L"Ecrit_Num", L"PrintNumber"},
    {L"ImprimirNumero", L"PrintNumber"},
    {L"NaytaNumero", L"ShowDigit"},
    {L"AfficheDigit", L"ShowDigit"},
    {L"MostrarDigito", L"ShowDigit"},
    {L"MontreDigit", L"ShowDigit"},
    {L"Ech_ADC", L"SampleADC"},
    {L"Lire_lsb01", L"ReadLow"},
    {L"LeerBajo", L"ReadLow"},
    {L"Lire_msb29", L"ReadHigh"},
    {L"LeerAlto", L"ReadHigh"},
    {L"SendRS232Byte", L"SendRS232Char"},
    {L"ReceiveRS232Byte", L"ReceiveRS232Char"},
    {L"Start_Slave_Service", L"Run_Slave_Service"},
}};

// Null while the icon hangs under no top flowline or that flowline has no document.
BVProject* DocumentOf(const BVCommand& icon) {
    BVFlowline* top = icon.GetTopFlowline();
    return top ? top->GetDocument() : nullptr;
}

}  // namespace

std::wstring StripParentheses(const std::wstring& text) {
    std::wstring out;
    for (wchar_t c : text) {
        if (c != L'(' && c != L')') out += c;
    }
    return out;
}

std::wstring TextBeforeParenthesis(const std::wstring& text) {
    // Without a parenthesis the search gives npos and the whole text is returned; LCD(0) gives
    // LCD.
    return text.substr(0, text.find_first_of(L"()"));
}

// Rows 0 to 28 are the table, compared without regard to case, and row 29 accepts any name. When
// the result is false, newName is left unchanged.
bool BVMacroCallCmd::MapLegacyMacroName(int row, const std::wstring& name, std::wstring& newName) {
    if (row == kLegacyMacroRows - 1) {
        newName = name;
        return true;
    }
    if (row < 0 || row >= kLegacyMacroRows - 1) return false;
    if (!plat::EqualsNoCase(name, kLegacyNames[static_cast<size_t>(row)].oldName)) return false;
    newName = kLegacyNames[static_cast<size_t>(row)].newName;
    return true;
}

// The caller owns the returned control, which goes away with the pointer.
std::unique_ptr<KTE_ComponentMacros> BVMacroCallCmd::FindComponent() const {
    BVProject* document = DocumentOf(*this);
    return document ? document->QueryComponent(m_componentName, 1) : nullptr;
}

std::wstring BVMacroCallCmd::GetComponentMacroDisplayName(const std::wstring& name) const {
    const std::unique_ptr<KTE_ComponentMacros> control = FindComponent();
    if (!control) return {};
    const std::vector<std::wstring> macros = control->MacroNames();
    if (macros.empty()) return L"?????";
    for (const std::wstring& text : macros) {
        const KTE_Signature s = KTE_SplitSignature(text);
        if (plat::EqualsNoCase(s.name, name) || plat::EqualsNoCase(s.display, name)) return s.display;
    }
    return {};
}

// Searches in three passes: internal names, then display names, then the control's custom
// functions. An internal name further down the list therefore wins over a display name near its
// top. Without a component or a match nothing changes. m_call keeps the old name until the next
// UpdateCall.
void BVMacroCallCmd::ResolveComponentMacro(bool renaming, bool wantReturnType) {
    const std::unique_ptr<KTE_ComponentMacros> control = FindComponent();
    if (!control) return;
    const std::vector<std::wstring> macros = control->MacroNames();
    const KTE_Signature* match = nullptr;
    std::vector<KTE_Signature> parsed;
    // All signatures are parsed before the search because match points into this vector, and
    // growing it later could leave the pointer dangling.
    for (const std::wstring& text : macros) parsed.push_back(KTE_SplitSignature(text));
    for (const KTE_Signature& s : parsed) {
        if (plat::EqualsNoCase(s.name, m_macroName)) {
            match = &s;
            break;
        }
    }
    for (size_t i = 0; !match && i < parsed.size(); ++i) {
        if (plat::EqualsNoCase(parsed[i].display, m_displayName)) match = &parsed[i];
    }
    std::wstring name, returnText;
    if (match) {
        name = match->name;
        returnText = match->type;
    } else {
        bool found = false;
        for (const auto& [functionName, type] : control->CustomFunctions()) {
            if (!plat::EqualsNoCase(functionName, m_macroName)) continue;
            name = functionName;
            returnText = type;
            found = true;
            break;
        }
        if (!found) return;
    }
    // The component's own "%s(%d)" name: the one it was found by.
    if (renaming) m_macroName = name;
    if (wantReturnType) m_returnType = ParseVarTypeName(returnText);
}

// Expects the component name in its "ADC(0)" form; "ADC0" would not match, which is why
// ConvertComponentCall settles the name first. For the ADC only one macro counts, for the
// thermometer every macro does.
bool BVMacroCallCmd::IsUnsupportedComponentCall() const {
    if (!m_isComponentCall) return false;
    const std::wstring component = TextBeforeParenthesis(m_componentName);
    return (plat::EqualsNoCase(component, L"ADC") && plat::EqualsNoCase(m_macroName, L"SampleADC")) ||
           plat::EqualsNoCase(component, L"Thermometer");
}

// The order of the steps matters: the macro lookup needs the settled component name, the sampling
// test needs the translated macro name, and the call text is rebuilt last, from the final parts.
void BVMacroCallCmd::ConvertComponentCall() {
    BVProject* document = DocumentOf(*this);
    // 1. Old files name components without parentheses ("ADC0"). The instance number is the
    // last digit; when no component has that name but one has a longer run of trailing
    // digits as its number (LCD12 as LCD(12)), that one is taken.
    if (!m_componentName.empty() && m_componentName.find(L'(') == std::wstring::npos) {
        const std::wstring old = m_componentName;
        // ADC0 becomes ADC(0).
        m_componentName = old.substr(0, old.size() - 1) + L"(" + old.substr(old.size() - 1) + L")";
        size_t digits = 0;
        while (digits < old.size() && std::iswdigit(static_cast<wint_t>(old[old.size() - 1 - digits]))) ++digits;
        if (document && !document->QueryComponent(m_componentName, 1)) {
            // LCD12 was first tried as LCD1(2); here two digits give LCD(12). The limit on d
            // leaves at least one character for the name, and if no candidate exists the one-digit
            // form stays.
            for (size_t d = 2; d <= digits && d < old.size(); ++d) {
                const std::wstring candidate = old.substr(0, old.size() - d) + L"(" + old.substr(old.size() - d) + L")";
                if (document->QueryComponent(candidate, 1)) {
                    m_componentName = candidate;
                    break;
                }
            }
        }
    }
    // 2 and 3. The display name, else the macro's new name from the table of old names.
    m_displayName = GetComponentMacroDisplayName(m_macroName);
    // The table is used only when the component does not know the name, so a component with an
    // Init macro of its own keeps it.
    if (m_displayName.empty()) {
        std::wstring renamed;
        for (int row = 0; row < kLegacyMacroRows; ++row) {
            // The last row accepts any name, so renamed is set when the loop ends.
            if (MapLegacyMacroName(row, m_macroName, renamed)) break;
        }
        m_macroName = renamed;
        m_displayName = GetComponentMacroDisplayName(m_macroName);
        if (m_displayName.empty()) m_displayName = m_macroName;
    }
    // 4. The converter's sampling call is no longer generated.
    std::wstring report;
    const std::wstring component = TextBeforeParenthesis(m_componentName);
    if (plat::EqualsNoCase(component, L"ADC") && plat::EqualsNoCase(m_macroName, L"SampleADC"))
        report = ModelText(kTextAdcSampleCall) + m_componentName + L"::" + m_displayName + L"\n\n";
    // 5. PWM calls used to pass the channel as their first argument.
    if (plat::DocumentVersion() < 40 && plat::EqualsNoCase(component, L"PWM") && !m_arguments.empty()) {
        Calculation first;
        // Only a constant channel can move into the component name. The old channels count from 1
        // and the instances from 0: a first argument of 2 gives PWM(1), while 1, 0 or a negative
        // value gives PWM(0). The argument is then removed; a variable one leaves the call as it
        // is.
        if (first.ParseForCommand(m_arguments.front()->GetText(), L"@exp", this, true) == 0 &&
            (first.GetResult().GetFlags() & KTE_FLAG_CONSTANT)) {
            const std::int64_t v = first.GetResult().GetInt64();
            m_componentName = component + plat::Format(L"(%d)", static_cast<int>(v > 0 ? v - 1 : 0));
            m_arguments.erase(m_arguments.begin());
        }
    }
    // 6.
    if (!report.empty()) {
        if (document) document->AppendLoadReport(report);
        // The icon is disabled even when there is no document to take the report.
        SetFlag(kFlagDisabled, true, 0);
    }
    UpdateCall();
}

void BVMacroCallCmd::CollectVarUsage(VarUsageSet& set) {
    if (m_isComponentCall) {
        set.insert(VarUsage{this, kUsageComponent, m_componentName, false});
        // The usage name keeps the parentheses, as in LCD(0)::Cursor, whereas the call text has
        // LCD0::Cursor.
        set.insert(VarUsage{this, kUsageComponentMacro, m_componentName + L"::" + m_macroName, false});
    } else {
        set.insert(VarUsage{this, kUsageMacroCall, m_macroName, false});
    }
    if (HasReturnTarget()) {
        Calculation target;
        // The target is parsed as something assigned to and collected with true; the arguments
        // below are plain expressions and pass false.
        target.SetText(m_returnTarget.GetText(), L"@lval");
        target.CollectUsageForCommand(this, true, set);
    }
    for (const auto& a : m_arguments) {
        Calculation argument;
        argument.SetText(a->GetText(), L"@exp");
        argument.CollectUsageForCommand(this, false, set);
    }
}
