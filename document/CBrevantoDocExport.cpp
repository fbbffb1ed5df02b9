// Panels (".qvp", a compound file like the project file) and macros (".qvm", one archive)
// exported from one project and imported into another.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "components/host/BVComponent.h"
#include "document/BVDocumentFrame.h"
#include "document/BVPanelHost.h"
#include "document/CBrevantoDoc.h"
#include "document/DocumentTexts.h"
#include "document/ProjectArchive.h"
#include "document/ProjectNames.h"
#include "model/BVCommand.h"
#include "model/BVFlowline.h"
#include "model/BVTreeWalk.h"
#include "model/CNames.h"
#include "model/VarManager.h"
#include "model/VarUsage.h"
#include "model/Variable.h"
#include "platform/archive/Archive.h"
#include "platform/storage/OleStreamFile.h"
#include "platform/storage/Storage.h"
#include "platform/text/Text.h"
#include "support/MessageBox.h"

namespace {

constexpr DWORD kReadMode = plat::STGM_READ | plat::STGM_SHARE_EXCLUSIVE;
const wchar_t* const kSchema = L"SCHEMA=";
// Macro files are read whole; anything larger is no macro file of ours.
constexpr std::uintmax_t kMaxMacroFileBytes = 256u << 20;

// The same member under another name, with its type, array size, description and values.
void CopyVariable(VarManager& into, const Variable& from, const std::wstring& name) {
    // Null means that the variable was not added, and then nothing of it is copied.
    Variable* v = into.AddVariable(name, from.GetType(), L"");
    if (!v) return;
    v->SetArraySize(from.GetArraySize());
    v->SetDescription(from.GetDescription());
    // Constants are tested first, so a constant takes this branch whatever IsInitialised says. A
    // variable that is neither keeps the value it was added with.
    if (from.IsConstant())
        v->SetConstantValue(from.GetInitialValue(), from.GetValueText(false));
    else if (from.IsInitialised())
        v->SetInitialValue(from.GetInitialValue(), from.GetValueText(false));
}

bool WriteFileBeside(const std::wstring& path, const std::vector<std::uint8_t>& bytes) {
    const std::string target = plat::ToUtf8(path);
    // The bytes go into a neighbouring file first and take the real name only when complete, so a
    // failed write leaves an existing export as it was.
    const std::string temp = target + ".part";
    {
        // The stream lives in this block alone, so the file is closed before it is renamed.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        if (!out) return false;
    }
    std::error_code ec;
    std::filesystem::rename(temp, target, ec);
    if (ec) std::filesystem::remove(temp, ec);
    return !ec;
}

}  // namespace

// --- Panels ------------------------------------------------------------------------------------------

bool CBrevantoDoc::ExportPanel(const std::wstring& path) {
    if (!m_panel) return false;
    HRESULT refused = S_OK;
    return ProjectArchive::WriteCompoundFile(
        path,
        [this](plat::Archive& ar, plat::IStorage* root) {
            // Panel data is written under the current file version, and ImportPanel reads it under
            // the same constant. The order is also shared: component list, panel, then component
            // storages.
            plat::DocumentVersionScope version(kFileVersion);
            ProjectArchive archive = Archive();
            archive.SerializeComponentsList(ar);
            // The exception carries the panel's failure out of the callback, which has no result
            // of its own to return.
            if (!m_panel->SerializePanel(ar)) throw plat::ArchiveException(plat::ArchiveException::genericException);
            archive.WriteComponentStorages(ar, root);
        },
        refused);
}

// Replaces the whole panel and its components. It refuses while a component is referenced, because
// the present components are removed before the new ones are read.
bool CBrevantoDoc::ImportPanel(const std::wstring& path) {
    if (IsComponentReferenced()) {
        DocMessage(614, {}, MB_OK);
        return false;
    }
    if (!m_panel) return false;
    plat::IStorage* root = nullptr;
    if (plat::StgOpenStorage(path, kReadMode, &root) != S_OK || !root) return false;
    plat::IStream* stream = nullptr;
    if (root->OpenStream(L"MAIN", kReadMode, &stream) != S_OK || !stream) {
        root->Release();
        return false;
    }
    bool ok = false;
    // Done only after the storage and its MAIN stream have opened, so a file of another kind
    // leaves the current panel alone.
    RemoveAllComponents();
    try {
        plat::DocumentVersionScope version(kFileVersion);
        plat::OleStreamFile file(stream);
        plat::Archive ar(file, plat::Archive::load);
        ProjectArchive archive = Archive();
        archive.SerializeComponentsList(ar);
        // The component list has been read by now and the component storages follow; this order
        // must match ExportPanel.
        if (m_panel->LoadPanel(this, ar)) {
            m_file.ClearLoadReport();
            archive.ReadComponentStorages(ar, root, kFileVersion, false);
            ok = true;
        }
        for (const auto& c : m_p->components) {
            // Only the first bad name is reported: it clears ok, which silences the message for
            // the rest and also stays false when the panel itself failed to load.
            if (auto bad = FindBadComponentName(*c); bad && ok) {
                ok = false;
                ShowMessageBox(bad->Message(L"The panel cannot be imported."), MB_OK | MB_ICONEXCLAMATION);
            }
        }
        if (!ok) m_p->components.Clear();
    } catch (const std::exception&) {
        m_p->components.Clear();
        DocMessage(227, {}, MB_OK);
    }
    root->Release();
    // The current panel went before the read: a refused file leaves an empty one, as a project
    // file older than the panel has, so that the project still saves and opens again.
    if (!ok) m_panel->CreateDefaultPanel(this);
    // Runs after success and failure alike, since the set of components has changed in both cases.
    SetupComponentsForTarget();
    return ok;
}

