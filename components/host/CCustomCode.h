#pragma once
// The customised-code store every placed component owns: the Function records of the
// component's code file with the user's changes (macros whose code was replaced, macros
// added), carried across reloads of the code file by matching C prototypes, and written to
// project files and to customised-code files (".qvc").
#include <memory>
#include <string>
#include <vector>

#include "components/host/Function.h"
#include "platform/archive/Archive.h"
#include "platform/archive/Object.h"

// The C type name stored in records for a variable type code.
std::wstring TypeCodeToCTypeName(int code);

// What the macro dialog hands to CCustomCode::UpdateFunction.
struct FunctionSignature {
    static constexpr int kMaxParameters = 12;
    int id = 0;
    std::wstring name;
    std::wstring secondText;
    std::wstring parameterNames[kMaxParameters];
    int parameterTypes[kMaxParameters] = {};
    int returnType = -1;
    int parameterCount = 0;
    BYTE isPrivate = 0;
};

// The header text of a customised-code file.
inline constexpr const wchar_t* kCustomCodeFileMarker = L"KT_CUSTOM_CODE_FILE";

class CCustomCode : public plat::Object {
    QV_DECLARE_SERIAL(CCustomCode)

public:
    CCustomCode() : CCustomCode(std::wstring()) {}
    explicit CCustomCode(const std::wstring& codeFilePath);
    ~CCustomCode() override;
    CCustomCode(const CCustomCode&) = delete;
    CCustomCode& operator=(const CCustomCode&) = delete;

    // Storing writes the customised list (count, then the records); loading replaces it with
    // the records read, which Reconcile then places.
    void Serialize(plat::Archive& ar) override;

    virtual int GetCount() const { return static_cast<int>(m_working.size()); }
    virtual std::wstring GetName(int index) const;
    virtual int GetId(int index) const;
    virtual Function* FindFunction(int id) const;
    virtual std::wstring GetPrototype(int id) const;
    virtual std::wstring GetSecondText(int id) const;
    virtual int GetReturnTypeCode(int id) const;
    virtual int GetParamCount(int id) const;
    virtual std::wstring GetCodeFileVersion(int id) const;
    virtual bool IsFromCodeFile(int id) const;
    virtual bool IsCustomised(int id) const;
    virtual bool IsPrivate(int id) const;
    virtual bool IsOverridden(const std::wstring& name) const;
    virtual bool IsFixedSectionName(const std::wstring& name) const;
    virtual std::wstring GetCodeByName(const std::wstring& name) const;

    // --- Code file --------------------------------------------------------------------
    // Stores the path and rereads the code file, keeping every customisation whose
    // prototype still matches. An empty path does nothing.
    void SetCodeFile(const std::wstring& path);
    const std::wstring& GetCodeFile() const { return m_codeFilePath; }
    void LoadCodeFile(const std::wstring& path);
    void LoadCodeFileIfSet();
    void Reset(bool discard);
    void Reconcile();
    void RebuildCustomisedList();

    // --- Queries ------------------------------------------------------------------------
    Function* FindDefinesSection() const { return FindFunction(1000); }
    Function* FindInitialisationSection() const { return FindFunction(1001); }
    Function* FindInterruptSection() const { return FindFunction(1002); }
    std::wstring GetCodeById(int id) const;
    std::wstring GetParameterName(int id, int i) const;
    int GetParamTypeCode(int id, int i) const;
    // The macros the user added, in list order (the store keeps them).
    std::vector<Function*> GetMacroFunctions() const;
    const std::vector<Function*>& GetWorkingList() const { return m_working; }
    const std::vector<Function*>& GetCustomisedList() const { return m_customised; }
    const std::vector<std::wstring>& GetSavedCodeTexts() const { return m_savedCode; }

    // --- Changes ------------------------------------------------------------------------
    void SetCode(int id, const std::wstring& text);
    void RemoveCustomisation(int id);
    int AddFunction(const std::wstring& name);
    void UpdateFunction(const FunctionSignature& signature);

    // --- Customised-code files ------------------------------------------------------------
    // The header text, then the customised records.
    void WriteCustomCodeFile(plat::Archive& ar);
    // False, having read only the header, when the file is not one of ours. Archive errors
    // propagate.
    bool ReadCustomCodeFile(plat::Archive& ar);

    enum class FileResult { ok, notCustomCode, damaged, cannotOpen };
    // Whole-file forms. A damaged or foreign file leaves the store as it was.
    FileResult ExportToFile(const std::wstring& path);
    FileResult ImportFromFile(const std::wstring& path);

private:
    Function* Adopt(std::unique_ptr<Function> record);
    // Destroys the records that no list refers to any more.
    void Collect();
    Function* FindByName(const std::wstring& name) const;

    std::vector<std::unique_ptr<Function>> m_owned;
    std::vector<Function*> m_working;
    std::vector<Function*> m_codeFile;
    std::vector<Function*> m_customised;
    std::vector<std::wstring> m_savedCode;
    std::vector<std::wstring> m_savedPrototypes;
    std::wstring m_codeFilePath;
};
