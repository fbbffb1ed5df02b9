#pragma once
// What declaring, resolving and calling component macros read of a placed component's
// control. The host implements it over the control's component interface; a failed call
// raises the COM error (plat::ComError) with the interface's identifier.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The parts of a "display|name|type" signature text, split at its last '|' and then at the
// last '|' before that; a '|' that is the first character does not count. Without a '|' that
// counts, display name and name are the whole text and the type is defaultType; with only
// one, the type is set, the names stay empty and the result is false.
struct KTE_Signature {
    std::wstring display, name, type;
};
bool KTE_SplitSignature(const std::wstring& text, const wchar_t* defaultType, KTE_Signature& out);
// The parts of a macro's signature (default type "void").
KTE_Signature KTE_SplitSignature(const std::wstring& text);

// One argument of a simulated call, read as its parameter's variable type asks (the host
// packs the arguments into the control's argument block).
struct KTE_ComponentArgument {
    int type = -2;  // the parameter's variable type
    std::int64_t integer = 0;
    double real = 0;
    std::wstring text;
};

// What a simulated macro call gave back.
struct KTE_ComponentCallResult {
    std::int32_t result = 0;             // SimMacroCall's 32-bit result
    std::optional<std::wstring> text;    // SimMacroCall2's result when it is a String
    std::optional<float> real;           // SimMacroCall2's result when it is a Single
    bool pinsAffected = false;           // the affected-pins answer is an array of Long
    std::vector<std::int32_t> affected;  // its pin numbers
    std::int32_t cycles = 0;
};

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

    // --- The run-time call (a simulation runs)
    virtual bool MacroIsFunction(int macro) { return false; }
    // SimMacroCall2 when variantResult (string and float returns), SimMacroCall otherwise.
    virtual KTE_ComponentCallResult CallMacro(int macro, const std::vector<KTE_ComponentArgument>& arguments,
                                              bool variantResult) {
        return {};
    }
    virtual int PinCount() { return 0; }
    virtual std::int32_t GetPort(int pin) { return -1; }
    virtual std::int32_t GetBit(int pin) { return -1; }
    // SimReadPins: one 16-bit value per pin (empty when the answer is no such array).
    virtual std::vector<std::int16_t> ReadPins() { return {}; }
    // After a call: the message the control produced goes to the simulated network when
    // the component's node is on it.
    virtual void ForwardNetworkMessage() {}

    // --- The component's user-added macros (name and return type text), for the icons.
    virtual std::vector<std::pair<std::wstring, std::wstring>> CustomFunctions() { return {}; }
};
