#pragma once
// One component macro as the code generator writes it for one placed component: its
// signature parsed from the control's "display|name|type" texts, its parameters, its C body,
// the C prototype named "QVD_" + instance name + "_" + macro name, and the qualification of
// the component's own macro calls inside its body.
#include <memory>
#include <string>
#include <vector>

class BVDeviceMacro;

// What qualification needs of one component: its instance name and its macros.
struct BVExtDevCode {
    std::wstring instanceName;  // "%s%d"
    std::wstring displayName;   // "%s(%d)"
    std::wstring defines;
    std::vector<std::unique_ptr<BVDeviceMacro>> macros;
};

// Replaces every whole-word use of each name (after the start of the text or white space,
// before the end, white space or "(") by "QVD_" + instance + "_" + name.
std::wstring QualifyNames(std::wstring text, const std::vector<std::wstring>& names, const std::wstring& instance);

class BVDeviceMacro {
public:
    virtual ~BVDeviceMacro() = default;

    // Display name, name and return type; false when a second '|' is needed and missing.
    bool ParseSignature(const std::wstring& text);
    // Appends one parameter (name and type), whatever the result of the split.
    bool AddParameter(const std::wstring& text);
    std::wstring BuildPrototype(const std::wstring& instanceName) const;
    // Qualifies the calls of the component's macros in the code, keeps and returns it.
    const std::wstring& QualifyMacroCalls(const BVExtDevCode& component);

    bool returnsValue = false;
    bool isPrivate = false;
    std::vector<std::wstring> parameterNames;
    std::vector<std::wstring> parameterTypes;
    std::wstring code;
    std::wstring displayName;
    std::wstring name;
    std::wstring returnType;
    std::wstring lastDisplayName, lastName, lastType;

private:
    // The split of one text into the last-parsed fields; the default type when there is no '|'.
    bool Split(const std::wstring& text, const wchar_t* defaultType);
};
