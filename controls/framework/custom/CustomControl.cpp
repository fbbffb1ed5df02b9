/*
 * Gives a control ten label and value texts that the user can set, and offers the values to code
 * generation as the placeholders %a to %j. The property rows read and write the label and value
 * arrays directly, and the constructor installs them before it calls Initialise.
 */
#include "controls/framework/custom/CustomControl.h"

namespace {

// "%a" for pair 1 up to "%j" for pair 10.
std::wstring Placeholder(int n) {
    return std::wstring(L"%") + static_cast<wchar_t>(L'a' + n - 1);
}

}  // namespace

CustomControl::CustomControl(plat::ModuleLockCount& locks, std::wstring libraryPath, ControlIdentity identity,
                             Language::StringTable strings)
    : TemplateControl(locks, std::move(libraryPath), AsCustom(std::move(identity)), strings) {
    SetProperties(Properties());
    Initialise();
}

// Works on its own copy of the identity and runs in the constructor's initialiser list, so the
// base class is built with the flag already off.
ControlIdentity CustomControl::AsCustom(ControlIdentity identity) {
    identity.deviceSelectsCodeFile = false;
    return identity;
}

// sLabel1 to sLabel10, then sValue1 to sValue10: any text, kept as given. A new instance
// starts with "l1" and "my value"; a bag without the keys loads "lab1"... and "val1"...
framework::PropertyTable CustomControl::Properties() {
    using namespace framework;
    PropertyTable rows;
    for (int kind = 0; kind < 2; ++kind) {
        for (int n = 1; n <= kPairs; ++n) {
            const std::wstring number = std::to_wstring(n);
            const size_t at = static_cast<size_t>(n - 1);
            // Labels take ids 101 to 110 and values 111 to 120; more than ten pairs would make the
            // two ranges overlap. The lambdas copy kind and at because they run after the loops
            // have ended.
            PropertyRow row =
                ComputedText((kind == 0 ? L"sLabel" : L"sValue") + number, static_cast<DISPID>(100 + 10 * kind + n),
                             [kind, at](const ComponentControl& c) {
                                 // The cast is unchecked, so these rows may be installed only on a
                                 // CustomControl.
                                 const auto& custom = static_cast<const CustomControl&>(c);
                                 return (kind == 0 ? custom.m_labels : custom.m_values)[at];
                             },
                             [kind, at](ComponentControl& c, const std::wstring& v) {
                                 auto& custom = static_cast<CustomControl&>(c);
                                 (kind == 0 ? custom.m_labels : custom.m_values)[at] = v;
                             });
            // The stored key lacks the "s" of the property name: sLabel3 is kept under "Label3"
            // and loads as "lab3" when that is absent.
            row.Key((kind == 0 ? L"Label" : L"Value") + number)
                .Missing((kind == 0 ? L"lab" : L"val") + number)
                .Effect(kNoEffect);
            if (n == 1) row.Initial(std::wstring(kind == 0 ? L"l1" : L"my value"));
            rows.push_back(std::move(row));
        }
    }
    return rows;
}

PlaceholderTable CustomControl::Placeholders() {
    PlaceholderTable table;
    // Built anew at each call, so it reflects the values of that moment.
    for (int n = 1; n <= kPairs; ++n) table.emplace_back(Placeholder(n), Value(n));
    return table;
}
