#pragma once
// What declaring and resolving component macros read of a placed component's control.
// The host implements it over the control's component interface; a failed call raises the
// COM error (plat::ComError) with the interface's identifier.
#include <string>
#include <vector>

class KTE_ComponentMacros {
public:
    virtual ~KTE_ComponentMacros() = default;
    // One text per macro: display name, name and return type separated by "|".
    virtual std::vector<std::wstring> MacroNames() = 0;
    // One text per parameter of a macro: display name, name and type separated by "|".
    virtual std::vector<std::wstring> MacroParameters(int macro) = 0;
    // The macro is hidden from the user (not callable from expressions).
    virtual bool MacroIsPrivate(int macro) = 0;
    // The control's class identifier in its braced text form.
    virtual std::wstring GetClassId() = 0;
};
