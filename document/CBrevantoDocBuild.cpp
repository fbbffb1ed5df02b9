// The build commands: the generation asked of the program generator, the output file names,
// the tool placeholders, compile/program/check, and the views of the generated files.
#include <filesystem>

#include "components/host/BVComponent.h"
#include "document/BVDocumentFrame.h"
#include "document/CBrevantoDoc.h"
#include "document/DocumentTexts.h"
#include "document/ExternalViewer.h"
#include "document/ToolDefaults.h"
#include "model/BVPICDeviceCalcCode.h"
#include "model/CodeBuffer.h"
#include "platform/file/File.h"
#include "platform/sys/ToolProcess.h"
#include "platform/text/Text.h"
#include "support/AppProfile.h"
#include "support/CDualFile.h"
#include "support/MessageBox.h"
#include "support/ProgrammerHandshake.h"
#include "targets/BVPICDevice.h"

namespace {

// True just for an existing regular file. An empty path, a folder or a failed look-up gives false,
// and the error_code overload keeps a file system error from throwing.
bool IsFile(const std::wstring& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(plat::ToUtf8(path), ec);
}

// The file name of a path without its folder and without the part from its last dot.
std::wstring BaseOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"/\\");
    std::wstring leaf = slash == std::wstring::npos ? path : path.substr(slash + 1);
    // The dot is sought in the leaf alone, so one in a folder name cuts nothing: a.b/lamp gives
    // lamp, and a.b/lamp.v2.qvf gives lamp.v2.
    const size_t dot = leaf.rfind(L'.');
    if (dot != std::wstring::npos) leaf.erase(dot);
    return leaf;
}

std::wstring Lower(std::wstring text) {
    return plat::MakeLower(text);
}
std::wstring Upper(std::wstring text) {
    return plat::MakeUpper(text);
}

}  // namespace

// The document as the program generator sees it.
class CBrevantoDoc::CodeHost final : public ProgramGenerator::Host {
public:
    explicit CodeHost(CBrevantoDoc& document) : m_document(document) {}
    BVProject& Project() override { return m_document; }
    std::wstring ProjectPath() override { return m_document.GetPathName(); }
    bool IsModified() override { return m_document.IsModified(); }
    void RegisterMacroVariables() override { m_document.RegisterMacroVariables(); }
    // Bad labels or expressions stop the generation. A connection problem is shown as a warning
    // and the check still passes.
    bool CheckProgram() override {
        if (!m_document.CheckLabels() || !m_document.CheckExpressions()) return false;
        std::wstring connections;
        if (!m_document.CheckComponentConnections(connections) && !connections.empty())
            ShowMessageBox(connections, MB_OK | MB_ICONEXCLAMATION);
        return true;
    }
    // Both a Yes and a completed save are needed. A No, a cancelled file dialog and a failed write
    // all come back as false.
    bool SaveFirst() override {
        return DocMessage(174, {}, MB_YESNO | MB_ICONQUESTION) == IDYES && m_document.DoFileSave();
    }
    bool IsComponentCalled(BVComponent& component) override {
        return m_document.IsMacroCalled(std::wstring(), component.FormatName(1));
    }
    void SetupComponentsForTarget() override { m_document.SetupComponentsForTarget(); }
    void SetWaitCursor(bool on) override {
        if (m_document.m_roles) m_document.m_roles->views.SetWaitCursor(on);
    }

private:
    // Borrowed: each host is a local of one document method and ends with it, so it must not be
    // kept beyond that generator call.
    CBrevantoDoc& m_document;
};

// Collected afresh for each generator call, so the component order fits the components and the
// chip of that moment. The chip pointer is null while the project has no chip.
ProgramGenerator::Sources CBrevantoDoc::CodeSources() {
    return {*m_p, m_p->chip.get(), ProgramGenerator::CodeOrder(m_p->components, m_p->chip.get())};
}

