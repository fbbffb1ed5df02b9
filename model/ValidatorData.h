#pragma once
// Field validation: a record describing one expression or name field (its text, the
// macro it is evaluated in, the properties its value must have) and the lists of records
// that icons and dialogs check.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/KTE_Var.h"

class BVCommand;
class BVFlowline;

// Property bits of checks and settings.
enum ValidatorProperty : std::uint32_t {
    kValSkip = 0x1,
    kValEmpty = 0x2,
    kValNonEmpty = 0x4,
    kValPlainVariable = 0x8,
    kValConstant = 0x10,
    kValChipName = 0x20,
    kValMacroName = 0x40,
    kValIndexed = 0x80,
    kValTemporary = 0x100,
    kValTemporaryType = 0x200,
    kValDeclaration = 0x400,
    kValHasSizes = 0x800,
    kValRange = 0x1000,
    kValDistinct = 0x2000,
    kValStringConstant = 0x4000,
    kValNotCircular = 0x8000,
};

// Value flag of an element selected by an index.
constexpr std::uint32_t kValueFlagIndexed = 4;

class ValidatorData {
public:
    ValidatorData();
    // Owned by the icon, evaluated in the icon's macro.
    explicit ValidatorData(BVCommand* icon);
    ValidatorData(const ValidatorData&) = default;
    ValidatorData& operator=(const ValidatorData&) = default;
    virtual ~ValidatorData() = default;

    // Accepts anything (see the source for what is kept).
    void Reset();
    std::wstring GetResultMessage() const;

    BVFlowline* ownerMacro = nullptr;
    BVCommand* ownerIcon = nullptr;
    std::int32_t ownerValue1 = 0;  // the owner's own (find-and-replace keeps a mode here)
    std::int32_t ownerValue2 = 0;
    std::int32_t group = 0;
    std::wstring grammar;
    std::wstring text;
    std::wstring definedName;
    std::int32_t assignType = -2, assignSize = 0;
    std::int32_t exactType = -2, exactSize = 0;
    std::int32_t tempType = -2, tempSize = 0;
    std::uint32_t checks = 0;
    std::uint32_t settings = 0;
    std::uint32_t rangeLow = 0;
    std::uint32_t rangeHigh = 0xFFFFFFFFu;
    std::int32_t result = 0;
    std::wstring message;
    std::int32_t parseError = 0;
    std::uint32_t failedProperty = 0;
    KTE_Var parseResult;
    KTE_Var value;
    bool checkRequested = false;
    bool evaluated = false;
};

class ValidatorList {
public:
    int Add(const ValidatorData& record);
    int GetCount() const { return static_cast<int>(m_records.size()); }
    // Out of range: a shared record, reset on every such call, that accepts anything.
    ValidatorData& GetAt(int index);
    void SetAt(int index, const ValidatorData& record);
    bool GetNext(ValidatorData& record);
    void RemoveAll();
    void SetOwner(BVFlowline* macro, BVCommand* icon);
    void SetIcon(BVCommand* icon);
    bool HasPendingChecks(bool fromCursor) const;
    int Check(int index);
    int FindFirstInvalid();

private:
    bool Evaluate(ValidatorData& record);
    std::vector<ValidatorData> m_records;
    size_t m_cursor = 0;
};

class ValidatorListSet {
public:
    ValidatorList& GetAt(int index);
    int GetCount() const { return static_cast<int>(m_lists.size()); }
    ValidatorData GetValidator(int list, int record);
    int FindListOfIcon(const BVCommand* icon) const;
    void Merge(BVCommand* icon, const ValidatorList& list);
    int FindFirstInvalid(int& record);

private:
    std::vector<ValidatorList> m_lists;
    // The last list of each icon (its first record's owner), so that merging stays quick.
    std::unordered_map<const BVCommand*, int> m_lastOfIcon;
};

// False with the repeated name when the definition of definedName by text reaches a
// variable twice through the initial values of the variables it uses.
bool CheckCircularDefinition(const std::wstring& definedName, const std::wstring& text, BVFlowline* macro,
                             std::wstring& repeated);
