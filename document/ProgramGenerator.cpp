// The C program: the file header, the chip's definitions, the macros' prototypes, the
// globals, the components' code, the functions, main and the interrupt code, in that order.
#include "document/ProgramGenerator.h"

#include <cstdio>
#include <ctime>
#include <cwchar>
#include <optional>

#include "components/host/BVComponent.h"
#include "components/host/DornModuleTable.h"
#include "document/DocumentTexts.h"
#include "document/ProjectNames.h"
#include "document/ProjectRecord.h"
#include "model/BVCommand.h"
#include "model/BVFlowline.h"
#include "model/CNames.h"
#include "model/Calculation.h"
#include "model/CodeBuffer.h"
#include "model/CommandRefList.h"
#include "model/VarManager.h"
#include "platform/file/TextFile.h"
#include "platform/sys/Sys.h"
#include "platform/text/Text.h"
#include "support/AppProfile.h"
#include "support/CDualFile.h"
#include "support/MessageBox.h"
#include "support/TextUtilities.h"
#include "targets/BVPICDevice.h"

namespace {

// Where the maker's web address comes from when the product's settings give none.
constexpr const wchar_t* kDefaultWebAddress = L"https://www.vantrelco.com";

std::wstring AppFolder() {
    return plat::ProgramFolder() + L"/";
}

std::wstring Joined(const std::wstring& item, int count) {
    std::wstring out;
    for (int i = 0; i < count; ++i) out += (i ? L", " : L"") + item;
    return out;
}

// Ends everything a generation opened, on every way out (a failed check, a refused save, a
// file that cannot be created, an exception from a control or from writing).
class GenerationScope {
public:
    GenerationScope(const ProjectRecord& project, ProgramGenerator::Host& host, CodeBuffer* out)
        : m_project(project), m_host(host) {
        VarManager& set = *project.globals;
        for (size_t i = 0; i < set.GetCount() && !m_hadLocals; ++i) m_hadLocals = set.GetAt(i)->IsLocal();
        // The macros' members go in first, so that the scope's core knows them.
        host.RegisterMacroVariables();
        BeginCodeScope(&host.Project(), out);
    }
    ~GenerationScope() {
        EndParseScope();
        VarManager& set = *m_project.globals;
        if (!m_hadLocals) {
            set.RemoveLocals();
        } else {
            // Members an open macro scope had entered before stay, with their own counts.
            for (const auto& m : m_project.macros) m->UnregisterVariables(set);
        }
        if (m_cursor) m_host.SetWaitCursor(false);
        if (m_listened) m_listened->SetListener(m_previousListener);
    }
    GenerationScope(const GenerationScope&) = delete;
    GenerationScope& operator=(const GenerationScope&) = delete;

    void ShowWaitCursor() {
        m_host.SetWaitCursor(true);
        m_cursor = true;
    }
    // The buffer's listener goes back to what it was when the generation ends.
    void Listen(CodeBuffer& out, CDualFile* listener) {
        m_listened = &out;
        m_previousListener = out.GetListener();
        out.SetListener(listener);
    }

private:
    const ProjectRecord& m_project;
    ProgramGenerator::Host& m_host;
    bool m_hadLocals = false;
    bool m_cursor = false;
    CodeBuffer* m_listened = nullptr;
    CDualFile* m_previousListener = nullptr;
};

// The C file in the system's own encoding, UTF-8, so that the compiler reads the #include of a
// folder whose name has letters outside ASCII as the file system spells it. Letters of the
// 8-bit range inside string and character constants are written as octal escapes: the chip
// then holds the same byte for them as the simulation does, whatever the file's encoding.
class Utf8CFile final : public CDualFile {
public:
    explicit Utf8CFile(plat::File* file) : CDualFile(file), m_out(file) {}
    void WriteString(std::wstring_view text) override {
        if (!m_out) return;
        std::wstring out;
        out.reserve(text.size());
        for (wchar_t c : text) Put(c, out);
        const std::string bytes = plat::ToUtf8(out);
        m_out->Write(bytes.data(), bytes.size());
    }

private:
    enum class State { code, slash, lineComment, blockComment, blockStar, literal, escape, include };

