#pragma once
// One named value of the program: a global variable or constant, a macro's parameter,
// local or return value, or a register of the target chip.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/VarValue.h"
#include "platform/archive/Object.h"
#include "platform/types.h"

// Type numbers.
enum VarType : int {
    VAR_NONE = -2,
    VAR_BYTE = 0,    // unsigned 8-bit
    VAR_INT = 1,     // signed 16-bit
    VAR_STRING = 2,  // array of 8-bit characters
    VAR_FLOAT = 3,
    VAR_LONG = 5,  // signed 32-bit
    VAR_BOOL = 6,
    VAR_UINT16 = 7,
    VAR_UINT32 = 8,
};

constexpr int kDefaultStringSize = 20;

// Engine type code of a type number, and its default size (strings only).
std::uint32_t VarTypeToCType(int type, int& defaultSize);

// --- Names and their parts -------------------------------------------------------
void SplitVarName(const std::wstring& text, std::wstring& macro, std::wstring& name, std::wstring& sizeText);
std::wstring QualifyVarName(const std::wstring& name, const std::wstring& macro, bool omitMacro = false);
std::wstring QualifyReturnName(const std::wstring& macro, bool omitMacro = false);
std::wstring MakeVarKey(const std::wstring& name, const std::wstring& macro);
bool HasScopeDot(const std::wstring& text);
bool IsChipVariableName(const std::wstring& text);
bool HasArrayIndex(const std::wstring& text);
std::wstring StripArrayIndex(const std::wstring& text);
std::wstring GetArrayIndexText(const std::wstring& text);
int ParseArraySize(const std::wstring& text);
// The largest array size a variable holds: its size is a 16-bit number.
inline constexpr std::uint32_t kMaxArraySize = 0xFFFF;
// The size text of a name (a C integer literal, empty for 0) as an array size; false (and 0)
// for a bad literal or one above kMaxArraySize, which is never wrapped into range.
bool ParseArraySizeText(std::wstring_view text, std::uint32_t& size);
// For "$" names: the register name, and for a trailing byte digit d its bit position 8*d
// and mask; returns the register's last character (the port letter), 0 for other names.
wchar_t ParseChipVariableName(const std::wstring& name, std::wstring& reg, int& shift, DWORD& mask);

class Variable : public plat::Object {
    QV_DECLARE_SERIAL(Variable)
public:
    Variable();
    Variable(const std::wstring& name, const std::wstring& macro, int type);
    Variable(const std::wstring& name, const std::wstring& macro, int size, int type);
    // A copy of other registered under another macro.
    Variable(const Variable& other, const std::wstring& macro);
    Variable(const Variable&) = delete;
    Variable& operator=(const Variable&) = delete;

    // --- Names
    void SetName(const std::wstring& text);
    std::wstring GetName(bool withIndex = false) const;
    std::wstring GetQualifiedName(bool withIndex = false) const;
    const std::wstring& GetMacro() const { return m_macro; }
    const std::wstring& GetKey() const { return m_key; }
    const std::wstring& GetDescription() const { return m_description; }
    void SetDescription(const std::wstring& text);
    bool IsLocal() const { return !m_macro.empty(); }
    bool IsChipVariable() const { return IsChipVariableName(m_qualifiedName); }
    wchar_t ParseChipName(std::wstring& reg, int& shift, DWORD& mask) const;

    int GetType() const { return m_type; }
    void SetType(int type) { m_type = type; }
    bool IsArray() const { return m_arraySize > 0; }
    WORD GetArraySize() const { return static_cast<WORD>(m_arraySize); }
    bool IsConstant() const { return m_constant; }
    void ClearConstant() { m_constant = false; }
    bool IsInitialised() const { return m_initialised; }
    bool UsesValueText() const { return m_usesValueText; }
    std::int32_t GetReservedWord() const { return m_reserved; }

    // --- Watch marks
    void SetArraySize(int size);
    bool IsWatched() const;
    bool IsElementWatched(int i) const;
    void SetElementWatched(bool value, int i);
    void SetWatched(bool value);

    // --- Reference count (inside a variable set)
    void AddRef(int n) { m_refCount += n; }
    int GetRefCount() const { return m_refCount; }

    // --- Values
    VarValue GetInitialValue() const { return m_value; }
    std::wstring GetValueText(bool formatted) const;
    void SetInitialValue(const VarValue& value, const std::wstring& text);
    void SetConstantValue(const VarValue& value, const std::wstring& text);
    void ClearValue();

    // --- C names and declarations
    std::wstring GetCTypeName() const;
    // Size constant of a string ("QVSZ_NAME", "QV_MACRO_SZ_NAME"); empty for other types.
    std::wstring GetSizeName() const;
    // "#define <size name> <size>\n" for a string; empty for other types.
    std::wstring GetSizeDefine() const;
    // The declaration line of a variable or constant; empty for a chip register.
    std::wstring GetCDeclaration() const;

    void CopyFrom(const Variable& other);
    void Serialize(plat::Archive& ar) override;

private:
    void DeriveNames();
    bool IsStringType() const { return m_type == VAR_STRING; }

    std::wstring m_name;
    std::wstring m_macro;
    std::wstring m_qualifiedName;
    std::wstring m_key;
    std::wstring m_description;
    std::int32_t m_arraySize = 0;
    std::int32_t m_type = 0;
    std::int32_t m_reserved = 0;
    std::int32_t m_refCount = 1;
    std::vector<BYTE> m_watch = std::vector<BYTE>(1, 0);
    bool m_constant = false;
    bool m_initialised = false;
    bool m_usesValueText = false;
    VarValue m_value;
    std::wstring m_valueText;
};