// Without an output buffer the text goes to a disabled local one. False means the generator
// refused, and then nothing is reported or stamped; errors recorded in the buffer still give true,
// so a caller that cares must look at the error count.
bool CBrevantoDoc::GenerateCCode(bool report, bool stamp, CodeBuffer* output) {
    CodeBuffer local;
    local.SetEnabled(false);
    CodeBuffer& out = output ? *output : local;
    CodeHost host(*this);
    std::wstring written;
    if (!m_generator.Generate(CodeSources(), host, out, written)) return false;
    if (report) {
        if (out.GetErrorCount() == 0) {
            if (m_roles) m_roles->alerts.ShowDesktopAlert(DocText(150, {written}));
        } else if (m_roles) {
            BVBuildWindows::BuildRequest request;
            request.chip = m_p->chip.get();
            request.code = out;
            // The listener is detached on the request's buffer and not on out, so the caller's own
            // listener setting stays as it was.
            request.code.SetListener(nullptr);
            // The callback holds a bare this, so the document must outlive the build. With false
            // as the program step, OnBuildFinished returns at once.
            request.finished = [this](bool success) { OnBuildFinished(success, false); };
            m_roles->build.StartBuild(*this, std::move(request));
        }
    }
    // The stamp is set even when the buffer holds errors; only a refused generation, which has
    // returned above, skips it.
    if (stamp) StampTime(2);
    return true;
}

std::wstring& CBrevantoDoc::WriteCFileHeader(std::wstring& out, bool framed) {
    return ProgramGenerator::WriteFileHeader(*m_p, ProgramGenerator::CFilePath(GetPathName()), out, framed);
}

// Writes one part of the program outside a full GenerateCCode run. Sources and host are made for
// this call alone, and the two methods below work the same way.
void CBrevantoDoc::WriteComponentCode(CodeBuffer& out, bool definesPass) {
    CodeHost host(*this);
    ProgramGenerator::WriteComponentCode(CodeSources(), host, out, definesPass);
}

void CBrevantoDoc::WriteComponentInitialisation(CodeBuffer& out) {
    CodeHost host(*this);
    ProgramGenerator::WriteComponentInitialisation(CodeSources(), host, out);
}

void CBrevantoDoc::WriteInterruptCode(CodeBuffer& out) {
    CodeHost host(*this);
    ProgramGenerator::WriteInterruptCode(CodeSources(), host, out);
}

// Picks the chip's output or input generator. Without a chip, out is left exactly as it was.
void CBrevantoDoc::GeneratePortCode(std::wstring& out, bool output, bool oneBit, bool masked, DWORD mask,
                                    const PortRef& ref, BVFlowline* macro, const Calculation& calculation, int indent) {
    BVPICDevice* chip = GetDevice();
    if (!chip) return;
    if (output)
        ::GenerateOutputCode(*chip, out, oneBit, masked, mask, ref, macro, calculation, indent);
    else
        ::GenerateInputCode(*chip, out, oneBit, masked, mask, ref, macro, calculation, indent);
}

void CBrevantoDoc::GenerateDelayCode(std::wstring& out, int unit, BVFlowline* macro, const Calculation& calculation,
                                     int indent) {
    BVPICDevice* chip = GetDevice();
    if (!chip) return;
    // The delay code is built in a string of its own and then appended, so what out already holds
    // survives whatever the generator does with its argument. The leading :: is needed, as the
    // plain name would find this member instead.
    std::wstring text;
    ::GenerateDelayCode(*chip, text, unit, macro, calculation, indent, false);
    out += text;
}

// A document without a path asks for one first. With no roles attached there is nobody to ask, so
// the save fails without a message; an accepted dialog that returns an empty path counts as a
// refusal too.
bool CBrevantoDoc::DoFileSave() {
    std::wstring path = GetPathName();
    if (path.empty() && (!m_roles || !m_roles->dialogs.AskSaveFile(L".qvf", GetTitle(), 129, path) || path.empty()))
        return false;
    if (OnSaveDocument(path)) return true;
    if (!m_file.GetLastError().empty()) ShowMessageBox(m_file.GetLastError(), MB_OK | MB_ICONEXCLAMATION);
    return false;
}