    void Put(wchar_t c, std::wstring& out) {
        if (m_state == State::slash) {
            m_state = c == L'/' ? State::lineComment : c == L'*' ? State::blockComment : State::code;
            if (m_state != State::code) {
                out += c;
                return;
            }
        }
        switch (m_state) {
            case State::code:
                if (c == L'/') {
                    m_state = State::slash;
                } else if (c == L'"' || c == L'\'') {
                    // The name of an #include is no string constant: the compiler takes it as written.
                    m_state = IsIncludeLine() ? State::include : State::literal;
                    m_quote = c;
                }
                if (c == L'\n')
                    m_line.clear();
                else
                    m_line += c;
                break;
            case State::lineComment:
            case State::include:
                if (c == L'\n') EndLine();
                break;
            case State::blockComment:
                if (c == L'*') m_state = State::blockStar;
                if (c == L'\n') m_line.clear();
                break;
            case State::blockStar:
                m_state = c == L'/' ? State::code : c == L'*' ? State::blockStar : State::blockComment;
                if (c == L'\n') m_line.clear();
                break;
            case State::literal:
                if (c == L'\\') {
                    m_state = State::escape;
                } else if (c == m_quote) {
                    m_state = State::code;
                } else if (c == L'\n') {
                    EndLine();
                } else if (c >= 0x80 && c <= 0xFF) {
                    wchar_t escaped[8];
                    std::swprintf(escaped, 8, L"\\%03o", static_cast<unsigned>(c));
                    out += escaped;
                    return;
                }
                break;
            case State::escape:
                m_state = State::literal;
                break;
            case State::slash:
                break;
        }
        out += c;
    }
    void EndLine() {
        m_state = State::code;
        m_line.clear();
    }
    bool IsIncludeLine() const {
        const size_t hash = m_line.find_first_not_of(L" \t");
        if (hash == std::wstring::npos || m_line[hash] != L'#') return false;
        const size_t word = m_line.find_first_not_of(L" \t", hash + 1);
        return word != std::wstring::npos && m_line.compare(word, 7, L"include") == 0;
    }

    plat::File* m_out;
    State m_state = State::code;
    wchar_t m_quote = 0;
    std::wstring m_line;  // the code of the current line so far
};

// Whether a file of the folder can be named in a C #include "..." line: nothing in such a
// line is escaped, so a quote or a line break would end it early or break it apart.
bool IncludableFolder(const std::wstring& folder) {
    for (const wchar_t c : folder)
        if (c == L'"' || c < 0x20 || c == 0x7F || c == 0x2028 || c == 0x2029) return false;
    return true;
}

// The eight type-usage defines: bit 1 for a plain variable of the type, bit 2 for an array.
std::wstring TypeUsageDefines(const VarManager& set) {
    unsigned char flags[9] = {};
    for (size_t i = 0; i < set.GetCount(); ++i) {
        const Variable* v = set.GetAt(i);
        const int type = v->GetType();
        // Members without a type (a macro's "Return" of none) count for nothing.
        if (type < 0 || type > 8) continue;
        flags[type] |= v->IsArray() ? 2 : 1;
    }
    std::wstring out;
    for (int type : {0, 1, 2, 3, 5, 6, 7, 8}) {
        std::wstring name = GetCTypeName(type, false);
        if (plat::Replace(name, L"KT_", L"KT_USES_") == 1)
            out += plat::Format(L"#define %s %d\n", name, static_cast<int>(flags[type]));
    }
    return out;
}

std::wstring IcdBlock(const IcdSettings& icd, const std::array<BYTE, 8>& id) {
    std::wstring out = L"//ICD functionality\n#define USE_QUORVANE_ICD\n";
    out += plat::Format(L"#define ICD_CLK_PORT %d\n", static_cast<int>(icd.pins[0]));
    out += plat::Format(L"#define ICD_DATA_PORT %d\n", static_cast<int>(icd.pins[2]));
    out += plat::Format(L"#define ICD_CLK_PIN %d\n", static_cast<int>(icd.pins[1]));
    out += plat::Format(L"#define ICD_DATA_PIN %d\n", static_cast<int>(icd.pins[3]));
    const int breakpoints = std::max<int>(0, icd.breakpoints);
    const int stack = std::max<int>(0, icd.stackSize);
    out += plat::Format(L"#define ICD_NUM_BPS %d\n", breakpoints);
    out += L"signed int brk_pnt[ICD_NUM_BPS] = {" + Joined(L"-1", breakpoints) + L"};\n";
    out += plat::Format(L"#define ICD_STACK_SIZE %d\n", stack);
    out += L"unsigned char icd_stack[ICD_STACK_SIZE] = {" + Joined(L"0", stack) + L"};\n";
    for (int i = 0; i < 8; ++i) out += plat::Format(L"#define ICD_ID%d 0x%02x\n", i, static_cast<int>(id[i]));
    return out + L"\n";
}

// A component's section code, as the generator writes it: one tab in.
std::wstring ComponentSection(const std::wstring& code) {
    std::wstring text = code;
    if (!text.empty()) IndentCodeLines(text, 1);
    return text;
}

}  // namespace

