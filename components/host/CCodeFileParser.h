#pragma once
// The host's own one-shot reader of a component's C code file: one Function record per
// fixed code block found and one per macro listed in "[MacroNames]". Lenient and
// positional: it never refuses a file; what it cannot find keeps its defaults.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "components/host/Function.h"
#include "platform/archive/Object.h"

// The fixed sections: id -> the block name of the file's tags and the record's name.
struct CodeFileSection {
    const char* blockName;
    const char* recordName;
};
const std::map<int, CodeFileSection>& CodeFileSectionTable();

class CCodeFileParser : public plat::Object {
public:
    explicit CCodeFileParser(const std::wstring& path);
    ~CCodeFileParser() override = default;

    // The records found (owned by the reader until taken).
    std::vector<Function*> GetSections() const;
    std::vector<Function*> GetMacros() const;
    std::vector<std::unique_ptr<Function>> TakeSections() { return std::move(m_sections); }
    std::vector<std::unique_ptr<Function>> TakeMacros() { return std::move(m_macros); }

    const std::vector<std::string>& GetLines() const { return m_lines; }
    int GetMacroCount() const { return m_macroCount; }

private:
    void Load(const std::wstring& path);
    void ReadFixedSections();
    void ReadMacroCount();
    void ReadMacroNames();
    void ReadMacroIsPrivate();
    void ReadMacroReturns();
    void ReadMacroParameters();
    void ReadMacroParamTypes();
    void FindMacroBlocks();
    void CollectMacroCode();

    // Index of the first line at or after from containing what, or -1.
    int FindLine(int from, const std::string& what) const;
    // A run of count lines starting at the first value line at or after from: its first
    // index, or -1 when there is none or it would reach past the last line.
    int FindRun(int from, int count) const;

    int m_macroCount = 0;
    std::vector<std::string> m_lines;
    std::vector<std::unique_ptr<Function>> m_sections;
    std::vector<std::unique_ptr<Function>> m_macros;
};
