/*
 * Reads a component's C code file into memory and turns its tagged blocks and macro lists into
 * Function records, all within the constructor. Load fills m_lines, and the later steps search
 * those lines by substring instead of parsing C. Macro records are created from the name list,
 * completed from the other lists, and at the end given the code found between their tags. Callers
 * then look at the records or take them over.
 */
#include "components/host/CCodeFileParser.h"

#include <sys/stat.h>

#include "controls/framework/CodeFile.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. Its keys become the ids of the section records, well away from the macro ids, which
// count up from 1.
const std::map<int, CodeFileSection>& CodeFileSectionTable() {
    static const std::map<int, CodeFileSection> table{
        {1000, {"DefinesCode", "[Defines]"}},
        {1001, {"InitialisationCode", "[Initialization]"}},
        {1002, {"InterruptCode", "[Interrupt]"}},
    };
    return table;
}

namespace {

bool Contains(const std::string& line, const std::string& what) {
    return line.find(what) != std::string::npos;
}

// The text after the first "=", or the whole line.
std::string ValueOf(const std::string& line) {
    // Only the first "=" splits the line, so "2=a=b" gives "a=b".
    const size_t eq = line.find('=');
    return eq == std::string::npos ? line : line.substr(eq + 1);
}

int NumberOf(const std::string& line) {
    return plat::ToInt(plat::FromCp1252(ValueOf(line)));
}

std::string Narrow(const std::wstring& text) {
    return plat::ToCp1252(text);
}

// Code files in use are Windows-1252; one written as UTF-8 is taken to that code page, so
// its texts read as the control's own reading of the file gives them.
std::string To1252(std::string bytes) {
    bool high = false;
    for (unsigned char c : bytes) high |= c >= 0x80;
    if (!high) return bytes;
    const std::wstring wide = plat::FromUtf8(bytes);
    // Decoding and encoding again gives back the same bytes only for well-formed UTF-8. The pair
    // C3 A9 passes and becomes the single byte E9, while an E9 followed by a space fails the round
    // trip and is kept as it is.
    return plat::ToUtf8(wide) == bytes ? plat::ToCp1252(wide) : bytes;
}

}  // namespace

