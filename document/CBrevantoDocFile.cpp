// The project file as the document sees it: the archive's reading and writing are the
// ProjectArchive's (document/ProjectArchive.h); here are the open, save, new-document and
// close steps, the first undo step in the file's form, and the chip's loading.
#include <algorithm>

#include "components/host/BVComponent.h"
#include "document/BVDocumentFrame.h"
#include "document/BVPanelHost.h"
#include "document/CBrevantoDoc.h"
#include "document/DocumentTexts.h"
#include "document/HeadlessDocumentFrame.h"
#include "document/MacroViewHandover.h"
#include "document/ProjectArchive.h"
#include "model/BVExecContext.h"
#include "model/BVFlowline.h"
#include "model/VarManager.h"
#include "platform/archive/Archive.h"
#include "platform/storage/Storage.h"
#include "support/MessageBox.h"
#include "targets/BVPICDevice.h"
#include "targets/PortRef.h"

namespace {

constexpr DWORD kReadMode = plat::STGM_READ | plat::STGM_SHARE_EXCLUSIVE;  // 0x10

}  // namespace

void CBrevantoDoc::LoadedProgramDeleter::operator()(LoadedProjectProgram* p) const {
    delete p;
}

BVComponentLoading& CBrevantoDoc::ComponentFactory() {
    if (m_factory) return *m_factory;
    if (m_roles) return m_roles->loading;
    if (!m_registryFactory) m_registryFactory = std::make_unique<HeadlessComponentLoading>();
    return *m_registryFactory;
}

ProjectArchive CBrevantoDoc::Archive() {
    return ProjectArchive(*this, *m_p, m_file, m_panel, ComponentFactory());
}

void CBrevantoDoc::Serialize(plat::Archive& ar, plat::IStorage* storage) {
    Archive().Serialize(ar, storage);
}

// --- The first undo step in the file's form -----------------------------------------------------------

void CBrevantoDoc::RestoreLoadedFile(plat::MemFile& file) {
    std::vector<std::unique_ptr<BVFlowline>> old = std::move(m_p->macros);
    m_p->macros.clear();
    m_p->globals->RemoveAll();
    Archive().ReadProgramAgain(file, *m_loadedProgram);
    HandMacroViewsOver(*this, old);
    old.clear();
    RefreshViews(nullptr, true);
}

void CBrevantoDoc::WriteLoadedFileSnapshot(plat::MemFile& file, plat::Archive& ar) {
    // The current program steps aside, unchanged, while the loaded one is read and written.
    Project& p = *m_p;
    struct Aside {
        Project& p;
        std::vector<std::unique_ptr<BVFlowline>> macros;
        std::unique_ptr<VarManager> globals;
        std::wstring supplementaryDefinitions, supplementaryFunctions, title, description;
        std::array<BYTE, 8> programId;
        ~Aside() {
            p.macros = std::move(macros);
            p.globals = std::move(globals);
            p.supplementaryDefinitions = std::move(supplementaryDefinitions);
            p.supplementaryFunctions = std::move(supplementaryFunctions);
            p.title = std::move(title);
            p.description = std::move(description);
            p.programId = programId;
        }
    } aside{p,       std::move(p.macros), std::move(p.globals), p.supplementaryDefinitions, p.supplementaryFunctions,
            p.title, p.description,       p.programId};
    p.macros.clear();
    p.globals = std::make_unique<VarManager>();
    p.globals->SetDocument(this);
    Archive().ReadProgramAgain(file, *m_loadedProgram);
    SerializeUndo(ar);
}

// --- The framework's operations ----------------------------------------------------------------------

bool CBrevantoDoc::CheckProjectFile(const std::wstring& path) {
    return m_file.CheckProjectFile(path);
}

bool CBrevantoDoc::OnOpenDocument(const std::wstring& path) {
    // The file the check opened is read; another is opened now.
    plat::IStorage* root = m_file.TakeCheckedFile(path);
    const HRESULT opened = root ? S_OK : plat::StgOpenStorage(path, kReadMode, &root);
    if (!ReadProjectStorage(opened, root)) return false;
    m_file.SetPath(path);
    return true;
}