std::wstring CBrevantoDoc::GetFileBaseName(bool shortForm) const {
    if (!shortForm) return BaseOf(GetPathName());
    // Short names are the names themselves here; like a short-name look-up, it needs the file.
    const std::wstring cFile = ProgramGenerator::CFilePath(GetPathName());
    // Empty while the C file does not exist, so %F then expands to nothing although %f already
    // gives the name.
    return IsFile(cFile) ? BaseOf(cFile) : std::wstring();
}

// Replaces the placeholders in text in place. A null chip is allowed: its names become empty, the
// configuration count 0 and the configuration values -1.
void CBrevantoDoc::ExpandToolSwitchesFor(const BVPICDevice* chip, std::wstring& text, bool configuration) {
    const std::wstring name = chip ? chip->GetChipName() : std::wstring();
    const std::wstring alt = chip ? chip->GetAltChipName() : std::wstring();
    const std::wstring family = chip ? chip->GetFamily() : std::wstring();
    // The index counts from 0 while the placeholders count from 1, so %c1 reads value 0 and %c3
    // value 2.
    auto config = [chip](int i) { return std::to_wstring(chip ? chip->GetConfigValue(i) : -1); };
    const std::wstring folder = GetDocumentFolder();
    // In the table's order; a placeholder is matched where it starts, and what replaces it
    // is never looked at again.
    const std::pair<const wchar_t*, std::wstring> table[] = {
        {L"%T", name},
        {L"%t", Lower(name)},
        {L"%p", Upper(name)},
        {L"%a", alt},
        {L"%A", Upper(alt)},
        {L"%y", family},
        {L"%Y", Upper(family)},
        {L"%c0", std::to_wstring(chip ? chip->GetConfigCount() : 0)},
        {L"%cfg", configuration ? L"1" : L"0"},
        {L"%c1", config(0)},
        {L"%c2", config(1)},
        {L"%c3", config(2)},
        {L"%f", GetFileBaseName(false)},
        {L"%F", GetFileBaseName(true)},
        {L"%d", folder},
        {L"%D", folder},
    };
    std::wstring out;
    size_t i = 0;
    // For a project lamp.qvf, the text -o%f.c copies -o, finds %f at index 2, appends lamp and
    // goes on at index 4, giving -olamp.c.
    while (i < text.size()) {
        bool replaced = false;
        if (text[i] == L'%') {
            for (const auto& [key, value] : table) {
                const std::wstring_view k(key);
                if (text.compare(i, k.size(), k) == 0) {
                    out += value;
                    i += k.size();
                    replaced = true;
                    break;
                }
            }
        }
        // A percent sign that starts no known key is copied like other text. In %%f the first sign
        // stays and the %f after it is expanded, giving %lamp.
        if (!replaced) out += text[i++];
    }
    text = std::move(out);
}

std::wstring CBrevantoDoc::ExpandToolSwitches(const std::wstring& text, bool configuration) {
    // Works on a copy, so the caller's template keeps its placeholders and can be expanded again
    // after a change of chip or path.
    std::wstring out = text;
    ExpandToolSwitchesFor(GetDevice(), out, configuration);
    return out;
}

