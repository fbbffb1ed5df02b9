#pragma once
// One piece of a component's C code as the host keeps it: a macro read from the
// component's code file, a macro the user added, or one of the fixed sections (defines
// 1000, initialisation 1001, interrupt 1002). Parameter names and types and the code
// lines are held as 8-bit text (Windows-1252); names, return type and second text as
// program text.
#include <string>
#include <vector>

#include "platform/archive/Archive.h"
#include "platform/archive/Object.h"

class Function : public plat::Object {
    QV_DECLARE_SERIAL(Function)

public:
    // Archive creation: id -1 until the record's data is read.
    Function() : Function(-1) {}
    explicit Function(int id);
    // A macro added by the user, or a fixed section made by the reader: one code line
    // "return;" and the customised flag set.
    Function(int id, const std::wstring& name);
    Function(int id, const std::string& name);
    // The expression engine's form: a name and a return type, nothing else.
    Function(const std::wstring& name, const std::wstring& returnType);
    Function(const Function& other);
    Function& operator=(const Function& other) { return CopyFrom(other); }
    ~Function() override = default;

    void Serialize(plat::Archive& ar) override;

    virtual Function& CopyFrom(const Function& other);
    virtual std::wstring GetName() const { return m_name; }
    virtual void SetName(const std::wstring& name) { m_name = name; }
    virtual std::wstring GetReturnType() const { return m_returnType; }
    virtual void SetReturnType(const std::wstring& type) { m_returnType = type; }
    virtual int GetParamCount() const { return m_paramCount; }
    virtual void SetParamCount(int count) { m_paramCount = count; }
    virtual int AddCodeLine(const std::string& line);
    virtual void ClearCode() { m_code.clear(); }
    virtual std::wstring GetSecondText() const { return m_secondText; }
    virtual void SetSecondText(const std::wstring& text) { m_secondText = text; }
    virtual std::wstring BuildPrototype() const;
    virtual bool HasReturnValue() const { return !m_returnType.empty() && m_returnType != L"void"; }
    virtual int GetId() const { return m_id; }
    virtual void SetId(int id) { m_id = id; }
    virtual bool IsFromCodeFile() const { return m_fromCodeFile != 0; }
    virtual void SetFromCodeFile(BYTE on) { m_fromCodeFile = on; }
    virtual bool IsCustomised() const { return m_customised != 0; }
    virtual void SetCustomised(BYTE on) { m_customised = on; }
    virtual bool IsPrivate() const { return m_private != 0; }
    virtual void SetPrivate(BYTE on) { m_private = on; }

    // The reader's 8-bit forms.
    void SetName8(const std::string& name);
    void SetReturnType8(const std::string& type);
    void AddParameterName8(const std::string& name) { m_paramNames.push_back(name); }
    void AddParameterType8(const std::string& type) { m_paramTypes.push_back(type); }

    int GetStartLine() const { return m_startLine; }
    void SetStartLine(int line) { m_startLine = line; }
    int GetEndLine() const { return m_endLine; }
    void SetEndLine(int line) { m_endLine = line; }

    // Every code line followed by "\n".
    std::wstring GetCode() const;
    // Appends the text's lines (split at "\n", each cut at its last "\r"); a final "\n"
    // adds no empty line.
    void SetCodeText(const std::wstring& text);
    std::vector<std::string> GetCodeLines() const { return m_code; }
    // Line i by the getter rule below.
    std::string GetCodeLine8(int i) const { return Pick(m_code, i); }
    int GetCodeLineCount() const { return static_cast<int>(m_code.size()); }

    // Empty when there are none, the last one when i is past the end, else entry i.
    std::wstring GetParameterName(int i) const;
    std::wstring GetParameterType(int i) const;
    std::string GetParameterName8(int i) const { return Pick(m_paramNames, i); }
    std::string GetParameterType8(int i) const { return Pick(m_paramTypes, i); }
    int GetParameterNameCount() const { return static_cast<int>(m_paramNames.size()); }
    int GetParameterTypeCount() const { return static_cast<int>(m_paramTypes.size()); }
    void AddParameterName(const std::wstring& name);
    void AddParameterType(const std::wstring& type);
    // Empties both sequences; the parameter count stays.
    void ClearParameters();

    // The expression engine's forms: one parameter with its type (the count follows the
    // names), and the three flags by number (0 from the code file, 1 customised, 2 private).
    int GetParameterCount() const { return m_paramCount; }
    void AddParameter(const std::wstring& name, const std::wstring& type);
    bool GetFlag(int i) const;
    void SetFlag(int i, bool on);

private:
    static std::string Pick(const std::vector<std::string>& list, int i);

    std::wstring m_name;
    std::wstring m_returnType = L"void";
    int m_paramCount = 0;
    std::vector<std::string> m_paramNames;
    std::vector<std::string> m_paramTypes;
    int m_startLine = 0;
    int m_endLine = 0;
    std::vector<std::string> m_code;
    std::wstring m_secondText;
    int m_id = -1;
    BYTE m_fromCodeFile = 0;
    BYTE m_customised = 0;
    BYTE m_private = 0;
};