void CBrevantoDoc::OnExportPanel() {
    std::wstring path;
    if (m_roles && m_roles->dialogs.AskSaveFile(L".qvp", L"*.qvp", 613, path)) ExportPanel(path);
}

void CBrevantoDoc::OnImportPanel() {
    // Asked here as well as in ImportPanel, so that the user is refused before choosing a file and
    // not after.
    if (IsComponentReferenced()) {
        DocMessage(614, {}, MB_OK);
        return;
    }
    std::wstring path;
    if (m_roles && m_roles->dialogs.AskOpenFile(L".qvp", L"*.qvp", 613, path)) ImportPanel(path);
}

// --- Macros ------------------------------------------------------------------------------------------

bool CBrevantoDoc::ExportMacro(const std::wstring& path, BVFlowline* macro, bool optionA, bool optionB) {
    // The export is built in memory and reaches the disk only when complete. A null macro or an
    // exception during the writing gives false without touching the target.
    if (!macro) return false;
    plat::MemFile file(32768);
    try {
        plat::DocumentVersionScope version(kFileVersion);
        plat::Archive ar(file, plat::Archive::store);
        // The schema mark and version come first, because ImportMacro decides from them how to
        // read the rest.
        ar << std::wstring(kSchema) << static_cast<LONG>(plat::DocumentVersion());
        macro->Serialize(ar);
        VarManager used;
        VarManager& globals = *m_p->globals;
        for (size_t i = 0; i < globals.GetCount(); ++i) {
            const Variable& v = *globals.GetAt(i);
            // Only globals that the macro uses travel with it. Chip variables are left out, and
            // the import skips them too.
            if (v.IsChipVariable() || !macro->FindUsage(v.GetName(), UsageFilter{})) continue;
            CopyVariable(used, v, v.GetQualifiedName());
        }
        used.Serialize(ar);
        ar << optionA << optionB;
        // Closed inside the try, so an error in the last write is caught and the memory file is
        // complete before its data is taken.
        ar.Close();
    } catch (const std::exception&) {
        return false;
    }
    return WriteFileBeside(path, file.Data());
}