// The generator's sections, each appended to out.
namespace {

// Whether the component's code goes into the program: its macros are called, or it is a
// module of an industrial-controller target.
bool GetsCode(const ProgramGenerator::Sources& sources, ProgramGenerator::Host& host, BVComponent& component) {
    if (host.IsComponentCalled(component)) return true;
    return sources.chip && sources.chip->IsIndustrialController() &&
           FindDornComponentIndex(component.GetClassId()) >= 1;
}

// The include of the program folder's internal definitions (text 403 when it is missing).
void WriteInternalsInclude(CodeBuffer& out) {
    const std::wstring path = AppFolder() + L"QVD/internals.c";
    if (std::FILE* f = std::fopen(plat::ToUtf8(path).c_str(), "r")) {
        std::fclose(f);
        out.Append(L"//" + DocText(401) + L"\n");
        out.Append(L"#include \"" + path + L"\"");
        out.Append(L"\n\n");
    } else {
        DocMessage(403, {path}, MB_OK | MB_ICONEXCLAMATION);
    }
}

void WriteMacroPrototypes(const ProjectRecord& project, BVProject& compiled, CodeBuffer& out) {
    out.Append(DocText(151));
    out.Append(L"\n");
    BeginParseScope(&compiled);
    struct End {
        ~End() { EndParseScope(); }
    } end;
    for (size_t i = 1; i < project.macros.size(); ++i) {
        std::wstring prototype;
        project.macros[i]->GetPrototype(prototype);
        out.Append(MakeAnsiSafe(prototype) + L";\n");
    }
    out.Append(L"\n\n");
}

void WriteGlobalVariables(const VarManager& set, CodeBuffer& out) {
    out.Append(DocText(153));
    out.Append(L"\n");
    std::wstring text;
    for (size_t i = 0; i < set.GetCount(); ++i)
        if (!set.GetAt(i)->IsLocal()) text += set.GetAt(i)->GetSizeDefine();
    text += L"\n";
    for (int pass = 0; pass < 3; ++pass) {
        for (size_t i = 0; i < set.GetCount(); ++i) {
            const Variable* v = set.GetAt(i);
            if (v->IsLocal()) continue;
            const int kind = v->IsConstant() ? 0 : v->IsChipVariable() ? 1 : 2;
            if (kind == pass) text += v->GetCDeclaration();
        }
    }
    out.Append(MakeAnsiSafe(text) + L"\n");
}

// Numbers the loop counters of every macro from 1 and declares them.
void WriteLoopCounters(const ProjectRecord& project, CodeBuffer& out) {
    int counter = 1;
    for (const auto& m : project.macros) {
        m->NumberLoopCounters(counter);
        std::wstring text;
        m->DeclareLoopCounters(text);
        out.Append(text);
    }
    out.Append(L"\n");
}

void WriteMacroFunctions(const ProgramGenerator::Sources& sources, BVProject& compiled, CodeBuffer& out) {
    out.Append(DocText(152));
    out.Append(L"\n");
    for (size_t i = 1; i < sources.project.macros.size(); ++i)
        sources.project.macros[i]->WriteFunction(&compiled, sources.chip, out);
}

// The C file created (or truncated) for writing; null, after text 149, when it cannot be.
std::unique_ptr<plat::TextFile> OpenCFile(const std::wstring& path) {
    auto file = std::make_unique<plat::TextFile>();
    if (!file->Open(path, plat::DiskFile::modeCreate | plat::DiskFile::modeWrite | plat::DiskFile::shareExclusive |
                              plat::DiskFile::typeText)) {
        DocMessage(149, {path}, MB_OK | MB_ICONEXCLAMATION);
        return nullptr;
    }
    return file;
}

}  // namespace