CCodeFileParser::CCodeFileParser(const std::wstring& path) {
    struct stat st {};
    // An empty path, a missing file or something other than a regular file leaves the lists empty
    // and the macro count at 0.
    if (path.empty() || ::stat(plat::ToUtf8(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;
    Load(path);
    ReadFixedSections();
    // The order matters from here on. The count sizes the name list, and the names create the
    // records the later steps fill. Parameter types need the parameter counts, and FindMacroBlocks
    // needs the return types.
    ReadMacroCount();
    ReadMacroNames();
    ReadMacroIsPrivate();
    ReadMacroReturns();
    ReadMacroParameters();
    ReadMacroParamTypes();
    FindMacroBlocks();
    CollectMacroCode();
}

std::vector<Function*> CCodeFileParser::GetSections() const {
    std::vector<Function*> out;
    for (const auto& f : m_sections) out.push_back(f.get());
    return out;
}

std::vector<Function*> CCodeFileParser::GetMacros() const {
    std::vector<Function*> out;
    for (const auto& f : m_macros) out.push_back(f.get());
    return out;
}

void CCodeFileParser::Load(const std::wstring& path) {
    m_lines.clear();
    // Read as the controls read it: once, and again only when it changed.
    const std::shared_ptr<const std::string> read = ReadCodeFileBytes(path);
    if (!read) {
        std::fputs("Error in opening file for reading\n", stdout);
        return;
    }
    const std::string bytes = To1252(*read);
    size_t start = 0;
    while (start < bytes.size()) {
        size_t end = bytes.find('\n', start);
        // A last line without a newline is still taken.
        if (end == std::string::npos) end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        // Cuts from the last carriage return on, so "a\r\n" is stored as "a". Empty lines are
        // kept, so an index into m_lines is the zero-based line number in the file.
        if (const size_t cr = line.rfind('\r'); cr != std::string::npos) line.erase(cr);
        m_lines.push_back(std::move(line));
        start = end + 1;
    }
}

int CCodeFileParser::FindLine(int from, const std::string& what) const {
    // A start past the last line gives -1, so callers can pass h + 1 or h + 2 without a check.
    for (int i = std::max(from, 0); i < static_cast<int>(m_lines.size()); ++i)
        if (Contains(m_lines[static_cast<size_t>(i)], what)) return i;
    return -1;
}

int CCodeFileParser::FindRun(int from, int count) const {
    // The first value line is recognised merely by a "1" somewhere in it, as in "1=Beep", so from
    // must already lie past other lines holding that digit.
    const int first = FindLine(from, "1");
    // The sum is made in a wider type because count comes from the file and may be huge. With 10
    // lines and a run starting at index 7, a count of 3 fits and a count of 4 gives -1.
    if (first < 0 || count < 0 || static_cast<long long>(first) + count > static_cast<long long>(m_lines.size()))
        return -1;
    return first;
}

void CCodeFileParser::ReadFixedSections() {
    for (const auto& [id, section] : CodeFileSectionTable()) {
        const std::string startTag = std::string("/*") + section.blockName + "_Start*/";
        const std::string endTag = std::string("/*") + section.blockName + "_End*/";
        int start = -1, end = -1;
        // The scan goes on to the end, so the last start tag and the last end tag count when a tag
        // is repeated.
        for (int i = 0; i < static_cast<int>(m_lines.size()); ++i) {
            if (Contains(m_lines[static_cast<size_t>(i)], startTag)) start = i;
            if (Contains(m_lines[static_cast<size_t>(i)], endTag)) end = i;
        }
        // A missing tag, or an end tag not below the start tag, gives no record. Tags on
        // neighbouring lines give a record without code lines.
        if (start < 0 || end < 0 || start >= end) continue;
        auto record = std::make_unique<Function>(id);
        record->SetName8(section.recordName);
        for (int i = start + 1; i < end; ++i) record->AddCodeLine(m_lines[static_cast<size_t>(i)]);
        record->SetFromCodeFile(1);
        record->SetPrivate(1);
        record->SetStartLine(start);
        record->SetEndLine(end);
        m_sections.push_back(std::move(record));
    }
}

// The searches below start after the header line, so that a macro whose name holds
// "Count" or "1" never has its own header taken for the line that follows it.
void CCodeFileParser::ReadMacroCount() {
    for (int h = FindLine(0, "[MacroNames]"); h >= 0; h = FindLine(h + 1, "[MacroNames]")) {
        const int countLine = FindLine(h + 1, "Count");
        if (countLine < 0) break;
        // With several "[MacroNames]" headers the last count read stands. A negative number
        // becomes 0.
        m_macroCount = std::max(NumberOf(m_lines[static_cast<size_t>(countLine)]), 0);
        h = countLine;
    }
}

void CCodeFileParser::ReadMacroNames() {
    m_macros.clear();
    for (int h = FindLine(0, "[MacroNames]"); h >= 0; h = FindLine(h + 1, "[MacroNames]")) {
        // Steps over the header and the count line expected right below it. Starting at h + 1, a
        // line "Count=12" would be taken for the first name because of its "1".
        const int run = FindRun(h + 2, m_macroCount);
        if (run < 0) continue;
        for (int k = 0; k < m_macroCount; ++k) {
            auto record = std::make_unique<Function>(k + 1);
            record->SetName8(ValueOf(m_lines[static_cast<size_t>(run + k)]));
            record->SetFromCodeFile(1);
            m_macros.push_back(std::move(record));
        }
    }
}

void CCodeFileParser::ReadMacroIsPrivate() {
    for (int h = FindLine(0, "[MacroIsPrivate]"); h >= 0; h = FindLine(h + 1, "[MacroIsPrivate]")) {
        const int run = FindRun(h + 1, m_macroCount);
        if (run < 0) continue;
        // Values and macros are paired by position. The second limit is needed because m_macros
        // stays empty when no run of names was found, even with a count above 0.
        for (int k = 0; k < m_macroCount && k < static_cast<int>(m_macros.size()); ++k)
            m_macros[static_cast<size_t>(k)]->SetPrivate(NumberOf(m_lines[static_cast<size_t>(run + k)]) != 0);
    }
}

void CCodeFileParser::ReadMacroReturns() {
    for (int h = FindLine(0, "[MacroReturns]"); h >= 0; h = FindLine(h + 1, "[MacroReturns]")) {
        const int run = FindRun(h + 1, m_macroCount);
        if (run < 0) continue;
        for (int k = 0; k < m_macroCount && k < static_cast<int>(m_macros.size()); ++k)
            m_macros[static_cast<size_t>(k)]->SetReturnType8(ValueOf(m_lines[static_cast<size_t>(run + k)]));
    }
}

void CCodeFileParser::ReadMacroParameters() {
    for (auto& record : m_macros) {
        const std::string header = "[MacroParameters_" + Narrow(record->GetName()) + "]";
        for (int h = FindLine(0, header); h >= 0; h = FindLine(h + 1, header)) {
            const int countLine = FindLine(h + 1, "Count");
            if (countLine < 0) break;
            const int count = NumberOf(m_lines[static_cast<size_t>(countLine)]);
            h = countLine;
            if (count <= 0) {
                record->SetParamCount(0);
                continue;
            }
            // Starting below the count line keeps "Count=1" from passing as the first value line.
            const int run = FindRun(countLine + 1, count);
            if (run < 0) continue;
            record->SetParamCount(count);
            for (int k = 0; k < count; ++k) record->AddParameterName8(ValueOf(m_lines[static_cast<size_t>(run + k)]));
            // With the run at 21 and a count of 2, h becomes 22, and the loop resumes at 23, the
            // first line after the run.
            h = run + count - 1;
        }
    }
}

void CCodeFileParser::ReadMacroParamTypes() {
    for (auto& record : m_macros) {
        const int count = record->GetParamCount();
        // This section's own count is not consulted: the number of types is the number of
        // parameters ReadMacroParameters stored.
        if (count <= 0) continue;
        const std::string header = "[MacroParamTypes_" + Narrow(record->GetName()) + "]";
        for (int h = FindLine(0, header); h >= 0; h = FindLine(h + 1, header)) {
            const int run = FindRun(h + 1, count);
            if (run < 0) continue;
            for (int k = 0; k < count; ++k) record->AddParameterType8(ValueOf(m_lines[static_cast<size_t>(run + k)]));
        }
    }
}

void CCodeFileParser::FindMacroBlocks() {
    for (auto& record : m_macros) {
        const std::string name = Narrow(record->GetName());
        const std::string type = Narrow(record->GetReturnType());
        int declaration = -1;
        for (int i = 0; i < static_cast<int>(m_lines.size()) && declaration < 0; ++i) {
            const std::string& line = m_lines[static_cast<size_t>(i)];
            const size_t at = line.find(name);
            // Asking for the return type and both parentheses passes over list entries such as
            // "1=Run".
            if (at == std::string::npos || !Contains(line, type) || !Contains(line, "(") || !Contains(line, ")"))
                continue;
            const size_t after = at + name.size();
            // For a macro "Run" this accepts "void Run(int n)" but not "void RunAll(int n)", where
            // an "A" follows the name.
            if (after < line.size() && (line[after] == ' ' || line[after] == '(')) declaration = i;
        }
        if (declaration < 0) continue;
        // Tags are looked for from the declaration downwards. A missing start tag makes end -1 as
        // well, so it raises the same message as a missing end tag.
        const int start = FindLine(declaration, "/*Macro_" + name + "_Start*/");
        const int end = start < 0 ? -1 : FindLine(start, "/*Macro_" + name + "_End*/");
        if (start >= 0) record->SetStartLine(start);
        if (end >= 0) {
            record->SetEndLine(end);
        } else {
            // Through the program's message box, so that an unattended run logs it instead of
            // waiting for a click.
            ShowMessageBox(plat::Format(L"Component C code tag error: %s", record->GetName()), MB_OK, 0);
        }
    }
}

void CCodeFileParser::CollectMacroCode() {
    for (auto& record : m_macros) {
        for (int i = record->GetStartLine() + 1; i < record->GetEndLine(); ++i)
            record->AddCodeLine(m_lines[static_cast<size_t>(i)]);
    }
}