bool CBrevantoDoc::ReadProjectStorage(HRESULT opened, plat::IStorage* root) {
    plat::IStream* stream = ProjectArchive::OpenMainStream(opened, root, m_file);
    if (!stream) return false;
    // Read into a fresh project; the open one stays as it was unless the whole file reads.
    std::unique_ptr<Project> previous = std::move(m_p);
    Reset();
    const LONG previousLoaded = LoadedVersion();
    ProjectArchive::ReadResult read = Archive().Read(stream, root);
    if (!read.ok) {
        m_p = std::move(previous);
        SetLoadedVersion(previousLoaded);
        PortRef::SetPortLimit(m_p->chip ? m_p->chip->GetPortCount() : 0);
        const std::wstring& error = m_file.GetLastError();
        if (!error.empty() && error != L"load aborted") ShowMessageBox(error, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    previous.reset();
    m_file.SetModified(false);
    if (read.image && read.program) {
        LoadedProjectProgram& loaded = *read.program;
        loaded.supplementaryDefinitions = m_p->supplementaryDefinitions;
        loaded.supplementaryFunctions = m_p->supplementaryFunctions;
        loaded.title = m_p->title;
        loaded.description = m_p->description;
        loaded.programId = m_p->programId;
        m_loadedProgram.reset(read.program.release());
        StartWithLoadedFile(std::move(read.image));
        return true;
    }
    ClearUndo();
    // The snapshot holds most of what the archive read.
    ExpectSnapshotSize(static_cast<size_t>(read.mainBytes));
    SaveUndoStep();
    return true;
}

bool CBrevantoDoc::OnSaveDocument(const std::wstring& path) {
    m_file.ClearLastError();
    if (ProjectFileIO::WriteBackups(path, LoadedVersion(), kFileVersion)) SetLoadedVersion(kFileVersion);
    if (!WriteProjectFile(path)) return false;
    if (path != m_file.GetPath()) m_generator.ClearTimeStamps();
    m_file.SetPath(path);
    m_file.SetModified(false);
    RefreshViews(nullptr, false);
    return true;
}

bool CBrevantoDoc::WriteProjectFile(const std::wstring& path) {
    return Archive().Write(path);
}

bool CBrevantoDoc::OnNewDocument() {
    StopSimulation();
    Reset();
    m_file.SetPath(L"");
    plat::SetDocumentVersion(kFileVersion);
    SetLoadedVersion(kFileVersion);
    ClearUndo();
    auto main = std::make_unique<BVFlowline>();
    main->InitEmpty(L"Main");
    AppendMacro(std::move(main));
    // The new project's defaults come before the options dialog, so that what the user sets
    // there is kept: the chip's fixed clock, else the clock typed, within the chip's maximum.
    m_p->clock = kDefaultClock;
    m_p->icd = IcdSettings{};
    const LONG defaultDelay = DefaultIcdDelay(m_p->clock);
    m_p->icd.delay = defaultDelay;
    if (EditProjectOptions() != 0 || !m_p->chip) return false;
    m_p->globals->AddBoolConstants();
    BVPICDevice& chip = *m_p->chip;
    if (chip.GetClockOverrideValue() > 0)
        m_p->clock = chip.GetClockOverrideValue();
    else if (m_p->clock <= 0 || m_p->clock > chip.GetMaxClock())
        m_p->clock = std::min<LONG>(chip.GetMaxClock(), kDefaultClock);
    // A debug delay left as it was follows the clock chosen; pins not chosen are the defaults.
    if (m_p->icd.delay == defaultDelay) m_p->icd.delay = DefaultIcdDelay(m_p->clock);
    if (!m_p->icd.customPins) m_p->icd.pins = IcdSettings{}.pins;
    if (m_panel) m_panel->CreateDefaultPanel(this);
    SetupComponentsForTarget();
    m_p->watchNames.clear();
    m_file.SetModified(false);
    StampTime(0);
    SaveUndoStep();
    return true;
}

bool CBrevantoDoc::CanCloseDocument() {
    if (!m_run.IsRunning()) return true;
    if (DocMessage(347, {}, MB_YESNO) == IDYES) StopSimulation();
    return false;
}

void CBrevantoDoc::OnCloseDocument() {
    if (!CanCloseDocument()) return;
    if (m_roles) m_roles->chip.DestroyChipView();
    m_run.ResetContext();
    Reset();
    ClearUndo();
    m_file.SetPath(L"");
    m_file.SetModified(false);
    PortRef::SetPortLimit(0);
}

// --- Chip loading --------------------------------------------------------------------------------

std::unique_ptr<BVPICDevice> CBrevantoDoc::LoadDevice(const std::wstring& name, int& error) {
    auto chip = std::make_unique<BVPICDevice>();
    error = chip->Load(name);
    if (error != 0) return nullptr;
    chip->ParseConfigText(L"0,0xDF\r\n");
    PortRef::SetPortLimit(chip->GetPortCount());
    return chip;
}