ProgramGenerator::ProgramGenerator() = default;
ProgramGenerator::~ProgramGenerator() = default;

std::wstring ProgramGenerator::CFilePath(const std::wstring& path) {
    // Only a dot of the file's own name starts its extension, never one of a folder.
    const size_t leaf = path.find_last_of(L"/\\");
    const size_t dot = path.rfind(L'.');
    const bool hasExtension = dot != std::wstring::npos && (leaf == std::wstring::npos || dot > leaf);
    return (hasExtension ? path.substr(0, dot) : path) + L".c";
}

std::vector<BVComponent*> ProgramGenerator::CodeOrder(const PlacedComponents& components, const BVPICDevice* chip) {
    std::vector<BVComponent*> all;
    for (const auto& c : components) all.push_back(c.get());
    if (!chip || !chip->IsIndustrialController()) return all;
    std::vector<BVComponent*> controller, modules, others;
    for (BVComponent* c : all) {
        const int index = FindDornComponentIndex(c->GetClassId());
        if (index == kDornController)
            controller.push_back(c);
        else if (index < 1)
            others.push_back(c);
        else
            modules.push_back(c);
    }
    controller.insert(controller.end(), modules.begin(), modules.end());
    controller.insert(controller.end(), others.begin(), others.end());
    return controller;
}

std::wstring& ProgramGenerator::WriteFileHeader(const ProjectRecord& project, const std::wstring& cFile,
                                                std::wstring& out, bool framed) {
    const std::wstring stars(84, L'*');
    out = L"\n";
    out += L"File name:     " + cFile + L"\n";
    out += L"Title:         " + MakeAnsiSafe(project.title) + L"\n";
    std::wstring description = project.description;
    std::erase(description, L'\r');
    plat::Replace(description, L"\n", L"\n" + std::wstring(15, L' '));
    out += L"Description:   " + MakeAnsiSafe(plat::Trim(description)) + L"\n";
    out += L"\n";
    out += L"Generated by:  " + AppProfile::GetString(L"Info", L"Version", L"???") + L"\n";
    char date[128] = {};
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(date, sizeof date, "%c", &local);
    out += L"Date:          " + plat::FromUtf8(date) + L"\n";
    out += L"\n";
    out += L"\n   " + DocText(415) + L"\n\n";
    out += AppProfile::GetString(L"Info", L"WebAddress", kDefaultWebAddress) + L"\n";
    plat::Replace(out, L"\r\n", L"\n");
    if (framed) {
        // Each line of the block is comment text: a lone carriage return in a title or a
        // folder name would otherwise end the comment and start a line of C.
        std::wstring block = L"//" + stars + L"\n//**  ";
        size_t start = 0;
        for (size_t end; (end = out.find(L'\n', start)) != std::wstring::npos; start = end + 1)
            block += CommentLineText(std::wstring_view(out).substr(start, end - start)) + L"\n//**  ";
        out = block + CommentLineText(std::wstring_view(out).substr(start));
        out += L"\n//" + stars + L"\n";
    }
    out += L"\n\n";
    return out;
}