// Works in stages: read the file into a separate macro and variable set, check the names, settle
// the clashes, and only then change the project. A false return from any stage leaves the
// project's macros and globals as they were.
bool CBrevantoDoc::ImportMacro(const std::wstring& path) {
    std::error_code ec;
    const std::string name8 = plat::ToUtf8(path);
    const auto size = std::filesystem::file_size(name8, ec);
    // Tested before the file is read, so an oversized file never gets a buffer.
    if (ec || size > kMaxMacroFileBytes) return false;
    std::ifstream in(name8, std::ios::binary);
    if (!in) return false;
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    auto macro = std::make_unique<BVFlowline>();
    VarManager imported;
    try {
        plat::MemFile file(bytes);
        plat::Archive ar(file, plat::Archive::load);
        std::wstring header;
        bool schema = false;
        try {
            header = ar.ReadString();
            // A string that cannot be read, or one that differs from the mark, selects the form
            // without a header instead of ending the import.
            schema = header == kSchema;
        } catch (const plat::ArchiveException&) {
            schema = false;
        }
        if (!schema) {
            plat::DocumentVersionScope version(11);
            // The first archive has already consumed bytes, so this form is read from the start
            // through a second memory file. It holds no version and no options, hence the fixed
            // version for the scope.
            plat::MemFile again(bytes);
            plat::Archive old(again, plat::Archive::load);
            macro->Serialize(old);
            imported.Serialize(old);
        } else {
            LONG version = 0;
            ar >> version;
            // The scope must be in force before the macro and variables are read, as they were
            // written under the file's own version.
            plat::DocumentVersionScope scope(version);
            macro->Serialize(ar);
            imported.Serialize(ar);
            bool optionA = false, optionB = false;
            // Each option is read only if the version has it: version 35 supplies the first and
            // leaves the second false, and version 40 supplies both.
            if (version > 28) ar >> optionA;
            if (version > 39) ar >> optionB;
            macro->SetLocked(optionA);
            macro->SetBodyHidden(optionB);
        }
        ProjectArchive::FixupAfterLoad(macro.get());
    } catch (const std::exception&) {
        DocMessage(227, {}, MB_OK);
        return false;
    }
    // Checked while nothing has been added yet, so a bad macro or variable name costs only the
    // temporary objects.
    std::optional<BadProjectName> bad = FindBadMacroName(*macro);
    if (!bad) bad = FindBadVariableName(imported);
    if (bad) {
        ShowMessageBox(bad->Message(L"The macro cannot be imported."), MB_OK | MB_ICONEXCLAMATION);
        return false;
    }

    bool rejected = false;
    if (MacroExists(macro->GetName())) {
        DocMessage(160, {macro->GetName()}, MB_OK);
        std::wstring newName = macro->GetName();
        // The replacement must be a valid program name that no macro has. A cancelled dialog, an
        // unsuitable name or a document without roles rejects the import.
        if (m_roles && m_roles->dialogs.RunNewMacro(*this, newName) && IsProgramName(newName) && !MacroExists(newName))
            macro->SetMacroName(newName);
        else
            rejected = true;
    }
    VarManager& globals = *m_p->globals;
    if (!rejected) {
        int clashes = 0;
        for (size_t i = 0; i < imported.GetCount(); ++i) {
            // Clashes are counted first so that one question covers them all; the choice for each
            // variable comes in the loop below.
            const Variable& v = *imported.GetAt(i);
            if (!v.IsChipVariable() && globals.HasVariable(v.GetQualifiedName())) ++clashes;
        }
        if (clashes > 0 && DocMessage(299, {std::to_wstring(clashes)}, MB_YESNO | MB_ICONQUESTION) != IDYES)
            rejected = true;
    }
    // Collects the variables to be added without touching the globals, so a cancel at the third
    // clash also discards what was settled for the first two.
    VarManager additions;
    for (size_t i = 0; !rejected && i < imported.GetCount(); ++i) {
        const Variable& v = *imported.GetAt(i);
        if (v.IsChipVariable()) continue;
        const std::wstring qualified = v.GetQualifiedName();
        if (!globals.HasVariable(qualified)) {
            CopyVariable(additions, v, qualified);
            continue;
        }
        std::wstring newName;
        const Variable* existing = globals.FindVariable(qualified);
        // The other variables of this import: their own names and the new names given so far.
        const auto takenInImport = [&imported, &additions](const std::wstring& name) {
            return imported.HasVariable(name) || additions.HasVariable(name);
        };
        const auto choice =
            m_roles ? m_roles->exchange.RunVariableConflict(existing->GetQualifiedName(true), v.GetQualifiedName(true),
                                                            takenInImport, newName)
                    : BVMacroExchangeDialogs::ConflictChoice::cancel;
        // A choice that is neither cancel nor rename adds nothing, and the imported macro then
        // uses the project's existing variable of that name.
        if (choice == BVMacroExchangeDialogs::ConflictChoice::cancel) {
            rejected = true;
        } else if (choice == BVMacroExchangeDialogs::ConflictChoice::rename) {
            newName = StripArrayIndex(newName);
            // The new name must be free in the project, in the import and among the names already
            // given. The loop condition tests rejected, so the continue ends the loop.
            if (!IsProgramName(newName) || globals.HasVariable(newName) || takenInImport(newName)) {
                rejected = true;
                continue;
            }
            // The imported variable keeps its type and size under its new name.
            CopyVariable(additions, v, newName);
            // The macro's own references must follow the rename, or they would point at the
            // project's variable of the old name.
            macro->RenameReference(qualified, newName, 7);
        }
    }
    if (rejected) {
        DocMessage(300, {}, MB_OK);
        return false;
    }
    for (size_t i = 0; i < additions.GetCount(); ++i) {
        const Variable& v = *additions.GetAt(i);
        CopyVariable(globals, v, v.GetQualifiedName());
    }
    // Taken before the move, which leaves the macro pointer empty; the name is needed afterwards
    // to bring up the new macro's view.
    const std::wstring added = macro->GetName();
    AppendMacro(std::move(macro));
    SetProgramModified(true, false);
    // Saved once the variables and the macro are both in place, so this undo step holds the
    // finished import.
    SaveUndoStep();
    FindMacroViewByName(added, 0, true, true);
    return true;
}

void CBrevantoDoc::OnExportMacro() {
    if (!m_roles) return;
    // The active macro only suggests a name. The dialog may change it, so the macro to export is
    // looked up again by the name returned.
    BVFlowline* active = m_roles->views.GetActiveMacro();
    std::wstring name = active ? active->GetName() : std::wstring();
    bool optionA = false, optionB = false;
    if (!m_roles->exchange.RunExportMacro(*this, name, optionA, optionB)) return;
    BVFlowline* macro = FindMacro(name, true);
    if (!macro) return;
    std::wstring path;
    if (m_roles->dialogs.AskSaveFile(L"QVM", macro->GetName(), 298, path)) ExportMacro(path, macro, optionA, optionB);
}

void CBrevantoDoc::OnImportMacro() {
    std::wstring path;
    if (m_roles && m_roles->dialogs.AskOpenFile(L"QVM", L"", 298, path)) ImportMacro(path);
}