namespace {

// Common path of both build commands: check the pins, generate into the generator's own buffer,
// then hand a request to the build windows. Each step runs only if the one before it succeeded.
void StartToolBuild(CBrevantoDoc& document, bool program) {
    const DocumentRoles* frame = document.GetRoles();
    if (frame) frame->alerts.CloseDesktopAlert();
    // Code for a pin without a port does not compile: say which pins before trying.
    std::wstring open;
    if (!document.CheckPinsForBuild(open)) {
        ShowMessageBox(open, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CodeBuffer& code = document.GetGenerator().GetCodeBuffer();
    code.SetListener(nullptr);
    // The generation comes first in this test, so a document without a frame still gets its code
    // and time stamp, and only the tool run is left out.
    if (!document.GenerateCCode(false, true, &code) || !frame) return;
    BVBuildWindows::BuildRequest request;
    request.chip = document.GetDevice();
    request.compile = true;
    request.link = true;
    request.program = program;
    request.configuration = false;
    request.code = code;
    // The document is captured by reference and must live until the build ends. The program flag
    // is captured by value because this function has returned by then.
    request.finished = [&document, program](bool success) { document.OnBuildFinished(success, program); };
    frame->build.StartBuild(document, std::move(request));
}

}  // namespace

void CBrevantoDoc::OnCompileAndProgram() {
    StartToolBuild(*this, true);
}

void CBrevantoDoc::OnCompileToHex() {
    StartToolBuild(*this, false);
}

// Goes on only after a successful build that included programming, with in-circuit debugging on.
// The symbols are read before the project is saved.
void CBrevantoDoc::OnBuildFinished(bool success, bool programStep) {
    if (!success || !programStep || !IsInCircuitDebugging()) return;
    ReadCoffSymbols();
    DoFileSave();
}

void CBrevantoDoc::OnCheckCode() {
    if (m_roles) m_roles->alerts.CloseDesktopAlert();
    CodeBuffer& code = m_generator.GetCodeBuffer();
    code.SetListener(nullptr);
    GenerateCCode(true, true, &code);
    // A false result leaves the explorer as it is; otherwise its list is brought up and redrawn.
    if (!m_generator.ListCodeErrors(*GetCommandRefList(0))) return;
    if (m_roles) {
        m_roles->explorer.ShowExplorerList(1, 0);
        m_roles->explorer.InvalidateExplorer();
    }
}

void CBrevantoDoc::OnViewCFile() {
    ViewFile(GetDocumentFolder() + L"/" + GetFileBaseName(false) + L".c", true);
}

// Passing false makes ViewFile demand a listing on disk, while the C file can be generated for
// display.
void CBrevantoDoc::OnViewListing() {
    ViewFile(GetDocumentFolder() + L"/" + GetFileBaseName(false) + L".lst", false);
}

// With external viewers off, the C program is generated in memory and shown in the code viewer. In
// the other cases the file must exist and a separate process opens it.
void CBrevantoDoc::ViewFile(const std::wstring& path, bool cFile) {
    const ViewerSetting setting = GetViewerSetting();
    const std::wstring& viewer = setting.path;
    const std::wstring& switches = setting.switches;
    const bool external = GetToolFlag(L"AllowExtViewer") != 0;
    if (!external && cFile) {
        // The program for display only: the viewer's buffer listens to a file in memory.
        plat::MemFile memory(1024);
        CDualFile sink(&memory);
        CodeBuffer shown(&sink);
        // No report and no stamp: looking at the program must not start a build window or alter
        // the recorded generation time.
        if (GenerateCCode(false, false, &shown)) {
            // The sink and the memory file are locals of this block, so the buffer lets go of them
            // before the viewer gets it.
            shown.SetListener(nullptr);
            if (m_roles) m_roles->code.ShowCodeViewer(*this, shown);
        } else {
            DocMessage(315, {path}, MB_OK | MB_ICONEXCLAMATION);
        }
        return;
    }
    // The viewer's path is tested only when external viewers are allowed, and before the file
    // itself, so a wrong viewer setting is the first thing reported.
    if (external && !IsFile(viewer)) {
        DocMessage(314, {viewer}, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    if (!IsFile(path)) {
        DocMessage(315, {path}, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    std::wstring why;
    if (!plat::StartDetachedProcess(ViewerArguments(setting, path), GetDocumentFolder(), why))
        DocMessage(314, {viewer + L" " + switches + L" " + path}, MB_OK | MB_ICONEXCLAMATION);
}

void CBrevantoDoc::RebuildMenu() {
    if (m_roles) m_roles->views.SetDocumentMenu(428, 128);
}