void ProgramGenerator::WriteComponentInitialisation(const Sources& sources, Host& host, CodeBuffer& out) {
    for (BVComponent* c : sources.components) {
        if (!GetsCode(sources, host, *c)) continue;
        const std::wstring code = ComponentSection(c->GetInitialisationCode());
        if (!code.empty()) out.Append(code);
    }
    out.Append(L"\n");
}

void ProgramGenerator::WriteInterruptCode(const Sources& sources, Host& host, CodeBuffer& out) {
    std::wstring components;
    for (BVComponent* c : sources.components) {
        if (!GetsCode(sources, host, *c)) continue;
        const std::wstring code = ComponentSection(c->GetInterruptCode());
        if (!code.empty()) components += code + L"\n";
    }
    std::wstring handlers;
    for (const auto& m : sources.project.macros) m->WriteInterruptHandlers(handlers);
    IndentCodeLines(handlers, 1);
    BVPICDevice* chip = sources.chip;
    const std::wstring start = chip ? chip->GetIntStart() : std::wstring();
    const std::wstring end = chip ? chip->GetIntEnd() : std::wstring();
    out.Append(start + components + handlers + end + L"\n\n");
}

bool ProgramGenerator::Generate(const Sources& sources, Host& host, CodeBuffer& out, std::wstring& written) {
    const ProjectRecord& project = sources.project;
    // A buffer that already listens is a viewer's: no save question, no C file.
    const bool viewer = out.GetListener() != nullptr;
    BVPICDevice* chip = sources.chip;

    // One core, loaded with the macros' members, serves the checks of every macro and the
    // generation; a save in between runs without the members (they stay out of the file).
    // Every name goes into the C as it is: one that is no identifier stops the generation
    // before anything is written.
    {
        const std::vector<const BVComponent*> components(sources.components.begin(), sources.components.end());
        if (auto bad = FindBadProjectName(project.macros, *project.globals, components)) {
            ShowMessageBox(bad->Message(L"No C code is written."), MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    }
    if (!IncludableFolder(AppFolder())) {
        ShowMessageBox(L"No C code is written. The program folder \"" + PrintableName(AppFolder(), 512) +
                           L"\" holds a quote or a line break, which a C #include line cannot name.",
                       MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    auto scope = std::make_unique<GenerationScope>(project, host, &out);
    if (!host.CheckProgram()) return false;

    if (!viewer && (host.IsModified() || host.ProjectPath().empty())) {
        scope.reset();
        if (!host.SaveFirst()) return false;
        scope = std::make_unique<GenerationScope>(project, host, &out);
    }

    const std::wstring cFile = CFilePath(host.ProjectPath());
    std::unique_ptr<plat::TextFile> file;
    if (!viewer) {
        file = OpenCFile(cFile);
        if (!file) return false;
    }
    Utf8CFile dual(file.get());
    out.Clear();
    if (!viewer) scope->Listen(out, &dual);
    scope->ShowWaitCursor();

    std::wstring text;
    out.Append(WriteFileHeader(project, cFile, text, true));
    out.Append(L"#define KT_AVR\n\n");
    out.Append(TypeUsageDefines(*project.globals));
    if (chip) {
        chip->WriteDefines(text);
        out.Append(text);
        chip->WriteDirectives(text, static_cast<std::uint32_t>(project.clock > 0 ? project.clock : 0));
        out.Append(text);
        chip->WriteConfigCode(text);
        out.Append(text);
    }
    const bool icd = project.icdMode;
    if (icd) out.Append(IcdBlock(project.icd, project.programId));
    WriteInternalsInclude(out);
    WriteMacroPrototypes(project, host.Project(), out);
    WriteGlobalVariables(*project.globals, out);
    WriteLoopCounters(project, out);
    host.SetupComponentsForTarget();
    WriteComponentCode(sources, host, out, true);
    if (project.supplementaryOn) {
        std::wstring definitions = project.supplementaryDefinitions;
        IndentCodeLines(definitions, 0);
        out.Append(L"//" + DocText(399) + L"\n" + definitions + L"\n\n");
    }
    WriteComponentCode(sources, host, out, false);
    WriteMacroFunctions(sources, host.Project(), out);
    if (project.supplementaryOn) {
        std::wstring functions = project.supplementaryFunctions;
        IndentCodeLines(functions, 0);
        out.Append(L"//" + DocText(400) + L"\n" + functions + L"\n\n");
    }
    BVFlowline* main = project.macros.empty() ? nullptr : project.macros.front().get();
    if (main) {
        std::vector<std::wstring> pieces;
        SplitString(main->GetDescription(), L"\n\r", pieces);
        std::wstring head;
        for (const std::wstring& piece : pieces) head += L"//" + CommentLineText(piece) + L"\n";
        out.Append(head + L"\n");
    }
    if (chip) out.Append(chip->GetMainStart());
    if (main && main->GetParamCount() + main->GetLocalCount() > 0) {
        std::wstring declarations;
        main->WriteLocalDeclarations(declarations);
        out.Append(L"\t//" + DocText(402) + L"\n" + declarations);
    }
    if (chip) {
        chip->WriteInitialise(text);
        out.Append(text);
    }
    WriteComponentInitialisation(sources, host, out);
    if (chip) {
        chip->WriteInterruptInit(text);
        out.Append(text);
    }
    if (icd) out.Append(L"\t//Enable initial stop condition\n\tdbg_mode = 0x08;\n\n");
    if (main) main->WriteBody(chip, out, 1, icd ? 0 : -1);
    if (icd) out.Append(L"\t//Code to signal end of program to ICD\n\tdbg_mode = 0x08;\n\n\tQV_MARKER(-1);\n\n");
    if (chip) out.Append(chip->GetMainEnd());
    WriteInterruptCode(sources, host, out);
    out.Finish();

    written = DocText(362);
    if (file) {
        written = file->GetFilePath();
        file->Close();
        file.reset();
        out.SetListener(nullptr);
    }
    return true;
}

KTE_RuleSet& ProgramGenerator::GetCodeRules(const BVPICDevice* chip) {
    m_codeRules.SetRuleFileName(chip ? std::optional<std::wstring>(chip->GetCodeReformerFile()) : std::nullopt);
    if (!m_codeRules.SizeNameProvider()) m_codeRules.SetSizeNameProvider(&GetCStringSizeName);
    return m_codeRules;
}

CodeBuffer& ProgramGenerator::GetCodeBuffer() {
    if (!m_codeBuffer) m_codeBuffer = std::make_unique<CodeBuffer>();
    return *m_codeBuffer;
}

bool ProgramGenerator::ListCodeErrors(CommandRefList& errors) {
    errors.Clear();
    CodeBuffer& code = GetCodeBuffer();
    if (code.GetErrorCount() == 0) return false;
    for (int i = 0; i < code.GetErrorCount(); ++i) {
        const CodeError error = code.GetError(i);
        const CodeSpan span = code.FindSpanAt(error.line);
        std::wstring text = error.message;
        if (!error.detail.empty()) text += L" : " + error.detail;
        if (span.command.IsSet()) errors.Set(span.command, text);
    }
    return true;
}

void ProgramGenerator::StampTime(int slot, DWORD now) {
    if (slot >= 0 && slot < kStampSlots) m_stamps[static_cast<size_t>(slot)] = now;
}

DWORD ProgramGenerator::GetTimeStamp(int slot) const {
    return slot >= 0 && slot < kStampSlots ? m_stamps[static_cast<size_t>(slot)] : 0;
}

int ProgramGenerator::CompareTimeStamps(int a, int b) const {
    if (static_cast<unsigned>(a) >= kStampSlots || static_cast<unsigned>(b) >= kStampSlots) return 0;
    const DWORD x = m_stamps[static_cast<size_t>(a)], y = m_stamps[static_cast<size_t>(b)];
    return x < y ? -1 : x > y ? 1 : 0;
}
